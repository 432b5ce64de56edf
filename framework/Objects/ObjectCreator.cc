/*
 * Turns parameter records into event objects owned by the managers of one instance. A factory
 * builds the object, a unique_ptr holds it while it is completed, and Adopt passes ownership to
 * the manager, leaving the caller a const pointer. Clusters, vertices and pfos need a temporary
 * current list, which is tested before the factory runs. Availability is the shared state that
 * keeps a hit, cluster or vertex from being used twice: a cluster claims its hits before it is
 * built and gives them back on failure, while a pfo claims its parts after it has been adopted.
 */
#include "Objects/ObjectCreator.h"

// Up to the instance: a new object takes its pseudo layer from the instance's plugins and goes to its manager there.
#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"

namespace kestova
{

ObjectCreator::ObjectCreator(KestovaImpl &kestovaImpl) : m_kestovaImpl(kestovaImpl) {}

StatusCode ObjectCreator::CreateCaloHit(const object_creation::CaloHitParameters &parameters, const CaloHit *&pCaloHit,
                                        const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory)
{
    const CaloHit *pNewCaloHit(nullptr);

    try
    {
        const StatusCode statusCode(factory.Create(parameters, pNewCaloHit));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            // A factory may hand over an object and still report failure; it is destroyed here,
            // and deleting null does nothing.
            delete pNewCaloHit;
            return statusCode;
        }
    }
    catch (const StatusCodeException &exception)
    {
        return exception.GetStatusCode();
    }

    // Success without an object counts as a failure, since the code below reads the hit.
    if (!pNewCaloHit)
        return STATUS_CODE_FAILURE;

    // Ownership is taken before the plugin is called, so the hit is freed if the plugin throws;
    // such an exception is not caught here.
    std::unique_ptr<CaloHit> pOwnedCaloHit(const_cast<CaloHit *>(pNewCaloHit));
    const PseudoLayerPlugin *const pPseudoLayerPlugin(m_kestovaImpl.GetPluginManager().GetPseudoLayerPlugin());
    // Without a plugin the hit's own layer serves as its pseudo layer. It is set before Adopt, so
    // the hit already has it when it enters the manager's list.
    ObjectAccess::SetPseudoLayer(pNewCaloHit, pPseudoLayerPlugin
                                                  ? pPseudoLayerPlugin->GetPseudoLayer(pNewCaloHit->GetPositionVector())
                                                  : pNewCaloHit->GetLayer());

    const StatusCode statusCode(m_kestovaImpl.GetManager<CaloHit>().Adopt(std::move(pOwnedCaloHit)));

    // The raw pointer outlives the move, but a failed Adopt destroys the hit, so the caller
    // receives the address on success only.
    if (STATUS_CODE_SUCCESS == statusCode)
        pCaloHit = pNewCaloHit;

    return statusCode;
}

namespace
{

/// Builds an object through a factory, turning a thrown status into a returned one; the caller owns the result.
template <typename PARAMETERS, typename OBJECT>
StatusCode Build(const ObjectFactory<PARAMETERS, OBJECT> &factory, const PARAMETERS &parameters, std::unique_ptr<OBJECT> &pObject)
{
    const OBJECT *pNewObject(nullptr);
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    try
    {
        statusCode = factory.Create(parameters, pNewObject);
    }
    catch (const StatusCodeException &exception)
    {
        statusCode = exception.GetStatusCode();
    }

    // Ownership is taken whatever the status, so an object handed over before a failure or a
    // caught exception is freed by the reset below. On return, pObject is non-null exactly when
    // the status is success.
    pObject.reset(const_cast<OBJECT *>(pNewObject));

    if ((STATUS_CODE_SUCCESS == statusCode) && !pObject)
        statusCode = STATUS_CODE_FAILURE;

    if (STATUS_CODE_SUCCESS != statusCode)
        pObject.reset();

    return statusCode;
}

} // namespace

StatusCode ObjectCreator::CreateTrack(const object_creation::TrackParameters &parameters, const Track *&pTrack,
                                      const ObjectFactory<object_creation::TrackParameters, Track> &factory)
{
    std::unique_ptr<Track> pNewTrack;
    const StatusCode statusCode(Build(factory, parameters, pNewTrack));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The address is read before the move, which leaves pNewTrack null.
    pTrack = pNewTrack.get();
    return m_kestovaImpl.GetManager<Track>().Adopt(std::move(pNewTrack));
}

StatusCode ObjectCreator::CreateMCParticle(const object_creation::MCParticleParameters &parameters,
                                           const MCParticle *&pMCParticle,
                                           const ObjectFactory<object_creation::MCParticleParameters, MCParticle> &factory)
{
    std::unique_ptr<MCParticle> pNewMCParticle;
    const StatusCode statusCode(Build(factory, parameters, pNewMCParticle));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pMCParticle = pNewMCParticle.get();
    return m_kestovaImpl.GetManager<MCParticle>().Adopt(std::move(pNewMCParticle));
}

StatusCode ObjectCreator::CreateCluster(const object_creation::ClusterParameters &parameters, const Cluster *&pCluster,
                                        const ObjectFactory<object_creation::ClusterParameters, Cluster> &factory)
{
    // Both conditions are tested before any hit is claimed, so this refusal has nothing to undo. A
    // temporary current list is still refused when the transaction manager counts it as an
    // originals list.
    if (!m_kestovaImpl.GetManager<Cluster>().IsCurrentListTemporary() ||
        m_kestovaImpl.GetTransactionManager().IsOriginalsList(m_kestovaImpl.GetManager<Cluster>().GetCurrentListName()))
        return STATUS_CODE_NOT_ALLOWED;

    // One hit, one isolated hit or a track is enough: two empty hit lists with the track set pass
    // this test.
    if (parameters.m_caloHitList.empty() && parameters.m_isolatedCaloHitList.empty() && !parameters.m_pTrack.IsInitialized())
        return STATUS_CODE_INVALID_PARAMETER;

    // Every hit must be available, and named once: mark them as they are checked, and undo on refusal.
    CaloHitList claimedCaloHits;
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    // One pass over both lists also catches a hit named in each. With hits {a, b} and isolated
    // hits {b}, a and b are claimed first, the second b is then found unavailable and gives
    // STATUS_CODE_NOT_ALLOWED, and both are released below.
    for (const CaloHitList *const pCaloHitList : {&parameters.m_caloHitList, &parameters.m_isolatedCaloHitList})
    {
        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            if (!pCaloHit)
            {
                statusCode = STATUS_CODE_INVALID_PARAMETER;
                break;
            }

            if (!ObjectAccess::IsAvailable(pCaloHit))
            {
                statusCode = STATUS_CODE_NOT_ALLOWED;
                break;
            }

            // A hit is recorded only after passing the availability test, so the undo never frees
            // a hit that was already in use before this call.
            ObjectAccess::SetAvailability(pCaloHit, false);
            claimedCaloHits.push_back(pCaloHit);
        }
    }

    std::unique_ptr<Cluster> pNewCluster;

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = Build(factory, parameters, pNewCluster);

    // Taken before the move empties pNewCluster; it is null when nothing was built, and is then
    // not used.
    const Cluster *const pNewClusterAddress(pNewCluster.get());

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = m_kestovaImpl.GetManager<Cluster>().Adopt(std::move(pNewCluster));

    // Refused hits, a failed build and a failed Adopt all end here, so the claims are undone in
    // one place. On success the hits stay unavailable.
    if (STATUS_CODE_SUCCESS != statusCode)
    {
        for (const CaloHit *const pCaloHit : claimedCaloHits)
            ObjectAccess::SetAvailability(pCaloHit, true);

        return statusCode;
    }

    pCluster = pNewClusterAddress;
    return STATUS_CODE_SUCCESS;
}

StatusCode ObjectCreator::CreateVertex(const object_creation::VertexParameters &parameters, const Vertex *&pVertex,
                                       const ObjectFactory<object_creation::VertexParameters, Vertex> &factory)
{
    // Adopt would refuse a list that is not temporary as well, but testing here avoids running the
    // factory for a vertex that could not be kept.
    if (!m_kestovaImpl.GetManager<Vertex>().IsCurrentListTemporary())
        return STATUS_CODE_NOT_ALLOWED;

    std::unique_ptr<Vertex> pNewVertex;
    const StatusCode statusCode(Build(factory, parameters, pNewVertex));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    const Vertex *const pNewVertexAddress(pNewVertex.get());
    const StatusCode adoptStatusCode(m_kestovaImpl.GetManager<Vertex>().Adopt(std::move(pNewVertex)));

    // A vertex refused by Adopt has been destroyed with its unique_ptr, so its address is not
    // given to the caller.
    if (STATUS_CODE_SUCCESS == adoptStatusCode)
        pVertex = pNewVertexAddress;

    return adoptStatusCode;
}

StatusCode ObjectCreator::CreatePfo(const object_creation::ParticleFlowObjectCreation &parameters,
                                    const ParticleFlowObject *&pPfo,
                                    const ObjectFactory<object_creation::ParticleFlowObjectCreation, ParticleFlowObject> &factory)
{
    if (!m_kestovaImpl.GetManager<ParticleFlowObject>().IsCurrentListTemporary())
        return STATUS_CODE_NOT_ALLOWED;

    for (const Cluster *const pCluster : parameters.m_clusterList)
    {
        // Holds comes first because it compares addresses only, whereas IsAvailable reads the
        // cluster.
        if (!m_kestovaImpl.GetManager<Cluster>().Holds(pCluster))
            return STATUS_CODE_NOT_FOUND;

        if (!ObjectAccess::IsAvailable(pCluster))
            return STATUS_CODE_NOT_ALLOWED;
    }

    for (const Vertex *const pVertex : parameters.m_vertexList)
    {
        if (!m_kestovaImpl.GetManager<Vertex>().Holds(pVertex))
            return STATUS_CODE_NOT_FOUND;

        if (!ObjectAccess::IsAvailable(pVertex))
            return STATUS_CODE_NOT_ALLOWED;
    }

    // Nothing is marked during the checks above, so a cluster named twice passes them and has to
    // be found by comparing pairs. For {a, b, a}, i = 2 and j = 0 match and give
    // STATUS_CODE_INVALID_PARAMETER. The cost grows with the square of the list length.
    for (std::size_t i = 0; i < parameters.m_clusterList.size(); ++i)
    {
        for (std::size_t j = 0; j < i; ++j)
        {
            if (parameters.m_clusterList[i] == parameters.m_clusterList[j])
                return STATUS_CODE_INVALID_PARAMETER;
        }
    }

    for (std::size_t i = 0; i < parameters.m_vertexList.size(); ++i)
    {
        for (std::size_t j = 0; j < i; ++j)
        {
            if (parameters.m_vertexList[i] == parameters.m_vertexList[j])
                return STATUS_CODE_INVALID_PARAMETER;
        }
    }

    std::unique_ptr<ParticleFlowObject> pNewPfo;
    const StatusCode statusCode(Build(factory, parameters, pNewPfo));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    const ParticleFlowObject *const pNewPfoAddress(pNewPfo.get());
    const StatusCode adoptStatusCode(m_kestovaImpl.GetManager<ParticleFlowObject>().Adopt(std::move(pNewPfo)));

    if (STATUS_CODE_SUCCESS != adoptStatusCode)
        return adoptStatusCode;

    // Parts are claimed only once the pfo is adopted, so the earlier returns need no undo. The
    // lists are read from the new pfo, not from the record, so what is marked is what the pfo
    // holds.
    for (const Cluster *const pCluster : pNewPfoAddress->GetClusterList())
        ObjectAccess::SetAvailability(pCluster, false);

    for (const Vertex *const pVertex : pNewPfoAddress->GetVertexList())
        ObjectAccess::SetAvailability(pVertex, false);

    pPfo = pNewPfoAddress;
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
