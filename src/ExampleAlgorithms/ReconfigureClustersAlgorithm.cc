/*
 * Reruns a configured series of clustering algorithms on the hits of a limited number of clusters
 * and keeps one of the results. Each original cluster has its own reclustering, opened before the
 * algorithms run and closed with the name of the list to keep.
 */
#include "ExampleAlgorithms/ReconfigureClustersAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"

#include <string>

namespace brellis
{

using namespace kestova;

Algorithm *ReconfigureClustersAlgorithm::Factory::CreateAlgorithm() const
{
    return new ReconfigureClustersAlgorithm;
}

ReconfigureClustersAlgorithm::ReconfigureClustersAlgorithm() : m_nClustersToReconfigure(1) {}

StatusCode ReconfigureClustersAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    unsigned int nClustersReconfigured(0);

    // Each closed reclustering may change the live list, so walk a copy.
    const ClusterList localClusterList(*pClusterList);

    for (const Cluster *const pOriginalCluster : localClusterList)
    {
        if (++nClustersReconfigured > m_nClustersToReconfigure)
            break;

        const ClusterList originalClusterList(1, pOriginalCluster);
        std::string originalClustersListName;

        // The temporary TrackList is empty, so no tracks take part.
        RETURN_ON_FAILURE(
            KestovaContentApi::InitializeReclustering(*this, TrackList(), originalClusterList, originalClustersListName));

        // Starting from the original's list name means the original cluster is kept if no
        // algorithm yields any clusters.
        std::string bestReclusterListName(originalClustersListName);

        for (const std::string &algorithmName : m_clusteringAlgorithms)
        {
            std::string reclusterListName;
            const ClusterList *pReclusterList(nullptr);

            RETURN_ON_FAILURE(KestovaContentApi::RunClusteringAlgorithm(*this, algorithmName, pReclusterList, reclusterListName));

            if (pReclusterList->empty())
                continue;

            // There is no comparison of quality: the last list that is not empty wins. If three
            // algorithms give 4, 0 and 2 clusters, the third is kept, so their order in the
            // settings matters.
            bestReclusterListName = reclusterListName;
        }

        RETURN_ON_FAILURE(KestovaContentApi::EndReclustering(*this, bestReclusterListName));
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode ReconfigureClustersAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NClustersToReconfigure", m_nClustersToReconfigure));
    RETURN_ON_FAILURE(XmlHelper::ProcessAlgorithmList(*this, xmlHandle, "ReclusteringAlgorithms", m_clusteringAlgorithms));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
