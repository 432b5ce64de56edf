#pragma once

#include "Api/KestovaApi.h"
#include "OutputFiles/OutputLock.h"
#include "OutputFiles/WorkingFile.h"

#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace brellis_run
{

/// What --timing gathers: the time of each algorithm instance in each event, taken in event order from the instance
/// that processed the event (KestovaApi::GetEventAlgorithmTimes), so that with --threads the times are per event as in
/// one thread. Each event's times go, as they come, to the tab-separated file brellis-timing.tsv ("event", "algorithm",
/// "type", "calls", "seconds": one line per instance that ran in the event, a daughter named after its parent as in
/// "Recluster_1/CreateClusters_3"), which grows beside the run's other outputs under a working name and takes its own
/// when the run ends. At the end, MakeTable gives the table of the whole run.
///
/// An existing file of that name is replaced only when it is the timing file of an earlier run (it begins with the
/// same header line); any other is left alone and the run refused. While the run writes it, it holds its lock, which a
/// second run timing into the same folder is refused by.
class RunTiming
{
public:
    /// Starts the file in the folder ("." for the folder the job runs in). With pMonitoringInstance, the folder is that
    /// instance's monitoring folder, whose record of the run's files will name the file (so that the next run into the
    /// folder takes it away while it is unchanged). False, with a message naming the file, when it may not be replaced,
    /// another run holds its lock, or its working file cannot be made.
    bool Open(const std::string &folder, const kestova::Kestova *const pMonitoringInstance, std::string &errorMessage);

    /// Adds the times of the next event in event order, and writes them to the file.
    void AddEvent(const unsigned int eventNumber, const std::vector<kestova::AlgorithmTime> &algorithmTimes,
                  const double eventSeconds);

    /// Completes the file, names it in the monitoring folder's record (with a monitoring instance) and puts it in
    /// place. False, with a message, when it could not be written whole, or when the record could not name it (the
    /// file is then in place all the same).
    bool Commit(std::string &errorMessage);

    /// The table of the run, one line per algorithm instance (daughters indented under their parents) and one for the
    /// whole events: calls, total time, mean and largest time per event, and share of the time of the whole events.
    std::string MakeTable() const;

    const std::string &GetFileName() const { return m_fileName; }
    unsigned int GetNEvents() const { return m_nEvents; }

private:
    /// One algorithm instance as it ran inside its parents, over the run.
    struct Entry
    {
        std::string m_name; ///< the instance name alone, without its parents'
        unsigned int m_depth = 0;
        std::vector<std::size_t> m_children;
        unsigned long long m_nCalls = 0;
        double m_seconds = 0.;
        double m_largestSeconds = 0.; ///< in one event
    };

    /// The entry of the instance, made at its first run (after its parent's, which ran around it).
    std::size_t GetEntry(const kestova::AlgorithmTime &algorithmTime);

    std::string m_fileName; ///< as messages name it
    const kestova::Kestova *m_pMonitoringInstance = nullptr;
    kestova::OutputLock m_lock;
    kestova::WorkingFile m_workingFile;
    std::ofstream m_file;

    std::vector<Entry> m_entries;
    std::vector<std::size_t> m_topLevelEntries;
    std::unordered_map<std::string, std::size_t> m_entryOfPath;
    unsigned int m_nEvents = 0;
    double m_eventSeconds = 0.;
    double m_largestEventSeconds = 0.;
};

} // namespace brellis_run
