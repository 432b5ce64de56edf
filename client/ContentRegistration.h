#pragma once

#include "Kestova/Kestova.h"
#include "Kestova/StatusCodes.h"

#include <string>

namespace brellis_run
{

/// Registers every algorithm and tool factory and every plugin of the example library with the framework, under the
/// names that run configurations use: the class name without its "Algorithm" suffix ("CreateClusters"), the tool
/// "ExampleAlgorithmTool", the plugins "ExampleEnergyCorrection", "ExampleParticleId", "ExamplePseudoLayer".
kestova::StatusCode RegisterExampleContent(const kestova::Kestova &kestova);

/// Whether the registered algorithm type carries a random engine from event to event unless the run seeds random
/// engines per event ("CreateAdditionalCaloHits", "SelectHitSubset"): its draws for an event then depend on every
/// event that the same instance processed before, so its events cannot be split among instances or slices.
bool CarriesRandomEngineAcrossEvents(const std::string &algorithmType);

} // namespace brellis_run
