#pragma once

#include "EventFileOutput.h"
#include "RunOptions.h"
#include "RunTiming.h"

#include "Kestova/Kestova.h"
#include "Persistency/FileReader.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace brellis_run
{

/// One run of brellis-run once its command line is understood: a framework instance with the example content (one per
/// thread with --threads), the run configuration, the monitoring outputs made ready, the event files opened, the events,
/// and the end of the run, which saves the trees and completes the event file whatever happened to the events.
class RunJob
{
public:
    explicit RunJob(const RunOptions &options);

    /// Runs the job; the program's exit code (RunOptions.h), 128 plus the signal's number when SIGINT or SIGTERM
    /// stopped a run that had no failure.
    int Execute();

private:
    ExitCode Configure();

    /// Registers the content (RegisterContent) and reads the run configuration into readStatusCode; false, after the
    /// line that says why, when the content cannot be registered.
    bool ReadConfiguration(kestova::StatusCode &readStatusCode);

    /// --check: reads the configuration as a run does, then tells each finding in one line (a setting that nothing
    /// reads or that is read in part, a configuration error, a list asked for that nothing saved before, a run that
    /// --threads or --skip cannot split) and processes no event; EXIT_OK when there is none.
    int Check();

    /// Whether --skip and --threads may split the run's events (CheckEventsCanBeSplit); true when neither asks to.
    bool MaySplitEvents(std::string &errorMessage) const;

    /// The instances beyond the first that --threads asks for, configured alike from the text the first one read.
    ExitCode MakeFurtherInstances();

    /// Registers the example content, then that of each --load library, with the instance; false with the line to
    /// print when one cannot be registered.
    bool RegisterContent(const kestova::Kestova &kestova, std::string &errorMessage) const;
    ExitCode OpenEventFiles();

    /// With --timing, starts the timing file and has every instance time its algorithms.
    ExitCode StartTiming();

    /// Moves the run to its first event (--skip): the input file's events before it are read and dropped.
    ExitCode SkipEvents();
    int Finish(ExitCode exitCode, const unsigned int nEventsProcessed, const unsigned int nEventsSucceeded);

    /// For a slice of a run (--skip): the record beside each file written (SliceRecord), which says what a merge
    /// checks; false, after one line saying why, when one cannot be written.
    bool WriteSliceRecords(const std::vector<std::string> &fileNames, const ExitCode exitCode,
                           const unsigned int nEventsProcessed) const;

    /// The end of a run on standard error: events processed and time taken, each file written, and what signal
    /// stopped the run, if one did.
    void PrintSummary(const unsigned int nEventsProcessed, const std::vector<std::string> &filesWritten) const;

    /// Ends a run that stopped before its first event, quietly.
    void EndRunBeforeAnyEvent();

    /// Ends the run of the further instances quietly and drops them.
    void EndFurtherInstances();

    const RunOptions &m_options;
    const std::chrono::steady_clock::time_point m_startTime;
    kestova::Kestova m_kestova;
    std::vector<std::unique_ptr<kestova::Kestova>> m_furtherInstances;
    std::unique_ptr<kestova::FileReader> m_pFileReader;
    std::unique_ptr<EventFileOutput> m_pEventFileOutput;
    std::unique_ptr<RunTiming> m_pRunTiming;
};

} // namespace brellis_run
