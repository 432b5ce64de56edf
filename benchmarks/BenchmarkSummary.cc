/*
 * Collects the figures of finished benchmark cases in maps and turns them into Markdown tables
 * with a verdict against each target. The benchmarks reach the one shared instance through
 * Instance and hand in seconds, counts and sizes by the Record methods; Print then walks the maps
 * and does the conversion to milliseconds, rates and ratios. Since the maps are ordered by key,
 * rows come out sorted by name and size, whatever order the cases ran in. Comparisons between two
 * sizes are printed only if both sizes were recorded.
 */
#include "BenchmarkSummary.h"

#include <cstdio>
#include <map>
#include <string>

namespace brellis_bench
{

namespace
{

// Formats one number by a printf pattern that must take exactly one double. snprintf cuts the text
// to 63 characters rather than overrun the buffer, and the result is returned as a string that
// owns its copy.
std::string Format(const char *const pFormat, const double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pFormat, value);
    return buffer;
}

const char *Verdict(const bool isMet)
{
    return isMet ? "met" : "MISSED";
}

/// Library milliseconds per event of the dense and sparse layouts before the position index (docs/performance.md).
double RecordedMilliseconds(const std::string &layout, const unsigned int nHits)
{
    // The table is built once, on the first call, and is looked up by exact layout and hit count:
    // 100000 dense hits give 3.255, while 5000 give -1. The negative value tells PrintClustering
    // that there is nothing to compare with.
    static const std::map<std::pair<std::string, unsigned int>, double> recorded{
        {{"dense", 1000u}, 0.051},      {{"dense", 10000u}, 0.332},      {{"dense", 100000u}, 3.255},
        {{"dense", 1000000u}, 30.616},  {{"sparse", 1000u}, 1.709},      {{"sparse", 10000u}, 25.836},
        {{"sparse", 100000u}, 283.959}, {{"sparse", 1000000u}, 2931.705}};
    const auto iter(recorded.find(std::make_pair(layout, nHits)));
    return (recorded.end() == iter) ? -1. : iter->second;
}

} // namespace

// The instance is made on the first call, so it does not depend on the order in which static
// objects of different source files are initialised.
BenchmarkSummary &BenchmarkSummary::Instance()
{
    static BenchmarkSummary summary;
    return summary;
}

void BenchmarkSummary::RecordClustering(const std::string &layout, const unsigned int nHits, const double librarySecondsPerEvent,
                                        const double kernelSecondsPerEvent, const unsigned int nClusters,
                                        const unsigned long long nDistanceComputations)
{
    // The whole entry is replaced, so both times must come in the same call. A negative time marks
    // a side that was not measured. The values are matched to the fields by position, and swapping
    // the two times would still compile.
    m_clustering[std::make_pair(layout, nHits)] =
        Clustering{librarySecondsPerEvent, kernelSecondsPerEvent, nClusters, nDistanceComputations};
}

void BenchmarkSummary::RecordBlobs(const unsigned int nHits, const double librarySecondsPerEvent,
                                   const double gridKernelSecondsPerEvent, const double linearKernelSecondsPerEvent,
                                   const unsigned int nClusters, const unsigned long long nGridDistanceComputations,
                                   const unsigned long long nLinearDistanceComputations)
{
    // Grid comes before linear both in the times and in the distance counts; the order must match
    // the fields of Blobs.
    m_blobs[nHits] = Blobs{librarySecondsPerEvent,    gridKernelSecondsPerEvent,  linearKernelSecondsPerEvent, nClusters,
                           nGridDistanceComputations, nLinearDistanceComputations};
}

void BenchmarkSummary::RecordMerging(const unsigned int nClusters, const double secondsPerEvent, const unsigned int nMerges,
                                     const unsigned long long nDistanceComputations)
{
    m_merging[nClusters] = Merging{secondsPerEvent, nMerges, nDistanceComputations};
}

void BenchmarkSummary::RecordChain(const unsigned int nHits, const double secondsPerEvent, const unsigned int nClusters)
{
    m_chain[nHits] = Chain{secondsPerEvent, nClusters};
}

void BenchmarkSummary::RecordPeakMemory(const unsigned int nHits, const long long peakKiB, const long long emptyRunPeakKiB)
{
    // Both peaks are in KiB; PrintChain relies on this when it turns their difference into bytes
    // per hit.
    m_peakMemory[nHits] = PeakMemory{peakKiB, emptyRunPeakKiB};
}

void BenchmarkSummary::RecordEventFile(const std::string &format, const std::string &direction, const unsigned int nHits,
                                       const double bytesPerEvent, const double secondsPerEvent)
{
    // PrintEventFiles reads the key by position, so the order of format, direction and hit count
    // must be the same there. It also groups the rows by format, then by direction.
    m_eventFiles[std::make_tuple(format, direction, nHits)] = EventFile{bytesPerEvent, secondsPerEvent};
}

void BenchmarkSummary::Print(std::ostream &stream) const
{
    stream << "\n## Summary\n";
    // Each of these writes nothing if its kind of case left no records, so a filtered run prints
    // just the heading and the tables it has figures for.
    this->PrintClustering(stream);
    this->PrintBlobs(stream);
    this->PrintMerging(stream);
    this->PrintChain(stream);
    this->PrintEventFiles(stream);
    stream << std::flush;
}

void BenchmarkSummary::PrintClustering(std::ostream &stream) const
{
    if (m_clustering.empty())
        return;

    stream << "\n### CreateClustersAlgorithm against the bare kernel (target: ratio <= " << MaxFrameworkToKernelRatio
           << "; medians of events timed in pairs; against the figures recorded before the position index, on a quiet machine: "
              "no slower, within "
           << MaxSlowDownFromRecorded << " x)\n\n"
           << "| layout | hits | clusters | distances | library ms/event | library ns/hit | library Mhits/s | kernel ms/event | "
              "ratio | target "
              "| recorded ms/event | now / recorded | target |\n"
           << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---|\n";

    for (const auto &entry : m_clustering)
    {
        const Clustering &clustering(entry.second);
        const unsigned int nHits(entry.first.second);
        // Zero counts as measured, only a negative time as missing. A missing side is shown as a
        // dash, so that each row keeps the number of columns in the header.
        const bool hasLibrary(clustering.m_frameworkSeconds >= 0.), hasKernel(clustering.m_kernelSeconds >= 0.);
        // Times are stored in seconds per event. For example, 0.003 s for 100000 hits is shown as
        // 3.000 ms/event, 30.0 ns/hit and 33.33 Mhits/s.
        stream << "| " << entry.first.first << " | " << nHits << " | " << clustering.m_nClusters << " | "
               << clustering.m_nDistanceComputations << " | "
               << (hasLibrary ? Format("%.3f", 1e3 * clustering.m_frameworkSeconds) : "-") << " | "
               << (hasLibrary ? Format("%.1f", 1e9 * clustering.m_frameworkSeconds / nHits) : "-") << " | "
               << (hasLibrary ? Format("%.2f", 1e-6 * nHits / clustering.m_frameworkSeconds) : "-") << " | "
               << (hasKernel ? Format("%.3f", 1e3 * clustering.m_kernelSeconds) : "-") << " | ";

        if (hasLibrary && hasKernel)
        {
            // The verdict uses the unrounded ratio: 1.504 is printed as 1.50 and still misses a
            // target of 1.5.
            const double ratio(clustering.m_frameworkSeconds / clustering.m_kernelSeconds);
            stream << Format("%.2f", ratio) << " | " << Verdict(ratio <= MaxFrameworkToKernelRatio) << " | ";
        }
        else
        {
            stream << "- | - | ";
        }

        const double recordedMilliseconds(RecordedMilliseconds(entry.first.first, nHits));

        if (hasLibrary && (recordedMilliseconds > 0.))
        {
            // For 100000 dense hits the record is 3.255 ms, so a measured 3.6 ms gives 1.11 and
            // meets the limit of 1.15, while 3.8 ms gives 1.17 and misses it.
            const double slowDown(1e3 * clustering.m_frameworkSeconds / recordedMilliseconds);
            stream << Format("%.3f", recordedMilliseconds) << " | " << Format("%.2f", slowDown) << " | "
                   << Verdict(slowDown <= MaxSlowDownFromRecorded) << " |\n";
        }
        else
        {
            stream << "- | - | - |\n";
        }
    }

    const auto small(m_clustering.find(std::make_pair(std::string("dense"), 10000u)));
    const auto large(m_clustering.find(std::make_pair(std::string("dense"), 1000000u)));

    // The smaller run's time must be above zero because it becomes the divisor; for the larger run
    // it is enough that it was measured.
    if ((m_clustering.end() != small) && (m_clustering.end() != large) && (small->second.m_frameworkSeconds > 0.) &&
        (large->second.m_frameworkSeconds >= 0.))
    {
        // The divisors 1e4 and 1e6 are the hit counts of the two keys looked up above and must
        // change with them. With 0.33 ms and 36 ms per event, the cost is 33 and 36 ns/hit, a
        // growth of 1.09.
        const double smallPerHit(small->second.m_frameworkSeconds / 1e4), largePerHit(large->second.m_frameworkSeconds / 1e6);
        const double growth(largePerHit / smallPerHit);
        stream << "\nLinear cost, dense layout (target: time per hit at 10^6 hits <= " << MaxDenseTimePerHitGrowth
               << " x that at 10^4): " << Format("%.1f", 1e9 * largePerHit) << " ns/hit against "
               << Format("%.1f", 1e9 * smallPerHit) << " ns/hit, " << Format("%.2f", growth)
               << " x: " << Verdict(growth <= MaxDenseTimePerHitGrowth) << "\n";
    }
}

void BenchmarkSummary::PrintBlobs(std::ostream &stream) const
{
    if (m_blobs.empty())
        return;

    stream << "\n### CreateClustersAlgorithm on blobs, limit 8 mm, against the bare grid kernel (target: ratio <= "
           << MaxLibraryToGridKernelRatio
           << ") and the bare linear kernel (target at 10^6 hits: >= " << MinSpeedUpOverLinearKernel << " x faster)\n\n"
           << "| hits | clusters | grid distances | linear distances | library ms/event | library ns/hit | grid kernel ms/event "
              "| ratio "
              "| target | linear kernel ms/event | linear / library |\n"
           << "|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|\n";

    for (const auto &entry : m_blobs)
    {
        const Blobs &blobs(entry.second);
        // RecordBlobs takes all three times together, so no column needs a dash here. The library
        // and grid kernel times are divisors and must be above zero for the row to hold finite
        // figures.
        const double ratio(blobs.m_librarySeconds / blobs.m_gridKernelSeconds);
        stream << "| " << entry.first << " | " << blobs.m_nClusters << " | " << blobs.m_nGridDistanceComputations << " | "
               << blobs.m_nLinearDistanceComputations << " | " << Format("%.3f", 1e3 * blobs.m_librarySeconds) << " | "
               << Format("%.1f", 1e9 * blobs.m_librarySeconds / entry.first) << " | "
               << Format("%.3f", 1e3 * blobs.m_gridKernelSeconds) << " | " << Format("%.2f", ratio) << " | "
               << Verdict(ratio <= MaxLibraryToGridKernelRatio) << " | " << Format("%.1f", 1e3 * blobs.m_linearKernelSeconds)
               << " | " << Format("%.0f", blobs.m_linearKernelSeconds / blobs.m_librarySeconds) << " |\n";
    }

    const auto small(m_blobs.find(10000u)), large(m_blobs.find(1000000u));

    if ((m_blobs.end() != small) && (m_blobs.end() != large))
    {
        const double smallPerHit(small->second.m_librarySeconds / 1e4), largePerHit(large->second.m_librarySeconds / 1e6);
        // The growth compares the library with itself at two sizes, while the speed-up compares it
        // with the linear kernel at the larger size alone: 20 s against 0.1 s is 200 x, which
        // meets the target of 100.
        const double growth(largePerHit / smallPerHit),
            speedUp(large->second.m_linearKernelSeconds / large->second.m_librarySeconds);
        // The growth limit is the constant used for the dense layout too, so changing it moves
        // both verdicts.
        stream << "\nLinear cost, blobs (target: time per hit at 10^6 hits <= " << MaxDenseTimePerHitGrowth
               << " x that at 10^4): " << Format("%.1f", 1e9 * largePerHit) << " ns/hit against "
               << Format("%.1f", 1e9 * smallPerHit) << " ns/hit, " << Format("%.2f", growth)
               << " x: " << Verdict(growth <= MaxDenseTimePerHitGrowth) << "\n"
               << "\nBlobs at 10^6 hits against the bare linear kernel (target: >= " << MinSpeedUpOverLinearKernel
               << " x faster): " << Format("%.0f", speedUp) << " x: " << Verdict(speedUp >= MinSpeedUpOverLinearKernel) << "\n";
    }
}

void BenchmarkSummary::PrintMerging(std::ostream &stream) const
{
    if (m_merging.empty())
        return;

    stream << "\n### MergeClustersAlgorithm, merges up to the cluster count\n\n"
           << "| clusters | merges | distances | ms/event | ns/distance |\n"
           << "|---:|---:|---:|---:|---:|\n";

    for (const auto &entry : m_merging)
    {
        const Merging &merging(entry.second);
        // A case that computed no distances has no cost per distance, so the dash avoids a
        // division by zero.
        stream << "| " << entry.first << " | " << merging.m_nMerges << " | " << merging.m_nDistanceComputations << " | "
               << Format("%.3f", 1e3 * merging.m_seconds) << " | "
               << (merging.m_nDistanceComputations > 0 ? Format("%.2f", 1e9 * merging.m_seconds / merging.m_nDistanceComputations)
                                                       : "-")
               << " |\n";
    }

    const auto large(m_merging.find(10000u));

    // The limit is 87 / 5 = 17.4 ms and applies to 10000 clusters only. The stored seconds are
    // converted to milliseconds both for the text and for the comparison.
    if (m_merging.end() != large)
    {
        stream << "\nMerging 10^4 clusters (target: <= " << Format("%.1f", MaxMergingMilliseconds)
               << " ms, 5 x faster than the 87 ms recorded before the position index): "
               << Format("%.3f", 1e3 * large->second.m_seconds)
               << " ms: " << Verdict(1e3 * large->second.m_seconds <= MaxMergingMilliseconds) << "\n";
    }
}

void BenchmarkSummary::PrintChain(std::ostream &stream) const
{
    // There is no early return here, because peak memory has its own map and its table must appear
    // even if no chain timing was recorded.
    if (!m_chain.empty())
    {
        stream
            << "\n### Complete chain, monitoring off, per event (hits made, selected, clustered, merged, vertices, pfos; reset "
               "included)\n\n"
            << "| hits | clusters | ms/event | ns/hit | Mhits/s |\n"
            << "|---:|---:|---:|---:|---:|\n";

        for (const auto &entry : m_chain)
        {
            const Chain &chain(entry.second);
            // The hit count is a divisor for the cost per hit, and the time is one for the rate,
            // so neither should be zero. With 10000 hits in 2 ms, the row shows 200.0 ns/hit and
            // 5.00 Mhits/s.
            stream << "| " << entry.first << " | " << chain.m_nClusters << " | " << Format("%.3f", 1e3 * chain.m_seconds) << " | "
                   << Format("%.1f", 1e9 * chain.m_seconds / entry.first) << " | "
                   << Format("%.2f", 1e-6 * entry.first / chain.m_seconds) << " |\n";
        }

        const auto small(m_chain.find(10000u)), large(m_chain.find(1000000u));

        if ((m_chain.end() != small) && (m_chain.end() != large))
        {
            // As in the clustering tables, the divisors repeat the hit counts of the two keys. The
            // chain has its own, looser limit: 200 ns/hit growing to 350 is 1.75 x and is met, as
            // the limit is 2.
            const double smallPerHit(small->second.m_seconds / 1e4), largePerHit(large->second.m_seconds / 1e6);
            const double growth(largePerHit / smallPerHit);
            stream << "\nChain cost per hit (target: at 10^6 hits <= " << MaxChainTimePerHitGrowth
                   << " x that at 10^4): " << Format("%.1f", 1e9 * largePerHit) << " ns/hit against "
                   << Format("%.1f", 1e9 * smallPerHit) << " ns/hit, " << Format("%.2f", growth)
                   << " x: " << Verdict(growth <= MaxChainTimePerHitGrowth) << "\n";
        }
    }

    if (!m_peakMemory.empty())
    {
        stream << "\n### Peak memory of the complete chain (target: <= " << MaxChainBytesPerHit
               << " bytes per hit above the empty run)\n\n"
               << "| hits per event | peak RSS MiB | empty run MiB | bytes per hit | target |\n"
               << "|---:|---:|---:|---:|---|\n";

        for (const auto &entry : m_peakMemory)
        {
            const PeakMemory &memory(entry.second);
            // Subtracting the empty run's peak leaves what the events themselves added. A peak of
            // 204800 KiB over an empty run of 10240 KiB at 10^6 hits gives 194560 * 1024 / 10^6,
            // about 199 bytes per hit. The KiB values are signed, so a peak below the empty run
            // gives a negative figure, which counts as met.
            const double bytesPerHit(1024. * static_cast<double>(memory.m_peakKiB - memory.m_emptyRunPeakKiB) / entry.first);
            stream << "| " << entry.first << " | " << Format("%.1f", memory.m_peakKiB / 1024.) << " | "
                   << Format("%.1f", memory.m_emptyRunPeakKiB / 1024.) << " | " << Format("%.0f", bytesPerHit) << " | "
                   << Verdict(bytesPerHit <= MaxChainBytesPerHit) << " |\n";
        }
    }
}

void BenchmarkSummary::PrintEventFiles(std::ostream &stream) const
{
    if (m_eventFiles.empty())
        return;

    stream << "\n### Event files (targets: binary >= " << MinBinaryMegabytesPerSecond << " MB/s, XML writing >= "
           << MinXmlWritingMegabytesPerSecond << " MB/s, XML reading >= " << MinXmlReadingMegabytesPerSecond
           << " MB/s, 1 MB = 10^6 bytes)\n\n"
           << "| format | direction | hits | bytes/hit | ms/event | ns/hit | MB/s | target |\n"
           << "|---|---|---:|---:|---:|---:|---:|---|\n";

    for (const auto &entry : m_eventFiles)
    {
        const EventFile &eventFile(entry.second);
        const std::string &format(std::get<0>(entry.first));
        const unsigned int nHits(std::get<2>(entry.first));
        // Megabytes are decimal here, unlike the MiB of the memory table: 5000000 bytes in 0.02 s
        // is 250 MB/s, which misses the binary target of 300 but would meet the XML writing target
        // of 100.
        const double megabytesPerSecond(1e-6 * eventFile.m_bytesPerEvent / eventFile.m_seconds);
        // The direction matters only for formats other than "binary", which has one target for
        // both. Any other format name gets the XML targets, and any direction but "write" is held
        // to the reading one, so the strings passed to RecordEventFile must be spelled exactly so.
        const double target(("binary" == format)                   ? MinBinaryMegabytesPerSecond
                            : ("write" == std::get<1>(entry.first)) ? MinXmlWritingMegabytesPerSecond
                                                                    : MinXmlReadingMegabytesPerSecond);
        stream << "| " << format << " | " << std::get<1>(entry.first) << " | " << nHits << " | "
               << Format("%.1f", eventFile.m_bytesPerEvent / nHits) << " | " << Format("%.3f", 1e3 * eventFile.m_seconds) << " | "
               << Format("%.1f", 1e9 * eventFile.m_seconds / nHits) << " | " << Format("%.1f", megabytesPerSecond) << " | "
               << Verdict(megabytesPerSecond >= target) << " |\n";
    }
}

} // namespace brellis_bench
