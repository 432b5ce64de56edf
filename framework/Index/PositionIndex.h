#pragma once

#include "Api/ProximitySearch.h"
#include "Kestova/KestovaTypes.h"
#include "Objects/CartesianVector.h"
#include "Objects/Cluster.h"
#include "Objects/Vertex.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kestova
{

/// Whether the framework keeps a position index for the lists of a type.
template <typename T>
struct HasPositionIndex : std::false_type
{
};
template <>
struct HasPositionIndex<Cluster> : std::true_type
{
};
template <>
struct HasPositionIndex<Vertex> : std::true_type
{
};

/// The spatial index of one framework list of clusters or vertices: a hash grid of cubic cells over the objects'
/// positions (a cluster's centroid at its inner pseudo layer, a vertex's position), which answers the nearest-object
/// search exactly as a linear search of the list would (see ProximitySearch).
///
/// The list's ObjectManager tells it of every change to the list, and ObjectAccess of every change to a cluster's
/// hits, so it stays true without being rebuilt. It is built on the first search that needs it, so that lists nobody
/// searches cost nothing; until then, and after the list is cleared, it only records which list each object is in.
///
/// Each object carries a PositionIndexLink: the index of its list, its cell and place there (so that moving or removing
/// it costs no lookup), and an order key that grows along the list, which settles equal distances as list order does.
template <typename T>
class PositionIndex
{
public:
    typedef std::vector<const T *> ObjectList;

    explicit PositionIndex(const ObjectList &objects) : m_objects(objects) {}
    PositionIndex(const PositionIndex &) = delete;
    PositionIndex &operator=(const PositionIndex &) = delete;

    /// The index of the list that holds the object, or null.
    static PositionIndex *Of(const T *const pObject) { return static_cast<PositionIndex *>(pObject->m_indexLink.m_pListIndex); }

    const ObjectList &GetObjects() const { return m_objects; }

    /// The object's place in the list (the list's length if it is not there): a binary search on the order keys while
    /// the index is built, a linear one otherwise.
    std::size_t FindPosition(const T *const pObject) const;

    /// The object was added at the end of the list.
    void OnAppended(const T *const pObject);

    /// The object was inserted somewhere in the list, the others keeping their order.
    void OnInserted(const T *const pObject);

    /// The object left the list.
    void OnRemoved(const T *const pObject);

    /// Every object left the list at once (they may be destroyed already).
    void OnCleared() { this->Deactivate(); }

    /// The object's position may have changed (a cluster gained or lost hits). Inline, as most lists are not indexed.
    static void OnMoved(const T *const pObject)
    {
        PositionIndex *const pIndex(Of(pObject));

        if (pIndex && pIndex->m_isActive)
            pIndex->Move(pObject);
    }

    /// Lists shorter than this are searched linearly: the grid would not pay.
    static constexpr std::size_t MIN_OBJECTS_TO_INDEX = ProximitySearch::MIN_INDEXED_LIST_LENGTH;

    /// The search of ProximitySearch on this list: whether it was answered, and the answer. Lists shorter than
    /// MIN_OBJECTS_TO_INDEX are not answered.
    bool FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance, const T *&pClosest);

private:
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

    struct CellCoordinates
    {
        std::int32_t m_i;
        std::int32_t m_j;
        std::int32_t m_k;
    };

    /// The state of one search: the position and object to skip, the best so far, and, once the grid is searched, the
    /// position's cell, the occupied cells' bounds, the margin on cell faces and the most steps worth taking.
    struct Search
    {
        const CartesianVector &m_position;
        const T *m_pObjectToSkip;
        float m_bestDistanceSquared; ///< the limit squared until a candidate is found
        const T *m_pBest = nullptr;
        double m_query[3] = {0., 0., 0.};
        std::int32_t m_centre[3] = {0, 0, 0};
        std::int32_t m_occupiedMin[3] = {0, 0, 0};
        std::int32_t m_occupiedMax[3] = {0, 0, 0};
        double m_margin = 0.;
        std::size_t m_maxSteps = 0;
    };

    /// Cell numbers of the link for objects that are not in a grid cell.
    static constexpr std::uint32_t UNPLACED = 0xfffffffeu;    ///< a position too far out for the grid: searched always
    static constexpr std::uint32_t NO_POSITION = 0xffffffffu; ///< a cluster without hits

    static PositionIndexLink &Link(const T *const pObject) { return const_cast<T *>(pObject)->m_indexLink; }

    /// The object's position; false for a cluster without hits.
    static bool GetPosition(const T *const pObject, CartesianVector &position);

    bool SearchAround(Search &search) const;
    bool SearchBox(Search &search) const;
    double GapSquared(const Search &search, const int axis, const std::int32_t cell) const;
    void SearchCell(Search &search, const std::int32_t i, const std::int32_t j, const std::int32_t k) const;
    void Consider(Search &search, const std::vector<Entry> &entries) const;
    void Move(const T *const pObject);
    void Build(const float maxDistance);
    void Deactivate();
    bool NeedsRebuild() const;
    double ChooseCellSize(const float maxDistance);
    bool GetCell(const CartesianVector &position, CellCoordinates &cell) const;
    std::size_t HashSlot(const std::uint64_t key) const;
    std::uint32_t FindCell(const CellCoordinates &cell) const;
    std::uint32_t FindOrMakeCell(const CellCoordinates &cell);
    void GrowTable();
    void Place(const T *const pObject);
    void Unplace(const T *const pObject);
    static void RemoveEntry(std::vector<Entry> &entries, const std::uint32_t slot);
    void Renumber();

    const ObjectList &m_objects;
    bool m_isActive = false;
    double m_cellSize = 1.;
    double m_inverseCellSize = 1.;
    bool m_isCellSizeFromDensity = false;
    std::size_t m_nObjectsAtBuild = 0;
    std::uint64_t m_lastOrderKey = 0;
    std::uint32_t m_nWithoutPosition = 0;
    std::vector<Cell> m_cells; ///< a hash table by cell key, open addressing with linear probing; the link names the slot
    std::size_t m_nCells = 0;
    int m_hashShift = 58; ///< 64 less the bits of the table size
    std::vector<Entry> m_unplaced;
    CellCoordinates m_occupiedMin{0, 0, 0};
    CellCoordinates m_occupiedMax{-1, -1, -1};
};

template <>
bool PositionIndex<Cluster>::GetPosition(const Cluster *const pCluster, CartesianVector &position);
template <>
bool PositionIndex<Vertex>::GetPosition(const Vertex *const pVertex, CartesianVector &position);

extern template class PositionIndex<Cluster>;
extern template class PositionIndex<Vertex>;

} // namespace kestova
