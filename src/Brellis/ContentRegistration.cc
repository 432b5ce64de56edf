/*
 * Makes the example library known to the framework: one function hands over a factory for each
 * algorithm and for the tool, then an object for each plugin, and last the factory for custom
 * hits. RETURN_ON_FAILURE leaves at the first call that fails, with that call's status, so what
 * follows stays unregistered, while nothing here takes back what came before. No algorithm runs
 * here; a run configuration later asks for instances by the registered names.
 */
#include "Brellis/ContentRegistration.h"

#include "Api/KestovaApi.h"
#include "ExampleAlgorithmTools/ExampleAlgorithmTool.h"
#include "ExampleAlgorithms/AccessListsAlgorithm.h"
#include "ExampleAlgorithms/CreateAdditionalCaloHitsAlgorithm.h"
#include "ExampleAlgorithms/CreateClustersAlgorithm.h"
#include "ExampleAlgorithms/CreateClustersDaughterAlgorithm.h"
#include "ExampleAlgorithms/CreatePfosAlgorithm.h"
#include "ExampleAlgorithms/CreateVerticesAlgorithm.h"
#include "ExampleAlgorithms/DeleteClustersAlgorithm.h"
#include "ExampleAlgorithms/DisplayListsAlgorithm.h"
#include "ExampleAlgorithms/FragmentClustersAlgorithm.h"
#include "ExampleAlgorithms/MergeClustersAlgorithm.h"
#include "ExampleAlgorithms/ReconfigureClustersAlgorithm.h"
#include "ExampleAlgorithms/SelectHitSubsetAlgorithm.h"
#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"
#include "ExampleAlgorithms/UsePluginsAlgorithm.h"
#include "ExampleAlgorithms/WriteTreeAlgorithm.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "ExamplePlugins/ExampleEnergyCorrectionPlugin.h"
#include "ExamplePlugins/ExampleParticleIdPlugin.h"
#include "ExamplePlugins/ExamplePseudoLayerPlugin.h"

using namespace kestova;

/// Every algorithm and tool of the example library is registered under its class name without the "Algorithm" suffix
/// ("CreateClusters"), the tool as "ExampleAlgorithmTool", the plugins as "ExampleEnergyCorrection",
/// "ExampleParticleId" and "ExamplePseudoLayer". Each type declares what it carries from event to event: the random engines
/// of CreateAdditionalCaloHits and SelectHitSubset, nothing for the others; and each says in one line what it does
/// (brellis-run --list).
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    // The string is the key that configurations give as type, so renaming it breaks those that use
    // the old one. Passing a factory, not an algorithm, lets the framework make a separate
    // instance for each element that names the type. This function keeps no pointer to the factory
    // and does not delete it.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory,
                                                           EventToEventState::NONE,
                                                           "fetches every current list and, on request, one saved hit list"));
    // The engine runs on between events, and each event takes three draws for the centre of its
    // hits and three more per hit. With 50 hits that is 153 draws, so the third event starts after
    // 306 and its hits depend on the two events before it. Declared NONE, the type would pass for
    // one whose events can be skipped or shared among threads, and the hits would change.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateAdditionalCaloHits", new brellis::CreateAdditionalCaloHitsAlgorithm::Factory,
        EventToEventState::RANDOM_ENGINES, "adds a random group of custom hits to every event"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "SelectHitSubset", new brellis::SelectHitSubsetAlgorithm::Factory, EventToEventState::RANDOM_ENGINES,
        "saves a random fraction of the current hits as a list and makes it current"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateClusters", new brellis::CreateClustersAlgorithm::Factory, EventToEventState::NONE,
        "groups the available current hits into clusters, nearest cluster first"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateVertices", new brellis::CreateVerticesAlgorithm::Factory, EventToEventState::NONE,
        "places a vertex at the inner-layer centroid of every current cluster"));
    // The order of these calls sets no running order; the order of the configuration's elements
    // does. A configuration that wants pfos with vertices has to make its clusters and vertices
    // before this type runs.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreatePfos", new brellis::CreatePfosAlgorithm::Factory, EventToEventState::NONE,
        "makes a pfo of every available cluster with its nearest available vertex"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "MergeClusters", new brellis::MergeClustersAlgorithm::Factory,
                                                           EventToEventState::NONE,
                                                           "merges into each current cluster its nearest close neighbour"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "DeleteClusters",
                                                           new brellis::DeleteClustersAlgorithm::Factory, EventToEventState::NONE,
                                                           "deletes the first clusters of the current list"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "FragmentClusters", new brellis::FragmentClustersAlgorithm::Factory, EventToEventState::NONE,
        "splits the first current clusters into fragments, one transaction each"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "ReconfigureClusters", new brellis::ReconfigureClustersAlgorithm::Factory, EventToEventState::NONE,
        "reclusters the first current clusters with its daughter algorithms"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateClustersDaughter", new brellis::CreateClustersDaughterAlgorithm::Factory, EventToEventState::NONE,
        "daughter of ReconfigureClusters: clusters the hits it is given"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "UseAlgorithmTool",
                                                           new brellis::UseAlgorithmToolAlgorithm::Factory,
                                                           EventToEventState::NONE, "calls each of its tools on every event"));
    // NONE holds because Run keeps nothing: it works on the current cluster list and leaves the
    // energies in local variables, and there are no settings to read.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "UsePlugins", new brellis::UsePluginsAlgorithm::Factory, EventToEventState::NONE,
        "asks the framework's plugins for the muon test and corrected energies"));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "DisplayLists", new brellis::DisplayListsAlgorithm::Factory,
                                                           EventToEventState::NONE,
                                                           "prints the current lists and, with monitoring on, draws the event"));
    // The tree gathers entries over the run, yet the state is NONE: the argument is about what an
    // event's results depend on, not about output that builds up.
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "WriteTree", new brellis::WriteTreeAlgorithm::Factory, EventToEventState::NONE,
        "fills a tree of cluster counts and energies, saved to its file at the end"));

    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmToolFactory(
        kestova, "ExampleAlgorithmTool", new brellis::ExampleAlgorithmTool::Factory, EventToEventState::NONE,
        "announces itself when called, with algorithm info on"));

    // Plugins come as finished objects, not factories, so there is one object per name, and the
    // call takes no event-to-event state.
    RETURN_ON_FAILURE(KestovaApi::RegisterEnergyCorrectionPlugin(kestova, "ExampleEnergyCorrection",
                                                                 new brellis::ExampleEnergyCorrectionPlugin,
                                                                 "scales the energy of its chain by a multiplier"));
    RETURN_ON_FAILURE(KestovaApi::RegisterParticleIdPlugin(kestova, "ExampleParticleId", new brellis::ExampleParticleIdPlugin,
                                                           "a particle-id test that matches nothing"));
    // With the default pitch of 1 and offset of 500, z = 12.7 gives 512.7 and so layer 512; z
    // below -500 gives layer 0, as does NaN. The plugin's ReadSettings refuses a pitch below the
    // float epsilon, so a configured pitch of 0 never reaches the division.
    RETURN_ON_FAILURE(KestovaApi::RegisterPseudoLayerPlugin(kestova, "ExamplePseudoLayer", new brellis::ExamplePseudoLayerPlugin,
                                                            "pseudo layers as equal slices along z"));

    // Event files then read and write the library's custom hits with their property.
    RETURN_ON_FAILURE(KestovaApi::SetCaloHitFactory(kestova, new ExampleCaloHitFactory));

    return STATUS_CODE_SUCCESS;
}
