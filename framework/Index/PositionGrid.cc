/*
 * Stores positions in hashed cubic cells and keeps each object's link in step with where its entry
 * sits. GetCell turns a position into integer coordinates, MakeKey packs these into one key, and
 * FindCell probes the table for it. Insert writes the link that Remove and UpdateInPlace later
 * follow, so growing the table or filling a gap must rewrite the links of the entries it shifts.
 * Reset has to precede the insertions, since it empties the grid and sets the size and origin that
 * decide the keys.
 */
#include "Index/PositionGrid.h"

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
// A coordinate smaller than this in magnitude floors to between -1048575 and 1048574; adding the
// offset gives 1 to 2097150, which fits in 21 bits.
const double g_maxCellCoordinate(static_cast<double>(g_cellCoordinateOffset) - 1.);
// Cell keys fill 63 bits, so with its top bit set this matches no cell that GetCell gives.
const std::uint64_t g_emptyKey(~std::uint64_t(0));

std::uint64_t MakeKey(const GridCell &cell)
{
    return (static_cast<std::uint64_t>(cell.m_i + g_cellCoordinateOffset) << 42) |
           (static_cast<std::uint64_t>(cell.m_j + g_cellCoordinateOffset) << 21) |
           static_cast<std::uint64_t>(cell.m_k + g_cellCoordinateOffset);
}

} // namespace

template <typename T>
void PositionGrid<T>::Reset(const double cellSize, const CartesianVector &origin)
{
    this->Clear();
    m_cellSize = cellSize;
    m_inverseCellSize = 1. / cellSize;
    m_origin[0] = origin.GetX();
    m_origin[1] = origin.GetY();
    m_origin[2] = origin.GetZ();
}

template <typename T>
void PositionGrid<T>::Clear()
{
    m_cells.clear();
    m_nCells = 0;
    m_hashShift = 58;
    m_unplaced.clear();
    m_occupiedMin = GridCell{0, 0, 0};
    m_occupiedMax = GridCell{-1, -1, -1};
}

template <typename T>
bool PositionGrid<T>::GetCell(const CartesianVector &position, GridCell &cell) const
{
    const double u((position.GetX() - m_origin[0]) * m_inverseCellSize), v((position.GetY() - m_origin[1]) * m_inverseCellSize),
        w((position.GetZ() - m_origin[2]) * m_inverseCellSize);

    // Also false for NaN and infinities.
    if (!((std::fabs(u) < g_maxCellCoordinate) && (std::fabs(v) < g_maxCellCoordinate) && (std::fabs(w) < g_maxCellCoordinate)))
        return false;

    // The range check has to come first, as converting an out-of-range double to an integer is
    // undefined. Flooring puts -0.5 in cell -1, where truncation would put it in cell 0 together
    // with 0.5.
    cell.m_i = Floor(u);
    cell.m_j = Floor(v);
    cell.m_k = Floor(w);
    return true;
}

template <typename T>
std::size_t PositionGrid<T>::HashSlot(const std::uint64_t key) const
{
    // Multiplicative hashing keeps the high bits of the product, which depend on every bit of the key.
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> m_hashShift);
}

template <typename T>
std::uint32_t PositionGrid<T>::FindCell(const GridCell &cell) const
{
    if (m_cells.empty())
        return std::numeric_limits<std::uint32_t>::max();

    const std::uint64_t key(MakeKey(cell));
    const std::size_t mask(m_cells.size() - 1);

    // Ends because FindOrMakeCell leaves at least half of the slots empty.
    for (std::size_t slot = this->HashSlot(key);; slot = (slot + 1) & mask)
    {
        if (m_cells[slot].m_key == key)
            return static_cast<std::uint32_t>(slot);

        if (m_cells[slot].m_key == g_emptyKey)
            return std::numeric_limits<std::uint32_t>::max();
    }
}

template <typename T>
std::uint32_t PositionGrid<T>::FindOrMakeCell(const GridCell &cell)
{
    const std::uint32_t existing(this->FindCell(cell));

    if (existing < m_cells.size())
        return existing;

    // At most half full, so that probe sequences stay short.
    if (2 * (m_nCells + 1) > m_cells.size())
        this->GrowTable();

    // The slot is worked out only after any growth, which changes both shift and mask.
    const std::uint64_t key(MakeKey(cell));
    const std::size_t mask(m_cells.size() - 1);
    std::size_t slot(this->HashSlot(key));

    while (m_cells[slot].m_key != g_emptyKey)
        slot = (slot + 1) & mask;

    m_cells[slot].m_key = key;
    ++m_nCells;
    return static_cast<std::uint32_t>(slot);
}

template <typename T>
void PositionGrid<T>::GrowTable()
{
    // Cells that have emptied are dropped; every entry's link follows its cell to the new slot.
    std::vector<Cell> oldCells;
    oldCells.swap(m_cells);
    std::size_t nOccupied(0);

    for (const Cell &cell : oldCells)
        nOccupied += cell.m_entries.empty() ? 0 : 1;

    // With 32 occupied cells, 4 * 33 = 132 takes the capacity from 64 to 256 and the shift from 58
    // to 56. The capacity stays a power of two, as the masks need.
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
        // Swapping keeps the entries in order, so their links need a new cell number but the same
        // m_slot.
        m_cells[slot].m_entries.swap(oldCell.m_entries);
        ++m_nCells;

        for (const Entry &entry : m_cells[slot].m_entries)
            PositionIndex<T>::Link(entry.m_pObject).m_cell = static_cast<std::uint32_t>(slot);
    }
}

template <typename T>
void PositionGrid<T>::Insert(const T *const pObject, const CartesianVector &position)
{
    PositionIndexLink &link(PositionIndex<T>::Link(pObject));
    const Entry entry{position.GetX(), position.GetY(), position.GetZ(), pObject};
    GridCell cell{0, 0, 0};

    if (!this->GetCell(position, cell))
    {
        link.m_cell = UNPLACED;
        link.m_slot = static_cast<std::uint32_t>(m_unplaced.size());
        m_unplaced.push_back(entry);
        return;
    }

    const std::uint32_t cellNumber(this->FindOrMakeCell(cell));
    // Taken after FindOrMakeCell, which may replace the whole table.
    std::vector<Entry> &entries(m_cells[cellNumber].m_entries);
    link.m_cell = cellNumber;
    link.m_slot = static_cast<std::uint32_t>(entries.size());
    entries.push_back(entry);

    // The first cell replaces the placeholder bounds: merged with them, cell (5, 5, 5) would leave
    // the minimum at 0.
    if (!this->HasOccupiedCells())
    {
        m_occupiedMin = cell;
        m_occupiedMax = cell;
        return;
    }

    m_occupiedMin = GridCell{std::min(m_occupiedMin.m_i, cell.m_i), std::min(m_occupiedMin.m_j, cell.m_j),
                             std::min(m_occupiedMin.m_k, cell.m_k)};
    m_occupiedMax = GridCell{std::max(m_occupiedMax.m_i, cell.m_i), std::max(m_occupiedMax.m_j, cell.m_j),
                             std::max(m_occupiedMax.m_k, cell.m_k)};
}

// An emptied cell keeps its key, so probes still pass over it to the cells beyond. The link must
// name a place in this grid; PositionIndex handles NO_POSITION before calling.
template <typename T>
void PositionGrid<T>::Remove(const T *const pObject)
{
    const PositionIndexLink &link(PositionIndex<T>::Link(pObject));
    RemoveEntry((UNPLACED == link.m_cell) ? m_unplaced : m_cells[link.m_cell].m_entries, link.m_slot);
}

template <typename T>
bool PositionGrid<T>::UpdateInPlace(const T *const pObject, const CartesianVector &position)
{
    const PositionIndexLink &link(PositionIndex<T>::Link(pObject));
    GridCell cell{0, 0, 0};

    // UNPLACED and NO_POSITION are the two highest numbers, so one comparison turns both away.
    if ((link.m_cell >= UNPLACED) || !this->GetCell(position, cell))
        return false;

    Cell &current(m_cells[link.m_cell]);

    if (current.m_key != MakeKey(cell))
        return false;

    Entry &entry(current.m_entries[link.m_slot]);
    entry.m_x = position.GetX();
    entry.m_y = position.GetY();
    entry.m_z = position.GetZ();
    return true;
}

template <typename T>
void PositionGrid<T>::RemoveEntry(std::vector<Entry> &entries, const std::uint32_t slot)
{
    // The last entry fills the gap: removing slot 1 of 4 moves the entry from slot 3 there and
    // sets its link's slot to 1.
    if (slot + 1 != entries.size())
    {
        entries[slot] = entries.back();
        PositionIndex<T>::Link(entries[slot].m_pObject).m_slot = slot;
    }

    entries.pop_back();
}

template class PositionGrid<Cluster>;
template class PositionGrid<Vertex>;

} // namespace kestova
