#include "BenchmarkCases.h"

#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace brellis_bench
{

using namespace kestova;

namespace
{

/// SaveTree of a tree of nEntries entries shaped as the default chain's (a cluster count and ten cluster energies per
/// entry) into a new file, again and again: the whole save, from the tree in memory to the file renamed into place.
void BenchmarkSave(benchmark::State &state, const unsigned int nEntries)
{
    const std::string fileName((std::filesystem::temp_directory_path() /
                                ("brellis-benchmark-" + std::to_string(getpid()) + "-trees.h5")).string());
    const Kestova kestova;
    std::vector<float> energies(10);

    for (unsigned int entry = 0; entry < nEntries; ++entry)
    {
        for (unsigned int i = 0; i < energies.size(); ++i)
            energies[i] = static_cast<float>(entry % 97) + 0.1f * i;

        KestovaMonitoringApi::SetTreeVariable(kestova, "T", "nClusters", static_cast<int>(energies.size()));
        KestovaMonitoringApi::SetTreeVariable(kestova, "T", "clusterEnergies", &energies);
        KestovaMonitoringApi::FillTree(kestova, "T");
    }

    for (auto _ : state)
    {
        const auto start(std::chrono::steady_clock::now());
        KestovaMonitoringApi::SaveTree(kestova, "T", fileName, "RECREATE");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    if (0 != KestovaMonitoringApi::GetNFailedOutputs(kestova))
        state.SkipWithError("a save failed");

    state.counters["entries"] = nEntries;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(fileName)) / 1e6;
    state.counters["entries_per_s"] = benchmark::Counter(nEntries, benchmark::Counter::kIsIterationInvariantRate);
    KestovaMonitoringApi::Release(kestova);
    std::filesystem::remove(fileName);
}

} // namespace

void RegisterTreeSaveBenchmarks()
{
    for (const unsigned int nEntries : {1000u, 100000u, 1000000u})
    {
        benchmark::RegisterBenchmark(("TreeSave/entries:" + std::to_string(nEntries)).c_str(), BenchmarkSave, nEntries)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

} // namespace brellis_bench
