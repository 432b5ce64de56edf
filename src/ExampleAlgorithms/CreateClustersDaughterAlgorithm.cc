/*
 * Splits the available hits of the current list into at most a set number of clusters: the first
 * hits seed one each, and the rest join whichever is closest. It works straight in the current
 * cluster list, which has to be empty at the start, and leaves saving that list to its caller.
 */
#include "ExampleAlgorithms/CreateClustersDaughterAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleHelpers/ExampleHelper.h"
#include "Helpers/XmlHelper.h"

#include <limits>

namespace brellis
{

using namespace kestova;

Algorithm *CreateClustersDaughterAlgorithm::Factory::CreateAlgorithm() const
{
    return new CreateClustersDaughterAlgorithm;
}

CreateClustersDaughterAlgorithm::CreateClustersDaughterAlgorithm() : m_nClustersToMake(1) {}

StatusCode CreateClustersDaughterAlgorithm::Run()
{
    const CaloHitList *pCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));

    const ClusterList *pCurrentClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentClusterList));

    // Clusters already present would count towards the limit and attract hits, so the run is
    // refused.
    if (!pCurrentClusterList->empty())
        return STATUS_CODE_NOT_ALLOWED;

    for (const CaloHit *const pCaloHit : *pCaloHitList)
    {
        if (!KestovaContentApi::IsAvailable(*this, pCaloHit))
            continue;

        // The size is read afresh for each hit because Create extends this list. With a limit of 2
        // and five available hits, the first two seed clusters and the other three are added to
        // them.
        if (pCurrentClusterList->size() >= m_nClustersToMake)
        {
            // The largest float as limit means that distance does not rule out a cluster here.
            const Cluster *const pCluster(
                ExampleHelper::FindClosestCluster(pCaloHit, pCurrentClusterList, std::numeric_limits<float>::max()));
            RETURN_ON_FAILURE(KestovaContentApi::AddToCluster(*this, pCluster, pCaloHit));
        }
        else
        {
            const Cluster *pCluster(nullptr);
            object_creation::ClusterParameters parameters;
            parameters.m_caloHitList.push_back(pCaloHit);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(*this, parameters, pCluster));
        }
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode CreateClustersDaughterAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NClustersToMake", m_nClustersToMake));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
