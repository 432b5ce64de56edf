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
/// of CreateAdditionalCaloHits and SelectHitSubset, nothing for the others.
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "AccessLists", new brellis::AccessListsAlgorithm::Factory,
                                                           EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CreateAdditionalCaloHits",
                                                           new brellis::CreateAdditionalCaloHitsAlgorithm::Factory,
                                                           EventToEventState::RANDOM_ENGINES));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "SelectHitSubset", new brellis::SelectHitSubsetAlgorithm::Factory, EventToEventState::RANDOM_ENGINES));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateClusters", new brellis::CreateClustersAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateVertices", new brellis::CreateVerticesAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "CreatePfos", new brellis::CreatePfosAlgorithm::Factory,
                                                           EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "MergeClusters", new brellis::MergeClustersAlgorithm::Factory,
                                                           EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "DeleteClusters", new brellis::DeleteClustersAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "FragmentClusters", new brellis::FragmentClustersAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "ReconfigureClusters", new brellis::ReconfigureClustersAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "CreateClustersDaughter", new brellis::CreateClustersDaughterAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(
        kestova, "UseAlgorithmTool", new brellis::UseAlgorithmToolAlgorithm::Factory, EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "UsePlugins", new brellis::UsePluginsAlgorithm::Factory,
                                                           EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "DisplayLists", new brellis::DisplayListsAlgorithm::Factory,
                                                           EventToEventState::NONE));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "WriteTree", new brellis::WriteTreeAlgorithm::Factory,
                                                           EventToEventState::NONE));

    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmToolFactory(
        kestova, "ExampleAlgorithmTool", new brellis::ExampleAlgorithmTool::Factory, EventToEventState::NONE));

    RETURN_ON_FAILURE(KestovaApi::RegisterEnergyCorrectionPlugin(kestova, "ExampleEnergyCorrection",
                                                                 new brellis::ExampleEnergyCorrectionPlugin));
    RETURN_ON_FAILURE(KestovaApi::RegisterParticleIdPlugin(kestova, "ExampleParticleId", new brellis::ExampleParticleIdPlugin));
    RETURN_ON_FAILURE(
        KestovaApi::RegisterPseudoLayerPlugin(kestova, "ExamplePseudoLayer", new brellis::ExamplePseudoLayerPlugin));

    // Event files then read and write the library's custom hits with their property.
    RETURN_ON_FAILURE(KestovaApi::SetCaloHitFactory(kestova, new ExampleCaloHitFactory));

    return STATUS_CODE_SUCCESS;
}
