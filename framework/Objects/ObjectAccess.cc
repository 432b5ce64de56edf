/*
 * Changes event objects that callers hold as const, by casting the const away and writing their
 * members directly. Moving hits brings both clusters to their final state before the position
 * index hears of either. The metadata setters copy just the fields that were set, so a partly
 * filled record leaves the other members as they were.
 */
#include "Objects/ObjectAccess.h"

namespace kestova
{

void ObjectAccess::MoveCaloHits(const Cluster *const pClusterToEnlarge, const Cluster *const pClusterToEmpty)
{
    Cluster &clusterToEnlarge(*const_cast<Cluster *>(pClusterToEnlarge));
    Cluster &clusterToEmpty(*const_cast<Cluster *>(pClusterToEmpty));

    for (const CaloHit *const pCaloHit : clusterToEmpty.m_caloHitList)
        clusterToEnlarge.AddCaloHit(pCaloHit);

    for (const CaloHit *const pCaloHit : clusterToEmpty.m_isolatedCaloHitList)
        clusterToEnlarge.AddIsolatedCaloHit(pCaloHit);

    // The hits now belong to the enlarged cluster, so the lists are cleared without changing any
    // hit's availability here.
    clusterToEmpty.m_caloHitList.clear();
    clusterToEmpty.m_isolatedCaloHitList.clear();
    clusterToEmpty.m_layerSums.clear();
    clusterToEmpty.UpdateLayerBounds();
    clusterToEmpty.m_electromagneticEnergy = 0.;
    clusterToEmpty.m_hadronicEnergy = 0.;
    clusterToEmpty.m_inputEnergy = 0.;
    // Each cluster is reported once, after all the hits have moved, not once for each hit.
    PositionIndex<Cluster>::OnMoved(pClusterToEnlarge);
    PositionIndex<Cluster>::OnMoved(pClusterToEmpty);
}

void ObjectAccess::SetVertexMetadata(const Vertex *const pVertex, const object_creation::VertexMetadata &metadata)
{
    Vertex &vertex(*const_cast<Vertex *>(pVertex));

    if (metadata.m_vertexLabel.IsInitialized())
        vertex.m_vertexLabel = metadata.m_vertexLabel.Get();

    if (metadata.m_vertexType.IsInitialized())
        vertex.m_vertexType = metadata.m_vertexType.Get();
}

void ObjectAccess::SetPfoMetadata(const ParticleFlowObject *const pPfo, const object_creation::ParticleFlowObjectMetadata &metadata)
{
    ParticleFlowObject &pfo(*const_cast<ParticleFlowObject *>(pPfo));

    // A record with just the charge set changes m_charge alone; no value here is derived from
    // another.
    if (metadata.m_particleId.IsInitialized())
        pfo.m_particleId = metadata.m_particleId.Get();

    if (metadata.m_charge.IsInitialized())
        pfo.m_charge = metadata.m_charge.Get();

    if (metadata.m_mass.IsInitialized())
        pfo.m_mass = metadata.m_mass.Get();

    if (metadata.m_energy.IsInitialized())
        pfo.m_energy = metadata.m_energy.Get();

    if (metadata.m_momentum.IsInitialized())
        pfo.m_momentum = metadata.m_momentum.Get();
}

} // namespace kestova
