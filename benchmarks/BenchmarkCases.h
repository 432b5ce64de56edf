#pragma once

#include <string>

namespace brellis_bench
{

/// The example chain of config/default.xml with monitoring off and without its display and tree algorithms, making
/// nHits custom hits per event, and the framework settings it runs with.
std::string ChainConfiguration(const unsigned int nHits);
extern const char *const CHAIN_FRAMEWORK_SETTINGS;

/// Each registers its cases with the benchmark library; main calls them in the order the cases should run.
void RegisterClusteringBenchmarks();
void RegisterMergingBenchmarks();
void RegisterChainBenchmarks();
void RegisterEventFileBenchmarks();
void RegisterTreeSaveBenchmarks();
void RegisterTimingBenchmarks();

/// The child side of a peak-memory measurement: runs the complete chain on events of nHits and returns the exit code.
int RunChainForPeakMemory(const unsigned int nHits);

} // namespace brellis_bench
