#pragma once

#include "EventFileOutput.h"
#include "EventOutputCapture.h"
#include "RunOptions.h"
#include "RunTiming.h"

#include "Kestova/Kestova.h"
#include "Persistency/FileReader.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brellis_run
{

class ProgressBar;

/// The line on standard error that says why a run stops where it is: "brellis-run: REASON; the run stops here".
std::string MakeStopLine(const std::string &reason);

/// The events of one run, on one framework instance or on several at once (--threads), configured alike. Each instance
/// takes the next event (its input read from the --input file in file order), processes it, then waits for its turn:
/// events are committed in event order, one at a time. Committing an event prints what it wrote to the standard
/// streams, does its monitoring outputs on the first instance's (KestovaMonitoringApi::CommitOutputs: its pictures, its
/// tree entries) and writes it to the --write-events file, so that the outputs are those of one instance processing
/// the events one after another. The run stops at the first event that fails (one line on standard error says what and
/// where; the messages of every event before it are printed, and nothing of any event after it), at the end of the
/// input, after the events asked for, or after the event committed when SIGINT or SIGTERM came. A progress bar shows how
/// far it is (ProgressBar).
///
/// One instance is the case of one thread: it runs on the calling thread, and what the event prints goes out as it
/// is printed. With several, the first instance runs on the calling thread and each other one on a thread of its own,
/// and what each event prints is held until its turn (EventOutputCapture).
class EventLoop
{
public:
    /// With more than one instance, every instance must defer its monitoring outputs (KestovaMonitoringApi::DeferOutputs);
    /// the first receives them all. pFileReader and pEventFileOutput may be null (no input file, no output file);
    /// nothing is owned. Messages name the events by their number in the run, from firstEventNumber on.
    EventLoop(const std::vector<const kestova::Kestova *> &instances, kestova::FileReader *const pFileReader,
              EventFileOutput *const pEventFileOutput, const unsigned int firstEventNumber);

    /// Ends and joins the threads of a loop that never ran.
    ~EventLoop();

    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    /// Starts the threads of the instances beyond the first, which wait for Run. False, with a message, when the
    /// system cannot give them all (a limit on tasks or memory): those started are ended again, and no event is run.
    bool StartThreads(std::string &errorMessage);

    /// With a RunTiming (not owned), every instance must time its algorithms (KestovaApi::SetAlgorithmTiming): each
    /// event's times are added to it in event order.
    void SetTiming(RunTiming *const pRunTiming) { m_pRunTiming = pRunTiming; }

    /// Runs nEvents events, or, when isCountedByInput, every event of the input file; the threads are started first
    /// if StartThreads was not called (a failure is then told on standard error, as EXIT_USAGE). EXIT_OK when every event
    /// succeeded (also when a signal stopped the run early), EXIT_EVENT_FAILED or EXIT_INPUT_OUTPUT otherwise.
    ExitCode Run(const unsigned int nEvents, const bool isCountedByInput);

    /// The events committed, a failed one included, and those that succeeded (and so went to the event file).
    unsigned int GetNEventsProcessed() const { return m_nEventsProcessed; }
    unsigned int GetNEventsSucceeded() const { return m_nEventsSucceeded; }

private:
    /// One event taken by an instance: its place in the run and what became of it.
    struct Event
    {
        unsigned int m_index = 0; ///< from 0 in the order taken, which is the order of the input
        ExitCode m_exitCode = EXIT_OK;
        bool m_isInputRead = true; ///< false when reading its input failed, so that it was not processed
        std::string m_failure;     ///< the line on standard error that ends the run, if the event failed
        EventOutput m_output;      ///< what it printed, when it is held until its turn
        std::vector<kestova::AlgorithmTime> m_algorithmTimes; ///< with --timing
        double m_eventSeconds = 0.;
    };

    /// Lets the threads take events, runs the first instance on this thread, and joins the threads.
    void RunThreads();

    /// Ends the threads before they take any event.
    void StopThreads();

    /// Processes events on the instance until there is none left to take or the run stops.
    void Work(const kestova::Kestova &kestova);

    /// Takes the next event and reads its input into the instance; false when there is none to take.
    bool TakeEvent(const kestova::Kestova &kestova, Event &event);

    void Process(const kestova::Kestova &kestova, Event &event) const;

    /// Waits for the event's turn, then commits it, or drops it when the run has stopped before it.
    void Commit(const kestova::Kestova &kestova, Event &event);

    const std::vector<const kestova::Kestova *> m_instances;
    kestova::FileReader *const m_pFileReader;
    EventFileOutput *const m_pEventFileOutput;
    RunTiming *m_pRunTiming = nullptr;
    const unsigned int m_firstEventNumber;
    unsigned int m_nEventsToTake = 0;
    bool m_isCountedByInput = false;

    std::mutex m_inputMutex; ///< guards the reader and the next event to take
    unsigned int m_nEventsTaken = 0;
    bool m_isInputEnded = false;

    std::vector<std::thread> m_threads;

    std::mutex m_commitMutex; ///< guards what follows, the streams' former buffers and the outputs
    std::condition_variable m_commitTurn; ///< also tells the threads that the run has started
    bool m_isStarted = false;
    unsigned int m_nEventsCommitted = 0;
    unsigned int m_nEventsProcessed = 0; ///< of those committed, the events whose input was read
    unsigned int m_nEventsSucceeded = 0;
    bool m_isStopped = false; ///< read by TakeEvent too, under m_commitMutex
    ExitCode m_exitCode = EXIT_OK;
    EventOutputCapture *m_pCapture = nullptr; ///< null with one instance, whose events print as they go
    ProgressBar *m_pProgressBar = nullptr;
};

} // namespace brellis_run
