#include "RunJob.h"

#include "ContentLibrary.h"
#include "EventFiles.h"
#include "EventIndependence.h"
#include "EventLoop.h"
#include "InterruptSignals.h"
#include "MonitoringOutputs.h"
#include "SliceRecord.h"

#include "Api/KestovaApi.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brellis_run
{

using namespace kestova;

namespace
{

/// Swallows what is written to std::cout and std::cerr while it lives.
class DiscardedStreams
{
public:
    DiscardedStreams() :
        m_pCoutBuffer(std::cout.rdbuf(m_discarded.rdbuf())),
        m_pCerrBuffer(std::cerr.rdbuf(m_discarded.rdbuf())),
        m_pClogBuffer(std::clog.rdbuf(m_discarded.rdbuf()))
    {
    }

    ~DiscardedStreams()
    {
        std::cout.rdbuf(m_pCoutBuffer);
        std::cerr.rdbuf(m_pCerrBuffer);
        std::clog.rdbuf(m_pClogBuffer);
    }

    DiscardedStreams(const DiscardedStreams &) = delete;
    DiscardedStreams &operator=(const DiscardedStreams &) = delete;

private:
    std::ostringstream m_discarded;
    std::streambuf *const m_pCoutBuffer;
    std::streambuf *const m_pCerrBuffer;
    std::streambuf *const m_pClogBuffer;
};

/// "1 event", "2 events".
std::string CountOf(const unsigned int n, const char *const noun)
{
    return std::to_string(n) + " " + noun + ((n == 1) ? "" : "s");
}

/// Waits until a FIFO has a reader, so that opening it to write does not block where no signal can end the wait (the
/// handlers restart the call). False when SIGINT or SIGTERM came first; true at once for anything but a FIFO, and for a
/// FIFO that cannot be opened (the writer then says why). The FIFO stays open for writing while writerFd lives, so that
/// a reader that came does not see its end before the event file's writer opens it.
bool WaitForFifoReader(const std::string &fileName, int &writerFd)
{
    struct stat fileStat;

    if ((0 != stat(fileName.c_str(), &fileStat)) || !S_ISFIFO(fileStat.st_mode))
        return true;

    while (0 == InterruptSignals::GetSignal())
    {
        writerFd = open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if ((writerFd >= 0) || (ENXIO != errno))
            return true;

        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    return false;
}

} // namespace

// Keeps a reference, so the options must outlive the job. The clock starts here, so the summary's
// time includes the configuring.
RunJob::RunJob(const RunOptions &options) : m_options(options), m_startTime(std::chrono::steady_clock::now()) {}

int RunJob::Execute()
{
    if (m_options.m_isChecking)
        return this->Check();

    ExitCode exitCode(this->Configure());

    if (EXIT_OK == exitCode)
        exitCode = this->MakeFurtherInstances();

    if (EXIT_OK == exitCode)
        exitCode = this->OpenEventFiles();

    if (EXIT_OK == exitCode)
        exitCode = this->StartTiming();

    if (EXIT_OK == exitCode)
        exitCode = this->SkipEvents();

    if (EXIT_OK != exitCode)
    {
        this->EndRunBeforeAnyEvent();
        return exitCode;
    }

    // With an input file and no --events, the file says how many events there are.
    const bool isCountedByInput(m_pFileReader && !m_options.m_isNEventsGiven);

    std::vector<const Kestova *> instances{&m_kestova};

    for (const std::unique_ptr<Kestova> &pKestova : m_furtherInstances)
        instances.push_back(pKestova.get());

    EventLoop eventLoop(instances, m_pFileReader.get(), m_pEventFileOutput.get(), m_options.m_nEventsToSkip);
    eventLoop.SetTiming(m_pRunTiming.get());
    std::string errorMessage;

    // A run that cannot have the threads it asks for runs none of its events, and leaves nothing behind.
    if (!eventLoop.StartThreads(errorMessage))
    {
        std::cerr << "brellis-run: " << errorMessage << std::endl;
        this->EndRunBeforeAnyEvent();
        return EXIT_USAGE;
    }

    const ExitCode loopExitCode(eventLoop.Run(m_options.m_nEvents, isCountedByInput));
    return this->Finish(loopExitCode, eventLoop.GetNEventsProcessed(), eventLoop.GetNEventsSucceeded());
}

bool RunJob::ReadConfiguration(StatusCode &readStatusCode)
{
    std::string registrationError;

    if (!this->RegisterContent(m_kestova, registrationError))
    {
        std::cerr << "brellis-run: " << registrationError << std::endl;
        return false;
    }

    readStatusCode = KestovaApi::ReadSettings(m_kestova, m_options.m_configFileName);
    return true;
}

ExitCode RunJob::Configure()
{
    StatusCode readStatusCode(STATUS_CODE_SUCCESS);

    if (!this->ReadConfiguration(readStatusCode))
        return EXIT_CONFIGURATION;

    const std::vector<std::string> &warnings(KestovaApi::GetConfigurationWarnings(m_kestova));

    // Settings that nothing read are told first: a misspelt one may be why a required one is missing.
    for (const std::string &warning : warnings)
        std::cerr << "brellis-run: " << (m_options.m_isStrict ? "configuration error (--strict): " : "warning: ") << warning
                  << (m_options.m_isStrict ? "" : "; it is ignored") << std::endl;

    if (STATUS_CODE_SUCCESS != readStatusCode)
    {
        std::cerr << "brellis-run: configuration error: " << KestovaApi::GetLastErrorMessage(m_kestova) << std::endl;
        return EXIT_CONFIGURATION;
    }

    if (m_options.m_isStrict && !warnings.empty())
        return EXIT_CONFIGURATION;

    std::string errorMessage;

    if (!this->MaySplitEvents(errorMessage))
    {
        std::cerr << "brellis-run: configuration error: " << errorMessage << std::endl;
        return EXIT_CONFIGURATION;
    }

    if (!PrepareMonitoringOutputs(m_kestova, m_options.m_configFileName, errorMessage))
    {
        std::cerr << "brellis-run: monitoring output: " << errorMessage << std::endl;
        return EXIT_MONITORING_OUTPUT;
    }

    return EXIT_OK;
}

bool RunJob::MaySplitEvents(std::string &errorMessage) const
{
    const std::string splitOption((m_options.m_nEventsToSkip > 0) ? "--skip " + std::to_string(m_options.m_nEventsToSkip)
                                                                  : "--threads " + std::to_string(m_options.m_nThreads));

    return ((0 == m_options.m_nEventsToSkip) && (m_options.m_nThreads <= 1)) ||
           CheckEventsCanBeSplit(m_kestova, m_options.m_configFileName, splitOption, errorMessage);
}

int RunJob::Check()
{
    // What the algorithms print while they are made (a refused setting's report block) is on standard output as in a
    // run; each finding is one line on standard error.
    StatusCode readStatusCode(STATUS_CODE_SUCCESS);

    if (!this->ReadConfiguration(readStatusCode))
    {
        this->EndRunBeforeAnyEvent();
        return EXIT_CONFIGURATION;
    }

    std::string errorMessage;
    std::vector<std::string> findings(KestovaApi::GetConfigurationWarnings(m_kestova));

    if (STATUS_CODE_SUCCESS != readStatusCode)
    {
        findings.push_back(KestovaApi::GetLastErrorMessage(m_kestova));
    }
    else
    {
        const std::vector<std::string> listFindings(KestovaApi::CheckListNames(m_kestova));
        findings.insert(findings.end(), listFindings.begin(), listFindings.end());

        if (!this->MaySplitEvents(errorMessage))
            findings.push_back(errorMessage);
    }

    for (const std::string &finding : findings)
        std::cerr << "brellis-run: check: " << finding << std::endl;

    if (findings.empty())
        std::cerr << "brellis-run: check: " << m_options.m_configFileName << " is clean; no event was processed" << std::endl;

    this->EndRunBeforeAnyEvent();
    return findings.empty() ? EXIT_OK : EXIT_CONFIGURATION;
}

bool RunJob::RegisterContent(const Kestova &kestova, std::string &errorMessage) const
{
    return RegisterAllContent(kestova, m_options.m_contentLibraries, errorMessage);
}

// Counts from 1 because m_kestova is the first instance: --threads 4 makes three more, named 2 to
// 4 in messages, and --threads 1 makes none.
ExitCode RunJob::MakeFurtherInstances()
{
    for (unsigned int iInstance = 1; iInstance < m_options.m_nThreads; ++iInstance)
    {
        // Stored before it is configured, so that EndFurtherInstances also ends an instance whose
        // configuring fails.
        m_furtherInstances.push_back(std::make_unique<Kestova>());
        const Kestova &kestova(*m_furtherInstances.back());
        std::string registrationError;

        if (!this->RegisterContent(kestova, registrationError))
        {
            std::cerr << "brellis-run: instance " << iInstance + 1 << " of --threads: " << registrationError << std::endl;
            return EXIT_CONFIGURATION;
        }

        // The first instance has told what configuring prints; the others would only repeat it.
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        {
            // The braces end this object's life, and so give std::cerr back, before an error is
            // printed below.
            const DiscardedStreams discardedStreams;
            statusCode = KestovaApi::ReadSettingsFromString(kestova, KestovaApi::GetRunConfigurationText(m_kestova),
                                                            m_options.m_configFileName);
        }

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            std::cerr << "brellis-run: configuration error: instance " << iInstance + 1
                      << " of --threads: " << KestovaApi::GetLastErrorMessage(kestova) << std::endl;
            return EXIT_CONFIGURATION;
        }
    }

    // Every instance keeps its monitoring outputs until its event's turn; the first instance receives them all.
    if (!m_furtherInstances.empty())
    {
        // Deferring starts once all instances are configured, and Finish must commit what the
        // first one holds back.
        KestovaMonitoringApi::DeferOutputs(m_kestova);

        for (const std::unique_ptr<Kestova> &pKestova : m_furtherInstances)
            KestovaMonitoringApi::DeferOutputs(*pKestova);
    }

    return EXIT_OK;
}

ExitCode RunJob::OpenEventFiles()
{
    std::string errorMessage;

    if (!m_options.m_inputFileName.empty() && !(m_pFileReader = OpenEventFileReader(m_options.m_inputFileName, errorMessage)))
    {
        std::cerr << "brellis-run: --input: " << errorMessage << std::endl;
        return EXIT_INPUT_OUTPUT;
    }

    if (m_options.m_outputFileName.empty())
        return EXIT_OK;

    // The output replaces its file at the end, which must not be the one being read.
    if (m_pFileReader && IsSameFile(m_options.m_inputFileName, m_options.m_outputFileName))
    {
        std::cerr << "brellis-run: --write-events would replace the --input file " << m_options.m_inputFileName << std::endl;
        return EXIT_USAGE;
    }

    // A FIFO that no one reads yet waits for its reader; a signal meanwhile ends the run before its first event.
    int fifoWriterFd(-1);

    if (!WaitForFifoReader(m_options.m_outputFileName, fifoWriterFd))
        return EXIT_OK;

    m_pEventFileOutput = std::make_unique<EventFileOutput>();
    const bool isOpen(m_pEventFileOutput->Open(m_options.m_outputFileName, errorMessage));

    if (fifoWriterFd >= 0)
        close(fifoWriterFd);

    if (!isOpen)
    {
        std::cerr << "brellis-run: --write-events: " << errorMessage << std::endl;
        return EXIT_INPUT_OUTPUT;
    }

    return EXIT_OK;
}

ExitCode RunJob::StartTiming()
{
    if (!m_options.m_isTiming)
        return EXIT_OK;

    // Beside the run's other outputs: in the monitoring folder, which is ready by now, or where the job runs.
    const KestovaSettings &settings(*m_kestova.GetSettings());
    m_pRunTiming = std::make_unique<RunTiming>();
    std::string errorMessage;

    const bool isMonitoring(settings.IsMonitoringEnabled());

    if (!m_pRunTiming->Open(isMonitoring ? settings.GetMonitoringOutputDirectory() : ".", isMonitoring ? &m_kestova : nullptr,
                            errorMessage))
    {
        std::cerr << "brellis-run: --timing: " << errorMessage << std::endl;
        return EXIT_MONITORING_OUTPUT;
    }

    (void)KestovaApi::SetAlgorithmTiming(m_kestova, true);

    for (const std::unique_ptr<Kestova> &pKestova : m_furtherInstances)
        (void)KestovaApi::SetAlgorithmTiming(*pKestova, true);

    return EXIT_OK;
}

ExitCode RunJob::SkipEvents()
{
    // The events before the slice are read and dropped; generated events need only their numbers.
    for (unsigned int iEvent = 0; m_pFileReader && (iEvent < m_options.m_nEventsToSkip); ++iEvent)
    {
        const StatusCode statusCode(m_pFileReader->ReadEvent(m_kestova));
        (void)KestovaApi::Reset(m_kestova);

        if (STATUS_CODE_NOT_FOUND == statusCode)
            break;

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            std::cerr << MakeStopLine("--input: " + m_pFileReader->GetLastErrorMessage()) << std::endl;
            return EXIT_INPUT_OUTPUT;
        }

        if (0 != InterruptSignals::GetSignal())
            break;
    }

    (void)KestovaApi::SetEventNumber(m_kestova, m_options.m_nEventsToSkip);
    return EXIT_OK;
}

void RunJob::EndRunBeforeAnyEvent()
{
    this->EndFurtherInstances();

    // Nothing ran, so there is nothing to save: the algorithms that save at the end of the run (WriteTree) could only
    // say that they have nothing, after the one line that told what stopped the run.
    std::ostringstream discarded;
    std::streambuf *const pStderrBuffer(std::cerr.rdbuf(discarded.rdbuf()));
    (void)KestovaApi::EndRun(m_kestova);
    // Must come before discarded goes out of scope, or std::cerr would be left with a destroyed
    // buffer.
    std::cerr.rdbuf(pStderrBuffer);
    KestovaMonitoringApi::Release(m_kestova);
}

void RunJob::EndFurtherInstances()
{
    // Their outputs at the end of the run (tree saves) are those the first instance makes for all of them.
    const DiscardedStreams discardedStreams;

    for (const std::unique_ptr<Kestova> &pKestova : m_furtherInstances)
    {
        (void)KestovaApi::EndRun(*pKestova);
        // Release follows EndRun, during which algorithms may still make monitoring outputs.
        KestovaMonitoringApi::Release(*pKestova);
    }

    m_furtherInstances.clear();
}

int RunJob::Finish(ExitCode exitCode, const unsigned int nEventsProcessed, const unsigned int nEventsSucceeded)
{
    std::string errorMessage;
    const bool isEventFileCommitted(m_pEventFileOutput && m_pEventFileOutput->Commit(errorMessage));
    const bool isEventFileWritten(isEventFileCommitted && !m_pEventFileOutput->IsEarlierFileKept());
    std::vector<std::string> filesWritten; // those of the summary beside the monitoring outputs

    if (isEventFileWritten)
        filesWritten.push_back("the event file " + m_options.m_outputFileName + " (" + CountOf(nEventsSucceeded, "event") + ")");

    if (m_pEventFileOutput && !isEventFileCommitted)
    {
        std::cerr << "brellis-run: --write-events: " << errorMessage << std::endl;
        exitCode = (EXIT_OK == exitCode) ? EXIT_INPUT_OUTPUT : exitCode;
    }
    else if (isEventFileCommitted && !isEventFileWritten)
    {
        std::cerr << "brellis-run: --write-events: " << m_options.m_outputFileName
                  << ": the run wrote no whole event, so the earlier file is kept as it was" << std::endl;
    }

    if (m_pRunTiming && m_pRunTiming->Commit(errorMessage))
    {
        filesWritten.push_back("the timing file " + m_pRunTiming->GetFileName() + " (" +
                               CountOf(m_pRunTiming->GetNEvents(), "event") + ")");
    }
    else if (m_pRunTiming)
    {
        std::cerr << "brellis-run: --timing: " << errorMessage << std::endl;
        exitCode = (EXIT_OK == exitCode) ? EXIT_MONITORING_OUTPUT : exitCode;
    }

    // Deleting the algorithms is what saves their outputs (trees), so it happens after a failed event too; with
    // several instances, the first one's saves, asked for while it defers, are done here, on this thread.
    const bool isDeferring(!m_furtherInstances.empty());
    this->EndFurtherInstances();
    (void)KestovaApi::EndRun(m_kestova);

    if (isDeferring)
        KestovaMonitoringApi::CommitOutputs(m_kestova, m_kestova);

    KestovaMonitoringApi::EndRun(m_kestova);

    if ((EXIT_OK == exitCode) && (KestovaMonitoringApi::GetNFailedOutputs(m_kestova) > 0))
        exitCode = EXIT_MONITORING_OUTPUT;

    std::vector<std::string> writtenFiles(KestovaMonitoringApi::GetSavedTreeFileNames(m_kestova));

    if (isEventFileWritten)
        writtenFiles.insert(writtenFiles.begin(), m_options.m_outputFileName);

    // A stream (a FIFO, /dev/null) cannot be merged later, and gets no record beside it.
    writtenFiles.erase(std::remove_if(writtenFiles.begin(), writtenFiles.end(),
                                      [](const std::string &fileName)
                                      {
                                          std::error_code errorCode;
                                          return !std::filesystem::is_regular_file(fileName, errorCode);
                                      }),
                       writtenFiles.end());

    const bool areSliceRecordsWritten(m_options.m_isSkipGiven &&
                                      this->WriteSliceRecords(writtenFiles, exitCode, nEventsProcessed));

    if (m_options.m_isSkipGiven && !areSliceRecordsWritten && (EXIT_OK == exitCode))
        exitCode = EXIT_INPUT_OUTPUT;

    if (m_pRunTiming)
        std::cerr << m_pRunTiming->MakeTable();

    std::vector<std::string> summaryFiles(KestovaMonitoringApi::GetOutputSummary(m_kestova));
    summaryFiles.insert(summaryFiles.end(), filesWritten.begin(), filesWritten.end());
    this->PrintSummary(nEventsProcessed, summaryFiles);

    if (areSliceRecordsWritten && !writtenFiles.empty())
    {
        std::string recordNames;

        for (const std::string &fileName : writtenFiles)
            recordNames += (recordNames.empty()                   ? ""
                            : (&fileName == &writtenFiles.back()) ? " and "
                                                                  : ", ") +
                           SliceRecord::GetRecordName(fileName);

        std::cerr << "brellis-run: wrote the slice record" << (writtenFiles.size() > 1 ? "s " : " ") << recordNames
                  << " (the run's events " << m_options.m_nEventsToSkip << " on)" << std::endl;
    }

    KestovaMonitoringApi::Release(m_kestova);

    if ((EXIT_OK == exitCode) && (0 != InterruptSignals::GetSignal()))
        return 128 + InterruptSignals::GetSignal();

    return exitCode;
}

bool RunJob::WriteSliceRecords(const std::vector<std::string> &fileNames, const ExitCode exitCode,
                               const unsigned int nEventsProcessed) const
{
    const int signalNumber(InterruptSignals::GetSignal());
    SliceRecord record;
    record.m_configurationDigest = SliceRecord::DigestText(KestovaApi::GetRunConfigurationText(m_kestova));
    record.m_inputIdentity = m_pFileReader ? SliceRecord::IdentifyInput(m_options.m_inputFileName) : "generated";
    record.m_firstEvent = m_options.m_nEventsToSkip;
    record.m_nEvents = nEventsProcessed;
    record.m_outcome = (EXIT_OK != exitCode)       ? "exit code " + std::to_string(exitCode)
                       : (SIGINT == signalNumber)  ? "stopped by SIGINT"
                       : (SIGTERM == signalNumber) ? "stopped by SIGTERM"
                       : (0 != signalNumber)       ? "stopped by a signal"
                                                   : "complete";
    // A complete run that processed fewer events than asked for (or every one, without --events) met the input's end.
    record.m_isEndOfInput =
        m_pFileReader && record.IsComplete() && (!m_options.m_isNEventsGiven || (nEventsProcessed < m_options.m_nEvents));

    for (const std::string &fileName : fileNames)
    {
        std::string errorMessage;

        if (!record.Write(fileName, errorMessage))
        {
            std::cerr << "brellis-run: the slice record of " << fileName << " cannot be written: " << errorMessage << std::endl;
            return false;
        }
    }

    return true;
}

void RunJob::PrintSummary(const unsigned int nEventsProcessed, const std::vector<std::string> &filesWritten) const
{
    const double seconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startTime).count());
    std::ostringstream summary;
    summary.setf(std::ios::fixed);
    summary.precision(2);
    summary << "brellis-run: " << CountOf(nEventsProcessed, "event") << " processed in " << seconds << " s"
            << (filesWritten.empty() ? "; no files written" : "") << "\n";

    for (const std::string &fileWritten : filesWritten)
        summary << "brellis-run: wrote " << fileWritten << "\n";

    if (const int signalNumber = InterruptSignals::GetSignal())
    {
        summary << "brellis-run: "
                << ((SIGINT == signalNumber)    ? "SIGINT"
                    : (SIGTERM == signalNumber) ? "SIGTERM"
                                                : "a signal")
                << " stopped the run after " << CountOf(nEventsProcessed, "event") << "\n";
    }

    std::cerr << summary.str() << std::flush;
}

} // namespace brellis_run
