#pragma once

#include "Kestova/Kestova.h"
#include "Kestova/StatusCodes.h"

/// The registration function of a content library, the one call through which a library hands its algorithms, tools
/// and plugins to a framework instance. "brellis-run --load LIBRARY" opens the shared library and calls the
/// BrellisRegisterContent that the library itself defines, once, after the example content and before the run
/// configuration is read. The function registers each algorithm and tool factory and each plugin with KestovaApi
/// (RegisterAlgorithmFactory, RegisterAlgorithmToolFactory, Register...Plugin) under the names that run configurations
/// use, and returns the first status that is not success. The example library defines it too, and brellis-run
/// registers the example content by calling it. docs/first-algorithm.md shows a library of one's own.
///
///     extern "C" kestova::StatusCode BrellisRegisterContent(const kestova::Kestova &kestova)
///     {
///         return kestova::KestovaApi::RegisterAlgorithmFactory(kestova, "CountHits", new CountHitsAlgorithm::Factory);
///     }
extern "C" kestova::StatusCode BrellisRegisterContent(const kestova::Kestova &kestova);
