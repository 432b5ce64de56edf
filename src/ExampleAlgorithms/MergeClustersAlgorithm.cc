/*
 * Merges clusters of the current list in pairs, letting each surviving cluster in turn absorb its
 * closest neighbour within a maximum distance, up to a set number of merges. A parent gets one
 * turn per run and so takes in at most one daughter.
 */
#include "ExampleAlgorithms/MergeClustersAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleHelpers/ExampleHelper.h"
#include "Helpers/XmlHelper.h"
#include "Objects/Cluster.h"

#include <algorithm>
#include <limits>

namespace brellis
{

using namespace kestova;

Algorithm *MergeClustersAlgorithm::Factory::CreateAlgorithm() const
{
    return new MergeClustersAlgorithm;
}

MergeClustersAlgorithm::MergeClustersAlgorithm() :
    m_nClusterMergesToMake(1), m_maxClusterDistance(std::numeric_limits<float>::max())
{
}

StatusCode MergeClustersAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NClusterMergesToMake", m_nClusterMergesToMake));
    // Optional: without the tag the limit stays at the largest float.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "MaxClusterDistance", m_maxClusterDistance));

    return STATUS_CODE_SUCCESS;
}

StatusCode MergeClustersAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    if (pClusterList->size() < 2)
        return STATUS_CODE_SUCCESS;

    unsigned int nClusterMerges(0);

    // The live list loses each daughter as it is merged; the copy keeps the order of the parents' turns.
    const ClusterList localClusterList(*pClusterList);

    for (const Cluster *const pParentCluster : localClusterList)
    {
        try
        {
            // An earlier parent may have absorbed this cluster, leaving a dangling pointer in the
            // copy. Only the pointer value is compared, so the check is valid even then. With A, B
            // and C, if A absorbs B, then B's turn is skipped and C is next.
            if (pClusterList->end() == std::find(pClusterList->begin(), pClusterList->end(), pParentCluster))
                continue;

            const Cluster *const pBestDaughterCluster(
                ExampleHelper::FindClosestCluster(pParentCluster, pClusterList, m_maxClusterDistance));

            // Reached only once a daughter has been found, so parents without one don't use up the
            // allowance.
            if (++nClusterMerges > m_nClusterMergesToMake)
                break;

            RETURN_ON_FAILURE(KestovaContentApi::MergeAndDeleteClusters(*this, pParentCluster, pBestDaughterCluster));
        }
        catch (const StatusCodeException &)
        {
            // No daughter within the limit: this parent's turn ends without a merge.
        }
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
