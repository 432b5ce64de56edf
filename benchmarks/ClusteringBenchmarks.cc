#include "BareClusteringKernel.h"
#include "BareGridClusteringKernel.h"
#include "BenchmarkCases.h"
#include "BenchmarkSummary.h"
#include "ClusteringCheck.h"
#include "FrameworkInstance.h"
#include "HitSample.h"

#include "Api/KestovaApi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brellis_bench
{

using namespace kestova;

namespace
{

const float g_maxClusterHitDistance(20.f);
const float g_blobsMaxClusterHitDistance(8.f);

typedef std::pair<HitSample::Layout, unsigned int> SampleKey;

/// Samples are made once per program.
const HitSample &GetSample(const SampleKey &key)
{
    static std::map<SampleKey, std::unique_ptr<HitSample>> samples;
    std::unique_ptr<HitSample> &pSample(samples[key]);

    if (!pSample)
        pSample = std::make_unique<HitSample>(key.first, key.second);

    return *pSample;
}

double SecondsBetween(const std::chrono::steady_clock::time_point start, const std::chrono::steady_clock::time_point stop)
{
    return std::chrono::duration<double>(stop - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle(values.size() / 2);
    return (values.size() % 2) ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/// The timed iterations of a clustering benchmark: each times one library event (ProcessEvent alone; adding the hits
/// and the reset stay outside) and then one run of the kernel on the same hits, so that both see the same machine.
template <typename Kernel>
void TimeLibraryAndKernel(benchmark::State &state, FrameworkInstance &instance, const HitSample &hitSample, Kernel &kernel,
                          std::vector<double> &librarySeconds, std::vector<double> &kernelSeconds)
{
    for (auto _ : state)
    {
        instance.Require(hitSample.AddToEvent(instance.GetKestova()), "adding the hits");
        const auto start(std::chrono::steady_clock::now());
        const StatusCode statusCode(instance.ProcessEvent());
        const auto stop(std::chrono::steady_clock::now());
        instance.Require(statusCode, "processing the event");
        instance.Require(instance.Reset(), "resetting");

        const auto kernelStart(std::chrono::steady_clock::now());
        kernel.Run(hitSample);
        const auto kernelStop(std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(kernel.GetClusterOfHit().data());

        state.SetIterationTime(SecondsBetween(start, stop));
        librarySeconds.push_back(SecondsBetween(start, stop));
        kernelSeconds.push_back(SecondsBetween(kernelStart, kernelStop));
    }
}

/// CreateClustersAlgorithm alone, paired with the bare kernel on the same hits. Hits added through
/// KestovaApi::CreateCaloHit and the reset stay outside the timed region, which is ProcessEvent of a configuration
/// holding the one algorithm. A first, untimed event is checked against the kernel, and the program ends if they
/// disagree. Each iteration then times one library event and one kernel run, one after the other, so that both see
/// the same load on the machine; the ratio is that of their medians.
void BenchmarkCreateClusters(benchmark::State &state, const SampleKey key)
{
    const HitSample &hitSample(GetSample(key));
    BareClusteringKernel kernel(g_maxClusterHitDistance);
    kernel.Run(hitSample);
    FrameworkInstance instance("<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>" +
                               std::to_string(g_maxClusterHitDistance) +
                               "</MaxClusterHitDistance><OutputListName>Clusters</OutputListName></algorithm>");

    instance.Require(hitSample.AddToEvent(instance.GetKestova()), "adding the hits");
    instance.Require(instance.ProcessEvent(), "clustering the check event");
    const std::string difference(
        ClusteringCheck::Compare(instance.GetInputCaloHitList(), instance.GetSavedClusterList("Clusters"), kernel));

    if (!difference.empty())
    {
        FrameworkInstance::Abort(std::string("CreateClustersAlgorithm and the bare kernel disagree on the ") +
                                 HitSample::GetLayoutName(key.first) + " event of " + std::to_string(key.second) +
                                 " hits: " + difference);
    }

    instance.Require(instance.Reset(), "resetting");
    const std::vector<unsigned int> checkedClusterOfHit(kernel.GetClusterOfHit());
    std::vector<double> librarySeconds, kernelSeconds;
    const unsigned long long nCentroidComputationsBefore(KestovaApi::GetNClusterCentroidComputations());
    TimeLibraryAndKernel(state, instance, hitSample, kernel, librarySeconds, kernelSeconds);

    if (kernel.GetClusterOfHit() != checkedClusterOfHit)
        FrameworkInstance::Abort("the bare kernel gives different clusters from one run to the next");

    const double libraryMedian(Median(librarySeconds)), kernelMedian(Median(kernelSeconds));
    state.counters["hits"] = key.second;
    state.counters["clusters"] = kernel.GetNClusters();
    state.counters["distances"] = static_cast<double>(kernel.GetNDistanceComputations());
    state.counters["centroids"] =
        static_cast<double>(KestovaApi::GetNClusterCentroidComputations() - nCentroidComputationsBefore) / state.iterations();
    state.counters["hits_per_s"] = benchmark::Counter(key.second, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["kernel_ms"] = 1e3 * kernelMedian;
    state.counters["ratio"] = libraryMedian / kernelMedian;
    BenchmarkSummary::Instance().RecordClustering(HitSample::GetLayoutName(key.first), key.second, libraryMedian, kernelMedian,
                                                  kernel.GetNClusters(), kernel.GetNDistanceComputations());
}

/// CreateClustersAlgorithm on the blobs layout, paired as above with the bare grid kernel, after the same check hit by
/// hit. The bare linear kernel runs once on the same event, untimed by the benchmark library, to show what the index
/// saves: its assignment must be the grid kernel's.
void BenchmarkCreateClustersInBlobs(benchmark::State &state, const unsigned int nHits)
{
    const HitSample &hitSample(GetSample(SampleKey(HitSample::Layout::Blobs, nHits)));
    BareGridClusteringKernel gridKernel(g_blobsMaxClusterHitDistance);
    gridKernel.Run(hitSample);
    FrameworkInstance instance("<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>" +
                               std::to_string(g_blobsMaxClusterHitDistance) +
                               "</MaxClusterHitDistance><OutputListName>Clusters</OutputListName></algorithm>");

    instance.Require(hitSample.AddToEvent(instance.GetKestova()), "adding the hits");
    instance.Require(instance.ProcessEvent(), "clustering the check event");
    const std::string difference(
        ClusteringCheck::Compare(instance.GetInputCaloHitList(), instance.GetSavedClusterList("Clusters"), gridKernel));

    if (!difference.empty())
        FrameworkInstance::Abort("CreateClustersAlgorithm and the bare grid kernel disagree on the blobs event of " +
                                 std::to_string(nHits) + " hits: " + difference);

    instance.Require(instance.Reset(), "resetting");
    BareClusteringKernel linearKernel(g_blobsMaxClusterHitDistance);
    const auto linearStart(std::chrono::steady_clock::now());
    linearKernel.Run(hitSample);
    const double linearSeconds(SecondsBetween(linearStart, std::chrono::steady_clock::now()));

    if (linearKernel.GetClusterOfHit() != gridKernel.GetClusterOfHit())
        FrameworkInstance::Abort("the bare linear and grid kernels disagree on the blobs event of " + std::to_string(nHits) +
                                 " hits");

    std::vector<double> librarySeconds, kernelSeconds;
    TimeLibraryAndKernel(state, instance, hitSample, gridKernel, librarySeconds, kernelSeconds);

    if (gridKernel.GetClusterOfHit() != linearKernel.GetClusterOfHit())
        FrameworkInstance::Abort("the bare grid kernel gives different clusters from one run to the next");

    const double libraryMedian(Median(librarySeconds)), kernelMedian(Median(kernelSeconds));
    state.counters["hits"] = nHits;
    state.counters["clusters"] = gridKernel.GetNClusters();
    state.counters["distances"] = static_cast<double>(gridKernel.GetNDistanceComputations());
    state.counters["hits_per_s"] = benchmark::Counter(nHits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["kernel_ms"] = 1e3 * kernelMedian;
    state.counters["linear_kernel_ms"] = 1e3 * linearSeconds;
    state.counters["ratio"] = libraryMedian / kernelMedian;
    BenchmarkSummary::Instance().RecordBlobs(nHits, libraryMedian, kernelMedian, linearSeconds, gridKernel.GetNClusters(),
                                             gridKernel.GetNDistanceComputations(), linearKernel.GetNDistanceComputations());
}

} // namespace

void RegisterClusteringBenchmarks()
{
    for (const HitSample::Layout layout : {HitSample::Layout::Dense, HitSample::Layout::Sparse})
    {
        for (const unsigned int nHits : {1000u, 10000u, 100000u, 1000000u})
        {
            const SampleKey key(layout, nHits);
            const std::string suffix(std::string("/") + HitSample::GetLayoutName(layout) + "/hits:" + std::to_string(nHits));
            // A sparse event of 10^6 hits costs about 2 10^9 distances, seconds per event: two timed events.
            const bool isCostly((HitSample::Layout::Sparse == layout) && (nHits >= 1000000u));

            benchmark::internal::Benchmark *const pBenchmark(
                benchmark::RegisterBenchmark(("CreateClusters" + suffix).c_str(), BenchmarkCreateClusters, key));
            pBenchmark->UseManualTime()->Unit(benchmark::kMillisecond);

            if (isCostly)
                pBenchmark->Iterations(2);
            else
                pBenchmark->MinTime(0.3);
        }
    }

    for (const unsigned int nHits : {10000u, 100000u, 1000000u})
    {
        benchmark::RegisterBenchmark(("CreateClusters/blobs/hits:" + std::to_string(nHits)).c_str(),
                                     BenchmarkCreateClustersInBlobs, nHits)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

} // namespace brellis_bench
