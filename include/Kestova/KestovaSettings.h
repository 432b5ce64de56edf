#pragma once

#include <string>

namespace kestova
{

class KestovaImpl;

/// The framework-wide switches of a run, read from the run configuration before the first event.
class KestovaSettings
{
public:
    bool ShouldDisplayAlgorithmInfo() const { return m_shouldDisplayAlgorithmInfo; }
    bool IsMonitoringEnabled() const { return m_isMonitoringEnabled; }

    /// Folder that receives monitoring output (event pictures); "." unless the configuration says otherwise.
    const std::string &GetMonitoringOutputDirectory() const { return m_monitoringOutputDirectory; }

private:
    bool m_shouldDisplayAlgorithmInfo = false;
    bool m_isMonitoringEnabled = false;
    std::string m_monitoringOutputDirectory = ".";

    friend class KestovaImpl;
};

} // namespace kestova
