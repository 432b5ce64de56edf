#pragma once

#include "Kestova/KestovaTypes.h"

namespace brellis
{

/// Nearest-neighbour searches and orderings shared by the example algorithms; static functions only.
///
/// The position of a cluster is its centroid at its own inner pseudo layer, of a hit its position vector, of a vertex
/// its position. Distances are compared squared, in single precision, against maxDistance * maxDistance: a candidate
/// qualifies only when strictly closer than maxDistance, the first in list order wins among equally close candidates,
/// and a NaN distance never wins; a null candidate is passed over. The list must not be null. For a list that the
/// framework holds, the framework answers from the position index it keeps of it (kestova::ProximitySearch), with the
/// same answer; any other list is searched here, in list order.
class ExampleHelper
{
public:
    ExampleHelper() = delete;

    /// The cluster of the list closest to the hit; throws StatusCodeException with STATUS_CODE_NOT_FOUND when none
    /// lies within maxDistance. Exceptions of the clusters' accessors (an unset inner pseudo layer) pass through.
    static const kestova::Cluster *FindClosestCluster(const kestova::CaloHit *const pCaloHit,
                                                      const kestova::ClusterList *const pClusterList, const float maxDistance);

    /// The cluster of the list, other than pCluster itself, closest to pCluster; throws as above.
    static const kestova::Cluster *FindClosestCluster(const kestova::Cluster *const pCluster,
                                                      const kestova::ClusterList *const pClusterList, const float maxDistance);

    /// The vertex of the list closest to the cluster; throws as above.
    static const kestova::Vertex *FindClosestVertex(const kestova::Cluster *const pCluster,
                                                    const kestova::VertexList *const pVertexList, const float maxDistance);

    /// Ascending x, then y, then z, coordinates within float epsilon of each other counting as equal; then descending
    /// hadronic energy.
    static bool ExampleCaloHitSort(const kestova::CaloHit *const pLhs, const kestova::CaloHit *const pRhs);

    /// Clusters with hits before clusters without; then as ExampleCaloHitSort on the centroids at the clusters' inner
    /// pseudo layers and on the clusters' hadronic energies. Clusters without hits order by descending hit count.
    static bool ExampleClusterSort(const kestova::Cluster *const pLhs, const kestova::Cluster *const pRhs);
};

} // namespace brellis
