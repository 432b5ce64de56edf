#pragma once

#include <map>
#include <ostream>
#include <string>
#include <tuple>

namespace brellis_bench
{

/// The figures of the cases that ran, kept as each case finishes (a later run of the same case replaces an earlier
/// one), and printed at the end as tables with the targets and whether each is met.
class BenchmarkSummary
{
public:
    static BenchmarkSummary &Instance();

    void RecordClustering(const std::string &layout, const unsigned int nHits, const double librarySecondsPerEvent,
                          const double kernelSecondsPerEvent, const unsigned int nClusters,
                          const unsigned long long nDistanceComputations);
    void RecordBlobs(const unsigned int nHits, const double librarySecondsPerEvent, const double gridKernelSecondsPerEvent,
                     const double linearKernelSecondsPerEvent, const unsigned int nClusters,
                     const unsigned long long nGridDistanceComputations, const unsigned long long nLinearDistanceComputations);
    void RecordMerging(const unsigned int nClusters, const double secondsPerEvent, const unsigned int nMerges,
                       const unsigned long long nDistanceComputations);
    void RecordChain(const unsigned int nHits, const double secondsPerEvent, const unsigned int nClusters);
    void RecordPeakMemory(const unsigned int nHits, const long long peakKiB, const long long emptyRunPeakKiB);
    void RecordEventFile(const std::string &format, const std::string &direction, const unsigned int nHits,
                         const double bytesPerEvent, const double secondsPerEvent);

    /// The tables of every kind of case that ran; kinds that did not run are left out.
    void Print(std::ostream &stream) const;

    static constexpr double MaxFrameworkToKernelRatio = 1.5;
    static constexpr double MaxDenseTimePerHitGrowth = 1.3;
    static constexpr double MaxLibraryToGridKernelRatio = 2.;
    static constexpr double MinSpeedUpOverLinearKernel = 100.;
    static constexpr double MaxChainTimePerHitGrowth = 2.;
    static constexpr double MaxMergingMilliseconds = 87. / 5.;
    /// Figures move by 10 to 30 % from run to run on the shared machine: "no slower" allows for the smaller part of that.
    static constexpr double MaxSlowDownFromRecorded = 1.15;
    static constexpr double MaxChainBytesPerHit = 400.;
    static constexpr double MinBinaryMegabytesPerSecond = 300.;
    static constexpr double MinXmlWritingMegabytesPerSecond = 100.;
    static constexpr double MinXmlReadingMegabytesPerSecond = 60.;

private:
    struct Clustering
    {
        double m_frameworkSeconds = -1.;
        double m_kernelSeconds = -1.;
        unsigned int m_nClusters = 0;
        unsigned long long m_nDistanceComputations = 0;
    };

    struct Blobs
    {
        double m_librarySeconds = 0.;
        double m_gridKernelSeconds = 0.;
        double m_linearKernelSeconds = 0.;
        unsigned int m_nClusters = 0;
        unsigned long long m_nGridDistanceComputations = 0;
        unsigned long long m_nLinearDistanceComputations = 0;
    };

    struct Merging
    {
        double m_seconds = 0.;
        unsigned int m_nMerges = 0;
        unsigned long long m_nDistanceComputations = 0;
    };

    struct Chain
    {
        double m_seconds = 0.;
        unsigned int m_nClusters = 0;
    };

    struct PeakMemory
    {
        long long m_peakKiB = 0;
        long long m_emptyRunPeakKiB = 0;
    };

    struct EventFile
    {
        double m_bytesPerEvent = 0.;
        double m_seconds = 0.;
    };

    void PrintClustering(std::ostream &stream) const;
    void PrintBlobs(std::ostream &stream) const;
    void PrintMerging(std::ostream &stream) const;
    void PrintChain(std::ostream &stream) const;
    void PrintEventFiles(std::ostream &stream) const;

    std::map<std::pair<std::string, unsigned int>, Clustering> m_clustering;
    std::map<unsigned int, Blobs> m_blobs;
    std::map<unsigned int, Merging> m_merging;
    std::map<unsigned int, Chain> m_chain;
    std::map<unsigned int, PeakMemory> m_peakMemory;
    std::map<std::tuple<std::string, std::string, unsigned int>, EventFile> m_eventFiles;
};

} // namespace brellis_bench
