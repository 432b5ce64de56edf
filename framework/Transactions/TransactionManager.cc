/*
 * A transaction takes clusters out of the current list, lets an algorithm build alternatives from
 * their hits, and then keeps one side. The public opening calls go through Open, which fills the
 * single Transaction record; the later calls first pass CheckCaller, and both ends and the
 * rollback finish in Close, which clears the record. Clusters change lists by Release followed by
 * Place, while hits are only shared into the transaction's list and switched between available and
 * unavailable. Close settles the availability of the hits from the record, so whatever the
 * algorithm did to it in between does not matter.
 */
#include "Transactions/TransactionManager.h"

// Up to the instance: a transaction moves objects between the lists of the instance it works for.
#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"

#include <limits>
#include <unordered_set>

namespace kestova
{

TransactionManager::TransactionManager(KestovaImpl &kestova) : m_kestova(kestova) {}

TransactionManager::~TransactionManager() = default;

StatusCode TransactionManager::InitializeFragmentation(const Algorithm &algorithm, const ClusterList &inputClusterList,
                                                       std::string &originalClustersListName,
                                                       std::string &fragmentClustersListName)
{
    const StatusCode statusCode(this->Open(algorithm, inputClusterList, true));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    originalClustersListName = m_pTransaction->m_originalsListName;
    // Open has put exactly one working list, the fragments' list, into a fragmentation, so front()
    // is valid here and in EndFragmentation.
    fragmentClustersListName = m_pTransaction->m_workingListNames.front();
    return STATUS_CODE_SUCCESS;
}

StatusCode TransactionManager::EndFragmentation(const Algorithm &algorithm, const std::string &clusterListToSaveName,
                                                const std::string &clusterListToDeleteName)
{
    const StatusCode statusCode(this->CheckCaller(algorithm, true));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // Equal names would ask to keep and delete the same clusters.
    if (clusterListToSaveName == clusterListToDeleteName)
        return STATUS_CODE_INVALID_PARAMETER;

    const std::string &originalsListName(m_pTransaction->m_originalsListName);
    const std::string &fragmentsListName(m_pTransaction->m_workingListNames.front());

    // Both names must belong to this transaction and differ in role: saving the fragments means
    // deleting the originals, and the other way round. One right name beside an unrelated one is
    // refused, with the transaction still open.
    const bool isKnownPair(((clusterListToSaveName == fragmentsListName) && (clusterListToDeleteName == originalsListName)) ||
                           ((clusterListToSaveName == originalsListName) && (clusterListToDeleteName == fragmentsListName)));

    if (!isKnownPair)
        return STATUS_CODE_NOT_FOUND;

    // Only the kept name is needed, as Close deletes the clusters of every other list of the
    // transaction.
    this->Close(clusterListToSaveName);
    return STATUS_CODE_SUCCESS;
}

StatusCode TransactionManager::InitializeReclustering(const Algorithm &algorithm, const ClusterList &inputClusterList,
                                                      std::string &originalClustersListName)
{
    const StatusCode statusCode(this->Open(algorithm, inputClusterList, false));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    originalClustersListName = m_pTransaction->m_originalsListName;
    return STATUS_CODE_SUCCESS;
}

StatusCode TransactionManager::RunClusteringAlgorithm(const Algorithm &algorithm, const std::string &clusteringAlgorithmName,
                                                      const ClusterList *&pNewClusterList, std::string &newClusterListName)
{
    const StatusCode callerStatusCode(this->CheckCaller(algorithm, false));

    if (STATUS_CODE_SUCCESS != callerStatusCode)
        return callerStatusCode;

    // The algorithm is looked up before any list or hit is touched, so an unknown name leaves the
    // transaction as it was.
    Algorithm *const pClusteringAlgorithm(m_kestova.FindAlgorithm(clusteringAlgorithmName));

    if (!pClusteringAlgorithm)
        return STATUS_CODE_NOT_FOUND;

    // Running itself would find its own transaction open and fail half-way through.
    if (pClusteringAlgorithm == &algorithm)
        return STATUS_CODE_NOT_ALLOWED;

    ObjectManager<Cluster> &clusterManager(m_kestova.GetManager<Cluster>());
    ObjectManager<CaloHit> &caloHitManager(m_kestova.GetManager<CaloHit>());

    // Earlier candidates keep their hits, but every run starts from all of them available.
    this->SetAvailability(m_pTransaction->m_caloHits, true);

    std::string candidateListName;
    const ClusterList *const pCandidateList(clusterManager.CreateTemporaryListAndSetCurrent(candidateListName));
    // The candidate is recorded before the run, so that Close deletes its clusters, and a rollback
    // drops its list, even when the run fails.
    m_pTransaction->m_workingListNames.push_back(candidateListName);
    (void)caloHitManager.ReplaceCurrentList(m_pTransaction->m_caloHitListName);

    // The algorithm may change the current lists, so both are set again below before the status is
    // looked at. A failed run therefore leaves the same current lists as a successful one.
    const StatusCode statusCode(m_kestova.RunAlgorithm(*pClusteringAlgorithm));

    (void)clusterManager.ReplaceCurrentList(candidateListName);
    (void)caloHitManager.ReplaceCurrentList(m_pTransaction->m_caloHitListName);

    // Failure does not close the transaction: the caller can try another algorithm or end with a
    // list it already has.
    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pNewClusterList = pCandidateList;
    newClusterListName = candidateListName;
    return STATUS_CODE_SUCCESS;
}

StatusCode TransactionManager::EndReclustering(const Algorithm &algorithm, const std::string &selectedClusterListName)
{
    const StatusCode statusCode(this->CheckCaller(algorithm, false));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The originals or any candidate so far may be chosen, not just the latest one. With three
    // runs done, four names are accepted.
    bool isKnownList(selectedClusterListName == m_pTransaction->m_originalsListName);

    for (const std::string &workingListName : m_pTransaction->m_workingListNames)
        isKnownList = isKnownList || (selectedClusterListName == workingListName);

    if (!isKnownList)
        return STATUS_CODE_NOT_FOUND;

    this->Close(selectedClusterListName);
    return STATUS_CODE_SUCCESS;
}

std::string TransactionManager::RollBackLeftOpen(const unsigned int scopeDepth)
{
    // The depth must match exactly: when a nested algorithm returns at depth 2, a transaction
    // opened at depth 1 stays open.
    if (!m_pTransaction || (m_pTransaction->m_scopeDepth != scopeDepth))
        return std::string();

    // These are copies because Close destroys the transaction record, and the names are still
    // needed afterwards to drop the lists.
    const std::string kind(m_pTransaction->m_isFragmentation ? "fragmentation" : "reclustering");
    const std::string originalsListName(m_pTransaction->m_originalsListName);
    const std::string caloHitListName(m_pTransaction->m_caloHitListName);
    const StringVector workingListNames(m_pTransaction->m_workingListNames);

    // Closing comes before dropping: it moves the originals back to their parent list and needs
    // the originals' list to exist while it does so.
    this->Close(originalsListName);

    // The algorithm is returning, so its view of these lists ends here; the event is left as before the opening.
    ObjectManager<Cluster> &clusterManager(m_kestova.GetManager<Cluster>());
    (void)clusterManager.DropList(originalsListName);

    for (const std::string &workingListName : workingListNames)
        (void)clusterManager.DropList(workingListName);

    (void)m_kestova.GetManager<CaloHit>().DropList(caloHitListName);
    // The kind is returned only when something was rolled back, so an empty string tells the
    // caller that nothing was open at this depth.
    return kind;
}

void TransactionManager::ResetEvent()
{
    // Only the record goes. No cluster is moved or deleted and no current list is restored, unlike
    // in Close.
    m_pTransaction.reset();
}

bool TransactionManager::IsOriginalsList(const std::string &clusterListName) const
{
    return m_pTransaction && (m_pTransaction->m_originalsListName == clusterListName);
}

// All checks come before the first change, so a refused opening leaves lists, clusters and hits as
// they were. After them, the clusters are moved aside, their hits collected and freed, and the
// current lists switched.
StatusCode TransactionManager::Open(const Algorithm &algorithm, const ClusterList &inputClusterList, const bool isFragmentation)
{
    const unsigned int scopeDepth(m_kestova.GetScopeDepth());

    // A second transaction is refused while one is open, whichever algorithm asks, and so is an
    // opening at scope depth 0.
    if (m_pTransaction || (0 == scopeDepth))
        return STATUS_CODE_NOT_ALLOWED;

    if (inputClusterList.empty())
        return STATUS_CODE_INVALID_PARAMETER;

    std::unordered_set<const Cluster *> inputClusters;

    for (const Cluster *const pCluster : inputClusterList)
    {
        // insert reports false for a cluster already seen, so a null pointer or a duplicate
        // refuses the whole input. Without duplicates, the set's size can be compared with the
        // number of positions found below.
        if (!pCluster || !inputClusters.insert(pCluster).second)
            return STATUS_CODE_INVALID_PARAMETER;
    }

    ObjectManager<Cluster> &clusterManager(m_kestova.GetManager<Cluster>());
    ObjectManager<CaloHit> &caloHitManager(m_kestova.GetManager<CaloHit>());

    auto pTransaction(std::make_unique<Transaction>());
    pTransaction->m_isFragmentation = isFragmentation;
    pTransaction->m_pAlgorithm = &algorithm;
    pTransaction->m_scopeDepth = scopeDepth;
    pTransaction->m_parentListName = clusterManager.GetCurrentListName();

    const ClusterList &parentList(*clusterManager.GetCurrentList());

    // Walking the parent list rather than the input gives ascending positions whatever the input
    // order, which Close relies on. For a parent list A, B, C, D and an input of D, B the record
    // is (1, B), (3, D).
    for (std::size_t position = 0; position < parentList.size(); ++position)
    {
        if (inputClusters.count(parentList[position]) > 0)
            pTransaction->m_originalPositions.emplace_back(position, parentList[position]);
    }

    // Fewer positions than input clusters means that at least one of them is not in the current
    // list.
    if (pTransaction->m_originalPositions.size() != inputClusters.size())
        return STATUS_CODE_NOT_FOUND;

    // A cluster already in use elsewhere cannot be put aside, since restoring the originals marks
    // them available.
    for (const Cluster *const pCluster : inputClusterList)
    {
        if (!ObjectAccess::IsAvailable(pCluster))
            return STATUS_CODE_NOT_ALLOWED;
    }

    // The first change to the event; nothing below returns an error.
    pTransaction->m_originalsListName = clusterManager.CreateTemporaryList();

    for (const Cluster *const pCluster : inputClusterList)
    {
        // Ownership passes through pOriginal from the parent list to the originals' list. The raw
        // pointer pCluster goes on naming the same object, so it can still be used after the move.
        std::unique_ptr<Cluster> pOriginal(clusterManager.Release(pCluster));
        ObjectAccess::SetAvailability(pCluster, false);
        (void)clusterManager.Place(std::move(pOriginal), pTransaction->m_originalsListName,
                                   std::numeric_limits<std::size_t>::max());

        const CaloHitList &caloHitList(pCluster->GetCaloHitList());
        const CaloHitList &isolatedCaloHitList(pCluster->GetIsolatedCaloHitList());
        // Ordinary and isolated hits go into one set, so both kinds are offered to the new
        // clustering and both are settled by Close.
        pTransaction->m_caloHits.insert(pTransaction->m_caloHits.end(), caloHitList.begin(), caloHitList.end());
        pTransaction->m_caloHits.insert(pTransaction->m_caloHits.end(), isolatedCaloHitList.begin(), isolatedCaloHitList.end());
    }

    this->SetAvailability(pTransaction->m_caloHits, true);

    pTransaction->m_caloHitListName = caloHitManager.CreateTemporaryList();
    (void)caloHitManager.ShareIntoList(pTransaction->m_caloHits, pTransaction->m_caloHitListName);
    // The name has to be read before the next statement replaces the current list, or Close would
    // return to the transaction's own hit list.
    pTransaction->m_previousCaloHitListName = caloHitManager.GetCurrentListName();
    (void)caloHitManager.ReplaceCurrentList(pTransaction->m_caloHitListName);

    if (isFragmentation)
    {
        std::string fragmentsListName;
        (void)clusterManager.CreateTemporaryListAndSetCurrent(fragmentsListName);
        pTransaction->m_workingListNames.push_back(fragmentsListName);
    }
    else
    {
        (void)clusterManager.ReplaceCurrentList(pTransaction->m_originalsListName);
    }

    // The member is set last, so IsOpen and CheckCaller see a transaction only once it is
    // complete.
    m_pTransaction = std::move(pTransaction);
    return STATUS_CODE_SUCCESS;
}

StatusCode TransactionManager::CheckCaller(const Algorithm &algorithm, const bool isFragmentation) const
{
    // The caller must use the calls of the right kind, be the very algorithm object that opened,
    // and be at the same scope depth. The depth also refuses the same object when it is entered
    // again in a nested run.
    if (!m_pTransaction || (m_pTransaction->m_isFragmentation != isFragmentation) ||
        (m_pTransaction->m_pAlgorithm != &algorithm) || (m_pTransaction->m_scopeDepth != m_kestova.GetScopeDepth()))
    {
        return STATUS_CODE_NOT_ALLOWED;
    }

    return STATUS_CODE_SUCCESS;
}

// Needs an open transaction and the name of one of its lists, which the callers have checked.
// Unwanted clusters are deleted first, then the hits are freed, the kept clusters moved to the
// parent list and their hits claimed, and at the end the current lists are restored.
void TransactionManager::Close(const std::string &keptListName)
{
    const Transaction &transaction(*m_pTransaction);
    ObjectManager<Cluster> &clusterManager(m_kestova.GetManager<Cluster>());
    const bool keepOriginals(keptListName == transaction.m_originalsListName);

    for (const std::string &workingListName : transaction.m_workingListNames)
    {
        if (workingListName != keptListName)
            this->DestroyClustersOf(workingListName);
    }

    if (!keepOriginals)
        this->DestroyClustersOf(transaction.m_originalsListName);

    // Deletions free hits one cluster at a time; settle the whole set, then claim what the kept clusters hold.
    this->SetAvailability(transaction.m_caloHits, true);
    // A copy, because each Release below takes a cluster out of the list that would otherwise be
    // iterated.
    const ClusterList keptClusters(*clusterManager.GetList(keptListName));

    if (keepOriginals)
    {
        // Ascending positions, each taken in the list as it stood with every original in it, put the order back.
        for (const auto &positionAndCluster : transaction.m_originalPositions)
        {
            // With B and D taken from A, B, C, D the parent holds A, C: B at 1 gives A, B, C, then
            // D at 3 gives A, B, C, D. In descending order, D would be placed at 3 in a list of
            // only two.
            std::unique_ptr<Cluster> pOriginal(clusterManager.Release(positionAndCluster.second));

            // An original that the manager no longer gives out is passed over, and the others
            // still go back.
            if (!pOriginal)
                continue;

            ObjectAccess::SetAvailability(positionAndCluster.second, true);
            (void)clusterManager.Place(std::move(pOriginal), transaction.m_parentListName, positionAndCluster.first);
        }
    }
    else
    {
        // Open refuses an empty input, so there is a front, and it is the lowest position. If B
        // and D stood at 1 and 3 in A, B, C, D, new clusters F, G, H go to 1, 2 and 3, giving A,
        // F, G, H, C.
        std::size_t position(transaction.m_originalPositions.front().first);

        for (const Cluster *const pCluster : keptClusters)
        {
            std::unique_ptr<Cluster> pNewCluster(clusterManager.Release(pCluster));
            (void)clusterManager.Place(std::move(pNewCluster), transaction.m_parentListName, position++);
        }
    }

    // This must follow the freeing of the whole set above. Hits that no kept cluster holds stay
    // available for later algorithms.
    this->SetHitAvailability(keptClusters, false);

    (void)clusterManager.ReplaceCurrentList(transaction.m_parentListName);
    ObjectManager<CaloHit> &caloHitManager(m_kestova.GetManager<CaloHit>());

    // If the earlier hit list can no longer be made current, the input list takes its place.
    if (STATUS_CODE_SUCCESS != caloHitManager.ReplaceCurrentList(transaction.m_previousCaloHitListName))
        (void)caloHitManager.ReplaceCurrentList(ObjectManager<CaloHit>::InputListName());

    // Last, because transaction is a reference into this record.
    m_pTransaction.reset();
}

void TransactionManager::DestroyClustersOf(const std::string &clusterListName)
{
    ObjectManager<Cluster> &clusterManager(m_kestova.GetManager<Cluster>());
    const ClusterList *const pClusterList(clusterManager.GetList(clusterListName));

    if (!pClusterList)
        return;

    // Destroy changes the list, so the loop runs over a copy.
    const ClusterList clustersToDestroy(*pClusterList);

    for (const Cluster *const pCluster : clustersToDestroy)
        (void)clusterManager.Destroy(pCluster);
}

void TransactionManager::SetAvailability(const CaloHitList &caloHitList, const bool isAvailable) const
{
    for (const CaloHit *const pCaloHit : caloHitList)
        ObjectAccess::SetAvailability(pCaloHit, isAvailable);
}

void TransactionManager::SetHitAvailability(const ClusterList &clusterList, const bool isAvailable) const
{
    for (const Cluster *const pCluster : clusterList)
    {
        this->SetAvailability(pCluster->GetCaloHitList(), isAvailable);
        this->SetAvailability(pCluster->GetIsolatedCaloHitList(), isAvailable);
    }
}

} // namespace kestova
