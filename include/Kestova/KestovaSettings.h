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

    /// Whether content reseeds its random engines at the start of every event from their own seed and the event's
    /// number (Kestova::GetEventNumber), so that an event's draws do not depend on the events before it. Off by
    /// default: an engine then carries its sequence from event to event.
    bool ShouldSeedRandomEnginesPerEvent() const { return m_shouldSeedRandomEnginesPerEvent; }

    /// Folder that receives monitoring output (event pictures); "." unless the configuration says otherwise.
    const std::string &GetMonitoringOutputDirectory() const { return m_monitoringOutputDirectory; }

private:
    bool m_shouldDisplayAlgorithmInfo = false;
    bool m_isMonitoringEnabled = false;
    bool m_shouldSeedRandomEnginesPerEvent = false;
    std::string m_monitoringOutputDirectory = ".";

    friend class KestovaImpl;
    friend class RunConfigurationReader;
};

} // namespace kestova
