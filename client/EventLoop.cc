/*
 * Processes events on several instances in parallel while their outputs come out in input order.
 * Each worker repeats TakeEvent, Process and Commit: m_inputMutex covers reading and numbering,
 * processing holds neither mutex, and m_commitMutex with m_commitTurn lets events through by
 * index. Threads started early sleep until RunThreads sets m_isStarted. Commit sets m_isStopped,
 * TakeEvent reads it to end the workers, and events already under way are then dropped in their
 * turn.
 */
#include "EventLoop.h"

#include "InterruptSignals.h"
#include "ProgressBar.h"

#include "Api/KestovaApi.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <iostream>
#include <memory>
#include <system_error>

namespace brellis_run
{

using namespace kestova;

std::string MakeStopLine(const std::string &reason)
{
    return "brellis-run: " + reason + "; the run stops here";
}

EventLoop::EventLoop(const std::vector<const Kestova *> &instances, FileReader *const pFileReader,
                     EventFileOutput *const pEventFileOutput, const unsigned int firstEventNumber) :
    m_instances(instances), m_pFileReader(pFileReader), m_pEventFileOutput(pEventFileOutput), m_firstEventNumber(firstEventNumber)
{
}

EventLoop::~EventLoop()
{
    this->StopThreads();
}

bool EventLoop::StartThreads(std::string &errorMessage)
{
    m_threads.reserve(m_instances.size());

    // The first instance belongs to the calling thread. Counting the threads already there makes a
    // second call harmless: with 4 instances and 3 threads the loop begins at the end.
    for (auto iter = m_instances.begin() + 1 + m_threads.size(); iter < m_instances.end(); ++iter)
    {
        try
        {
            m_threads.emplace_back(
                [this, pKestova = *iter]
                {
                    {
                        // The lock must be released before Work, which takes the same mutex again.
                        std::unique_lock<std::mutex> commitLock(m_commitMutex);
                        m_commitTurn.wait(commitLock, [this] { return m_isStarted; });
                    }

                    this->Work(*pKestova);
                });
        }
        catch (const std::system_error &error)
        {
            // The calling thread is counted in: with 3 threads started, the message says 4.
            errorMessage = "--threads " + std::to_string(m_instances.size()) + ": only " + std::to_string(m_threads.size() + 1) +
                           " threads could be started (" + error.code().message() + "); ask for fewer";
            this->StopThreads();
            return false;
        }
    }

    return true;
}

void EventLoop::StopThreads()
{
    {
        // Threads that have not been let run yet leave without taking an event; after a run they have all returned.
        const std::lock_guard<std::mutex> commitLock(m_commitMutex);
        // Worked out before m_isStarted changes, so that threads still waiting wake to a stopped
        // run.
        m_isStopped = !m_isStarted || m_isStopped;
        m_isStarted = true;
    }
    m_commitTurn.notify_all();

    for (std::thread &thread : m_threads)
        thread.join();

    m_threads.clear();
}

ExitCode EventLoop::Run(const unsigned int nEvents, const bool isCountedByInput)
{
    std::string errorMessage;

    if (!this->StartThreads(errorMessage))
    {
        std::cerr << "brellis-run: " << errorMessage << std::endl;
        return EXIT_USAGE;
    }

    // Set before RunThreads releases the waiting threads through m_commitMutex, which makes these
    // values visible to them.
    m_nEventsToTake = nEvents;
    m_isCountedByInput = isCountedByInput;

    ProgressBar progressBar(isCountedByInput ? 0 : nEvents);
    m_pProgressBar = &progressBar;
    {
        // Inside the progress bar's buffers, so that the bar is cleared whenever an event's lines are printed.
        const std::unique_ptr<EventOutputCapture> pCapture((m_instances.size() > 1) ? std::make_unique<EventOutputCapture>()
                                                                                    : nullptr);
        m_pCapture = pCapture.get();
        // Returns only when every worker has been joined, so the pointers to the local capture and
        // bar can be cleared without a lock.
        this->RunThreads();
        m_pCapture = nullptr;
    }
    m_pProgressBar = nullptr;
    progressBar.Finish();
    return m_exitCode;
}

void EventLoop::RunThreads()
{
    {
        const std::lock_guard<std::mutex> commitLock(m_commitMutex);
        m_isStarted = true;
    }
    m_commitTurn.notify_all();
    this->Work(*m_instances.front());

    for (std::thread &thread : m_threads)
        thread.join();

    m_threads.clear();
}

void EventLoop::Work(const Kestova &kestova)
{
    for (Event event; this->TakeEvent(kestova, event); event = Event())
    {
        if (EXIT_OK == event.m_exitCode)
            this->Process(kestova, event);

        // A failed event must be committed too, since later events wait for its index to pass.
        // Reset comes after, because Commit still writes the event from the instance.
        this->Commit(kestova, event);
        (void)KestovaApi::Reset(kestova);
    }
}

bool EventLoop::TakeEvent(const Kestova &kestova, Event &event)
{
    {
        // Released before the input lock is taken, so the two are never held together. A stop that
        // comes after this check is caught in Commit.
        const std::lock_guard<std::mutex> commitLock(m_commitMutex);

        if (m_isStopped)
            return false;
    }

    const std::lock_guard<std::mutex> inputLock(m_inputMutex);

    if (m_isInputEnded || (0 != InterruptSignals::GetSignal()) || (!m_isCountedByInput && (m_nEventsTaken >= m_nEventsToTake)))
        return false;

    event.m_index = m_nEventsTaken;

    if (m_pFileReader)
    {
        // Reading under the same lock as the numbering ties each index to its place in the file.
        // The end of the input uses up no index, but a read failure does: if the fourth read
        // fails, it gets index 3 and is reported after events 0 to 2.
        const StatusCode statusCode(m_pFileReader->ReadEvent(kestova));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            // What an event cut short put into the input is not processed; a failure is told in its turn.
            (void)KestovaApi::Reset(kestova);
            m_isInputEnded = true;

            if (STATUS_CODE_NOT_FOUND == statusCode)
                return false;

            event.m_exitCode = EXIT_INPUT_OUTPUT;
            event.m_isInputRead = false;
            event.m_failure = MakeStopLine("--input: " + m_pFileReader->GetLastErrorMessage());
        }
    }

    ++m_nEventsTaken;
    return true;
}

void EventLoop::Process(const Kestova &kestova, Event &event) const
{
    const unsigned int eventNumber(m_firstEventNumber + event.m_index);
    (void)KestovaApi::SetEventNumber(kestova, eventNumber);

    if (m_pCapture)
        EventOutputCapture::CaptureThisThread(&event.m_output);

    const StatusCode statusCode(KestovaApi::ProcessEvent(kestova));

    // Ends the capture before Commit, whose own lines on this thread must reach the real streams.
    if (m_pCapture)
        EventOutputCapture::CaptureThisThread(nullptr);

    if (m_pRunTiming)
        (void)KestovaApi::GetEventAlgorithmTimes(kestova, event.m_algorithmTimes, event.m_eventSeconds);

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // Only noted here, as earlier events may still be running; Commit prints it in turn.
        event.m_exitCode = EXIT_EVENT_FAILED;
        event.m_failure = MakeStopLine("event " + std::to_string(eventNumber) + ": " + KestovaApi::GetLastErrorMessage(kestova));
    }
}

void EventLoop::Commit(const Kestova &kestova, Event &event)
{
    std::unique_lock<std::mutex> commitLock(m_commitMutex);
    // m_nEventsCommitted is the index due next; indices have no gaps, so exactly one event matches
    // it.
    m_commitTurn.wait(commitLock, [&] { return m_nEventsCommitted == event.m_index; });

    if (m_isStopped)
    {
        KestovaMonitoringApi::DiscardOutputs(kestova);
    }
    else
    {
        if (m_pCapture)
        {
            m_pCapture->Print(event.m_output);
            KestovaMonitoringApi::CommitOutputs(kestova, *m_instances.front());
        }

        // A failed write turns a processed event into a failed one: it still counts as processed,
        // but not as succeeded.
        if ((EXIT_OK == event.m_exitCode) && m_pEventFileOutput &&
            (STATUS_CODE_SUCCESS != m_pEventFileOutput->WriteEvent(kestova)))
        {
            event.m_exitCode = EXIT_INPUT_OUTPUT;
            event.m_failure = MakeStopLine("--write-events: " + m_pEventFileOutput->GetLastErrorMessage()) +
                              ", and the file keeps the events before it";
        }

        if (EXIT_OK != event.m_exitCode)
        {
            std::cerr << event.m_failure << std::endl;
            m_exitCode = event.m_exitCode;
        }

        // A signal that came while the events before this one were under way ends the run with this one.
        m_isStopped = (EXIT_OK != event.m_exitCode) || (0 != InterruptSignals::GetSignal());

        if (m_pRunTiming && event.m_isInputRead)
            m_pRunTiming->AddEvent(m_firstEventNumber + event.m_index, event.m_algorithmTimes, event.m_eventSeconds);

        m_nEventsProcessed += event.m_isInputRead ? 1 : 0;
        m_nEventsSucceeded += (EXIT_OK == event.m_exitCode) ? 1 : 0;

        if (EXIT_OK == event.m_exitCode)
            m_pProgressBar->Update(event.m_index + 1);
    }

    // Dropped events advance the turn as well, or the workers behind them would wait for ever. All
    // waiters are woken because only one has the right index: after event 4, event 5 goes on and
    // event 6 sleeps again.
    ++m_nEventsCommitted;
    m_commitTurn.notify_all();
}

} // namespace brellis_run
