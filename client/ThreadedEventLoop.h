#pragma once

#include "EventFileOutput.h"
#include "EventOutputCapture.h"
#include "RunOptions.h"

#include "Kestova/Kestova.h"
#include "Persistency/FileReader.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace brellis_run
{

class ProgressBar;

/// The events of one run on several framework instances at once, one thread each, configured alike. Each thread takes
/// the next event (its input read from the --input file in file order), processes it on its instance, then waits for
/// its turn: events are committed in event order, one at a time. Committing an event prints what it wrote to the
/// standard streams, does its monitoring outputs on the first instance's (KestovaMonitoringApi::CommitOutputs: its
/// pictures, its tree entries) and writes it to the --write-events file, so that the outputs are those of one instance
/// processing the events one after another. The run stops as EventLoop's does: at the first event that fails (its
/// messages are printed, as are those of every event before it, and nothing of any event after it), at the end of the
/// input, after the events asked for, or after the event committed when SIGINT or SIGTERM came.
class ThreadedEventLoop
{
public:
    /// Every instance must defer its monitoring outputs (KestovaMonitoringApi::DeferOutputs); the first receives them
    /// all. pFileReader and pEventFileOutput may be null; nothing is owned.
    ThreadedEventLoop(const std::vector<const kestova::Kestova *> &instances, kestova::FileReader *const pFileReader,
                      EventFileOutput *const pEventFileOutput, const unsigned int firstEventNumber);

    /// As EventLoop::Run.
    ExitCode Run(const unsigned int nEvents, const bool isCountedByInput);

    /// As EventLoop's: the events committed, a failed one included, and those that succeeded.
    unsigned int GetNEventsProcessed() const { return m_nEventsProcessed; }
    unsigned int GetNEventsSucceeded() const { return m_nEventsSucceeded; }

private:
    /// One event taken by a thread: its place in the run and what became of it.
    struct Event
    {
        unsigned int m_index = 0; ///< from 0 in the order taken, which is the order of the input
        ExitCode m_exitCode = EXIT_OK;
        bool m_isInputRead = true; ///< false when reading its input failed, so that it was not processed
        std::string m_failure;     ///< the line on standard error that ends the run, if the event failed
        EventOutput m_output;
    };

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
    const unsigned int m_firstEventNumber;
    unsigned int m_nEventsToTake = 0;
    bool m_isCountedByInput = false;

    std::mutex m_inputMutex; ///< guards the reader and the next event to take
    unsigned int m_nEventsTaken = 0;
    bool m_isInputEnded = false;

    std::mutex m_commitMutex; ///< guards what follows, the streams' former buffers and the outputs
    std::condition_variable m_commitTurn;
    unsigned int m_nEventsCommitted = 0;
    unsigned int m_nEventsProcessed = 0; ///< of those committed, the events whose input was read
    unsigned int m_nEventsSucceeded = 0;
    bool m_isStopped = false; ///< read by TakeEvent too, under m_commitMutex
    ExitCode m_exitCode = EXIT_OK;
    EventOutputCapture *m_pCapture = nullptr;
    ProgressBar *m_pProgressBar = nullptr;
};

} // namespace brellis_run
