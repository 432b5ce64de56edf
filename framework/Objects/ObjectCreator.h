#pragma once

#include "Kestova/ObjectCreation.h"
#include "Kestova/ObjectFactory.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

namespace kestova
{

class KestovaImpl;

/// Makes the event's objects from their parameter records, for content (object_creation::...::Create) and for client
/// input: builds each through its factory, checks what it may hold (available hits, clusters and vertices named once,
/// a temporary current list), gives hits their pseudo layer, and hands it to the manager of its type.
class ObjectCreator
{
public:
    explicit ObjectCreator(KestovaImpl &kestovaImpl);
    ObjectCreator(const ObjectCreator &) = delete;
    ObjectCreator &operator=(const ObjectCreator &) = delete;

    StatusCode CreateCaloHit(const object_creation::CaloHitParameters &parameters, const CaloHit *&pCaloHit,
                             const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory);
    StatusCode CreateTrack(const object_creation::TrackParameters &parameters, const Track *&pTrack,
                           const ObjectFactory<object_creation::TrackParameters, Track> &factory);
    StatusCode CreateMCParticle(const object_creation::MCParticleParameters &parameters, const MCParticle *&pMCParticle,
                                const ObjectFactory<object_creation::MCParticleParameters, MCParticle> &factory);
    StatusCode CreateCluster(const object_creation::ClusterParameters &parameters, const Cluster *&pCluster,
                             const ObjectFactory<object_creation::ClusterParameters, Cluster> &factory);
    StatusCode CreateVertex(const object_creation::VertexParameters &parameters, const Vertex *&pVertex,
                            const ObjectFactory<object_creation::VertexParameters, Vertex> &factory);
    StatusCode CreatePfo(const object_creation::ParticleFlowObjectCreation &parameters, const ParticleFlowObject *&pPfo,
                         const ObjectFactory<object_creation::ParticleFlowObjectCreation, ParticleFlowObject> &factory);

private:
    KestovaImpl &m_kestovaImpl;
};

} // namespace kestova
