#include "CountHitsAlgorithm.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"

using namespace kestova;

// brellis-run --load calls this once, before it reads the run configuration. Every algorithm, tool and plugin of the
// library is registered here, under the name that run configurations give as type="...", with what it carries from one
// event to the next: EventToEventState::NONE when an event's results depend on that event alone, RANDOM_ENGINES for a
// random engine that runs on from event to event (docs/first-algorithm.md). brellis-run refuses --threads and --skip
// for a type with an engine, or one registered without saying, unless the run seeds engines per event. The last
// argument says in one line what the type does, for brellis-run --list.
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CountHits", new my_content::CountHitsAlgorithm::Factory,
                                                           EventToEventState::NONE,
                                                           "counts the current hits of at least a given energy"));

    return STATUS_CODE_SUCCESS;
}
