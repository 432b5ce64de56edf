/*
 * Clusters hits greedily like the base class, but looks for the closest centroid only in the grid
 * cells around each hit. Run lays a grid over the box of the hits, then for each hit searches the
 * near cells, lets the inherited Join update the chosen cluster, and files that cluster under the
 * cell of its new centroid. Three tables must stay in step: the clusters listed in each cell, the
 * cell of each cluster, and the cluster's slot within that cell's list. GetCell and MoveToCell
 * keep them so, provided MoveToCell follows each Join.
 */
#include "BareGridClusteringKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brellis_bench
{

namespace
{

/// The bounds of the library's index: a computed squared distance is at least (1 - 5 u) times the true one.
double LowerBound(const double gapSquared)
{
    // The bound is lowered by a relative and an absolute amount, so that rounding or underflow in
    // the float distances cannot make a cell look farther than its clusters. A zero gap gives
    // -1e-40, which is below any squared distance, so the hit's own cell is not passed over.
    return gapSquared * (1. - 1e-6) - 1e-40;
}

} // namespace

// The members are initialised in the order of their declaration, and each uses the ones before it,
// so that order must be kept. A limit of 8 gives cells of 16.25 and a radius of about 8.00004; as
// this is under half a cell, the search box reaches past at most one wall along each axis.
BareGridClusteringKernel::BareGridClusteringKernel(const float maxClusterHitDistance) :
    BareClusteringKernel(maxClusterHitDistance),
    m_cellSize(2. * std::fabs(static_cast<double>(maxClusterHitDistance)) * (1. + 1. / 64.)),
    m_inverseCellSize(1. / m_cellSize),
    m_radius(std::sqrt((static_cast<double>(maxClusterHitDistance * maxClusterHitDistance) + 1e-40) / (1. - 1e-6)) +
             2e-6 * m_cellSize)
{
}

// This hides the base class's Run rather than overriding it, as that is not virtual: a call
// through a BareClusteringKernel reference runs the linear search.
void BareGridClusteringKernel::Run(const HitSample &hitSample)
{
    const unsigned int nHits(hitSample.GetNHits());
    const float *const pCoordinates[3] = {hitSample.GetX().data(), hitSample.GetY().data(), hitSample.GetZ().data()};
    const unsigned int *const pLayers(hitSample.GetLayers().data());
    const float maxDistanceSquared(m_maxClusterHitDistance * m_maxClusterHitDistance);
    this->StartRun(nHits);

    // Centroids are means of hits, so they stay in the box of the hits.
    for (int axis = 0; axis < 3; ++axis)
    {
        // For an empty sample both iterators equal the end of the range, so the tests on nHits
        // below keep them from being dereferenced.
        const auto bounds(std::minmax_element(pCoordinates[axis], pCoordinates[axis] + nHits));
        m_origin[axis] = (nHits > 0) ? *bounds.first : 0.;
        // Truncation plus one covers the last, partly filled cell: an extent of 100 with cells of
        // 16.25 gives 6.15, hence 7 cells.
        m_nCells[axis] = (nHits > 0) ? 1 + static_cast<std::int32_t>((*bounds.second - m_origin[axis]) * m_inverseCellSize) : 1;
    }

    m_clustersOfCell.resize(static_cast<std::size_t>(m_nCells[0]) * m_nCells[1] * m_nCells[2]);

    // Cells that survive the resize still list the last run's clusters; clearing them one by one
    // keeps their storage for reuse.
    for (std::vector<unsigned int> &clusters : m_clustersOfCell)
        clusters.clear();

    m_cellOfCluster.clear();
    m_slotOfCluster.clear();
    const double margin(1e-6 * m_cellSize);

    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        const float x(pCoordinates[0][iHit]), y(pCoordinates[1][iHit]), z(pCoordinates[2][iHit]);
        const double hit[3] = {x, y, z};
        std::int32_t centre[3], first[3], last[3];
        double gaps[3][3];

        // The squared gap from the hit to the cells one below, at and one above its own, along each axis, and which of
        // them the box of half-width the limit around the hit overlaps.
        for (int axis = 0; axis < 3; ++axis)
        {
            const double offset((hit[axis] - m_origin[axis]) * m_inverseCellSize);
            centre[axis] = std::min(m_nCells[axis] - 1, static_cast<std::int32_t>(offset));
            // With cells of 16.25, origin 0 and limit 8, a hit at 20 lies in cell 1, which spans
            // 16.25 to 32.5. Its box runs from 12 to 28, so cell 0 is needed and cell 2 is not.
            const bool isBelowNeeded((hit[axis] - m_radius - m_origin[axis]) * m_inverseCellSize < centre[axis]);
            const bool isAboveNeeded((hit[axis] + m_radius - m_origin[axis]) * m_inverseCellSize >= centre[axis] + 1);
            first[axis] = isBelowNeeded ? std::max(0, centre[axis] - 1) : centre[axis];
            last[axis] = isAboveNeeded ? std::min(m_nCells[axis] - 1, centre[axis] + 1) : centre[axis];
            // The margin shortens the distance to each wall to allow for rounding when centroids
            // are assigned to cells. A hit closer to the wall than the margin would give a
            // negative gap, which is taken as zero below.
            const double below(hit[axis] - (m_origin[axis] + centre[axis] * m_cellSize) - margin);
            const double above(m_origin[axis] + (centre[axis] + 1) * m_cellSize - hit[axis] - margin);
            gaps[axis][0] = (below > 0.) ? below * below : 0.;
            gaps[axis][1] = 0.;
            gaps[axis][2] = (above > 0.) ? above * above : 0.;
        }

        float closestDistanceSquared(maxDistanceSquared);
        unsigned int closestCluster(static_cast<unsigned int>(m_centroidX.size()));

        for (std::int32_t i = first[0]; i <= last[0]; ++i)
        {
            // Adding 1 maps the cell below, at or above the hit's own to index 0, 1 or 2 of the
            // gaps.
            const double gapI(gaps[0][i - centre[0] + 1]);

            // Gaps along the other axes can only add to this one, so a whole slab of cells can be
            // dropped at once. The best distance shrinks during the search, so later cells are
            // dropped more readily.
            if (LowerBound(gapI) > closestDistanceSquared)
                continue;

            for (std::int32_t j = first[1]; j <= last[1]; ++j)
            {
                const double gapIJ(gapI + gaps[1][j - centre[1] + 1]);

                if (LowerBound(gapIJ) > closestDistanceSquared)
                    continue;

                for (std::int32_t k = first[2]; k <= last[2]; ++k)
                {
                    if (LowerBound(gapIJ + gaps[2][k - centre[2] + 1]) > closestDistanceSquared)
                        continue;

                    const std::vector<unsigned int> &clusters(
                        m_clustersOfCell[(static_cast<std::size_t>(i) * m_nCells[1] + j) * m_nCells[2] + k]);
                    // Only clusters in the visited cells are counted, so the figure shows how much
                    // work the grid saves over a full scan.
                    m_nDistanceComputations += clusters.size();

                    for (const unsigned int cluster : clusters)
                    {
                        const float dx(x - m_centroidX[cluster]), dy(y - m_centroidY[cluster]), dz(z - m_centroidZ[cluster]);
                        const float distanceSquared(((dx * dx) + (dy * dy)) + (dz * dz));

                        if ((distanceSquared < closestDistanceSquared) ||
                            ((distanceSquared == closestDistanceSquared) && (cluster < closestCluster)))
                        {
                            closestDistanceSquared = distanceSquared;
                            closestCluster = cluster;
                        }
                    }
                }
            }
        }

        m_clusterOfHit[iHit] = closestCluster;
        // Join must come first: it creates the cluster if needed and updates the centroid from
        // which GetCell works out the cell.
        this->Join(closestCluster, pLayers[iHit], x, y, z);
        this->MoveToCell(closestCluster,
                         this->GetCell(m_centroidX[closestCluster], m_centroidY[closestCluster], m_centroidZ[closestCluster]));
    }
}

// The cell numbers are clamped, so a centroid rounded slightly past the box of the hits still gets
// a valid cell. The flat number must follow the same formula as the lookup in Run: in a grid of 7
// x 5 x 4, cell (2, 3, 1) is (2 * 5 + 3) * 4 + 1 = 53.
std::uint32_t BareGridClusteringKernel::GetCell(const float x, const float y, const float z) const
{
    const double position[3] = {x, y, z};
    std::int32_t cell[3];

    for (int axis = 0; axis < 3; ++axis)
        cell[axis] = std::max(
            0, std::min(m_nCells[axis] - 1, static_cast<std::int32_t>((position[axis] - m_origin[axis]) * m_inverseCellSize)));

    return static_cast<std::uint32_t>((static_cast<std::size_t>(cell[0]) * m_nCells[1] + cell[1]) * m_nCells[2] + cell[2]);
}

void BareGridClusteringKernel::MoveToCell(const unsigned int cluster, const std::uint32_t cell)
{
    // A cluster number equal to the table's size is a new cluster. This holds because Run calls
    // here after each Join, so the tables grow by one entry at a time in creation order.
    if (cluster == m_cellOfCluster.size())
    {
        m_cellOfCluster.push_back(cell);
        m_slotOfCluster.push_back(static_cast<std::uint32_t>(m_clustersOfCell[cell].size()));
        m_clustersOfCell[cell].push_back(cluster);
        return;
    }

    const std::uint32_t oldCell(m_cellOfCluster[cluster]);

    if (oldCell == cell)
        return;

    std::vector<unsigned int> &oldClusters(m_clustersOfCell[oldCell]);
    const std::uint32_t slot(m_slotOfCluster[cluster]);
    // The last cluster of the list fills the hole, which makes removal constant in time but does
    // not keep the list's order. Taking 9 out of {4, 9, 7} leaves {4, 7} and sets the slot of 7 to
    // 1. If the cluster is itself the last, it is copied onto itself and then popped.
    oldClusters[slot] = oldClusters.back();
    m_slotOfCluster[oldClusters[slot]] = slot;
    oldClusters.pop_back();

    m_cellOfCluster[cluster] = cell;
    // The slot is the list's size before the cluster is appended, so this line must precede the
    // push_back.
    m_slotOfCluster[cluster] = static_cast<std::uint32_t>(m_clustersOfCell[cell].size());
    m_clustersOfCell[cell].push_back(cluster);
}

} // namespace brellis_bench
