/*
 * Times the writing and reading of events in the binary and XML formats. Each benchmark makes its
 * hits with a one-algorithm framework instance, works on a temporary file that it removes at the
 * end, and times the WriteEvent or ReadEvent call alone. Bytes per event come from the file's size
 * less its size just after opening, and go with the mean time to the counters and the summary. A
 * failed call ends in Abort with the reader's or writer's own message.
 */
#include "BenchmarkCases.h"
#include "BenchmarkSummary.h"
#include "FrameworkInstance.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace brellis_bench
{

using namespace kestova;

namespace
{

// Also the divisor that turns the read file's growth into bytes per event.
const unsigned int g_nEventsInReadFile(3);

/// The events of the files: custom hits made by CreateAdditionalCaloHits, so that each carries its property.
std::string HitConfiguration(const unsigned int nHits)
{
    return "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>" + std::to_string(nHits) +
        "</NCaloHitsToMake><SetCurrentListToInputList>false</SetCurrentListToInputList></algorithm>";
}

// The process id keeps simultaneous runs apart, and the use keeps the write file from the read
// file. The hit count is not in the name, so cases of one format share it in turn, each removing
// the file before the next begins.
std::string TemporaryFileName(const FileType fileType, const std::string &use)
{
    return (std::filesystem::temp_directory_path() /
               ("brellis-benchmark-" + std::to_string(getpid()) + "-" + use + ((XML == fileType) ? ".xml" : ".bin")))
        .string();
}

std::unique_ptr<FileWriter> MakeWriter(const FileType fileType, const std::string &fileName)
{
    std::unique_ptr<FileWriter> pWriter;

    if (XML == fileType)
        pWriter = std::make_unique<XmlFileWriter>(fileName);
    else
        pWriter = std::make_unique<BinaryFileWriter>(fileName);

    if (STATUS_CODE_SUCCESS != pWriter->GetOpenStatus())
        FrameworkInstance::Abort(pWriter->GetLastErrorMessage());

    return pWriter;
}

std::unique_ptr<FileReader> MakeReader(const FileType fileType, const std::string &fileName)
{
    std::unique_ptr<FileReader> pReader;

    if (XML == fileType)
        pReader = std::make_unique<XmlFileReader>(fileName);
    else
        pReader = std::make_unique<BinaryFileReader>(fileName);

    if (STATUS_CODE_SUCCESS != pReader->GetOpenStatus())
        FrameworkInstance::Abort(pReader->GetLastErrorMessage());

    return pReader;
}

void SetCounters(benchmark::State &state, const unsigned int nHits, const double bytesPerEvent)
{
    state.counters["hits"] = nHits;
    state.counters["bytes_per_hit"] = bytesPerEvent / nHits;
    // The library multiplies such a counter by the iterations and divides by the time: 1000 hits
    // at 2 ms per event show as 500000 hits per second.
    state.counters["hits_per_s"] = benchmark::Counter(nHits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_s"] = benchmark::Counter(bytesPerEvent, benchmark::Counter::kIsIterationInvariantRate);
}

/// WriteEvent of one event of custom hits, the same event again and again; the file's growth gives its size.
void BenchmarkWrite(benchmark::State &state, const FileType fileType, const unsigned int nHits)
{
    FrameworkInstance instance(HitConfiguration(nHits));
    // Processed once and not reset, so the same hits stay in the framework for every WriteEvent
    // below.
    instance.Require(instance.ProcessEvent(), "making the hits");
    const std::string fileName(TemporaryFileName(fileType, "write"));
    std::unique_ptr<FileWriter> pWriter(MakeWriter(fileType, fileName));
    // Must be taken before the first event is written, as it is subtracted from the final size.
    const std::uintmax_t headerBytes(std::filesystem::file_size(fileName));
    double totalSeconds(0.);

    for (auto _ : state)
    {
        const auto start(std::chrono::steady_clock::now());
        const StatusCode statusCode(pWriter->WriteEvent(instance.GetKestova()));
        const auto stop(std::chrono::steady_clock::now());

        // Checked after the second clock reading, which keeps the check out of the measured time.
        if (STATUS_CODE_SUCCESS != statusCode)
            FrameworkInstance::Abort(pWriter->GetLastErrorMessage());

        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        totalSeconds += std::chrono::duration<double>(stop - start).count();
    }

    // The size is read while the writer still exists, so anything added on its destruction is not
    // counted. Growth from 100 to 4100 bytes over 4 iterations gives 1000 bytes per event.
    const double bytesPerEvent(static_cast<double>(std::filesystem::file_size(fileName) - headerBytes) / state.iterations());
    pWriter.reset();
    std::filesystem::remove(fileName);
    SetCounters(state, nHits, bytesPerEvent);
    // The benchmark library may call this function several times with growing iteration counts, so
    // one case can be recorded more than once.
    BenchmarkSummary::Instance().RecordEventFile((XML == fileType) ? "XML" : "binary", "write", nHits, bytesPerEvent,
        totalSeconds / state.iterations());
}

/// ReadEvent, which makes the event's hits in the framework, from a file of a few such events, opened again at its
/// end; the resets stay outside the timed region.
void BenchmarkRead(benchmark::State &state, const FileType fileType, const unsigned int nHits)
{
    FrameworkInstance instance(HitConfiguration(nHits));
    const std::string fileName(TemporaryFileName(fileType, "read"));
    std::uintmax_t headerBytes(0);
    {
        // The writer lives only in this block, so it is destroyed before the file is measured and
        // a reader opens it.
        std::unique_ptr<FileWriter> pWriter(MakeWriter(fileType, fileName));
        headerBytes = std::filesystem::file_size(fileName);
        instance.Require(instance.ProcessEvent(), "making the hits");

        for (unsigned int iEvent = 0; iEvent < g_nEventsInReadFile; ++iEvent)
        {
            if (STATUS_CODE_SUCCESS != pWriter->WriteEvent(instance.GetKestova()))
                FrameworkInstance::Abort(pWriter->GetLastErrorMessage());
        }

        // Removes the hits that were written, so that the first event read starts from an empty
        // framework and the hit count check in the loop holds.
        instance.Require(instance.Reset(), "resetting");
    }

    const double bytesPerEvent(static_cast<double>(std::filesystem::file_size(fileName) - headerBytes) / g_nEventsInReadFile);
    std::unique_ptr<FileReader> pReader(MakeReader(fileType, fileName));
    double totalSeconds(0.);

    for (auto _ : state)
    {
        // With three events in the file, the fourth, seventh and tenth iterations start with a new
        // reader. This happens before the clock starts, so opening the file is not timed.
        if (pReader->GetNEventsRead() == g_nEventsInReadFile)
            pReader = MakeReader(fileType, fileName);

        const auto start(std::chrono::steady_clock::now());
        const StatusCode statusCode(pReader->ReadEvent(instance.GetKestova()));
        const auto stop(std::chrono::steady_clock::now());

        if (STATUS_CODE_SUCCESS != statusCode)
            FrameworkInstance::Abort(pReader->GetLastErrorMessage());

        // Guards against timing a partial read. It relies on the reset at the end of each
        // iteration, since hits left from the previous event would add to the count.
        if (instance.GetInputCaloHitList().size() != nHits)
            FrameworkInstance::Abort("an event read back holds " + std::to_string(instance.GetInputCaloHitList().size()) + " hits");

        instance.Require(instance.Reset(), "resetting");
        // Registration asks for manual time, so the library sees only this interval and not the
        // reopening, the check or the reset.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        totalSeconds += std::chrono::duration<double>(stop - start).count();
    }

    // The reader is destroyed before the file it was opened on is removed.
    pReader.reset();
    std::filesystem::remove(fileName);
    SetCounters(state, nHits, bytesPerEvent);
    BenchmarkSummary::Instance().RecordEventFile((XML == fileType) ? "XML" : "binary", "read", nHits, bytesPerEvent,
        totalSeconds / state.iterations());
}

} // namespace

void RegisterEventFileBenchmarks()
{
    for (const FileType fileType : {BINARY, XML})
    {
        const std::string format((XML == fileType) ? "XML" : "binary");

        for (const unsigned int nHits : {1000u, 10000u, 100000u})
        {
            const std::string suffix("/" + format + "/hits:" + std::to_string(nHits));
            // Gives names such as EventFileWrite/binary/hits:1000. The minimum time is weighed
            // against the manually reported seconds, so a case takes longer on the clock than its
            // timed part suggests.
            benchmark::RegisterBenchmark(("EventFileWrite" + suffix).c_str(), BenchmarkWrite, fileType, nHits)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
            benchmark::RegisterBenchmark(("EventFileRead" + suffix).c_str(), BenchmarkRead, fileType, nHits)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
        }
    }
}

} // namespace brellis_bench
