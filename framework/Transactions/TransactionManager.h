#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestova
{

class KestovaImpl;

/// The cluster transactions of an event, fragmentation and reclustering; at most one is open at a time, and only the
/// algorithm that opened it may run its clustering algorithms or close it.
///
/// Opening puts the given clusters of the current cluster list aside in a list of their own (they read as unavailable
/// while there, so they cannot be deleted, merged away or put into a pfo), makes their hits available and the current
/// hit list. A fragmentation then makes a new, empty working list current; a reclustering makes the originals' list
/// current and gives each clustering run a new, empty working list (a candidate), all the originals' hits available
/// again. Closing keeps one side: kept working clusters take the place of the first original in the list the originals
/// came from, kept originals go back where they stood; every other cluster of the transaction is deleted, the hits of
/// the kept clusters are unavailable and the other hits of the originals available, and the current hit and cluster
/// lists are those of the moment of opening. A transaction still open when its algorithm returns is rolled back: the
/// originals go back and everything the transaction made is gone.
///
/// The transaction's lists are temporary lists of the opening algorithm, so a list pointer handed out during the
/// transaction stays valid until that algorithm returns; after the close they are empty.
class TransactionManager
{
public:
    explicit TransactionManager(KestovaImpl &kestova);
    TransactionManager(const TransactionManager &) = delete;
    TransactionManager &operator=(const TransactionManager &) = delete;
    ~TransactionManager();

    StatusCode InitializeFragmentation(const Algorithm &algorithm, const ClusterList &inputClusterList,
                                       std::string &originalClustersListName, std::string &fragmentClustersListName);

    /// The two names must be the originals' list and the fragments' list, in either order.
    StatusCode EndFragmentation(const Algorithm &algorithm, const std::string &clusterListToSaveName,
                                const std::string &clusterListToDeleteName);

    StatusCode InitializeReclustering(const Algorithm &algorithm, const ClusterList &inputClusterList,
                                      std::string &originalClustersListName);

    /// Runs the named algorithm through the framework's runner on the originals' hits, all available, with a new, empty
    /// current cluster list; on success gives that list and its name. Afterwards the current lists are the candidate
    /// and the transaction's hit list, whatever the algorithm made current.
    StatusCode RunClusteringAlgorithm(const Algorithm &algorithm, const std::string &clusteringAlgorithmName,
                                      const ClusterList *&pNewClusterList, std::string &newClusterListName);

    /// Closes with a candidate's name (its clusters replace the originals) or the originals' name (they stay).
    StatusCode EndReclustering(const Algorithm &algorithm, const std::string &selectedClusterListName);

    /// Called by the runner when the algorithm at this scope depth returns, before its scope closes: rolls back the
    /// transaction that it opened and left open. Gives the kind rolled back ("fragmentation", "reclustering"), or empty.
    std::string RollBackLeftOpen(const unsigned int scopeDepth);

    /// Forgets the open transaction, at the reset that deletes everything of the event.
    void ResetEvent();

    bool IsOpen() const { return static_cast<bool>(m_pTransaction); }

    /// Whether the named cluster list holds the clusters put aside by the open transaction.
    bool IsOriginalsList(const std::string &clusterListName) const;

private:
    struct Transaction
    {
        bool m_isFragmentation = false;
        const Algorithm *m_pAlgorithm = nullptr;
        unsigned int m_scopeDepth = 0;
        std::string m_parentListName;
        std::vector<std::pair<std::size_t, const Cluster *>> m_originalPositions;
        std::string m_originalsListName;
        std::string m_caloHitListName;
        std::string m_previousCaloHitListName;
        CaloHitList m_caloHits;
        StringVector m_workingListNames;
    };

    StatusCode Open(const Algorithm &algorithm, const ClusterList &inputClusterList, const bool isFragmentation);
    StatusCode CheckCaller(const Algorithm &algorithm, const bool isFragmentation) const;
    void Close(const std::string &keptListName);
    void DestroyClustersOf(const std::string &clusterListName);
    void SetAvailability(const CaloHitList &caloHitList, const bool isAvailable) const;
    void SetHitAvailability(const ClusterList &clusterList, const bool isAvailable) const;

    KestovaImpl &m_kestova;
    std::unique_ptr<Transaction> m_pTransaction;
};

} // namespace kestova
