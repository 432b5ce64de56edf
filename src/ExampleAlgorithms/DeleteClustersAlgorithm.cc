/*
 * Deletes clusters from the front of the current list until the configured number is reached or
 * the list runs out.
 */
#include "ExampleAlgorithms/DeleteClustersAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"

namespace brellis
{

using namespace kestova;

Algorithm *DeleteClustersAlgorithm::Factory::CreateAlgorithm() const
{
    return new DeleteClustersAlgorithm;
}

DeleteClustersAlgorithm::DeleteClustersAlgorithm() : m_nClustersToDelete(1) {}

StatusCode DeleteClustersAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    unsigned int nClustersDeleted(0);

    // Every deletion removes a cluster from the live list, so walk a copy.
    const ClusterList localClusterList(*pClusterList);

    for (const Cluster *const pClusterToDelete : localClusterList)
    {
        // The count goes up before the test, so a limit of 2 deletes two clusters and stops at the
        // third, while a limit of 0 deletes none.
        if (++nClustersDeleted > m_nClustersToDelete)
            break;

        RETURN_ON_FAILURE(KestovaContentApi::Delete(*this, pClusterToDelete));
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode DeleteClustersAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // Compulsory tag: the constructor's 1 does not apply when it is missing.
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NClustersToDelete", m_nClustersToDelete));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
