#pragma once

#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"
#include "Xml/tinyxml.h"

#include <string>

namespace kestova
{

class KestovaImpl;

/// Base of algorithms, algorithm tools and plugins. The framework adopts each one (binding its instance, type and
/// instance name), calls ReadSettings once and Initialize once, and deletes it at the end of the run.
class Process
{
public:
    Process() : m_pKestova(nullptr) {}
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    virtual StatusCode ReadSettings(const TiXmlHandle xmlHandle) = 0;
    virtual StatusCode Initialize() { return STATUS_CODE_SUCCESS; }
    virtual ~Process() = default;

    const std::string &GetType() const { return m_type; }
    const std::string &GetInstanceName() const { return m_instanceName; }

    /// The framework instance that adopted this process; throws STATUS_CODE_NOT_INITIALIZED before adoption.
    const Kestova &GetKestova() const
    {
        if (!m_pKestova)
            throw StatusCodeException(STATUS_CODE_NOT_INITIALIZED);

        return *m_pKestova;
    }

private:
    const Kestova *m_pKestova;
    std::string m_type;
    std::string m_instanceName;

    friend class KestovaImpl;
    friend class RunConfigurationReader;
};

} // namespace kestova
