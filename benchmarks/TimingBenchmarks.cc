#include "BenchmarkCases.h"
#include "FrameworkInstance.h"

#include "Api/KestovaApi.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace brellis_bench
{

using namespace kestova;

namespace
{

const unsigned int N_STOPWATCHES(100);

/// One event of the configuration, as brellis-run processes it: with timing on, the event's times are also read back,
/// as brellis-run --timing reads them after each event.
void ProcessEvents(benchmark::State &state, FrameworkInstance &instance, const bool isTiming)
{
    instance.Require(KestovaApi::SetAlgorithmTiming(instance.GetKestova(), isTiming), "setting the timing");
    std::vector<AlgorithmTime> algorithmTimes;
    double eventSeconds(0.);

    for (auto _ : state)
    {
        instance.Require(instance.ProcessEvent(), "processing the event");

        if (isTiming)
            instance.Require(KestovaApi::GetEventAlgorithmTimes(instance.GetKestova(), algorithmTimes, eventSeconds), "reading the times");

        instance.Require(instance.Reset(), "resetting");
        instance.GetStopwatchTimes().clear();
    }

    state.counters["timing"] = isTiming ? 1 : 0;
}

/// Events of many stopwatches, which only note the time: the cost of timing per algorithm run, at its most visible.
void BenchmarkStopwatches(benchmark::State &state, const bool isTiming)
{
    std::string configuration;

    for (unsigned int iStopwatch = 0; iStopwatch < N_STOPWATCHES; ++iStopwatch)
        configuration += "<algorithm type=\"Stopwatch\"/>";

    FrameworkInstance instance(configuration, CHAIN_FRAMEWORK_SETTINGS);
    ProcessEvents(state, instance, isTiming);
    state.counters["algorithm_runs_per_s"] = benchmark::Counter(N_STOPWATCHES, benchmark::Counter::kIsIterationInvariantRate);
}

/// The example chain on events of 10^4 hits: the cost of timing in a real event.
void BenchmarkChain(benchmark::State &state, const bool isTiming)
{
    FrameworkInstance instance(ChainConfiguration(10000), CHAIN_FRAMEWORK_SETTINGS);
    ProcessEvents(state, instance, isTiming);
}

} // namespace

void RegisterTimingBenchmarks()
{
    for (const bool isTiming : {false, true})
    {
        const std::string suffix(isTiming ? "/timing:on" : "/timing:off");
        benchmark::RegisterBenchmark(("BM_Stopwatches" + suffix).c_str(), BenchmarkStopwatches, isTiming)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_ChainOf10000Hits" + suffix).c_str(), BenchmarkChain, isTiming)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace brellis_bench
