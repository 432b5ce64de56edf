#include "Index/GridSearch.h"

#include "Index/PositionIndex.h"

#include <algorithm>
#include <cmath>

namespace kestova
{

namespace
{

/// Bounds on the rounding of a computed squared distance, (dx * dx + dy * dy) + dz * dz in single precision: at least
/// (1 - 5 u) times the true one, u = 2^-24, less 3 times the smallest subnormal. A cell is passed over only when even
/// this lower bound exceeds the best squared distance found, so the grid never drops a candidate that the linear search
/// could pick, also on an equal distance. The margin on cell faces covers the rounding of the cell coordinates.
const double g_relativeSlack(1e-6);
const double g_absoluteSlack(1e-40);
const double g_faceMargin(1e-6);

double LowerBound(const double gapSquared)
{
    return gapSquared * (1. - g_relativeSlack) - g_absoluteSlack;
}

} // namespace

template <typename T>
GridSearch<T>::GridSearch(const PositionGrid<T> &grid, const CartesianVector &position, const GridCell &centre,
                          const T *const pObjectToSkip, const float limitSquared, const std::size_t maxSteps) :
    m_grid(grid),
    m_position(position),
    m_pObjectToSkip(pObjectToSkip),
    m_bestDistanceSquared(limitSquared),
    m_query{grid.FromOrigin(position, 0), grid.FromOrigin(position, 1), grid.FromOrigin(position, 2)},
    m_centre{centre.m_i, centre.m_j, centre.m_k},
    m_occupiedMin{grid.GetOccupiedMin().m_i, grid.GetOccupiedMin().m_j, grid.GetOccupiedMin().m_k},
    m_occupiedMax{grid.GetOccupiedMax().m_i, grid.GetOccupiedMax().m_j, grid.GetOccupiedMax().m_k},
    m_margin(g_faceMargin * grid.GetCellSize()),
    m_maxSteps(maxSteps)
{
}

template <typename T>
bool GridSearch<T>::Run()
{
    this->Consider(m_grid.GetUnplaced());
    return !m_grid.HasOccupiedCells() || this->SearchAround();
}

template <typename T>
bool GridSearch<T>::SearchAround()
{
    // The centre cell first, which usually sets a small best distance, then the box of that distance; while the best
    // distance is infinite, shells widen around the centre cell until one holds a candidate. Shell k holds the cells
    // whose largest coordinate difference from the centre cell is k; shells nearer than the occupied cells hold nothing.
    const std::int32_t *const centre(m_centre);
    bool isCentreOccupied(true);
    std::int32_t firstShell(1);

    for (int axis = 0; axis < 3; ++axis)
    {
        isCentreOccupied = isCentreOccupied && (centre[axis] >= m_occupiedMin[axis]) && (centre[axis] <= m_occupiedMax[axis]);
        firstShell = std::max({firstShell, m_occupiedMin[axis] - centre[axis], centre[axis] - m_occupiedMax[axis]});
    }

    if (isCentreOccupied)
        this->SearchCell(centre[0], centre[1], centre[2]);

    std::size_t nSteps(0);

    for (std::int32_t k = firstShell;; ++k)
    {
        if (std::isfinite(m_bestDistanceSquared) && this->SearchBox())
            return true;

        // Offsets along each axis, clamped to the occupied cells.
        std::int32_t first[3], last[3];
        bool coversOccupied(true);

        for (int axis = 0; axis < 3; ++axis)
        {
            first[axis] = std::max(-k, m_occupiedMin[axis] - centre[axis]);
            last[axis] = std::min(k, m_occupiedMax[axis] - centre[axis]);
            coversOccupied =
                coversOccupied && (centre[axis] - k <= m_occupiedMin[axis]) && (centre[axis] + k >= m_occupiedMax[axis]);
        }

        for (std::int32_t di = first[0]; di <= last[0]; ++di)
        {
            for (std::int32_t dj = first[1]; dj <= last[1]; ++dj)
            {
                // Inside the shell's faces along i and j, only the two cells at dk = -k and dk = k are on the shell.
                const bool isOnShell((std::abs(di) == k) || (std::abs(dj) == k));
                const std::int32_t dkStep(isOnShell ? 1 : 2 * k);

                if (++nSteps > m_maxSteps)
                    return false;

                for (std::int32_t dk = isOnShell ? first[2] : -k; dk <= last[2]; dk += dkStep)
                {
                    if (dk < first[2])
                        continue;

                    if (++nSteps > m_maxSteps)
                        return false;

                    this->SearchCell(centre[0] + di, centre[1] + dj, centre[2] + dk);
                }
            }
        }

        // Every occupied cell has been searched.
        if (coversOccupied)
            return true;
    }
}

template <typename T>
bool GridSearch<T>::SearchBox()
{
    // Every candidate that can still win lies within the box of half-width the best distance around the position (the
    // radius allows for the rounding of computed distances); each of its cells is passed over when even a lower bound
    // of its distances exceeds the best found by then. False, with nothing searched, when the box holds too many cells.
    const double radius(std::sqrt((m_bestDistanceSquared + g_absoluteSlack) / (1. - g_relativeSlack)) + 2. * m_margin);
    const double inverseCellSize(m_grid.GetInverseCellSize());
    std::int32_t first[3], last[3];
    double nCells(1.);

    for (int axis = 0; axis < 3; ++axis)
    {
        const std::int32_t low(m_occupiedMin[axis]), high(m_occupiedMax[axis]);
        const double from((m_query[axis] - radius) * inverseCellSize), to((m_query[axis] + radius) * inverseCellSize);
        first[axis] = (from <= low) ? low : ((from >= high + 1.) ? high + 1 : PositionGrid<T>::Floor(from));
        last[axis] = (to >= high) ? high : ((to < low) ? low - 1 : PositionGrid<T>::Floor(to));
        nCells *= std::max(0, last[axis] - first[axis] + 1);
    }

    if (nCells > static_cast<double>(m_maxSteps))
        return false;

    for (std::int32_t i = first[0]; i <= last[0]; ++i)
    {
        const double gapI(this->GapSquared(0, i));

        if (LowerBound(gapI) > m_bestDistanceSquared)
            continue;

        for (std::int32_t j = first[1]; j <= last[1]; ++j)
        {
            const double gapIJ(gapI + this->GapSquared(1, j));

            if (LowerBound(gapIJ) > m_bestDistanceSquared)
                continue;

            for (std::int32_t k = first[2]; k <= last[2]; ++k)
            {
                const bool isCentre((i == m_centre[0]) && (j == m_centre[1]) && (k == m_centre[2]));

                if (!isCentre && (LowerBound(gapIJ + this->GapSquared(2, k)) <= m_bestDistanceSquared))
                    this->SearchCell(i, j, k);
            }
        }
    }

    return true;
}

template <typename T>
double GridSearch<T>::GapSquared(const int axis, const std::int32_t cell) const
{
    const double cellSize(m_grid.GetCellSize());
    double gap(0.);

    if (cell > m_centre[axis])
        gap = cell * cellSize - m_query[axis] - m_margin;
    else if (cell < m_centre[axis])
        gap = m_query[axis] - (cell + 1.) * cellSize - m_margin;

    return (gap > 0.) ? gap * gap : 0.;
}

template <typename T>
void GridSearch<T>::SearchCell(const std::int32_t i, const std::int32_t j, const std::int32_t k)
{
    const std::uint32_t cellNumber(m_grid.FindCell(GridCell{i, j, k}));

    if (m_grid.IsCell(cellNumber))
        this->Consider(m_grid.GetEntries(cellNumber));
}

template <typename T>
void GridSearch<T>::Consider(const std::vector<Entry> &entries)
{
    for (const Entry &entry : entries)
    {
        if (entry.m_pObject == m_pObjectToSkip)
            continue;

        const float distanceSquared((m_position - CartesianVector(entry.m_x, entry.m_y, entry.m_z)).GetMagnitudeSquared());

        // Strictly less wins, so NaN never does; an equal distance goes to the earlier in the list.
        if ((distanceSquared < m_bestDistanceSquared) ||
            (m_pBest && (distanceSquared == m_bestDistanceSquared) &&
             (PositionIndex<T>::Link(entry.m_pObject).m_orderKey < PositionIndex<T>::Link(m_pBest).m_orderKey)))
        {
            m_bestDistanceSquared = distanceSquared;
            m_pBest = entry.m_pObject;
        }
    }
}

template class GridSearch<Cluster>;
template class GridSearch<Vertex>;

} // namespace kestova
