/*
 * Forwards the public instance's calls to the KestovaImpl it creates for itself, handing out
 * pointers to settings and plugins that the implementation keeps.
 */
#include "Kestova/Kestova.h"

#include "Instance/KestovaImpl.h"

namespace kestova
{

Kestova::Kestova() : m_pImpl(std::make_unique<KestovaImpl>(*this)) {}

Kestova::~Kestova() = default;

const KestovaSettings *Kestova::GetSettings() const
{
    return &m_pImpl->GetSettings();
}

const PluginManager *Kestova::GetPlugins() const
{
    return &m_pImpl->GetPluginManager();
}

unsigned int Kestova::GetEventNumber() const
{
    return m_pImpl->GetEventNumber();
}

} // namespace kestova
