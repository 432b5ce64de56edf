#pragma once

#include "Kestova/Kestova.h"
#include "Kestova/StatusCodes.h"

namespace brellis_run
{

/// Registers every algorithm and tool factory and every plugin of the example library with the framework, under the
/// names that run configurations use: the class name without its "Algorithm" suffix ("CreateClusters"), the tool
/// "ExampleAlgorithmTool", the plugins "ExampleEnergyCorrection", "ExampleParticleId", "ExamplePseudoLayer".
kestova::StatusCode RegisterExampleContent(const kestova::Kestova &kestova);

} // namespace brellis_run
