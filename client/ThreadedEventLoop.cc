/*
 * Spreads one run's events over several framework instances and puts the results back in order.
 * Each thread takes an event and reads its input under m_inputMutex, processes it with neither
 * lock held, then waits under m_commitMutex for its turn. The index given on taking links the two
 * ends, as it sets both the event's number and its turn. Failures are only noted in the event
 * until its commit, which reports them, sets the exit code and stops the run.
 */
#include "ThreadedEventLoop.h"

#include "InterruptSignals.h"
#include "ProgressBar.h"

#include "Api/KestovaApi.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <iostream>
#include <thread>

namespace brellis_run
{

using namespace kestova;

ThreadedEventLoop::ThreadedEventLoop(const std::vector<const Kestova *> &instances, FileReader *const pFileReader,
                                     EventFileOutput *const pEventFileOutput, const unsigned int firstEventNumber) :
    m_instances(instances), m_pFileReader(pFileReader), m_pEventFileOutput(pEventFileOutput), m_firstEventNumber(firstEventNumber)
{
}

ExitCode ThreadedEventLoop::Run(const unsigned int nEvents, const bool isCountedByInput)
{
    m_nEventsToTake = nEvents;
    m_isCountedByInput = isCountedByInput;

    // The length of the input is not known beforehand, so the bar then gets 0 as its total.
    ProgressBar progressBar(isCountedByInput ? 0 : nEvents);
    {
        // Inside the progress bar's buffers, so that the bar is cleared whenever an event's lines are printed.
        EventOutputCapture capture;
        m_pCapture = &capture;
        m_pProgressBar = &progressBar;
        std::vector<std::thread> threads;

        for (const Kestova *const pKestova : m_instances)
            threads.emplace_back([this, pKestova] { this->Work(*pKestova); });

        // The threads use the capture and the bar through the members set above, so all must have
        // returned before the pointers are cleared. After the joins m_exitCode can be read without
        // the lock.
        for (std::thread &thread : threads)
            thread.join();

        m_pCapture = nullptr;
        m_pProgressBar = nullptr;
    }
    progressBar.Finish();
    return m_exitCode;
}

void ThreadedEventLoop::Work(const Kestova &kestova)
{
    // A fresh Event for each round keeps the output, failure and exit code of the last one out of
    // the next.
    for (Event event; this->TakeEvent(kestova, event); event = Event())
    {
        if (EXIT_OK == event.m_exitCode)
            this->Process(kestova, event);

        // An event whose input could not be read skips Process but still commits, because later
        // events wait for its index to pass. The reset has to follow, since WriteEvent takes the
        // event from the instance.
        this->Commit(kestova, event);
        (void)KestovaApi::Reset(kestova);
    }
}

bool ThreadedEventLoop::TakeEvent(const Kestova &kestova, Event &event)
{
    {
        // Released before the input lock is taken, so no thread holds both. A stop that falls in
        // between costs one event taken in vain, which Commit discards.
        const std::lock_guard<std::mutex> commitLock(m_commitMutex);

        if (m_isStopped)
            return false;
    }

    const std::lock_guard<std::mutex> inputLock(m_inputMutex);

    if (m_isInputEnded || (0 != InterruptSignals::GetSignal()) || (!m_isCountedByInput && (m_nEventsTaken >= m_nEventsToTake)))
        return false;

    // The index and the read share one hold of the input lock; otherwise two threads could read
    // events in a different order from their indexes.
    event.m_index = m_nEventsTaken;

    if (m_pFileReader)
    {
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
            event.m_failure = "brellis-run: --input: " + m_pFileReader->GetLastErrorMessage() + "; the run stops here";
        }
    }

    // A failed read uses up an index too, while the end of the input returns before this, so every
    // index handed out has an event to commit it.
    ++m_nEventsTaken;
    return true;
}

void ThreadedEventLoop::Process(const Kestova &kestova, Event &event) const
{
    // With a first event number of 10, the event of index 2 is event 12.
    const unsigned int eventNumber(m_firstEventNumber + event.m_index);
    (void)KestovaApi::SetEventNumber(kestova, eventNumber);

    EventOutputCapture::CaptureThisThread(&event.m_output);
    const StatusCode statusCode(KestovaApi::ProcessEvent(kestova));
    EventOutputCapture::CaptureThisThread(nullptr);

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        event.m_exitCode = EXIT_EVENT_FAILED;
        event.m_failure = "brellis-run: event " + std::to_string(eventNumber) + ": " + KestovaApi::GetLastErrorMessage(kestova) +
                          "; the run stops here";
    }
}

void ThreadedEventLoop::Commit(const Kestova &kestova, Event &event)
{
    std::unique_lock<std::mutex> commitLock(m_commitMutex);
    // If index 2 is done while 0 and 1 are under way, its thread sleeps here until the count
    // reaches 2.
    m_commitTurn.wait(commitLock, [&] { return m_nEventsCommitted == event.m_index; });

    if (m_isStopped)
    {
        KestovaMonitoringApi::DiscardOutputs(kestova);
    }
    else
    {
        m_pCapture->Print(event.m_output);
        KestovaMonitoringApi::CommitOutputs(kestova, *m_instances.front());

        if ((EXIT_OK == event.m_exitCode) && m_pEventFileOutput &&
            (STATUS_CODE_SUCCESS != m_pEventFileOutput->WriteEvent(kestova)))
        {
            event.m_exitCode = EXIT_INPUT_OUTPUT;
            event.m_failure = "brellis-run: --write-events: " + m_pEventFileOutput->GetLastErrorMessage() +
                              "; the run stops here, and the file keeps the events before it";
        }

        if (EXIT_OK != event.m_exitCode)
        {
            std::cerr << event.m_failure << std::endl;
            m_exitCode = event.m_exitCode;
        }

        // A signal that came while the events before this one were under way ends the run with this one.
        m_isStopped = (EXIT_OK != event.m_exitCode) || (0 != InterruptSignals::GetSignal());

        m_nEventsProcessed += event.m_isInputRead ? 1 : 0;
        m_nEventsSucceeded += (EXIT_OK == event.m_exitCode) ? 1 : 0;

        if (EXIT_OK == event.m_exitCode)
            m_pProgressBar->Update(event.m_index + 1);
    }

    // Dropped events count as well: without this the threads with later indexes would wait for
    // ever and Run could not join them. All are woken because each waits for a different index.
    ++m_nEventsCommitted;
    m_commitTurn.notify_all();
}

} // namespace brellis_run
