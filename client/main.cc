#include "Api/KestovaApi.h"

#include "ContentRegistration.h"
#include "RunOptions.h"

#include <iostream>

using namespace kestova;
using namespace brellis_run;

int main(int argc, char *argv[])
{
    RunOptions options;
    std::string errorMessage;

    if (!ParseRunOptions(argc, argv, options, errorMessage))
    {
        std::cerr << "brellis-run: " << errorMessage << "\nTry 'brellis-run --help'." << std::endl;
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

    int exitCode(EXIT_OK);

    for (unsigned int iEvent = 0; iEvent < options.m_nEvents; ++iEvent)
    {
        const StatusCode statusCode(KestovaApi::ProcessEvent(kestova));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            std::cerr << "brellis-run: event " << iEvent << ": " << KestovaApi::GetLastErrorMessage(kestova)
                      << "; the run stops here" << std::endl;
            exitCode = EXIT_EVENT_FAILED;
        }

        (void)KestovaApi::Reset(kestova);

        if (EXIT_OK != exitCode)
            break;
    }

    // Deleting the algorithms is what saves their outputs (trees), so it happens after a failed event too.
    (void)KestovaApi::EndRun(kestova);
    return exitCode;
}
