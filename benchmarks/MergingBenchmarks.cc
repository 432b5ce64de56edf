#include "BenchmarkCases.h"
#include "BenchmarkSummary.h"
#include "FrameworkInstance.h"
#include "HitSample.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace brellis_bench
{

using namespace kestova;

namespace
{

/// MergeClustersAlgorithm on clusters of one hit each: CreateClusters with a distance limit of 0 makes them, then
/// stopwatches on either side of MergeClusters time it alone (the framework's running of it included). Merges are
/// allowed up to the cluster count and every other cluster qualifies as a daughter, so the merging goes on while two
/// clusters are left whose turn has not passed.
///
/// Each search of a parent visits the live list less the parent, and while every search finds a daughter (always,
/// with no distance limit) the list shrinks by one per merge: m merges of n clusters cost m(n-1) - m(m-1)/2 distances.
void BenchmarkMergeClusters(benchmark::State &state, const unsigned int nClusters)
{
    const HitSample hitSample(HitSample::Layout::Sparse, nClusters);
    const std::string nMergesToMake(std::to_string(nClusters));
    FrameworkInstance instance("<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>0</MaxClusterHitDistance>"
                               "<OutputListName>Clusters</OutputListName></algorithm>"
                               "<algorithm type=\"Stopwatch\"/>"
                               "<algorithm type=\"MergeClusters\"><NClusterMergesToMake>" +
        nMergesToMake + "</NClusterMergesToMake></algorithm><algorithm type=\"Stopwatch\"/>");

    double totalSeconds(0.);
    unsigned int nMerges(0);

    for (auto _ : state)
    {
        instance.Require(hitSample.AddToEvent(instance.GetKestova()), "adding the hits");
        instance.GetStopwatchTimes().clear();
        instance.Require(instance.ProcessEvent(), "processing the event");
        const StopwatchAlgorithm::TimeList &times(instance.GetStopwatchTimes());
        const double seconds(std::chrono::duration<double>(times.at(1) - times.at(0)).count());
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        nMerges = nClusters - static_cast<unsigned int>(instance.GetSavedClusterList("Clusters").size());
        instance.Require(instance.Reset(), "resetting");
    }

    const unsigned long long m(nMerges), n(nClusters);
    const unsigned long long nDistanceComputations(m * (n - 1) - m * (m - 1) / 2);
    state.counters["clusters"] = nClusters;
    state.counters["merges"] = nMerges;
    state.counters["distances"] = static_cast<double>(nDistanceComputations);
    state.counters["clusters_per_s"] = benchmark::Counter(nClusters, benchmark::Counter::kIsIterationInvariantRate);
    BenchmarkSummary::Instance().RecordMerging(nClusters, totalSeconds / state.iterations(), nMerges, nDistanceComputations);
}

} // namespace

void RegisterMergingBenchmarks()
{
    for (const unsigned int nClusters : {100u, 1000u, 10000u})
    {
        benchmark::RegisterBenchmark(("MergeClusters/clusters:" + std::to_string(nClusters)).c_str(), BenchmarkMergeClusters, nClusters)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
    }
}

} // namespace brellis_bench
