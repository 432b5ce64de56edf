#include "ContentRegistration.h"

#include "Api/KestovaApi.h"
#include "ExampleAlgorithms/AccessListsAlgorithm.h"
#include "ExampleAlgorithms/CreateClustersDaughterAlgorithm.h"
#include "ExampleAlgorithms/DeleteClustersAlgorithm.h"
#include "ExampleAlgorithms/FragmentClustersAlgorithm.h"
#include "ExampleAlgorithms/ReconfigureClustersAlgorithm.h"

namespace brellis_run
{

using namespace kestova;

StatusCode RegisterExampleContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "DeleteClusters", new brellis::DeleteClustersAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "FragmentClusters", new brellis::FragmentClustersAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "ReconfigureClusters", new brellis::ReconfigureClustersAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CreateClustersDaughter", new brellis::CreateClustersDaughterAlgorithm::Factory));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis_run
