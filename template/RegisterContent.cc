#include "CountHitsAlgorithm.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"

using namespace kestova;

// brellis-run --load calls this once, before it reads the run configuration. Every algorithm, tool and plugin of the
// library is registered here, under the name that run configurations give as type="...".
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CountHits", new my_content::CountHitsAlgorithm::Factory));

    return STATUS_CODE_SUCCESS;
}
