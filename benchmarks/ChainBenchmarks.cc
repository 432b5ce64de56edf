/*
 * Measures the complete algorithm chain in two ways: the time per event, and the peak memory per
 * hit. Timing runs inside this process on one reused framework instance. Memory is measured in
 * fresh child processes, because a peak never falls and earlier cases would raise it: the parent
 * starts its own executable with an option that main turns into RunChainForPeakMemory, and the
 * child sends its peak back as a number through a pipe on its standard output. Both ways use the
 * same configuration and pass their figures to BenchmarkSummary.
 */
#include "BenchmarkCases.h"
#include "BenchmarkSummary.h"
#include "FrameworkInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn takes it so that the child runs in the
// parent's environment.
extern char **environ;

namespace brellis_bench
{

using namespace kestova;

std::string ChainConfiguration(const unsigned int nHits)
{
    return "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>" + std::to_string(nHits) +
        "</NCaloHitsToMake><SetCurrentListToInputList>true</SetCurrentListToInputList>"
        "<WorldSideLength>1000</WorldSideLength><GroupSideLength>20</GroupSideLength></algorithm>"
        "<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.8</HitSelectionFraction>"
        "<OutputListName>SelectedCaloHits</OutputListName></algorithm>"
        "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>8</MaxClusterHitDistance>"
        "<OutputListName>Clusters</OutputListName></algorithm>"
        "<algorithm type=\"MergeClusters\"><NClusterMergesToMake>10</NClusterMergesToMake>"
        "<MaxClusterDistance>10</MaxClusterDistance></algorithm>"
        "<algorithm type=\"CreateVertices\"><OutputListName>Vertices</OutputListName></algorithm>"
        "<algorithm type=\"CreatePfos\"><OutputListName>Pfos</OutputListName></algorithm>";
}

const char *const CHAIN_FRAMEWORK_SETTINGS("<ShouldDisplayAlgorithmInfo>false</ShouldDisplayAlgorithmInfo>"
                                           "<PseudoLayerPlugin type=\"ExamplePseudoLayer\"><ZPitch>1</ZPitch>"
                                           "<ZOffset>500</ZOffset></PseudoLayerPlugin>");

namespace
{

const unsigned int g_nPeakMemoryEvents(2);

/// The whole event: ProcessEvent, which makes the hits, and the reset that deletes them.
void BenchmarkChain(benchmark::State &state, const unsigned int nHits)
{
    // Built once, ahead of the loop, so that registering the content and reading the configuration
    // are not timed.
    FrameworkInstance instance(ChainConfiguration(nHits), CHAIN_FRAMEWORK_SETTINGS);
    double totalSeconds(0.);
    unsigned int nClusters(0);

    for (auto _ : state)
    {
        const auto start(std::chrono::steady_clock::now());
        const StatusCode statusCode(instance.ProcessEvent());
        // The clock is read before the status is checked and the clusters are counted, which keeps
        // both out of the time. The count has to come before the reset.
        const auto processed(std::chrono::steady_clock::now());
        instance.Require(statusCode, "processing the event");
        nClusters = static_cast<unsigned int>(instance.GetSavedClusterList("Clusters").size());
        const auto resetStart(std::chrono::steady_clock::now());
        instance.Require(instance.Reset(), "resetting");
        const auto stop(std::chrono::steady_clock::now());
        // Adds the two timed stretches and leaves out the gap between them: 40 ms of processing
        // and 5 ms of reset give 45 ms, however long the count took.
        const double seconds(std::chrono::duration<double>((processed - start) + (stop - resetStart)).count());
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
    }

    state.counters["hits"] = nHits;
    state.counters["clusters"] = nClusters;
    // The library multiplies this by the iterations and divides by the total time: 1000 hits at 2
    // ms per event give 500000 hits per second.
    state.counters["hits_per_s"] = benchmark::Counter(nHits, benchmark::Counter::kIsIterationInvariantRate);
    BenchmarkSummary::Instance().RecordChain(nHits, totalSeconds / state.iterations(), nClusters);
}

/// Runs this program again as a child that runs the chain, and gives the peak resident set that the child reports.
///
/// The child reads its own peak (VmHWM) rather than the parent reading ru_maxrss: posix_spawn starts the child in the
/// parent's address space until the exec, and the kernel carries that space's peak into the child's ru_maxrss.
long long MeasureChildPeakKiB(const unsigned int nHits)
{
    char executable[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it.
    const ssize_t nCharacters(readlink("/proc/self/exe", executable, sizeof(executable) - 1));

    if (nCharacters <= 0)
        FrameworkInstance::Abort("cannot find this program's file to measure peak memory");

    executable[nCharacters] = '\0';
    // Has to match the prefix that main compares with. It is a named, non-const string because the
    // argument array needs a writable pointer that stays valid through the spawn.
    std::string option("--peak-memory-child=" + std::to_string(nHits));
    char *const arguments[] = {executable, &option[0], nullptr};
    int pipeEnds[2];

    if (0 != pipe(pipeEnds))
        FrameworkInstance::Abort("cannot make a pipe for the peak-memory child");

    posix_spawn_file_actions_t fileActions;
    posix_spawn_file_actions_init(&fileActions);
    // In the child the pipe's writing end becomes standard output, and the reading end, which only
    // the parent uses, is closed.
    posix_spawn_file_actions_adddup2(&fileActions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fileActions, pipeEnds[0]);
    pid_t pid(0);
    const int spawnError(posix_spawn(&pid, executable, &fileActions, nullptr, arguments, environ));
    posix_spawn_file_actions_destroy(&fileActions);
    // The parent must drop its own writing end before it reads: while any copy is open, read would
    // wait for more instead of reporting the end.
    close(pipeEnds[1]);

    if (0 != spawnError)
        FrameworkInstance::Abort("cannot start the peak-memory child");

    std::string output;
    char buffer[256];
    ssize_t nRead(0);

    while ((nRead = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<std::size_t>(nRead));

    close(pipeEnds[0]);
    int status(0);

    // The exit status has a meaning only after WIFEXITED, so a child ended by a signal is caught
    // first. Empty output also counts as a failure, as there would be no number to convert.
    if ((waitpid(pid, &status, 0) != pid) || !WIFEXITED(status) || (0 != WEXITSTATUS(status)) || output.empty())
        FrameworkInstance::Abort("the peak-memory child for " + std::to_string(nHits) + " hits failed");

    return std::stoll(output);
}

/// The peak resident set of a child process running two events of the chain, against one whose events have no hit.
void BenchmarkChainPeakMemory(benchmark::State &state, const unsigned int nHits)
{
    long long peakKiB(0), emptyRunPeakKiB(0);

    for (auto _ : state)
    {
        // The run without hits gives the memory of the program and framework themselves, which is
        // subtracted below.
        emptyRunPeakKiB = MeasureChildPeakKiB(0);
        peakKiB = MeasureChildPeakKiB(nHits);
    }

    // Peaks are in KiB: 400625 against 10000 for 1000000 hits is 390625 KiB more, or 400 bytes per
    // hit. The number of hits must not be zero.
    const double bytesPerHit(1024. * static_cast<double>(peakKiB - emptyRunPeakKiB) / nHits);
    state.counters["hits"] = nHits;
    state.counters["peak_MiB"] = peakKiB / 1024.;
    state.counters["empty_run_peak_MiB"] = emptyRunPeakKiB / 1024.;
    state.counters["bytes_per_hit"] = bytesPerHit;
    BenchmarkSummary::Instance().RecordPeakMemory(nHits, peakKiB, emptyRunPeakKiB);
}

} // namespace

void RegisterChainBenchmarks()
{
    for (const unsigned int nHits : {1000u, 10000u, 100000u, 1000000u})
    {
        benchmark::internal::Benchmark *const pBenchmark(
            benchmark::RegisterBenchmark(("Chain/hits:" + std::to_string(nHits)).c_str(), BenchmarkChain, nHits));
        pBenchmark->UseManualTime()->Unit(benchmark::kMillisecond);

        // With 1 mm layers the chain's clusters keep growing in number with the hits: seconds per event at 10^6.
        if (nHits >= 1000000u)
            pBenchmark->Iterations(1);
        else
            pBenchmark->MinTime(0.3);
    }

    // One iteration is enough for a memory figure, and it already starts two children.
    benchmark::RegisterBenchmark("ChainPeakMemory/hits:1000000", BenchmarkChainPeakMemory, 1000000u)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

int RunChainForPeakMemory(const unsigned int nHits)
{
    FrameworkInstance instance(ChainConfiguration(nHits), CHAIN_FRAMEWORK_SETTINGS);

    // The second event follows a reset, so the peak also shows memory that the first event left in
    // use.
    for (unsigned int iEvent = 0; iEvent < g_nPeakMemoryEvents; ++iEvent)
    {
        instance.Require(instance.ProcessEvent(), "processing the event");
        instance.Require(instance.Reset(), "resetting");
    }

    std::ifstream status("/proc/self/status");
    std::string line;

    while (std::getline(status, line))
    {
        // From a line such as "VmHWM:   512000 kB", stoll skips the blanks after the label and
        // stops at the unit, giving 512000. The parent converts the start of the output, so
        // nothing may be printed ahead of this number.
        if (0 == line.compare(0, 6, "VmHWM:"))
        {
            std::cout << std::stoll(line.substr(6)) << std::endl;
            return EXIT_SUCCESS;
        }
    }

    // Without a peak to report the child fails, and the parent then aborts the benchmark.
    return EXIT_FAILURE;
}

} // namespace brellis_bench
