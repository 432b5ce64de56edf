#pragma once

#include "EventFileOutput.h"
#include "RunOptions.h"

#include "Kestova/Kestova.h"
#include "Persistency/FileReader.h"

namespace brellis_run
{

/// The events of one run, one after another: the input of each from the --input file (or none), processing, writing
/// to the --write-events file, reset. The loop stops at the first failure (one line on standard error says what and
/// where), at the end of the input file, after the events asked for, or after the event during which SIGINT or SIGTERM
/// came. A progress bar shows how far it is (ProgressBar).
class EventLoop
{
public:
    /// pFileReader and pEventFileOutput may be null (no input file, no output file); neither is owned. Messages name
    /// the events by their number in the run, from firstEventNumber on.
    EventLoop(const kestova::Kestova &kestova, kestova::FileReader *const pFileReader, EventFileOutput *const pEventFileOutput,
              const unsigned int firstEventNumber);

    /// Runs nEvents events, or, when isCountedByInput, every event of the input file. EXIT_OK when every event
    /// succeeded (also when a signal stopped the run early), EXIT_EVENT_FAILED or EXIT_INPUT_OUTPUT otherwise.
    ExitCode Run(const unsigned int nEvents, const bool isCountedByInput);

    /// The events processed, a failed one included, and those that succeeded (and so went to the event file).
    unsigned int GetNEventsProcessed() const { return m_nEventsProcessed; }
    unsigned int GetNEventsSucceeded() const { return m_nEventsSucceeded; }

private:
    /// Fills the event's input from the file: false at the end of the file or on a failure (then exitCode is set).
    bool ReadInput(ExitCode &exitCode) const;

    /// Processes and writes the event; EXIT_OK or what went wrong.
    ExitCode ProcessAndWrite(const unsigned int iEvent) const;

    const kestova::Kestova &m_kestova;
    kestova::FileReader *const m_pFileReader;
    EventFileOutput *const m_pEventFileOutput;
    const unsigned int m_firstEventNumber;
    unsigned int m_nEventsProcessed;
    unsigned int m_nEventsSucceeded;
};

} // namespace brellis_run
