#include "ContentRegistration.h"

#include "Api/KestovaApi.h"
#include "ExampleAlgorithms/AccessListsAlgorithm.h"
#include "ExampleAlgorithms/CreateAdditionalCaloHitsAlgorithm.h"
#include "ExampleAlgorithms/SelectHitSubsetAlgorithm.h"
#include "ExampleObjects/ExampleCaloHit.h"

namespace brellis_run
{

using namespace kestova;

StatusCode RegisterExampleContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CreateAdditionalCaloHits",
        new brellis::CreateAdditionalCaloHitsAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "SelectHitSubset", new brellis::SelectHitSubsetAlgorithm::Factory));

    // Event files then read and write the library's custom hits with their property.
    RETURN_ON_FAILURE(KestovaApi::SetCaloHitFactory(kestova, new ExampleCaloHitFactory));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis_run
