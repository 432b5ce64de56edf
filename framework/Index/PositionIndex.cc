#include "Index/PositionIndex.h"

#include "Index/GridSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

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
PositionIndex<T>::~PositionIndex() = default;

template <typename T>
std::size_t PositionIndex<T>::FindPosition(const T *const pObject) const
{
    if (!m_pCurrent || (Of(pObject) != this))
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

    if (!m_pCurrent)
        return;

    Link(pObject).m_orderKey = ++m_lastOrderKey;
    this->OnChange();
    this->Place(*m_pCurrent, pObject);
}

template <typename T>
void PositionIndex<T>::OnInserted(const T *const pObject)
{
    Link(pObject).m_pListIndex = this;

    if (!m_pCurrent)
        return;

    // Insertions come from the transactions, which already pay the list's length to move the list's tail.
    this->Renumber();
    this->OnChange();
    this->Place(*m_pCurrent, pObject);
}

template <typename T>
void PositionIndex<T>::OnRemoved(const T *const pObject)
{
    if (m_pCurrent)
    {
        this->OnChange();
        this->Unplace(*m_pCurrent, pObject);
    }

    Link(pObject).m_pListIndex = nullptr;
}

template <typename T>
void PositionIndex<T>::OnChange()
{
    ++m_nChanges;

    if (!m_replaced.empty())
        m_replaced.clear();
}

template <typename T>
void PositionIndex<T>::Move(const T *const pObject)
{
    CartesianVector position(0.f, 0.f, 0.f);
    this->OnChange();

    // Most hits that join a cluster leave its centroid in the same cell: update the entry where it stands.
    if (GetPosition(pObject, position) && m_pCurrent->m_grid.UpdateInPlace(pObject, position))
        return;

    this->Unplace(*m_pCurrent, pObject);
    this->Place(*m_pCurrent, pObject);
}

template <typename T>
bool PositionIndex<T>::FindClosest(const CartesianVector &position, const T *const pObjectToSkip, const float maxDistance,
                                   const T *&pClosest)
{
    if ((m_objects.size() < ProximitySearch::MIN_INDEXED_LIST_LENGTH) || !IsFinite(position))
        return false;

    const Built *pBuilt(m_pSearched.load(std::memory_order_acquire));

    if (this->NeedsBuilding(pBuilt, maxDistance))
    {
        // Another thread may have built it meanwhile; whatever the cells, the answer is the same.
        const std::lock_guard<std::mutex> buildingLock(m_buildingMutex);

        if (this->NeedsBuilding(m_pCurrent.get(), maxDistance))
            this->Build(maxDistance);

        pBuilt = m_pCurrent.get();
    }

    // The linear search reads every candidate's position, and throws for a cluster without hits: leave it that.
    CartesianVector skippedPosition(0.f, 0.f, 0.f);
    const bool isSkippedWithoutPosition(pObjectToSkip && (Of(pObjectToSkip) == this) &&
                                        !GetPosition(pObjectToSkip, skippedPosition));

    if (pBuilt->m_nWithoutPosition > (isSkippedWithoutPosition ? 1u : 0u))
        return false;

    const float limitSquared(maxDistance * maxDistance);

    // Zero or NaN: no distance is strictly less.
    if (!(limitSquared > 0.f))
    {
        pClosest = nullptr;
        return true;
    }

    GridCell centre{0, 0, 0};

    if (!pBuilt->m_grid.GetCell(position, centre))
        return false;

    GridSearch<T> search(pBuilt->m_grid, position, centre, pObjectToSkip, limitSquared, 2 * m_objects.size() + 64);

    if (!search.Run())
        return false;

    pClosest = search.GetClosest();
    return true;
}

template <typename T>
bool PositionIndex<T>::NeedsBuilding(const Built *const pBuilt, const float maxDistance) const
{
    if (!pBuilt || this->NeedsRebuild(*pBuilt))
        return true;

    if (pBuilt->m_suitedLimit.load(std::memory_order_relaxed) == maxDistance)
        return false;

    bool isFromDensity(false);
    const double wantedSize(ChooseCellSize(*pBuilt, maxDistance, isFromDensity)), cellSize(pBuilt->m_grid.GetCellSize());

    // Cells far too small cost a search more cell lookups than the list holds objects; cells too large cost no more
    // than the objects in them, so a list searched with two limits by turns keeps the larger cells until it changes.
    if (wantedSize > 4. * cellSize)
        return true;

    if (4. * wantedSize < cellSize)
        return !pBuilt->m_wasResizedForLimit || (4 * (m_nChanges - pBuilt->m_nChangesAtBuild) >= m_objects.size());

    pBuilt->m_suitedLimit.store(maxDistance, std::memory_order_relaxed);
    return false;
}

template <typename T>
void PositionIndex<T>::Build(const float maxDistance)
{
    std::unique_ptr<Built> pBuilt(std::make_unique<Built>());
    pBuilt->m_wasResizedForLimit = m_pCurrent && !this->NeedsRebuild(*m_pCurrent);

    // The order keys are kept along the list while it is indexed, and searches of the former grid read them.
    if (!m_pCurrent)
        this->Renumber();

    this->MeasurePositions(*pBuilt);
    pBuilt->m_grid.Reset(ChooseCellSize(*pBuilt, maxDistance, pBuilt->m_isCellSizeFromDensity), pBuilt->m_origin);
    pBuilt->m_nObjectsAtBuild = m_objects.size();
    pBuilt->m_nChangesAtBuild = m_nChanges;

    for (const T *const pObject : m_objects)
        this->Place(*pBuilt, pObject);

    pBuilt->m_nUnplacedAtBuild = pBuilt->m_grid.GetUnplaced().size();

    if (m_pCurrent)
        m_replaced.push_back(std::move(m_pCurrent));

    m_pCurrent = std::move(pBuilt);
    m_pSearched.store(m_pCurrent.get(), std::memory_order_release);
}

template <typename T>
void PositionIndex<T>::Deactivate()
{
    m_pSearched.store(nullptr, std::memory_order_release);
    m_pCurrent.reset();
    m_replaced.clear();
    m_lastOrderKey = 0;
}

template <typename T>
double PositionIndex<T>::GetCellSize() const
{
    const Built *const pBuilt(m_pSearched.load(std::memory_order_acquire));
    return pBuilt ? pBuilt->m_grid.GetCellSize() : 0.;
}

template <typename T>
bool PositionIndex<T>::NeedsRebuild(const Built &built) const
{
    // A cell size taken from the density suits the list's length at the time (building again is paid for by the
    // eightfold change); positions that have left the grid's range since it was built are searched for every query.
    const std::size_t nObjects(m_objects.size());
    const bool isDensityStale(built.m_isCellSizeFromDensity &&
                              ((nObjects > 8 * built.m_nObjectsAtBuild) || (8 * nObjects < built.m_nObjectsAtBuild)));
    return isDensityStale || (built.m_grid.GetUnplaced().size() > built.m_nUnplacedAtBuild + 16 + nObjects / 16);
}

template <typename T>
void PositionIndex<T>::MeasurePositions(Built &built) const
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

    // The grid's range of cells is centred on the positions, so that it covers them however far from the origin of
    // coordinates they lie; every position of the list as it is fits that range; the smallest normal double keeps
    // 1 / size finite.
    built.m_origin = (nPositions > 0) ? CartesianVector(static_cast<float>(0.5 * (low[0] + high[0])),
                                                        static_cast<float>(0.5 * (low[1] + high[1])),
                                                        static_cast<float>(0.5 * (low[2] + high[2])))
                                      : CartesianVector(0.f, 0.f, 0.f);
    built.m_smallestSize = std::max(maxExtent / (1 << 18), std::numeric_limits<double>::min() * 1e10);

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

    built.m_densitySize =
        ((0 == nDimensions) || (maxExtent <= 0.))
            ? 1.
            : std::max(std::pow(2. * volume / static_cast<double>(nPositions), 1. / nDimensions), built.m_smallestSize);
}

template <typename T>
double PositionIndex<T>::ChooseCellSize(const Built &built, const float maxDistance, bool &isFromDensity)
{
    const double limit(std::fabs(static_cast<double>(maxDistance)));
    const bool isLimitUsable(std::isfinite(maxDistance * maxDistance) && (maxDistance * maxDistance > 0.f));

    // A search with a limit sees the cells within it. Where the objects lie further apart than the limit, cells a little
    // over twice as wide as the limit keep a search to the centre cell and, along each axis, at most the one neighbour
    // on the side the position is nearer to: a few cell lookups, which cost more than the few more distances that wider
    // cells bring. Where they lie closer together, cells of about two objects each let the search stop at the best
    // distance found, long before the limit, rather than compare everything within the limit.
    const double limitSize(std::max(2. * limit * (1. + 1. / 64.), built.m_smallestSize));
    isFromDensity = !isLimitUsable || (built.m_densitySize < limitSize);
    return !isLimitUsable ? built.m_densitySize : std::min(limitSize, std::max(built.m_densitySize, limitSize / 8.));
}

template <typename T>
void PositionIndex<T>::Place(Built &built, const T *const pObject)
{
    CartesianVector position(0.f, 0.f, 0.f);

    if (!GetPosition(pObject, position))
    {
        Link(pObject).m_cell = PositionGrid<T>::NO_POSITION;
        ++built.m_nWithoutPosition;
        return;
    }

    built.m_grid.Insert(pObject, position);
}

template <typename T>
void PositionIndex<T>::Unplace(Built &built, const T *const pObject)
{
    if (PositionGrid<T>::NO_POSITION == Link(pObject).m_cell)
    {
        --built.m_nWithoutPosition;
    }
    else
    {
        built.m_grid.Remove(pObject);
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
