/*
 * Groups the available hits of the current list into clusters in a single pass, each hit joining
 * the closest cluster within a maximum distance or else starting a new one. Clusters gather in a
 * temporary list that is also the search space for later hits, so the result depends on the order
 * of the hits. A list that is not empty is then saved under the configured name and made current.
 */
#include "ExampleAlgorithms/CreateClustersAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleHelpers/ExampleHelper.h"
#include "Helpers/XmlHelper.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"

namespace brellis
{

using namespace kestova;

Algorithm *CreateClustersAlgorithm::Factory::CreateAlgorithm() const
{
    return new CreateClustersAlgorithm;
}

CreateClustersAlgorithm::CreateClustersAlgorithm() : m_maxClusterHitDistance(20.f) {}

StatusCode CreateClustersAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // This tag is compulsory, so the constructor's 20 does not stand in for a missing value.
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "MaxClusterHitDistance", m_maxClusterHitDistance));
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "OutputListName", m_outputListName));

    return STATUS_CODE_SUCCESS;
}

StatusCode CreateClustersAlgorithm::Run()
{
    const CaloHitList *pCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));

    const ClusterList *pTemporaryList(nullptr);
    std::string temporaryListName;
    // Must come before the loop: new clusters go into the current list, and pTemporaryList lets
    // the loop see them as they are added.
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName));

    for (const CaloHit *const pCaloHit : *pCaloHitList)
    {
        if (!KestovaContentApi::IsAvailable(*this, pCaloHit))
            continue;

        try
        {
            const Cluster *const pCluster(ExampleHelper::FindClosestCluster(pCaloHit, pTemporaryList, m_maxClusterHitDistance));
            RETURN_ON_FAILURE(KestovaContentApi::AddToCluster(*this, pCluster, pCaloHit));
        }
        catch (const StatusCodeException &)
        {
            // Nothing close enough: the hit seeds a cluster of its own, a candidate for the hits after it.
            const Cluster *pCluster(nullptr);
            object_creation::ClusterParameters parameters;
            parameters.m_caloHitList.push_back(pCaloHit);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(*this, parameters, pCluster));
        }
    }

    // Without an available hit no cluster is made, and both the save and the switch of current
    // list are skipped.
    if (!pTemporaryList->empty())
    {
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(*this, m_outputListName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(*this, m_outputListName));
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
