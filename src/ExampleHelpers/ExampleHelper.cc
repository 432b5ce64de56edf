/*
 * Finds the cluster or vertex nearest to a hit or cluster within a given distance, and orders hits
 * and clusters by position. Each public search reduces its first argument to a reference position
 * and hands over to FindClosest, which chooses between the framework's index and a linear scan and
 * throws when neither yields an object. Overloads of GetPosition and FindClosestInFrameworkList
 * let the same templates serve clusters and vertices. Both sort functions pass a position
 * difference and two energies to IsBefore, which holds the ordering rule.
 */
#include "ExampleHelpers/ExampleHelper.h"

#include "Api/ProximitySearch.h"
#include "Kestova/StatusCodes.h"
#include "Objects/CaloHit.h"
#include "Objects/CartesianVector.h"
#include "Objects/Cluster.h"
#include "Objects/Vertex.h"

#include <cmath>
#include <limits>
#include <vector>

namespace brellis
{

using namespace kestova;

namespace
{

// A cluster is placed at the centroid of its innermost pseudo layer, not at the centre of all its
// hits.
CartesianVector GetPosition(const Cluster *const pCluster)
{
    return pCluster->GetCentroid(pCluster->GetInnerPseudoLayer());
}

const CartesianVector &GetPosition(const Vertex *const pVertex)
{
    return pVertex->GetPosition();
}

bool FindClosestInFrameworkList(const ClusterList &clusterList, const CartesianVector &referencePosition,
                                const Cluster *const pClusterToSkip, const float maxDistance, const Cluster *&pClosestCluster)
{
    return ProximitySearch::FindClosestCluster(clusterList, referencePosition, pClusterToSkip, maxDistance, pClosestCluster);
}

// The unnamed parameter keeps the signature parallel to the cluster overload, so that FindClosest
// can call either one. Nothing is lost by ignoring it, as the vertex search passes a null object
// to skip.
bool FindClosestInFrameworkList(const VertexList &vertexList, const CartesianVector &referencePosition, const Vertex *const,
                                const float maxDistance, const Vertex *&pClosestVertex)
{
    return ProximitySearch::FindClosestVertex(vertexList, referencePosition, maxDistance, pClosestVertex);
}

template <typename OBJECT>
const OBJECT *FindClosestLinearly(const CartesianVector &referencePosition, const std::vector<const OBJECT *> &candidateList,
                                  const OBJECT *const pObjectToSkip, const float maxDistance)
{
    const OBJECT *pClosestObject(nullptr);
    // Comparing squares avoids a square root per candidate. The limit itself is excluded: with
    // maxDistance 5 the bound is 25, and a candidate offset by (3, 4, 0) has 25 as well and is not
    // taken.
    float closestDistanceSquared(maxDistance * maxDistance);

    for (const OBJECT *const pCandidate : candidateList)
    {
        // A null candidate is no object to be near to, in each of the three searches.
        if (!pCandidate || (pCandidate == pObjectToSkip))
            continue;

        const float distanceSquared((referencePosition - GetPosition(pCandidate)).GetMagnitudeSquared());

        // Strictly less: an equal distance keeps the earlier candidate, and a NaN compares false.
        if (distanceSquared < closestDistanceSquared)
        {
            closestDistanceSquared = distanceSquared;
            pClosestObject = pCandidate;
        }
    }

    return pClosestObject;
}

/// The framework answers for the lists it holds from the index it keeps of them, with the answer of the linear search
/// above; for any other list, or where it cannot answer as cheaply, the linear search runs here.
template <typename OBJECT>
const OBJECT *FindClosest(const CartesianVector &referencePosition, const std::vector<const OBJECT *> &candidateList,
                          const OBJECT *const pObjectToSkip, const float maxDistance)
{
    const OBJECT *pClosestObject(nullptr);
    const bool isIndexable(candidateList.size() >= ProximitySearch::MIN_INDEXED_LIST_LENGTH);

    // A list below the minimum length goes straight to the linear search, since the first
    // condition stops the framework from being asked. A false answer from the framework leads to
    // the same search, whose result replaces whatever the pointer held.
    if (!isIndexable || !FindClosestInFrameworkList(candidateList, referencePosition, pObjectToSkip, maxDistance, pClosestObject))
        pClosestObject = FindClosestLinearly(referencePosition, candidateList, pObjectToSkip, maxDistance);

    // An empty list, or one with nothing near enough, ends here, so callers get an exception and
    // never a null pointer.
    if (!pClosestObject)
        throw StatusCodeException(STATUS_CODE_NOT_FOUND);

    return pClosestObject;
}

// The difference is right minus left, so a positive component means that the left object has the
// smaller coordinate and goes first. Y counts when x agrees within epsilon, z when y does too, and
// then the higher energy wins. For positions (1, 5, 0) and (1, 7, 0) the difference is (0, 2, 0):
// x is passed over and y returns true.
bool IsBefore(const CartesianVector &deltaPosition, const float lhsHadronicEnergy, const float rhsHadronicEnergy)
{
    const float epsilon(std::numeric_limits<float>::epsilon());

    if (std::fabs(deltaPosition.GetX()) > epsilon)
        return (deltaPosition.GetX() > epsilon);

    if (std::fabs(deltaPosition.GetY()) > epsilon)
        return (deltaPosition.GetY() > epsilon);

    if (std::fabs(deltaPosition.GetZ()) > epsilon)
        return (deltaPosition.GetZ() > epsilon);

    return (lhsHadronicEnergy > rhsHadronicEnergy);
}

} // namespace

const Cluster *ExampleHelper::FindClosestCluster(const CaloHit *const pCaloHit, const ClusterList *const pClusterList,
                                                 const float maxDistance)
{
    return FindClosest<Cluster>(pCaloHit->GetPositionVector(), *pClusterList, nullptr, maxDistance);
}

const Cluster *ExampleHelper::FindClosestCluster(const Cluster *const pCluster, const ClusterList *const pClusterList,
                                                 const float maxDistance)
{
    // The cluster is also the object to skip, because it would otherwise be found at distance zero
    // when it is in the list.
    return FindClosest<Cluster>(GetPosition(pCluster), *pClusterList, pCluster, maxDistance);
}

const Vertex *ExampleHelper::FindClosestVertex(const Cluster *const pCluster, const VertexList *const pVertexList,
                                               const float maxDistance)
{
    return FindClosest<Vertex>(GetPosition(pCluster), *pVertexList, nullptr, maxDistance);
}

bool ExampleHelper::ExampleCaloHitSort(const CaloHit *const pLhs, const CaloHit *const pRhs)
{
    return IsBefore(pRhs->GetPositionVector() - pLhs->GetPositionVector(), pLhs->GetHadronicEnergy(), pRhs->GetHadronicEnergy());
}

bool ExampleHelper::ExampleClusterSort(const Cluster *const pLhs, const Cluster *const pRhs)
{
    // Clusters without hits go last, and this is settled before any position is asked of them.
    // Counts of 3 and 0 give true, 0 and 3 give false, and two empty clusters give false both
    // ways, so they rank as equal.
    if ((0 == pLhs->GetNCaloHits()) || (0 == pRhs->GetNCaloHits()))
        return (pLhs->GetNCaloHits() > pRhs->GetNCaloHits());

    return IsBefore(GetPosition(pRhs) - GetPosition(pLhs), pLhs->GetHadronicEnergy(), pRhs->GetHadronicEnergy());
}

} // namespace brellis
