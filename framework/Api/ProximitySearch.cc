/*
 * Finds the cluster or vertex nearest to a position through the position index of a framework
 * list. Both public calls pass through one template, which returns false and leaves pClosest alone
 * when the list is too short or is not the indexed vector itself.
 */
#include "Api/ProximitySearch.h"

#include "Index/PositionIndex.h"

namespace kestova
{

namespace
{

template <typename T>
bool FindClosest(const std::vector<const T *> &objectList, const CartesianVector &position, const T *const pObjectToSkip,
                 const float maxDistance, const T *&pClosest)
{
    // A list is the framework's own when the index of the list holding its first object is that of this very vector.
    if ((objectList.size() < ProximitySearch::MIN_INDEXED_LIST_LENGTH) || !objectList.front())
        return false;

    // The length test above also guards front(), provided the minimum length is at least 1.
    PositionIndex<T> *const pIndex(PositionIndex<T>::Of(objectList.front()));

    // Compares addresses, not contents, so a copy of an indexed list is turned down.
    if (!pIndex || (&pIndex->GetObjects() != &objectList))
        return false;

    return pIndex->FindClosest(position, pObjectToSkip, maxDistance, pClosest);
}

} // namespace

bool ProximitySearch::FindClosestCluster(const ClusterList &clusterList, const CartesianVector &position,
                                         const Cluster *const pClusterToSkip, const float maxDistance, const Cluster *&pClosest)
{
    return FindClosest(clusterList, position, pClusterToSkip, maxDistance, pClosest);
}

bool ProximitySearch::FindClosestVertex(const VertexList &vertexList, const CartesianVector &position, const float maxDistance,
                                        const Vertex *&pClosest)
{
    // Vertex is named explicitly because T cannot be deduced from nullptr.
    return FindClosest<Vertex>(vertexList, position, nullptr, maxDistance, pClosest);
}

} // namespace kestova
