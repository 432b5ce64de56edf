/*
 * Places one vertex per cluster of the current list, at the centroid of the cluster's innermost
 * pseudo layer. The vertices collect in a temporary list, which is saved under the configured name
 * and made current unless it is empty.
 */
#include "ExampleAlgorithms/CreateVerticesAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"
#include "Objects/Cluster.h"
#include "Objects/Vertex.h"

namespace brellis
{

using namespace kestova;

Algorithm *CreateVerticesAlgorithm::Factory::CreateAlgorithm() const
{
    return new CreateVerticesAlgorithm;
}

StatusCode CreateVerticesAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "OutputListName", m_outputListName));

    return STATUS_CODE_SUCCESS;
}

StatusCode CreateVerticesAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    const VertexList *pTemporaryList(nullptr);
    std::string temporaryListName;
    // Has to precede the loop, since each vertex created goes into the list that is current at the
    // time.
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName));

    for (const Cluster *const pCluster : *pClusterList)
    {
        object_creation::VertexParameters parameters;
        // Uses the hits of the first occupied layer only, so the vertex marks where the cluster
        // starts and not its overall middle.
        parameters.m_position = pCluster->GetCentroid(pCluster->GetInnerPseudoLayer());
        parameters.m_vertexLabel = VERTEX_START;
        parameters.m_vertexType = VERTEX_3D;

        const Vertex *pVertex(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::Vertex::Create(*this, parameters, pVertex));
    }

    if (!pTemporaryList->empty())
    {
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Vertex>(*this, m_outputListName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Vertex>(*this, m_outputListName));
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
