/*
 * Replaces a limited number of clusters by smaller fragments made from their hits. For each
 * original, Run opens a fragmentation, has PerformFragmentation fill the empty cluster list that
 * is then current, and closes the fragmentation by naming the list to save and the list to delete.
 * The three steps must keep this order, since PerformFragmentation finds its input and output only
 * through the current lists.
 */
#include "ExampleAlgorithms/FragmentClustersAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleHelpers/ExampleHelper.h"
#include "Helpers/XmlHelper.h"

#include <limits>
#include <string>

namespace brellis
{

using namespace kestova;

Algorithm *FragmentClustersAlgorithm::Factory::CreateAlgorithm() const
{
    return new FragmentClustersAlgorithm;
}

FragmentClustersAlgorithm::FragmentClustersAlgorithm() : m_nClustersToFragment(1), m_nFragmentsPerCluster(2) {}

StatusCode FragmentClustersAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    unsigned int nClustersFragmented(0);

    // Each closed fragmentation changes the live list, so walk a copy.
    const ClusterList localClusterList(*pClusterList);

    for (const Cluster *const pOriginalCluster : localClusterList)
    {
        // Counting before the test lets exactly the configured number through: with a limit of 1,
        // the second cluster raises the count to 2 and ends the loop.
        if (++nClustersFragmented > m_nClustersToFragment)
            break;

        // The interface takes a list, so the cluster is wrapped in a list of one and each original
        // has a fragmentation of its own.
        const ClusterList originalClusterList(1, pOriginalCluster);
        std::string originalClustersListName, fragmentClustersListName;

        RETURN_ON_FAILURE(KestovaContentApi::InitializeFragmentation(*this, originalClusterList, originalClustersListName,
                                                                     fragmentClustersListName));
        RETURN_ON_FAILURE(this->PerformFragmentation());

        // The fragments are always the ones kept here. Swapping these two names would keep the
        // original cluster and drop the fragments.
        const std::string clusterListToSaveName(fragmentClustersListName);
        const std::string clusterListToDeleteName(originalClustersListName);
        RETURN_ON_FAILURE(KestovaContentApi::EndFragmentation(*this, clusterListToSaveName, clusterListToDeleteName));
    }

    return STATUS_CODE_SUCCESS;
}

// Seeds fragments from the first available hits until the wanted number exists, then adds each
// further hit to the closest one.
StatusCode FragmentClustersAlgorithm::PerformFragmentation() const
{
    const ClusterList *pCurrentClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentClusterList));

    // Guards the order of calls: a list with clusters in it means the current list is not a fresh
    // one for fragments, and its contents would upset the count below.
    if (!pCurrentClusterList->empty())
        return STATUS_CODE_NOT_ALLOWED;

    const CaloHitList *pCurrentCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentCaloHitList));

    for (const CaloHit *const pCaloHit : *pCurrentCaloHitList)
    {
        if (!KestovaContentApi::IsAvailable(*this, pCaloHit))
            continue;

        // The list grows with each Create, so its size is the number of fragments so far. With two
        // fragments wanted and five available hits, two hits seed and three are added; with a
        // single hit there is only one fragment.
        if (pCurrentClusterList->size() >= m_nFragmentsPerCluster)
        {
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

StatusCode FragmentClustersAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // Both tags are compulsory, so the constructor's values 1 and 2 do not cover a missing one.
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NClustersToFragment", m_nClustersToFragment));
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NFragmentsPerCluster", m_nFragmentsPerCluster));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
