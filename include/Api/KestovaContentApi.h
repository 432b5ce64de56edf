#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/ObjectCreation.h"

#include <string>

namespace kestova
{

/// What content (algorithms, tools) may ask of the framework. Every operation takes the calling algorithm first.
/// Refusals are status codes: STATUS_CODE_NOT_FOUND for a list or object the framework does not hold,
/// STATUS_CODE_NOT_ALLOWED for an operation the current state forbids (docs/design.md lists them all).
class KestovaContentApi
{
public:
    typedef object_creation::CaloHit CaloHit;
    typedef object_creation::Track Track;
    typedef object_creation::MCParticle MCParticle;
    typedef object_creation::Cluster Cluster;
    typedef object_creation::Vertex Vertex;
    typedef object_creation::ParticleFlowObject ParticleFlowObject;

    /// The current list of a type (LIST is CaloHitList, TrackList, MCParticleList, ClusterList, VertexList or
    /// PfoList). The pointer stays valid and shows the list live for the rest of the calling algorithm's Run.
    template <typename LIST>
    static StatusCode GetCurrentList(const Algorithm &algorithm, const LIST *&pList);

    template <typename LIST>
    static StatusCode GetCurrentListName(const Algorithm &algorithm, std::string &listName);

    /// The list saved under a name.
    template <typename LIST>
    static StatusCode GetList(const Algorithm &algorithm, const std::string &listName, const LIST *&pList);

    /// A new, empty list of clusters, vertices or pfos, made current; it lives until the calling algorithm returns
    /// unless saved. Objects created afterwards join it and the pointer shows them at once.
    template <typename LIST>
    static StatusCode CreateTemporaryListAndSetCurrent(const Algorithm &algorithm, const LIST *&pList, std::string &listName);

    /// Moves the objects of the current temporary list (OBJECT is Cluster, Vertex or Pfo) into the list saved under
    /// the name, which is made if it does not exist and added to if it does. STATUS_CODE_NOT_ALLOWED when the current
    /// list is not temporary, and for pfos that hold a cluster or vertex still in a temporary list (save those first).
    template <typename OBJECT>
    static StatusCode SaveList(const Algorithm &algorithm, const std::string &newListName);

    /// Saves the given objects under the name (added to the list if it exists). Hits, tracks and MC particles are
    /// shared by every list that holds them; clusters, vertices and pfos move out of the temporary list that held them.
    /// Refused as SaveList<OBJECT> refuses: objects outside temporary lists, pfos holding objects of temporary lists.
    template <typename LIST>
    static StatusCode SaveList(const Algorithm &algorithm, const LIST &list, const std::string &newListName);

    /// Makes the list of that name current (OBJECT is CaloHit, Track, MCParticle, Cluster, Vertex or Pfo).
    template <typename OBJECT>
    static StatusCode ReplaceCurrentList(const Algorithm &algorithm, const std::string &listName);

    /// Whether no cluster holds the hit, or no pfo holds the cluster or vertex; constant time.
    template <typename OBJECT>
    static bool IsAvailable(const Algorithm &algorithm, const OBJECT *const pObject);

    /// Adds an available hit to a cluster that the framework holds.
    static StatusCode AddToCluster(const Algorithm &algorithm, const kestova::Cluster *const pCluster,
        const kestova::CaloHit *const pCaloHit);

    /// Moves the hits of the second cluster to the first and deletes the second from every list.
    static StatusCode MergeAndDeleteClusters(const Algorithm &algorithm, const kestova::Cluster *const pClusterToEnlarge,
        const kestova::Cluster *const pClusterToDelete);

    /// Deletes an object (cluster, vertex or pfo) that no other object holds; its hits become available.
    template <typename OBJECT>
    static StatusCode Delete(const Algorithm &algorithm, const OBJECT *const pObject);

    /// Opens a fragmentation of clusters of the current list: they are put aside under originalClustersListName,
    /// their hits become available and form the current hit list, and a new, empty list named
    /// fragmentClustersListName becomes the current cluster list.
    static StatusCode InitializeFragmentation(const Algorithm &algorithm, const ClusterList &inputClusterList,
        std::string &originalClustersListName, std::string &fragmentClustersListName);

    /// Closes the open fragmentation, keeping the clusters of one list in place of the originals and deleting the other.
    static StatusCode EndFragmentation(const Algorithm &algorithm, const std::string &clusterListToSaveName,
        const std::string &clusterListToDeleteName);

    /// Opens a reclustering of clusters of the current list: they are put aside under originalClustersListName.
    static StatusCode InitializeReclustering(const Algorithm &algorithm, const TrackList &inputTrackList,
        const ClusterList &inputClusterList, std::string &originalClustersListName);

    /// Runs a daughter algorithm on the hits of the reclustered clusters, all available, with a new, empty current
    /// cluster list, which becomes a candidate named clusterListName.
    static StatusCode RunClusteringAlgorithm(const Algorithm &algorithm, const std::string &clusteringAlgorithmName,
        const ClusterList *&pNewClusterList, std::string &newClusterListName);

    /// Closes the open reclustering with the candidate of that name, or with the originals' name to keep them.
    static StatusCode EndReclustering(const Algorithm &algorithm, const std::string &selectedClusterListName);

    /// Runs a daughter algorithm, created from the parent's settings, by name.
    static StatusCode RunDaughterAlgorithm(const Algorithm &algorithm, const std::string &daughterAlgorithmName);
};

} // namespace kestova
