/*
 * Lets an algorithm open and close fragmentation and reclustering on the framework instance it
 * belongs to. Each call finds that instance from the algorithm, announces itself to the instance's
 * ContentCalls with Enter, and goes on to the transaction manager only if Enter succeeds. The work
 * and its rules are the manager's; nothing is kept here between calls.
 */
#include "Api/KestovaContentApi.h"

#include "Instance/KestovaImpl.h"

namespace kestova
{

StatusCode KestovaContentApi::InitializeFragmentation(const Algorithm &algorithm, const ClusterList &inputClusterList,
                                                      std::string &originalClustersListName,
                                                      std::string &fragmentClustersListName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    // Enter comes first so that a call it refuses leaves the transaction manager untouched and
    // both list names as the caller passed them. KestovaApi::FailContentCall arms the same
    // ContentCalls object by call, so each function must announce its own ContentCall value.
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::InitializeFragmentation));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.GetTransactionManager().InitializeFragmentation(algorithm, inputClusterList, originalClustersListName,
                                                                   fragmentClustersListName);
}

// The list to save comes before the list to delete. Both are plain strings, so the compiler does
// not notice when they are swapped.
StatusCode KestovaContentApi::EndFragmentation(const Algorithm &algorithm, const std::string &clusterListToSaveName,
                                               const std::string &clusterListToDeleteName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::EndFragmentation));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.GetTransactionManager().EndFragmentation(algorithm, clusterListToSaveName, clusterListToDeleteName);
}

// The tracks take no part in the stand-in's reclustering: only the clusters are put aside.
StatusCode KestovaContentApi::InitializeReclustering(const Algorithm &algorithm, const TrackList &,
                                                     const ClusterList &inputClusterList, std::string &originalClustersListName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::InitializeReclustering));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.GetTransactionManager().InitializeReclustering(algorithm, inputClusterList, originalClustersListName);
}

// When Enter refuses, pNewClusterList and newClusterListName keep whatever they held before, so a
// caller must check the status before it uses the pointer.
StatusCode KestovaContentApi::RunClusteringAlgorithm(const Algorithm &algorithm, const std::string &clusteringAlgorithmName,
                                                     const ClusterList *&pNewClusterList, std::string &newClusterListName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::RunClusteringAlgorithm));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.GetTransactionManager().RunClusteringAlgorithm(algorithm, clusteringAlgorithmName, pNewClusterList,
                                                                  newClusterListName);
}

StatusCode KestovaContentApi::EndReclustering(const Algorithm &algorithm, const std::string &selectedClusterListName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::EndReclustering));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.GetTransactionManager().EndReclustering(algorithm, selectedClusterListName);
}

} // namespace kestova
