/*
 * Builds event objects for tests from within a running algorithm. Each kind follows the same path:
 * a temporary list is made current, the objects are created, the list is saved under the given
 * name, and the saved list becomes the current one. The order matters because the create and save
 * calls name no source list. A failing step returns its status at once, so later steps are not
 * reached.
 */
#include "EventObjectBuilder.h"

#include "Objects/CaloHit.h"

namespace brellis_test
{

using namespace kestova;

// The indices refer to the hit list that is current on entry. Groups {0, 1} and {4} give a cluster
// of the first two hits and a cluster of the fifth. Unlike MakeClusters, this does not look at
// whether a hit is available, and an empty group goes to Create as it stands.
StatusCode EventObjectBuilder::CreateClusters(const Algorithm &algorithm, const std::vector<std::vector<unsigned int>> &hitGroups,
                                              const std::string &listName)
{
    const CaloHitList *pCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
    const ClusterList *pClusterList(nullptr);
    std::string temporaryListName;
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, temporaryListName));

    for (const std::vector<unsigned int> &hitGroup : hitGroups)
    {
        object_creation::ClusterParameters parameters;

        // at() checks the index, so a group that names a hit beyond the list throws instead of
        // reading past its end.
        for (const unsigned int index : hitGroup)
            parameters.m_caloHitList.push_back(pCaloHitList->at(index));

        const Cluster *pCluster(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
    }

    RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, listName));
    return KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, listName);
}

StatusCode EventObjectBuilder::CreateVertices(const Algorithm &algorithm, const std::vector<CartesianVector> &positions,
                                              const std::string &listName)
{
    const VertexList *pVertexList(nullptr);
    std::string temporaryListName;
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pVertexList, temporaryListName));

    for (const CartesianVector &position : positions)
    {
        object_creation::VertexParameters parameters;
        parameters.m_position = position;
        parameters.m_vertexLabel = VERTEX_INTERACTION;
        parameters.m_vertexType = VERTEX_3D;
        const Vertex *pVertex(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::Vertex::Create(algorithm, parameters, pVertex));
    }

    RETURN_ON_FAILURE(KestovaContentApi::SaveList<Vertex>(algorithm, listName));
    return KestovaContentApi::ReplaceCurrentList<Vertex>(algorithm, listName);
}

StatusCode EventObjectBuilder::CreatePfo(const Algorithm &algorithm, const ClusterList &clusterList, const VertexList &vertexList,
                                         const std::string &listName)
{
    // The outer braces make the vector and the inner ones its single pair.
    return CreatePfos(algorithm, {{clusterList, vertexList}}, listName);
}

StatusCode EventObjectBuilder::CreatePfos(const Algorithm &algorithm,
                                          const std::vector<std::pair<ClusterList, VertexList>> &constituents,
                                          const std::string &listName)
{
    const PfoList *pPfoList(nullptr);
    std::string temporaryListName;
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pPfoList, temporaryListName));

    for (const auto &[clusterList, vertexList] : constituents)
    {
        object_creation::ParticleFlowObjectCreation parameters;
        // 211 is the PDG code of the positive pion, which the charge and mass match. The energy is
        // set on its own, not worked out from the momentum, whose magnitude is about 3.74.
        parameters.m_particleId = 211;
        parameters.m_charge = 1;
        parameters.m_mass = 0.14f;
        parameters.m_energy = 7.f;
        parameters.m_momentum = CartesianVector(1.f, 2.f, 3.f);
        parameters.m_clusterList = clusterList;
        parameters.m_vertexList = vertexList;
        const ParticleFlowObject *pPfo(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::ParticleFlowObject::Create(algorithm, parameters, pPfo));
    }

    RETURN_ON_FAILURE(KestovaContentApi::SaveList<Pfo>(algorithm, listName));
    return KestovaContentApi::ReplaceCurrentList<Pfo>(algorithm, listName);
}

} // namespace brellis_test
