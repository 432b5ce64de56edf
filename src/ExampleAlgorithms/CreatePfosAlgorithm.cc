/*
 * Builds one particle flow object for each available cluster in the current list, attaching the
 * closest vertex if there is one and it is still available. The clusters and vertices must
 * therefore have been made current beforehand. The new objects collect in a temporary list, which
 * is saved under the configured name and made current unless it is empty.
 */
#include "ExampleAlgorithms/CreatePfosAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleHelpers/ExampleHelper.h"
#include "Helpers/XmlHelper.h"
#include "Objects/Cluster.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Vertex.h"

#include <limits>

namespace brellis
{

using namespace kestova;

Algorithm *CreatePfosAlgorithm::Factory::CreateAlgorithm() const
{
    return new CreatePfosAlgorithm;
}

StatusCode CreatePfosAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "OutputListName", m_outputListName));

    return STATUS_CODE_SUCCESS;
}

StatusCode CreatePfosAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    const VertexList *pVertexList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pVertexList));

    const PfoList *pTemporaryList(nullptr);
    std::string temporaryListName;
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName));

    for (const Cluster *const pCluster : *pClusterList)
    {
        // A cluster that is already in use is passed over, so it gets no second pfo.
        if (!KestovaContentApi::IsAvailable(*this, pCluster))
            continue;

        object_creation::ParticleFlowObjectCreation parameters;
        // The particle properties are all set to zero; nothing is worked out from the cluster's
        // hits.
        parameters.m_charge = 0;
        parameters.m_energy = 0.f;
        parameters.m_mass = 0.f;
        parameters.m_momentum = CartesianVector(0.f, 0.f, 0.f);
        parameters.m_particleId = 0;
        parameters.m_clusterList.push_back(pCluster);

        try
        {
            // The square of the largest float is infinite, so every vertex at a finite distance is a candidate.
            const Vertex *const pVertex(
                ExampleHelper::FindClosestVertex(pCluster, pVertexList, std::numeric_limits<float>::max()));

            // Only the closest vertex is considered. If it is already taken, the next closest is
            // not tried and the pfo is made without a vertex.
            if (KestovaContentApi::IsAvailable(*this, pVertex))
                parameters.m_vertexList.push_back(pVertex);
        }
        catch (const StatusCodeException &)
        {
            // No vertex to be had: the pfo is made without one.
        }

        const ParticleFlowObject *pPfo(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::ParticleFlowObject::Create(*this, parameters, pPfo));
    }

    // The temporary list was made current before the loop, so each Create has added to it; if
    // every cluster was skipped there is nothing to save.
    if (!pTemporaryList->empty())
    {
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Pfo>(*this, m_outputListName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Pfo>(*this, m_outputListName));
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
