#pragma once

#include "Kestova/KestovaTypes.h"
#include "Objects/CartesianVector.h"

#include <cstddef>

namespace kestova
{

/// Nearest-object searches that the framework answers from the spatial index it keeps for each of its own cluster and
/// vertex lists, so that a search costs about the objects near the position rather than the whole list.
///
/// The answer is exactly that of a linear search of the list in list order: the object whose squared distance to the
/// position, (position - object position).GetMagnitudeSquared() in single precision, is strictly less than
/// maxDistance * maxDistance (squared once, in single precision) and smallest; the earliest in the list among equally
/// close objects; never one at a NaN distance. A cluster's position is GetCentroid(GetInnerPseudoLayer()), a
/// vertex's GetPosition(). A limit of 0 finds nothing; a negative limit acts as its absolute value; a limit whose
/// square is infinite (the largest float) lets every object at a finite distance qualify.
///
/// Each call returns whether the framework answered. It does not answer, and the caller searches the list itself, for
/// a list that is not one the framework holds (a vector of the caller's own, even of framework objects), for a list
/// holding a cluster without hits (whose position cannot be read), for a position that is not finite, and wherever the
/// index could not answer more cheaply than the linear search would (small lists, a search that would visit more cells
/// than the list holds objects). When it answers, pClosest is the object found, or null when none qualifies.
/// Nothing is thrown.
///
/// Searches are safe from several threads at once, of one list or of several (an algorithm may share its searches
/// of a list out among threads of its own). The list must not change meanwhile, as for any list: objects made, saved,
/// deleted or given hits, while another thread searches it, are not allowed.
class ProximitySearch
{
public:
    ProximitySearch() = delete;

    /// Lists shorter than this are never answered (a linear search of a few hundred objects is as fast): a caller may
    /// search them itself without asking.
    static constexpr std::size_t MIN_INDEXED_LIST_LENGTH = 256;

    /// The closest cluster of the list other than pClusterToSkip (null to skip none).
    static bool FindClosestCluster(const ClusterList &clusterList, const CartesianVector &position,
                                   const Cluster *const pClusterToSkip, const float maxDistance, const Cluster *&pClosest);

    /// The closest vertex of the list.
    static bool FindClosestVertex(const VertexList &vertexList, const CartesianVector &position, const float maxDistance,
                                  const Vertex *&pClosest);
};

} // namespace kestova
