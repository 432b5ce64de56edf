#include "ContentCatalogue.h"
#include "InterruptSignals.h"
#include "RunJob.h"
#include "RunOptions.h"

#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <iostream>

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

    if (options.m_isListing)
        return ListContent(options);

    if (!options.m_describeType.empty())
        return DescribeContent(options);

    // The time limit of tree saves is read from the environment: one that cannot be used is refused now, not when the
    // trees are saved at the end of the run.
    const std::string timeoutProblem(kestova::KestovaMonitoringApi::GetTreeSaveTimeoutProblem());

    if (!timeoutProblem.empty())
    {
        std::cerr << "brellis-run: " << timeoutProblem << std::endl;
        return EXIT_USAGE;
    }

    if (options.m_configFileName.empty())
        options.m_configFileName = FindDefaultConfiguration(argv[0]);

    const InterruptSignals interruptSignals;
    return RunJob(options).Execute();
}
