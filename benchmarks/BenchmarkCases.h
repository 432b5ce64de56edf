#pragma once

namespace brellis_bench
{

/// Each registers its cases with the benchmark library; main calls them in the order the cases should run.
void RegisterClusteringBenchmarks();
void RegisterMergingBenchmarks();
void RegisterChainBenchmarks();
void RegisterEventFileBenchmarks();
void RegisterTreeSaveBenchmarks();

/// The child side of a peak-memory measurement: runs the complete chain on events of nHits and returns the exit code.
int RunChainForPeakMemory(const unsigned int nHits);

} // namespace brellis_bench
