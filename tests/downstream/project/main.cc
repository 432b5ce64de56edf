/*
 * Runs a single event through a framework that knows one algorithm type, AccessLists, with the
 * configuration named on the command line. The exit status is 0 on success, 1 when a framework
 * step fails and 2 for a wrong argument count.
 */
#include "Api/KestovaApi.h"
#include "ExampleAlgorithms/AccessListsAlgorithm.h"

#include <iostream>

using namespace kestova;

namespace
{

StatusCode RunOneEvent(const Kestova &kestova, const std::string &configFileName)
{
    // The type must be registered before the settings that name it are read.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::ReadSettings(kestova, configFileName));
    RETURN_ON_FAILURE(KestovaApi::ProcessEvent(kestova));
    RETURN_ON_FAILURE(KestovaApi::Reset(kestova));
    RETURN_ON_FAILURE(KestovaApi::EndRun(kestova));
    return STATUS_CODE_SUCCESS;
}

} // namespace

int main(int argc, char *argv[])
{
    if (2 != argc)
    {
        std::cerr << "usage: downstream-access-lists CONFIG" << std::endl;
        return 2;
    }

    const Kestova kestova;

    if (STATUS_CODE_SUCCESS != RunOneEvent(kestova, argv[1]))
    {
        std::cerr << "downstream-access-lists: " << KestovaApi::GetLastErrorMessage(kestova) << std::endl;
        return 1;
    }

    std::cout << "events processed: " << KestovaApi::GetNEventsProcessed(kestova) << std::endl;
    return 0;
}
