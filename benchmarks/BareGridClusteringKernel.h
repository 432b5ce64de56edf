#pragma once

#include "BareClusteringKernel.h"

#include <cstdint>
#include <vector>

namespace brellis_bench
{

/// The same greedy clustering as BareClusteringKernel, with the same arithmetic and the same answers, but each hit
/// searched only against the clusters of the cells near it: a dense grid of cubic cells a little over twice as wide as
/// the distance limit over the box of the sample's hits, each cell listing the clusters whose centroid lies in it, so
/// that a hit sees at most two cells along each axis. The lower bound against which the library's indexed search is
/// judged.
///
/// A cell is passed over only when the smallest squared distance from the hit to its box, less a margin for rounding,
/// exceeds the best squared distance found; equal distances go to the cluster made first, as in the linear search.
/// The limit must be positive and finite.
class BareGridClusteringKernel : public BareClusteringKernel
{
public:
    explicit BareGridClusteringKernel(const float maxClusterHitDistance);

    /// Clusters every hit of the sample, in order; the buffers are kept from run to run.
    void Run(const HitSample &hitSample);

private:
    std::uint32_t GetCell(const float x, const float y, const float z) const;
    void MoveToCell(const unsigned int cluster, const std::uint32_t cell);

    double m_cellSize;
    double m_inverseCellSize;
    double m_radius; ///< the limit, widened for the rounding of computed distances
    double m_origin[3] = {0., 0., 0.};
    std::int32_t m_nCells[3] = {1, 1, 1};
    std::vector<std::vector<unsigned int>> m_clustersOfCell;
    std::vector<std::uint32_t> m_cellOfCluster;
    std::vector<std::uint32_t> m_slotOfCluster;
};

} // namespace brellis_bench
