/*
 * Registers the AccessListsAlgorithm factory under "AccessLists", the name configurations use for
 * it, and returns the framework's status if it refuses.
 */
#include "ContentRegistration.h"

#include "Api/KestovaApi.h"
#include "ExampleAlgorithms/AccessListsAlgorithm.h"

namespace brellis_run
{

using namespace kestova;

StatusCode RegisterExampleContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis_run
