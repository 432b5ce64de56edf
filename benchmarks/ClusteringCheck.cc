/*
 * Decides whether the library's clusters and a kernel's are the same, and words the first mismatch
 * found. The checks go from coarse to fine: hit count, cluster count, then the size, hit order and
 * centroid of each cluster, and the later ones index their arrays on the strength of the earlier
 * ones. Clusters are paired by position, so the same grouping in another order counts as a
 * difference.
 */
#include "ClusteringCheck.h"

#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"

#include <sstream>
#include <unordered_map>
#include <vector>

namespace brellis_bench
{

using namespace kestova;

std::string ClusteringCheck::Compare(const CaloHitList &inputCaloHitList, const ClusterList &clusterList, const BareClusteringKernel &kernel)
{
    std::ostringstream difference;
    const std::vector<unsigned int> &clusterOfHit(kernel.GetClusterOfHit());

    if (inputCaloHitList.size() != clusterOfHit.size())
    {
        difference << "the framework holds " << inputCaloHitList.size() << " input hits, the kernel clustered " << clusterOfHit.size();
        return difference.str();
    }

    if (clusterList.size() != kernel.GetNClusters())
    {
        difference << "the library made " << clusterList.size() << " clusters, the kernel " << kernel.GetNClusters();
        return difference.str();
    }

    // Library clusters hold hits by pointer while the kernel numbers them, so this map turns a
    // pointer back into its position in the input list.
    std::unordered_map<const CaloHit *, unsigned int> indexOfHit;
    indexOfHit.reserve(inputCaloHitList.size());

    for (unsigned int iHit = 0; iHit < inputCaloHitList.size(); ++iHit)
        indexOfHit.emplace(inputCaloHitList[iHit], iHit);

    // Inverts the kernel's hit-to-cluster array. Hits are visited in rising order, so {0, 1, 0}
    // gives cluster 0 the hits {0, 2} and cluster 1 the hit {1}.
    std::vector<std::vector<unsigned int>> kernelHitsOfCluster(kernel.GetNClusters());

    for (unsigned int iHit = 0; iHit < clusterOfHit.size(); ++iHit)
        kernelHitsOfCluster.at(clusterOfHit[iHit]).push_back(iHit);

    for (unsigned int iCluster = 0; iCluster < clusterList.size(); ++iCluster)
    {
        const Cluster *const pCluster(clusterList[iCluster]);
        const CaloHitList &caloHitList(pCluster->GetCaloHitList());
        const std::vector<unsigned int> &kernelHits(kernelHitsOfCluster[iCluster]);

        if (caloHitList.size() != kernelHits.size())
        {
            difference << "cluster " << iCluster << " holds " << caloHitList.size() << " hits in the library, " << kernelHits.size()
                       << " in the kernel";
            return difference.str();
        }

        for (unsigned int iEntry = 0; iEntry < caloHitList.size(); ++iEntry)
        {
            const auto iter(indexOfHit.find(caloHitList[iEntry]));
            // A hit that is not in the input list becomes -1, which no widened unsigned index can
            // equal, so it is reported as a mismatch.
            const long long libraryHit((indexOfHit.end() == iter) ? -1 : static_cast<long long>(iter->second));

            if (libraryHit != static_cast<long long>(kernelHits[iEntry]))
            {
                difference << "cluster " << iCluster << ", entry " << iEntry << ": hit " << libraryHit << " in the library, hit "
                           << kernelHits[iEntry] << " in the kernel";
                return difference.str();
            }
        }

        const CartesianVector centroid(pCluster->GetCentroid(pCluster->GetInnerPseudoLayer()));

        if ((centroid.GetX() != kernel.GetCentroidX()[iCluster]) || (centroid.GetY() != kernel.GetCentroidY()[iCluster]) ||
            (centroid.GetZ() != kernel.GetCentroidZ()[iCluster]))
        {
            // The default six significant digits could print two unequal centroids alike.
            difference.precision(9);
            difference << "cluster " << iCluster << ": centroid " << centroid << " in the library, (" << kernel.GetCentroidX()[iCluster]
                       << ", " << kernel.GetCentroidY()[iCluster] << ", " << kernel.GetCentroidZ()[iCluster] << ") in the kernel";
            return difference.str();
        }
    }

    return std::string();
}

} // namespace brellis_bench
