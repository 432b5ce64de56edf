/*
 * Runs the registered benchmark cases and prints the summary they recorded, or, when given the
 * child option alone, runs the chain in this process and exits with its result.
 */
#include "BenchmarkCases.h"
#include "BenchmarkSummary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{

const char *const g_peakMemoryChildOption("--peak-memory-child=");

} // namespace

int main(int argc, char **argv)
{
    // Tested before the benchmark library parses the arguments, since it would reject this option
    // as unrecognized. With --peak-memory-child=1000 the digits after the equals sign give events
    // of 1000 hits.
    if ((argc == 2) && (0 == std::strncmp(argv[1], g_peakMemoryChildOption, std::strlen(g_peakMemoryChildOption))))
        return brellis_bench::RunChainForPeakMemory(static_cast<unsigned int>(std::strtoul(argv[1] + std::strlen(g_peakMemoryChildOption), nullptr, 10)));

    benchmark::Initialize(&argc, argv);

    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    brellis_bench::RegisterClusteringBenchmarks();
    brellis_bench::RegisterMergingBenchmarks();
    brellis_bench::RegisterChainBenchmarks();
    brellis_bench::RegisterEventFileBenchmarks();
    brellis_bench::RegisterTreeSaveBenchmarks();
    brellis_bench::RegisterTimingBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    brellis_bench::BenchmarkSummary::Instance().Print(std::cout);
    return EXIT_SUCCESS;
}
