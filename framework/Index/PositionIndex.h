#pragma once

#include "Api/ProximitySearch.h"
#include "Index/PositionGrid.h"
#include "Kestova/KestovaTypes.h"
#include "Objects/CartesianVector.h"
#include "Objects/Cluster.h"
#include "Objects/Vertex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
/// searches cost nothing; until then, and after the list is cleared, it only records which list each object is in. A
/// search builds it again, with cells of another size, when the limit asked for wants cells four times larger, or four
/// times smaller (this once, and again only after a quarter of the list has changed, so that searches alternating
/// between two limits do not build it on every call).
///
/// Searches may come from several threads at once, and read the index without a lock: a search that builds it takes
/// the building lock, makes a new grid and only then hands it to later searches, keeping the grid it replaces for
/// searches still reading it until the list next changes. Changes to the list come from the thread that owns the list,
/// never while it is searched.
///
/// Each object carries a PositionIndexLink: the index of its list, its cell and place there (so that moving or removing
/// it costs no lookup), and an order key that grows along the list, which settles equal distances as list order does.
template <typename T>
class PositionIndex
{
public:
    typedef std::vector<const T *> ObjectList;

    explicit PositionIndex(const ObjectList &objects) : m_objects(objects) {}
    ~PositionIndex();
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

        if (pIndex && pIndex->m_pCurrent)
            pIndex->Move(pObject);
    }

    /// The search of ProximitySearch on this list: whether it was answered, and the answer. Lists shorter than
    /// ProximitySearch::MIN_INDEXED_LIST_LENGTH are not answered.
    bool FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance, const T *&pClosest);

    /// The width of the grid's cells, for tests; 0 while the index is not built.
    double GetCellSize() const;

    /// The object's link, which the index and its grid keep.
    static PositionIndexLink &Link(const T *const pObject) { return const_cast<T *>(pObject)->m_indexLink; }

private:
    /// One building of the index: its grid, which the list's changes keep up to date, and what it was built from.
    struct Built
    {
        PositionGrid<T> m_grid;
        std::uint32_t m_nWithoutPosition = 0; ///< clusters without hits, which have no entry
        bool m_isCellSizeFromDensity = false;
        bool m_wasResizedForLimit = false; ///< whether it replaced cells that did not suit a search's limit
        std::size_t m_nObjectsAtBuild = 0;
        std::size_t m_nUnplacedAtBuild = 0;
        std::uint64_t m_nChangesAtBuild = 0;
        CartesianVector m_origin{0.f, 0.f, 0.f}; ///< amid the positions
        double m_densitySize = 1.;               ///< the width of a cell holding about two of them
        double m_smallestSize = 1.;              ///< the least width whose range of cells covers them all
        /// The last limit found to suit the cells, so that a run of searches of one limit checks it once. Searches on
        /// several threads may each write it; any limit written there suits the cells.
        mutable std::atomic<float> m_suitedLimit{-1.f};
    };

    /// The object's position; false for a cluster without hits.
    static bool GetPosition(const T *const pObject, CartesianVector &position);

    void Move(const T *const pObject);

    /// Whether a search of that limit should build the index: it is not built, is stale, or its cells do not suit the
    /// limit.
    bool NeedsBuilding(const Built *const pBuilt, const float maxDistance) const;

    /// Whether the list has changed so much since the index was built that its cells no longer suit it.
    bool NeedsRebuild(const Built &built) const;

    /// Builds a new grid and hands it to searches; the building lock is held.
    void Build(const float maxDistance);
    void Deactivate();

    /// A change of the list: no search reads the grids that earlier buildings replaced any more.
    void OnChange();

    /// Measures the spread of the positions into the building.
    void MeasurePositions(Built &built) const;

    /// The cell size for searches of that limit, by the positions as measured; whether it is the density's.
    static double ChooseCellSize(const Built &built, const float maxDistance, bool &isFromDensity);

    void Place(Built &built, const T *const pObject);
    void Unplace(Built &built, const T *const pObject);
    void Renumber();

    const ObjectList &m_objects;
    std::unique_ptr<Built> m_pCurrent;               ///< the building that the list's changes keep up to date; null if none
    std::atomic<const Built *> m_pSearched{nullptr}; ///< the same, as searches read it
    std::vector<std::unique_ptr<Built>> m_replaced;  ///< earlier buildings, which searches running may still read
    std::mutex m_buildingMutex;
    std::uint64_t m_nChanges = 0;
    std::uint64_t m_lastOrderKey = 0;
};

template <>
bool PositionIndex<Cluster>::GetPosition(const Cluster *const pCluster, CartesianVector &position);
template <>
bool PositionIndex<Vertex>::GetPosition(const Vertex *const pVertex, CartesianVector &position);

extern template class PositionIndex<Cluster>;
extern template class PositionIndex<Vertex>;

} // namespace kestova
