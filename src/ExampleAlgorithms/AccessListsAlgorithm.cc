/*
 * Fetches the current list of six object types in turn and, if a name is configured, one further
 * calo hit list by that name. The lists are neither read nor changed: the run succeeds when each
 * fetch does and stops at the first that fails.
 */
#include "ExampleAlgorithms/AccessListsAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"

namespace brellis
{

using namespace kestova;

Algorithm *AccessListsAlgorithm::Factory::CreateAlgorithm() const
{
    return new AccessListsAlgorithm;
}

StatusCode AccessListsAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // The tag is optional. When it is absent the name is left as it was, and an empty name makes
    // Run skip the lookup by name.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "RequestedCaloHitListName", m_requestedCaloHitListName));

    return STATUS_CODE_SUCCESS;
}

StatusCode AccessListsAlgorithm::Run()
{
    const CaloHitList *pCurrentCaloHitList(nullptr);
    // The type of the pointer passed in decides which kind of list is fetched, so the same call
    // form serves all six.
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentCaloHitList));

    const MCParticleList *pMCParticleList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pMCParticleList));

    const TrackList *pTrackList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pTrackList));

    const ClusterList *pCurrentClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentClusterList));

    const VertexList *pCurrentVertexList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentVertexList));

    const PfoList *pCurrentPfoList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCurrentPfoList));

    if (!m_requestedCaloHitListName.empty())
    {
        const CaloHitList *pNamedCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetList(*this, m_requestedCaloHitListName, pNamedCaloHitList));
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
