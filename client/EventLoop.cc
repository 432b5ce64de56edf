/*
 * Runs events strictly one at a time: read the input, process, write, then reset the Kestova
 * instance before the next. Run keeps the order and the two counters, while ReadInput and
 * ProcessAndWrite report a failure on standard error and pass back the exit code that ends the
 * loop.
 */
#include "EventLoop.h"

#include "InterruptSignals.h"
#include "ProgressBar.h"

#include "Api/KestovaApi.h"

#include <iostream>

namespace brellis_run
{

using namespace kestova;

EventLoop::EventLoop(const Kestova &kestova, FileReader *const pFileReader, EventFileOutput *const pEventFileOutput,
                     const unsigned int firstEventNumber) :
    m_kestova(kestova),
    m_pFileReader(pFileReader),
    m_pEventFileOutput(pEventFileOutput),
    m_firstEventNumber(firstEventNumber),
    m_nEventsProcessed(0),
    m_nEventsSucceeded(0)
{
}

ExitCode EventLoop::Run(const unsigned int nEvents, const bool isCountedByInput)
{
    ProgressBar progressBar(isCountedByInput ? 0 : nEvents);
    ExitCode exitCode(EXIT_OK);

    // The signal is looked at only between events, so an event under way is finished and written
    // first. Counting by input needs a reader: without one, only a failure or a signal would end
    // the loop.
    for (unsigned int iEvent = 0; (isCountedByInput || (iEvent < nEvents)) && (0 == InterruptSignals::GetSignal()); ++iEvent)
    {
        if (m_pFileReader && !this->ReadInput(exitCode))
            break;

        exitCode = this->ProcessAndWrite(iEvent);
        (void)KestovaApi::Reset(m_kestova);
        // Counted before the check: if the third event fails, three were processed and two
        // succeeded.
        ++m_nEventsProcessed;

        if (EXIT_OK != exitCode)
            break;

        ++m_nEventsSucceeded;
        progressBar.Update(m_nEventsProcessed);
    }

    progressBar.Finish();
    return exitCode;
}

bool EventLoop::ReadInput(ExitCode &exitCode) const
{
    const StatusCode statusCode(m_pFileReader->ReadEvent(m_kestova));

    if (STATUS_CODE_SUCCESS == statusCode)
        return true;

    // STATUS_CODE_NOT_FOUND marks the end of the input and leaves exitCode at EXIT_OK, even if
    // fewer than nEvents were read.
    if (STATUS_CODE_NOT_FOUND != statusCode)
    {
        std::cerr << "brellis-run: --input: " << m_pFileReader->GetLastErrorMessage() << "; the run stops here" << std::endl;
        exitCode = EXIT_INPUT_OUTPUT;
    }

    // What an event cut short put into the input is not processed.
    (void)KestovaApi::Reset(m_kestova);
    return false;
}

ExitCode EventLoop::ProcessAndWrite(const unsigned int iEvent) const
{
    if (STATUS_CODE_SUCCESS != KestovaApi::ProcessEvent(m_kestova))
    {
        // iEvent starts at 0, so with a first event number of 4 the third event is reported as 6.
        std::cerr << "brellis-run: event " << m_firstEventNumber + iEvent << ": " << KestovaApi::GetLastErrorMessage(m_kestova)
                  << "; the run stops here" << std::endl;
        return EXIT_EVENT_FAILED;
    }

    if (m_pEventFileOutput && (STATUS_CODE_SUCCESS != m_pEventFileOutput->WriteEvent(m_kestova)))
    {
        std::cerr << "brellis-run: --write-events: " << m_pEventFileOutput->GetLastErrorMessage()
                  << "; the run stops here, and the file keeps the events before it" << std::endl;
        return EXIT_INPUT_OUTPUT;
    }

    return EXIT_OK;
}

} // namespace brellis_run
