#include "Index/PositionIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova
{

namespace
{

/// Cell coordinates lie in [-2^20, 2^20), 21 bits each in a cell key; positions further out are kept aside.
const std::int32_t g_cellCoordinateOffset(1 << 20);
const double g_maxCellCoordinate(static_cast<double>(g_cellCoordinateOffset) - 1.);
const std::uint64_t g_emptyKey(~std::uint64_t(0));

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

std::uint64_t MakeKey(const std::int32_t i, const std::int32_t j, const std::int32_t k)
{
    return (static_cast<std::uint64_t>(i + g_cellCoordinateOffset) << 42) |
           (static_cast<std::uint64_t>(j + g_cellCoordinateOffset) << 21) |
           static_cast<std::uint64_t>(k + g_cellCoordinateOffset);
}

/// std::floor for a value known to fit, without the library call that the baseline instruction set needs.
std::int32_t Floor(const double value)
{
    const std::int32_t truncated(static_cast<std::int32_t>(value));
    return (value < static_cast<double>(truncated)) ? truncated - 1 : truncated;
}

bool IsFinite(const CartesianVector &position)
{
    return std::isfinite(position.GetX()) && std::isfinite(position.GetY()) && std::isfinite(position.GetZ());
}

} // namespace

template <>
bool PositionIndex<Cluster>::GetPosition(const Cluster *const pCluster, CartesianVector &position)
{
    // GetCentroid(GetInnerPseudoLayer()) without the throw: the inner layer is unset exactly while the cluster has no hit.
    if (!pCluster->m_innerPseudoLayer.IsInitialized())
        return false;

    position = pCluster->GetCentroid(pCluster->m_innerLayer);
    return true;
}

template <>
bool PositionIndex<Vertex>::GetPosition(const Vertex *const pVertex, CartesianVector &position)
{
    position = pVertex->GetPosition();
    return true;
}

template <typename T>
std::size_t PositionIndex<T>::FindPosition(const T *const pObject) const
{
    if (!m_isActive || (Of(pObject) != this))
        return static_cast<std::size_t>(std::find(m_objects.begin(), m_objects.end(), pObject) - m_objects.begin());

    const std::uint64_t orderKey(Link(pObject).m_orderKey);
    const auto iter(std::lower_bound(m_objects.begin(), m_objects.end(), orderKey,
                                     [](const T *const pListed, const std::uint64_t key)
                                     { return Link(pListed).m_orderKey < key; }));
    return ((m_objects.end() != iter) && (*iter == pObject)) ? static_cast<std::size_t>(iter - m_objects.begin())
                                                             : m_objects.size();
}

template <typename T>
void PositionIndex<T>::OnAppended(const T *const pObject)
{
    Link(pObject).m_pListIndex = this;

    if (!m_isActive)
        return;

    Link(pObject).m_orderKey = ++m_lastOrderKey;
    this->Place(pObject);
}

template <typename T>
void PositionIndex<T>::OnInserted(const T *const pObject)
{
    Link(pObject).m_pListIndex = this;

    if (!m_isActive)
        return;

    // Insertions come from the transactions, which already pay the list's length to move the list's tail.
    this->Renumber();
    this->Place(pObject);
}

template <typename T>
void PositionIndex<T>::OnRemoved(const T *const pObject)
{
    if (m_isActive)
        this->Unplace(pObject);

    Link(pObject).m_pListIndex = nullptr;
}

template <typename T>
void PositionIndex<T>::Move(const T *const pObject)
{
    PositionIndex *const pIndex(this);
    PositionIndexLink &link(Link(pObject));
    CartesianVector position(0.f, 0.f, 0.f);
    CellCoordinates cell{0, 0, 0};

    // Most hits that join a cluster leave its centroid in the same cell: update the entry where it stands.
    if ((link.m_cell < UNPLACED) && GetPosition(pObject, position) && pIndex->GetCell(position, cell))
    {
        Cell &current(pIndex->m_cells[link.m_cell]);

        if (current.m_key == MakeKey(cell.m_i, cell.m_j, cell.m_k))
        {
            Entry &entry(current.m_entries[link.m_slot]);
            entry.m_x = position.GetX();
            entry.m_y = position.GetY();
            entry.m_z = position.GetZ();
            return;
        }
    }

    pIndex->Unplace(pObject);
    pIndex->Place(pObject);
}

template <typename T>
bool PositionIndex<T>::FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance,
                                   const T *&pClosest)
{
    if ((m_objects.size() < MIN_OBJECTS_TO_INDEX) || !IsFinite(position))
        return false;

    if (!m_isActive || this->NeedsRebuild())
        this->Build(maxDistance);

    // The linear search reads every candidate's position, and throws for a cluster without hits: leave it that.
    const bool isSkippedWithoutPosition(pObjectToSkip && (Of(pObjectToSkip) == this) &&
                                        (NO_POSITION == Link(pObjectToSkip).m_cell));

    if (m_nWithoutPosition > (isSkippedWithoutPosition ? 1u : 0u))
        return false;

    Search search{position, pObjectToSkip, maxDistance * maxDistance};

    // Zero or NaN: no distance is strictly less.
    if (!(search.m_bestDistanceSquared > 0.f))
    {
        pClosest = nullptr;
        return true;
    }

    CellCoordinates centre{0, 0, 0};

    if (!this->GetCell(position, centre))
        return false;

    this->Consider(search, m_unplaced);

    if (m_occupiedMin.m_i <= m_occupiedMax.m_i)
    {
        search.m_query[0] = position.GetX();
        search.m_query[1] = position.GetY();
        search.m_query[2] = position.GetZ();
        search.m_centre[0] = centre.m_i;
        search.m_centre[1] = centre.m_j;
        search.m_centre[2] = centre.m_k;
        search.m_occupiedMin[0] = m_occupiedMin.m_i;
        search.m_occupiedMin[1] = m_occupiedMin.m_j;
        search.m_occupiedMin[2] = m_occupiedMin.m_k;
        search.m_occupiedMax[0] = m_occupiedMax.m_i;
        search.m_occupiedMax[1] = m_occupiedMax.m_j;
        search.m_occupiedMax[2] = m_occupiedMax.m_k;
        search.m_margin = g_faceMargin * m_cellSize;
        search.m_maxSteps = 2 * m_objects.size() + 64;

        if (!this->SearchAround(search))
            return false;
    }

    pClosest = search.m_pBest;
    return true;
}

template <typename T>
bool PositionIndex<T>::SearchAround(Search &search) const
{
    // The centre cell first, which usually sets a small best distance, then the box of that distance; while the best
    // distance is infinite, shells widen around the centre cell until one holds a candidate. Shell k holds the cells
    // whose largest coordinate difference from the centre cell is k; shells nearer than the occupied cells hold nothing.
    const std::int32_t *const centre(search.m_centre);
    bool isCentreOccupied(true);
    std::int32_t firstShell(1);

    for (int axis = 0; axis < 3; ++axis)
    {
        isCentreOccupied =
            isCentreOccupied && (centre[axis] >= search.m_occupiedMin[axis]) && (centre[axis] <= search.m_occupiedMax[axis]);
        firstShell = std::max({firstShell, search.m_occupiedMin[axis] - centre[axis], centre[axis] - search.m_occupiedMax[axis]});
    }

    if (isCentreOccupied)
        this->SearchCell(search, centre[0], centre[1], centre[2]);

    std::size_t nSteps(0);

    for (std::int32_t k = firstShell;; ++k)
    {
        if (std::isfinite(search.m_bestDistanceSquared) && this->SearchBox(search))
            return true;

        // Offsets along each axis, clamped to the occupied cells.
        std::int32_t first[3], last[3];
        bool coversOccupied(true);

        for (int axis = 0; axis < 3; ++axis)
        {
            first[axis] = std::max(-k, search.m_occupiedMin[axis] - centre[axis]);
            last[axis] = std::min(k, search.m_occupiedMax[axis] - centre[axis]);
            coversOccupied = coversOccupied && (centre[axis] - k <= search.m_occupiedMin[axis]) &&
                             (centre[axis] + k >= search.m_occupiedMax[axis]);
        }

        for (std::int32_t di = first[0]; di <= last[0]; ++di)
        {
            for (std::int32_t dj = first[1]; dj <= last[1]; ++dj)
            {
                // Inside the shell's faces along i and j, only the two cells at dk = -k and dk = k are on the shell.
                const bool isOnShell((std::abs(di) == k) || (std::abs(dj) == k));
                const std::int32_t dkStep(isOnShell ? 1 : 2 * k);

                if (++nSteps > search.m_maxSteps)
                    return false;

                for (std::int32_t dk = isOnShell ? first[2] : -k; dk <= last[2]; dk += dkStep)
                {
                    if (dk < first[2])
                        continue;

                    if (++nSteps > search.m_maxSteps)
                        return false;

                    this->SearchCell(search, centre[0] + di, centre[1] + dj, centre[2] + dk);
                }
            }
        }

        // Every occupied cell has been searched.
        if (coversOccupied)
            return true;
    }
}

template <typename T>
bool PositionIndex<T>::SearchBox(Search &search) const
{
    // Every candidate that can still win lies within the box of half-width the best distance around the position (the
    // radius allows for the rounding of computed distances); each of its cells is passed over when even a lower bound
    // of its distances exceeds the best found by then. False, with nothing searched, when the box holds too many cells.
    const double radius(std::sqrt((search.m_bestDistanceSquared + g_absoluteSlack) / (1. - g_relativeSlack)) +
                        2. * search.m_margin);
    std::int32_t first[3], last[3];
    double nCells(1.);

    for (int axis = 0; axis < 3; ++axis)
    {
        const std::int32_t low(search.m_occupiedMin[axis]), high(search.m_occupiedMax[axis]);
        const double from((search.m_query[axis] - radius) * m_inverseCellSize),
            to((search.m_query[axis] + radius) * m_inverseCellSize);
        first[axis] = (from <= low) ? low : ((from >= high + 1.) ? high + 1 : Floor(from));
        last[axis] = (to >= high) ? high : ((to < low) ? low - 1 : Floor(to));
        nCells *= std::max(0, last[axis] - first[axis] + 1);
    }

    if (nCells > static_cast<double>(search.m_maxSteps))
        return false;

    for (std::int32_t i = first[0]; i <= last[0]; ++i)
    {
        const double gapI(this->GapSquared(search, 0, i));

        if (LowerBound(gapI) > search.m_bestDistanceSquared)
            continue;

        for (std::int32_t j = first[1]; j <= last[1]; ++j)
        {
            const double gapIJ(gapI + this->GapSquared(search, 1, j));

            if (LowerBound(gapIJ) > search.m_bestDistanceSquared)
                continue;

            for (std::int32_t k = first[2]; k <= last[2]; ++k)
            {
                const bool isCentre((i == search.m_centre[0]) && (j == search.m_centre[1]) && (k == search.m_centre[2]));

                if (!isCentre && (LowerBound(gapIJ + this->GapSquared(search, 2, k)) <= search.m_bestDistanceSquared))
                    this->SearchCell(search, i, j, k);
            }
        }
    }

    return true;
}

template <typename T>
double PositionIndex<T>::GapSquared(const Search &search, const int axis, const std::int32_t cell) const
{
    double gap(0.);

    if (cell > search.m_centre[axis])
        gap = cell * m_cellSize - search.m_query[axis] - search.m_margin;
    else if (cell < search.m_centre[axis])
        gap = search.m_query[axis] - (cell + 1.) * m_cellSize - search.m_margin;

    return (gap > 0.) ? gap * gap : 0.;
}

template <typename T>
void PositionIndex<T>::SearchCell(Search &search, const std::int32_t i, const std::int32_t j, const std::int32_t k) const
{
    const std::uint32_t cellNumber(this->FindCell(CellCoordinates{i, j, k}));

    if (cellNumber < m_cells.size())
        this->Consider(search, m_cells[cellNumber].m_entries);
}

template <typename T>
void PositionIndex<T>::Consider(Search &search, const std::vector<Entry> &entries) const
{
    for (const Entry &entry : entries)
    {
        if (entry.m_pObject == search.m_pObjectToSkip)
            continue;

        const float distanceSquared((search.m_position - CartesianVector(entry.m_x, entry.m_y, entry.m_z)).GetMagnitudeSquared());

        // Strictly less wins, so NaN never does; an equal distance goes to the earlier in the list.
        if ((distanceSquared < search.m_bestDistanceSquared) ||
            (search.m_pBest && (distanceSquared == search.m_bestDistanceSquared) &&
             (Link(entry.m_pObject).m_orderKey < Link(search.m_pBest).m_orderKey)))
        {
            search.m_bestDistanceSquared = distanceSquared;
            search.m_pBest = entry.m_pObject;
        }
    }
}

template <typename T>
void PositionIndex<T>::Build(const float maxDistance)
{
    this->Deactivate();
    m_cellSize = this->ChooseCellSize(maxDistance);
    m_inverseCellSize = 1. / m_cellSize;
    m_isActive = true;
    m_nObjectsAtBuild = m_objects.size();
    this->Renumber();

    for (const T *const pObject : m_objects)
        this->Place(pObject);
}

template <typename T>
void PositionIndex<T>::Deactivate()
{
    m_isActive = false;
    m_nWithoutPosition = 0;
    m_lastOrderKey = 0;
    m_cells.clear();
    m_nCells = 0;
    m_hashShift = 58;
    m_unplaced.clear();
    m_occupiedMin = CellCoordinates{0, 0, 0};
    m_occupiedMax = CellCoordinates{-1, -1, -1};
}

template <typename T>
bool PositionIndex<T>::NeedsRebuild() const
{
    // A cell size taken from the density suits the list's length at the time (building again is paid for by the
    // eightfold change); positions far out of the grid are searched for every query.
    const std::size_t nObjects(m_objects.size());
    const bool isDensityStale(m_isCellSizeFromDensity &&
                              ((nObjects > 8 * m_nObjectsAtBuild) || (8 * nObjects < m_nObjectsAtBuild)));
    return isDensityStale || (m_unplaced.size() > 16 + nObjects / 16);
}

template <typename T>
double PositionIndex<T>::ChooseCellSize(const float maxDistance)
{
    double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double high[3] = {-low[0], -low[1], -low[2]};
    std::size_t nPositions(0);
    CartesianVector position(0.f, 0.f, 0.f);

    for (const T *const pObject : m_objects)
    {
        if (!GetPosition(pObject, position) || !IsFinite(position))
            continue;

        const double coordinates[3] = {position.GetX(), position.GetY(), position.GetZ()};

        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], coordinates[axis]);
            high[axis] = std::max(high[axis], coordinates[axis]);
        }

        ++nPositions;
    }

    double maxExtent(0.);

    for (int axis = 0; axis < 3; ++axis)
        maxExtent = (nPositions > 0) ? std::max(maxExtent, high[axis] - low[axis]) : 0.;

    // Every position of the list as it is fits the grid's range; the smallest normal double keeps 1 / size finite.
    const double smallestSize(std::max(maxExtent / (1 << 18), std::numeric_limits<double>::min() * 1e10));
    const double limit(std::fabs(static_cast<double>(maxDistance)));
    const bool isLimitUsable(std::isfinite(maxDistance * maxDistance) && (maxDistance * maxDistance > 0.f));

    // About two objects per cell, over the axes along which the positions spread.
    double volume(1.);
    int nDimensions(0);

    for (int axis = 0; axis < 3; ++axis)
    {
        if ((nPositions > 0) && (high[axis] - low[axis] > 1e-3 * maxExtent))
        {
            volume *= high[axis] - low[axis];
            ++nDimensions;
        }
    }

    const double densitySize(
        ((0 == nDimensions) || (maxExtent <= 0.))
            ? 1.
            : std::max(std::pow(2. * volume / static_cast<double>(nPositions), 1. / nDimensions), smallestSize));

    // A search with a limit sees the cells within it. Where the objects lie further apart than the limit, cells a little
    // over twice as wide as the limit keep a search to the centre cell and, along each axis, at most the one neighbour
    // on the side the position is nearer to: a few cell lookups, which cost more than the few more distances that wider
    // cells bring. Where they lie closer together, cells of about two objects each let the search stop at the best
    // distance found, long before the limit, rather than compare everything within the limit.
    const double limitSize(std::max(2. * limit * (1. + 1. / 64.), smallestSize));
    m_isCellSizeFromDensity = !isLimitUsable || (densitySize < limitSize);
    return !isLimitUsable ? densitySize : std::min(limitSize, std::max(densitySize, limitSize / 8.));
}

template <typename T>
bool PositionIndex<T>::GetCell(const CartesianVector &position, CellCoordinates &cell) const
{
    const double u(position.GetX() * m_inverseCellSize), v(position.GetY() * m_inverseCellSize),
        w(position.GetZ() * m_inverseCellSize);

    // Also false for NaN and infinities.
    if (!((std::fabs(u) < g_maxCellCoordinate) && (std::fabs(v) < g_maxCellCoordinate) && (std::fabs(w) < g_maxCellCoordinate)))
        return false;

    cell.m_i = Floor(u);
    cell.m_j = Floor(v);
    cell.m_k = Floor(w);
    return true;
}

template <typename T>
std::size_t PositionIndex<T>::HashSlot(const std::uint64_t key) const
{
    // Multiplicative hashing keeps the high bits of the product, which depend on every bit of the key.
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> m_hashShift);
}

template <typename T>
std::uint32_t PositionIndex<T>::FindCell(const CellCoordinates &cell) const
{
    if (m_cells.empty())
        return std::numeric_limits<std::uint32_t>::max();

    const std::uint64_t key(MakeKey(cell.m_i, cell.m_j, cell.m_k));
    const std::size_t mask(m_cells.size() - 1);

    for (std::size_t slot = this->HashSlot(key);; slot = (slot + 1) & mask)
    {
        if (m_cells[slot].m_key == key)
            return static_cast<std::uint32_t>(slot);

        if (m_cells[slot].m_key == g_emptyKey)
            return std::numeric_limits<std::uint32_t>::max();
    }
}

template <typename T>
std::uint32_t PositionIndex<T>::FindOrMakeCell(const CellCoordinates &cell)
{
    const std::uint32_t existing(this->FindCell(cell));

    if (existing < m_cells.size())
        return existing;

    // At most half full, so that probe sequences stay short.
    if (2 * (m_nCells + 1) > m_cells.size())
        this->GrowTable();

    const std::uint64_t key(MakeKey(cell.m_i, cell.m_j, cell.m_k));
    const std::size_t mask(m_cells.size() - 1);
    std::size_t slot(this->HashSlot(key));

    while (m_cells[slot].m_key != g_emptyKey)
        slot = (slot + 1) & mask;

    m_cells[slot].m_key = key;
    ++m_nCells;
    return static_cast<std::uint32_t>(slot);
}

template <typename T>
void PositionIndex<T>::GrowTable()
{
    // Cells that have emptied are dropped; every entry's link follows its cell to the new slot.
    std::vector<Cell> oldCells;
    oldCells.swap(m_cells);
    std::size_t nOccupied(0);

    for (const Cell &cell : oldCells)
        nOccupied += cell.m_entries.empty() ? 0 : 1;

    std::size_t capacity(64);
    m_hashShift = 58;

    while (capacity < 4 * (nOccupied + 1))
    {
        capacity *= 2;
        --m_hashShift;
    }

    m_cells.resize(capacity);

    for (Cell &cell : m_cells)
        cell.m_key = g_emptyKey;

    m_nCells = 0;
    const std::size_t mask(capacity - 1);

    for (Cell &oldCell : oldCells)
    {
        if (oldCell.m_entries.empty())
            continue;

        std::size_t slot(this->HashSlot(oldCell.m_key));

        while (m_cells[slot].m_key != g_emptyKey)
            slot = (slot + 1) & mask;

        m_cells[slot].m_key = oldCell.m_key;
        m_cells[slot].m_entries.swap(oldCell.m_entries);
        ++m_nCells;

        for (const Entry &entry : m_cells[slot].m_entries)
            Link(entry.m_pObject).m_cell = static_cast<std::uint32_t>(slot);
    }
}

template <typename T>
void PositionIndex<T>::Place(const T *const pObject)
{
    PositionIndexLink &link(Link(pObject));
    CartesianVector position(0.f, 0.f, 0.f);

    if (!GetPosition(pObject, position))
    {
        link.m_cell = NO_POSITION;
        ++m_nWithoutPosition;
        return;
    }

    const Entry entry{position.GetX(), position.GetY(), position.GetZ(), pObject};
    CellCoordinates cell{0, 0, 0};

    if (!this->GetCell(position, cell))
    {
        link.m_cell = UNPLACED;
        link.m_slot = static_cast<std::uint32_t>(m_unplaced.size());
        m_unplaced.push_back(entry);
        return;
    }

    const std::uint32_t cellNumber(this->FindOrMakeCell(cell));
    std::vector<Entry> &entries(m_cells[cellNumber].m_entries);
    link.m_cell = cellNumber;
    link.m_slot = static_cast<std::uint32_t>(entries.size());
    entries.push_back(entry);

    if (m_occupiedMin.m_i > m_occupiedMax.m_i)
    {
        m_occupiedMin = cell;
        m_occupiedMax = cell;
        return;
    }

    m_occupiedMin = CellCoordinates{std::min(m_occupiedMin.m_i, cell.m_i), std::min(m_occupiedMin.m_j, cell.m_j),
                                    std::min(m_occupiedMin.m_k, cell.m_k)};
    m_occupiedMax = CellCoordinates{std::max(m_occupiedMax.m_i, cell.m_i), std::max(m_occupiedMax.m_j, cell.m_j),
                                    std::max(m_occupiedMax.m_k, cell.m_k)};
}

template <typename T>
void PositionIndex<T>::Unplace(const T *const pObject)
{
    const PositionIndexLink &link(Link(pObject));

    if (NO_POSITION == link.m_cell)
    {
        --m_nWithoutPosition;
    }
    else if (UNPLACED == link.m_cell)
    {
        RemoveEntry(m_unplaced, link.m_slot);
    }
    else
    {
        RemoveEntry(m_cells[link.m_cell].m_entries, link.m_slot);
    }
}

template <typename T>
void PositionIndex<T>::RemoveEntry(std::vector<Entry> &entries, const std::uint32_t slot)
{
    if (slot + 1 != entries.size())
    {
        entries[slot] = entries.back();
        Link(entries[slot].m_pObject).m_slot = slot;
    }

    entries.pop_back();
}

template <typename T>
void PositionIndex<T>::Renumber()
{
    m_lastOrderKey = 0;

    for (const T *const pObject : m_objects)
        Link(pObject).m_orderKey = ++m_lastOrderKey;
}

template class PositionIndex<Cluster>;
template class PositionIndex<Vertex>;

} // namespace kestova
