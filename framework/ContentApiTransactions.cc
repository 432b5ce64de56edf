/*
 * Answers five transaction calls in the same way: find the instance of the calling algorithm,
 * enter the call in its content calls and return a status other than success. Output parameters
 * are left untouched, so callers must test the status before using them.
 */
#include "Api/KestovaContentApi.h"

#include "KestovaImpl.h"

namespace kestova
{

// Fragmentation and reclustering are not offered yet: each call is counted and refused.

StatusCode KestovaContentApi::InitializeFragmentation(const Algorithm &algorithm, const ClusterList &, std::string &, std::string &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::InitializeFragmentation));
    // An error from Enter is passed on as it is; a call that Enter accepts ends as not allowed.
    return (STATUS_CODE_SUCCESS == statusCode) ? STATUS_CODE_NOT_ALLOWED : statusCode;
}

StatusCode KestovaContentApi::EndFragmentation(const Algorithm &algorithm, const std::string &, const std::string &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::EndFragmentation));
    return (STATUS_CODE_SUCCESS == statusCode) ? STATUS_CODE_NOT_ALLOWED : statusCode;
}

StatusCode KestovaContentApi::InitializeReclustering(const Algorithm &algorithm, const TrackList &, const ClusterList &, std::string &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::InitializeReclustering));
    return (STATUS_CODE_SUCCESS == statusCode) ? STATUS_CODE_NOT_ALLOWED : statusCode;
}

StatusCode KestovaContentApi::RunClusteringAlgorithm(const Algorithm &algorithm, const std::string &, const ClusterList *&, std::string &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::RunClusteringAlgorithm));
    // The cluster list pointer keeps whatever value the caller gave it.
    return (STATUS_CODE_SUCCESS == statusCode) ? STATUS_CODE_NOT_ALLOWED : statusCode;
}

StatusCode KestovaContentApi::EndReclustering(const Algorithm &algorithm, const std::string &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::EndReclustering));
    // Refused whether or not an initialisation was tried before, as no transaction state is held
    // here.
    return (STATUS_CODE_SUCCESS == statusCode) ? STATUS_CODE_NOT_ALLOWED : statusCode;
}

} // namespace kestova
