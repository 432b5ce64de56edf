#pragma once

#include "Index/PositionGrid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestova
{

/// One nearest-object search of a PositionGrid, with the answer of the linear search (see ProximitySearch): the
/// position's own cell first, then the cells that the box of the best distance so far overlaps, widening shell by shell
/// while that distance is infinite. A cell is passed over only when even a lower bound of the computed squared distance
/// of anything in it exceeds the best found, so no candidate that the linear search could pick is ever skipped.
template <typename T>
class GridSearch
{
public:
    /// A search from the position, which lies in the grid's cell centre, for the closest object other than
    /// pObjectToSkip at a squared distance strictly less than limitSquared, stepping through at most maxSteps cells.
    GridSearch(const PositionGrid<T> &grid, const CartesianVector &position, const GridCell &centre, const T *const pObjectToSkip,
               const float limitSquared, const std::size_t maxSteps);

    /// Searches; false when that would take more steps than allowed (the linear search is then cheaper).
    bool Run();

    /// The closest object found, or null.
    const T *GetClosest() const { return m_pBest; }

private:
    typedef typename PositionGrid<T>::Entry Entry;

    bool SearchAround();
    bool SearchBox();
    double GapSquared(const int axis, const std::int32_t cell) const;
    void SearchCell(const std::int32_t i, const std::int32_t j, const std::int32_t k);
    void Consider(const std::vector<Entry> &entries);

    const PositionGrid<T> &m_grid;
    const CartesianVector &m_position;
    const T *const m_pObjectToSkip;
    float m_bestDistanceSquared; ///< the limit squared until a candidate is found
    const T *m_pBest = nullptr;
    double m_query[3]; ///< the position from the grid's origin
    std::int32_t m_centre[3];
    std::int32_t m_occupiedMin[3];
    std::int32_t m_occupiedMax[3];
    double m_margin; ///< on cell faces, for the rounding of cell coordinates
    const std::size_t m_maxSteps;
};

} // namespace kestova
