#pragma once

#include "Api/ProximitySearch.h"
#include "Index/PositionGrid.h"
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

    /// The search of ProximitySearch on this list: whether it was answered, and the answer. Lists shorter than
    /// ProximitySearch::MIN_INDEXED_LIST_LENGTH are not answered.
    bool FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance, const T *&pClosest);

    /// The object's link, which the index and its grid keep.
    static PositionIndexLink &Link(const T *const pObject) { return const_cast<T *>(pObject)->m_indexLink; }

private:
    /// The object's position; false for a cluster without hits.
    static bool GetPosition(const T *const pObject, CartesianVector &position);

    void Move(const T *const pObject);
    void Build(const float maxDistance);
    void Deactivate();
    bool NeedsRebuild() const;
    double ChooseCellSize(const float maxDistance);
    void Place(const T *const pObject);
    void Unplace(const T *const pObject);
    void Renumber();

    const ObjectList &m_objects;
    bool m_isActive = false;
    bool m_isCellSizeFromDensity = false;
    std::size_t m_nObjectsAtBuild = 0;
    std::uint64_t m_lastOrderKey = 0;
    std::uint32_t m_nWithoutPosition = 0;
    PositionGrid<T> m_grid;
};

template <>
bool PositionIndex<Cluster>::GetPosition(const Cluster *const pCluster, CartesianVector &position);
template <>
bool PositionIndex<Vertex>::GetPosition(const Vertex *const pVertex, CartesianVector &position);

extern template class PositionIndex<Cluster>;
extern template class PositionIndex<Vertex>;

} // namespace kestova
