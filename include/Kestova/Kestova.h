#pragma once

#include "Kestova/KestovaSettings.h"

#include <memory>

namespace kestova
{

class KestovaImpl;
class PluginManager;

/// A framework instance: it owns every event object and list, every algorithm, tool and plugin of one run.
/// Clients drive it through KestovaApi; content reaches it through KestovaContentApi and Process::GetKestova.
class Kestova
{
public:
    Kestova();
    Kestova(const Kestova &) = delete;
    Kestova &operator=(const Kestova &) = delete;

    /// Ends the run if the client has not: deletes the algorithms, tools and plugins, then the event's objects.
    ~Kestova();

    const KestovaSettings *GetSettings() const;
    const PluginManager *GetPlugins() const;

    /// The number of the event being processed, or between events that of the next one: the count of events processed
    /// before it, unless the client numbers its events itself (KestovaApi::SetEventNumber), as a run does that
    /// processes a slice of a sample or shares its events among several instances.
    unsigned int GetEventNumber() const;

private:
    std::unique_ptr<KestovaImpl> m_pImpl;

    friend class KestovaImpl;
};

} // namespace kestova
