/*
 * Collects the time spent in algorithms, event by event, into a tab-separated file and into totals
 * for a table. Open has to succeed first; AddEvent then writes the rows of an event and adds them
 * to a tree of entries keyed by the algorithm's path, and Commit closes the file and gives it its
 * final name. Until then the rows go to a working file. MakeTable reads just the totals in memory
 * and not the file.
 */
#include "RunTiming.h"

#include "OutputStart.h"

#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "OutputFiles/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace brellis_run
{

using namespace kestova;

namespace
{

const char *const TIMING_FILE_NAME("brellis-timing.tsv");
// Serves both to write the file and to recognise an earlier one, so after a change of this text,
// files with the old header are no longer accepted for replacement.
const std::string HEADER_LINE("event\talgorithm\ttype\tcalls\tseconds");

/// Whether the file begins with the header line that this class writes, as the timing file of an earlier run does;
/// no more of it than that line is read.
bool IsTimingFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    // One character more than the header, for the line's end, so a longer first line that merely
    // starts with the header does not match.
    std::string start(HEADER_LINE.size() + 1, '\0');
    file.read(&start[0], static_cast<std::streamsize>(start.size()));
    // A file shorter than the header line, an empty one included, fails the count and is not taken
    // for a timing file.
    return (file.gcount() == static_cast<std::streamsize>(start.size())) && (HEADER_LINE + "\n" == start);
}

} // namespace

// Checks the target before starting any output, so a refusal leaves the existing file alone. The
// instance may be null; otherwise it must outlive Commit, which uses the stored pointer.
bool RunTiming::Open(const std::string &folder, const Kestova *const pMonitoringInstance, std::string &errorMessage)
{
    m_pMonitoringInstance = pMonitoringInstance;
    m_fileName = (folder.empty() || ("." == folder)) ? TIMING_FILE_NAME : (std::filesystem::path(folder) / TIMING_FILE_NAME).string();
    // The checks and the replacement work on the file behind any symbolic links, while messages
    // keep the name in m_fileName.
    const std::string targetFileName(OutputFile::ResolveLinks(m_fileName));
    std::error_code errorCode;
    std::string problem(OutputFile::GetReplaceProblem(targetFileName));

    // The error code selects the overload of exists that does not throw. An earlier problem is
    // kept, as this test runs only when there is none.
    if (problem.empty() && std::filesystem::exists(targetFileName, errorCode) && !IsTimingFile(targetFileName))
        problem = "it is not the timing file of an earlier run, and is left as it is (move it away, or run in another folder)";

    if (!problem.empty())
    {
        errorMessage = m_fileName + ": cannot be replaced: " + problem;
        return false;
    }

    if (!StartOutput(m_fileName, targetFileName, m_lock, m_workingFile, errorMessage))
        return false;

    m_file.open(m_workingFile.GetOpenPath(), std::ios::out | std::ios::trunc);
    // Written before the stream is tested, so one test covers a failed open and a failure already
    // seen in this write.
    m_file << HEADER_LINE << '\n';

    if (!m_file)
    {
        errorMessage = m_fileName + ": cannot be opened for writing";
        return false;
    }

    return true;
}

// Write errors are not reported here: the stream keeps its failed state, and Commit finds it.
void RunTiming::AddEvent(const unsigned int eventNumber, const std::vector<AlgorithmTime> &algorithmTimes, const double eventSeconds)
{
    char seconds[32];

    for (const AlgorithmTime &algorithmTime : algorithmTimes)
    {
        // An algorithm not called in this event gets no row, and no entry unless another event
        // calls it.
        if (0 == algorithmTime.m_nCalls)
            continue;

        // Parents must come before their daughters in the list, because GetEntry looks the parent
        // up when it adds a daughter.
        Entry &entry(m_entries[this->GetEntry(algorithmTime)]);
        entry.m_nCalls += algorithmTime.m_nCalls;
        entry.m_seconds += algorithmTime.m_seconds;
        // The maximum is per event, not per call: events of 0.002 s and 0.005 s give a total of
        // 0.007 s and a largest of 0.005 s.
        entry.m_largestSeconds = std::max(entry.m_largestSeconds, algorithmTime.m_seconds);

        // Fixed notation with nine decimals; the stream's default of six significant digits would
        // shorten 12.3456789 to 12.3457.
        std::snprintf(seconds, sizeof(seconds), "%.9f", algorithmTime.m_seconds);
        m_file << eventNumber << '\t' << algorithmTime.m_name << '\t' << algorithmTime.m_type << '\t' << algorithmTime.m_nCalls
               << '\t' << seconds << '\n';
    }

    ++m_nEvents;
    m_eventSeconds += eventSeconds;
    m_largestEventSeconds = std::max(m_largestEventSeconds, eventSeconds);
}

// Gives an index rather than a reference, since m_entries may move its elements when it grows.
std::size_t RunTiming::GetEntry(const AlgorithmTime &algorithmTime)
{
    const auto iter(m_entryOfPath.find(algorithmTime.m_name));

    if (m_entryOfPath.end() != iter)
        return iter->second;

    const std::size_t index(m_entries.size());
    const std::string::size_type slash(algorithmTime.m_name.rfind('/'));
    Entry entry;
    // For "A/B/C" the entry is shown as "C" and its parent is "A/B"; the full path remains the
    // key, so equal names under different parents stay apart.
    entry.m_name = algorithmTime.m_name.substr((std::string::npos == slash) ? 0 : slash + 1);
    entry.m_depth = algorithmTime.m_depth;
    m_entries.push_back(std::move(entry));
    m_entryOfPath.emplace(algorithmTime.m_name, index);

    if (std::string::npos == slash)
    {
        m_topLevelEntries.push_back(index);
    }
    else
    {
        // at() throws if the parent has no entry yet. Children are kept in the order in which they
        // were first seen.
        m_entries[m_entryOfPath.at(algorithmTime.m_name.substr(0, slash))].m_children.push_back(index);
    }

    return index;
}

bool RunTiming::Commit(std::string &errorMessage)
{
    // Closing flushes the buffered rows, so the test below also catches errors that show up only
    // then.
    m_file.close();

    if (m_file.fail())
    {
        errorMessage = m_fileName + ": writing to the file failed";
        return false;
    }

    // Named in the record before it takes its name, as the pictures are, so that a run killed meanwhile leaves no file
    // of its own that the record does not name.
    std::string detail, recordError;
    // A failure is held back until the file has its name; without a monitoring instance there is
    // nothing to record.
    const bool isRecorded(!m_pMonitoringInstance ||
                          KestovaMonitoringApi::RecordOutputFile(*m_pMonitoringInstance, TIMING_FILE_NAME,
                                                                 m_workingFile.GetOpenPath(), recordError));

    if (!m_workingFile.Commit(true, detail))
    {
        errorMessage = m_fileName + ": " + detail;
        return false;
    }

    // Returns false although the file is complete and in place, so false does not mean that there
    // is no file.
    if (!isRecorded)
    {
        errorMessage = m_fileName + ": written, but not named in the record of the monitoring folder's files, so a later "
                                    "run into the folder leaves it there: " + recordError;
        return false;
    }

    return true;
}

std::string RunTiming::MakeTable() const
{
    // At least 1, to keep the mean from dividing by zero when no event was added.
    const double nEvents(std::max(1u, m_nEvents));
    const std::string wholeEvents("whole events");
    std::size_t nameWidth(wholeEvents.size());

    // Each level of depth indents by two spaces: a name of 10 characters at depth 2 needs 14.
    for (const Entry &entry : m_entries)
        nameWidth = std::max(nameWidth, 2 * entry.m_depth + entry.m_name.size());

    const auto makeLine([&](const std::string &name, const unsigned int depth, const unsigned long long nCalls,
                            const double seconds, const double largestSeconds)
                        {
                            char line[256];
                            // The indent and the padded name together fill nameWidth, so the
                            // numbers line up at any depth. Times change from seconds to
                            // milliseconds: 0.007 s over 2 events prints a mean of 3.500.
                            std::snprintf(line, sizeof(line), "  %*s%-*s%9llu %11.3f %13.3f %13.3f %6.1f%%\n",
                                          static_cast<int>(2 * depth), "", static_cast<int>(nameWidth - 2 * depth),
                                          name.c_str(), nCalls, 1000. * seconds, 1000. * seconds / nEvents,
                                          1000. * largestSeconds,
                                          (m_eventSeconds > 0.) ? 100. * seconds / m_eventSeconds : 0.);
                            return std::string(line);
                        });

    std::string table("brellis-run: time per algorithm over " + std::to_string(m_nEvents) +
                      ((1 == m_nEvents) ? " event" : " events") + " (--timing; each event's times in " + m_fileName + ")\n");
    char heading[256];
    // The widths must match those of makeLine; the last is 7 for six characters of number and the
    // percent sign.
    std::snprintf(heading, sizeof(heading), "  %-*s%9s %11s %13s %13s %7s\n", static_cast<int>(nameWidth), "algorithm", "calls",
                  "total ms", "mean ms/event", "max ms/event", "share");
    table += heading;

    // A std::function because the lambda calls itself by name; it prints a parent, then its
    // daughters, depth first.
    const std::function<void(std::size_t)> addEntry(
        [&](const std::size_t index)
        {
            const Entry &entry(m_entries[index]);
            table += makeLine(entry.m_name, entry.m_depth, entry.m_nCalls, entry.m_seconds, entry.m_largestSeconds);

            for (const std::size_t child : entry.m_children)
                addEntry(child);
        });

    for (const std::size_t index : m_topLevelEntries)
        addEntry(index);

    // The closing line uses the events' own times rather than a sum of the rows, so its share is
    // 100% whenever any time was measured.
    return table + makeLine(wholeEvents, 0, m_nEvents, m_eventSeconds, m_largestEventSeconds);
}

} // namespace brellis_run
