#pragma once

#include "Objects/CartesianVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestova
{

/// The integer coordinates of a cell of a PositionGrid.
struct GridCell
{
    std::int32_t m_i;
    std::int32_t m_j;
    std::int32_t m_k;
};

/// The storage of a position index: a hash grid of cubic cells, found in an open-addressing table keyed by their
/// coordinates, each cell holding its objects' positions. An object's PositionIndexLink names its cell and its slot
/// there, so that moving or removing it costs no lookup; positions too far out for the grid are kept aside.
template <typename T>
class PositionGrid
{
public:
    /// One object's position, as the floats that its accessor returns.
    struct Entry
    {
        float m_x;
        float m_y;
        float m_z;
        const T *m_pObject;
    };

    /// A slot of the table of cells: the cell's key (or none) and its entries, in one cache line's reach.
    struct Cell
    {
        std::uint64_t m_key;
        std::vector<Entry> m_entries;
    };

    /// Cell numbers of the link for objects that are not in a grid cell.
    static constexpr std::uint32_t UNPLACED = 0xfffffffeu;    ///< a position too far out for the grid: searched always
    static constexpr std::uint32_t NO_POSITION = 0xffffffffu; ///< a cluster without hits

    /// Empties the grid and sets the width of its cells and the point where cell (0, 0, 0) begins, which a list's index
    /// puts amid its objects so that the grid's range of cells covers them wherever they lie.
    void Reset(const double cellSize, const CartesianVector &origin);

    /// Takes every entry out; the cell size stays.
    void Clear();

    double GetCellSize() const { return m_cellSize; }
    double GetInverseCellSize() const { return m_inverseCellSize; }

    /// The coordinate of the position along the axis (0, 1, 2 for x, y, z) from the grid's origin.
    double FromOrigin(const CartesianVector &position, const int axis) const
    {
        const float coordinates[3] = {position.GetX(), position.GetY(), position.GetZ()};
        return static_cast<double>(coordinates[axis]) - m_origin[axis];
    }

    /// The cell of the position; false when it lies too far out for the grid (also for NaN and infinities).
    bool GetCell(const CartesianVector &position, GridCell &cell) const;

    /// The cell's number in the table; a number past the table's end when no object is in that cell.
    std::uint32_t FindCell(const GridCell &cell) const;

    /// The entries of a cell that FindCell found.
    const std::vector<Entry> &GetEntries(const std::uint32_t cellNumber) const { return m_cells[cellNumber].m_entries; }

    /// Whether the number that FindCell gave names a cell.
    bool IsCell(const std::uint32_t cellNumber) const { return cellNumber < m_cells.size(); }

    /// The entries of the positions too far out for the grid.
    const std::vector<Entry> &GetUnplaced() const { return m_unplaced; }

    /// Whether any entry is in a cell, and the bounds of the cells that have held one since the grid was emptied.
    bool HasOccupiedCells() const { return m_occupiedMin.m_i <= m_occupiedMax.m_i; }
    const GridCell &GetOccupiedMin() const { return m_occupiedMin; }
    const GridCell &GetOccupiedMax() const { return m_occupiedMax; }

    /// Puts the object's entry in the cell of its position, or aside; its link names where.
    void Insert(const T *const pObject, const CartesianVector &position);

    /// Takes the object's entry out of the cell (or the entries aside) that its link names.
    void Remove(const T *const pObject);

    /// Writes the object's new position into its entry where it stands, when it is still in the same cell; false
    /// otherwise, and nothing is changed.
    bool UpdateInPlace(const T *const pObject, const CartesianVector &position);

    /// std::floor for a value known to fit, without the library call that the baseline instruction set needs.
    static std::int32_t Floor(const double value)
    {
        const std::int32_t truncated(static_cast<std::int32_t>(value));
        return (value < static_cast<double>(truncated)) ? truncated - 1 : truncated;
    }

private:
    std::size_t HashSlot(const std::uint64_t key) const;
    std::uint32_t FindOrMakeCell(const GridCell &cell);
    void GrowTable();
    static void RemoveEntry(std::vector<Entry> &entries, const std::uint32_t slot);

    double m_cellSize = 1.;
    double m_inverseCellSize = 1.;
    double m_origin[3] = {0., 0., 0.};
    std::vector<Cell> m_cells; ///< a hash table by cell key, open addressing with linear probing; the link names the slot
    std::size_t m_nCells = 0;
    int m_hashShift = 58; ///< 64 less the bits of the table size
    std::vector<Entry> m_unplaced;
    GridCell m_occupiedMin{0, 0, 0};
    GridCell m_occupiedMax{-1, -1, -1};
};

} // namespace kestova
