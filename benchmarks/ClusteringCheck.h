#pragma once

#include "BareClusteringKernel.h"

#include "Kestova/KestovaTypes.h"

#include <string>

namespace brellis_bench
{

/// Compares the clusters that the library made from a sample's hits with the bare kernel's result on the same hits.
class ClusteringCheck
{
public:
    /// Empty when the assignments agree exactly: the same number of clusters in the same order, each holding the same
    /// hits in the same order, with bit-for-bit equal inner-layer centroids. Otherwise a description of the first
    /// difference. The input list gives each hit its index: the hits of the sample, in the order they were added.
    static std::string Compare(const kestova::CaloHitList &inputCaloHitList, const kestova::ClusterList &clusterList,
        const BareClusteringKernel &kernel);
};

} // namespace brellis_bench
