/*
 * Runs the events one after another on a single framework instance, from the command line to an
 * exit code. Setup problems return at once with their own code, before any event is processed.
 * Each round of the loop reads an event if there is an input file, processes it, writes it if
 * there is an output file and resets the instance. Once the loop is reached, its failures leave by
 * break, so that the writer is closed and the run ended on every such path.
 */
#include "Api/KestovaApi.h"

#include "ContentRegistration.h"
#include "EventFiles.h"
#include "RunOptions.h"

#include <iostream>
#include <memory>

using namespace kestova;
using namespace brellis_run;

int main(int argc, char *argv[])
{
    RunOptions options;
    std::string errorMessage;

    if (!ParseRunOptions(argc, argv, options, errorMessage))
    {
        std::cerr << "brellis-run: " << errorMessage << " (see brellis-run --help)" << std::endl;
        return EXIT_USAGE;
    }

    if (options.m_showHelp)
    {
        std::cout << GetUsage();
        return EXIT_OK;
    }

    if (options.m_configFileName.empty())
        options.m_configFileName = FindDefaultConfiguration(argv[0]);

    Kestova kestova;

    if (STATUS_CODE_SUCCESS != RegisterExampleContent(kestova))
    {
        std::cerr << "brellis-run: the example content could not be registered" << std::endl;
        return EXIT_CONFIGURATION;
    }

    if (STATUS_CODE_SUCCESS != KestovaApi::ReadSettings(kestova, options.m_configFileName))
    {
        std::cerr << "brellis-run: configuration error: " << KestovaApi::GetLastErrorMessage(kestova) << std::endl;
        return EXIT_CONFIGURATION;
    }

    // A null pointer means that no such file was asked for, which is what the loop tests. Both are
    // declared after the instance and so are destroyed before it.
    std::unique_ptr<FileReader> pFileReader;
    std::unique_ptr<FileWriter> pFileWriter;

    // The reader is opened only when a name was given, so a null result here is a failure to open
    // and not a missing option.
    if (!options.m_inputFileName.empty() && !(pFileReader = OpenEventFileReader(options.m_inputFileName, errorMessage)))
    {
        std::cerr << "brellis-run: --input: " << errorMessage << std::endl;
        return EXIT_INPUT_OUTPUT;
    }

    if (!options.m_outputFileName.empty())
    {
        // Opening the output replaces the file, which must not be the one being read.
        if (pFileReader && IsSameFile(options.m_inputFileName, options.m_outputFileName))
        {
            std::cerr << "brellis-run: --write-events would replace the --input file " << options.m_inputFileName << std::endl;
            return EXIT_USAGE;
        }

        if (!(pFileWriter = OpenEventFileWriter(options.m_outputFileName, errorMessage)))
        {
            std::cerr << "brellis-run: --write-events: " << errorMessage << std::endl;
            return EXIT_INPUT_OUTPUT;
        }
    }

    // With an input file and no --events, the file says how many events there are.
    const bool isCountedByInput(pFileReader && !options.m_isNEventsGiven);
    int exitCode(EXIT_OK);

    // Without an input file or --events this makes the default 5 rounds, 0 to 4. With --events 5
    // and a file of 3 events, the read in round 3 finds nothing and the run ends early with
    // EXIT_OK.
    for (unsigned int iEvent = 0; isCountedByInput || (iEvent < options.m_nEvents); ++iEvent)
    {
        if (pFileReader)
        {
            const StatusCode readStatusCode(pFileReader->ReadEvent(kestova));

            if (STATUS_CODE_NOT_FOUND == readStatusCode)
                break;

            // The end of the input was dealt with above, so this is a real read failure. The event
            // may be partly filled, hence the reset instead of processing it.
            if (STATUS_CODE_SUCCESS != readStatusCode)
            {
                std::cerr << "brellis-run: --input: " << pFileReader->GetLastErrorMessage() << "; the run stops here"
                          << std::endl;
                exitCode = EXIT_INPUT_OUTPUT;
                (void)KestovaApi::Reset(kestova);
                break;
            }
        }

        const StatusCode statusCode(KestovaApi::ProcessEvent(kestova));

        // The messages are fetched before the reset below. An event that failed is not written, so
        // the output file receives only events that succeeded.
        if (STATUS_CODE_SUCCESS != statusCode)
        {
            std::cerr << "brellis-run: event " << iEvent << ": " << KestovaApi::GetLastErrorMessage(kestova)
                      << "; the run stops here" << std::endl;
            exitCode = EXIT_EVENT_FAILED;
        }
        else if (pFileWriter && (STATUS_CODE_SUCCESS != pFileWriter->WriteEvent(kestova)))
        {
            std::cerr << "brellis-run: --write-events: " << pFileWriter->GetLastErrorMessage() << "; the run stops here"
                      << std::endl;
            exitCode = EXIT_INPUT_OUTPUT;
        }

        (void)KestovaApi::Reset(kestova);

        // Tested after the reset, so a failed event's objects are released before the run is
        // ended.
        if (EXIT_OK != exitCode)
            break;
    }

    if (pFileWriter && (STATUS_CODE_SUCCESS != pFileWriter->Close()))
    {
        std::cerr << "brellis-run: --write-events: " << pFileWriter->GetLastErrorMessage() << std::endl;
        // The first failure decides the exit code: after a failed event it stays
        // EXIT_EVENT_FAILED, and only a run without errors so far turns into EXIT_INPUT_OUTPUT.
        exitCode = (EXIT_OK == exitCode) ? EXIT_INPUT_OUTPUT : exitCode;
    }

    // Deleting the algorithms is what saves their outputs (trees), so it happens after a failed event too.
    (void)KestovaApi::EndRun(kestova);
    return exitCode;
}
