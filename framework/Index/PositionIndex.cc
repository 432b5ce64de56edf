#include "Index/PositionIndex.h"

#include "Index/GridSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova
{

namespace
{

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
    CartesianVector position(0.f, 0.f, 0.f);

    // Most hits that join a cluster leave its centroid in the same cell: update the entry where it stands.
    if (GetPosition(pObject, position) && m_grid.UpdateInPlace(pObject, position))
        return;

    this->Unplace(pObject);
    this->Place(pObject);
}

template <typename T>
bool PositionIndex<T>::FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance,
                                   const T *&pClosest)
{
    if ((m_objects.size() < ProximitySearch::MIN_INDEXED_LIST_LENGTH) || !IsFinite(position))
        return false;

    if (!m_isActive || this->NeedsRebuild())
        this->Build(maxDistance);

    // The linear search reads every candidate's position, and throws for a cluster without hits: leave it that.
    const bool isSkippedWithoutPosition(pObjectToSkip && (Of(pObjectToSkip) == this) &&
                                        (PositionGrid<T>::NO_POSITION == Link(pObjectToSkip).m_cell));

    if (m_nWithoutPosition > (isSkippedWithoutPosition ? 1u : 0u))
        return false;

    const float limitSquared(maxDistance * maxDistance);

    // Zero or NaN: no distance is strictly less.
    if (!(limitSquared > 0.f))
    {
        pClosest = nullptr;
        return true;
    }

    GridCell centre{0, 0, 0};

    if (!m_grid.GetCell(position, centre))
        return false;

    GridSearch<T> search(m_grid, position, centre, pObjectToSkip, limitSquared, 2 * m_objects.size() + 64);

    if (!search.Run())
        return false;

    pClosest = search.GetClosest();
    return true;
}

template <typename T>
void PositionIndex<T>::Build(const float maxDistance)
{
    this->Deactivate();
    m_grid.Reset(this->ChooseCellSize(maxDistance));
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
    m_grid.Clear();
}

template <typename T>
bool PositionIndex<T>::NeedsRebuild() const
{
    // A cell size taken from the density suits the list's length at the time (building again is paid for by the
    // eightfold change); positions far out of the grid are searched for every query.
    const std::size_t nObjects(m_objects.size());
    const bool isDensityStale(m_isCellSizeFromDensity &&
                              ((nObjects > 8 * m_nObjectsAtBuild) || (8 * nObjects < m_nObjectsAtBuild)));
    return isDensityStale || (m_grid.GetUnplaced().size() > 16 + nObjects / 16);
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
void PositionIndex<T>::Place(const T *const pObject)
{
    CartesianVector position(0.f, 0.f, 0.f);

    if (!GetPosition(pObject, position))
    {
        Link(pObject).m_cell = PositionGrid<T>::NO_POSITION;
        ++m_nWithoutPosition;
        return;
    }

    m_grid.Insert(pObject, position);
}

template <typename T>
void PositionIndex<T>::Unplace(const T *const pObject)
{
    if (PositionGrid<T>::NO_POSITION == Link(pObject).m_cell)
    {
        --m_nWithoutPosition;
    }
    else
    {
        m_grid.Remove(pObject);
    }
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
