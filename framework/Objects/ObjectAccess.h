#pragma once

#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Vertex.h"

#include "Index/PositionIndex.h"

namespace kestova
{

/// Counts the centroids computed from a cluster's position sums (as hits join or leave, or for a layer other than
/// the inner one); reading the inner layer's centroid computes nothing. One count per thread, so that instances on
/// several threads do not contend for it.
extern thread_local unsigned long long g_nClusterCentroidComputations;

/// The framework's write access to the event objects that content sees as const. Changes to a cluster's hits are
/// passed on to the position index of the list holding it.
class ObjectAccess
{
public:
    static bool IsAvailable(const CaloHit *const pCaloHit) { return pCaloHit->m_isAvailable; }
    static bool IsAvailable(const Cluster *const pCluster) { return pCluster->m_isAvailable; }
    static bool IsAvailable(const Vertex *const pVertex) { return pVertex->m_isAvailable; }

    static void SetAvailability(const CaloHit *const pCaloHit, const bool isAvailable)
    {
        const_cast<CaloHit *>(pCaloHit)->m_isAvailable = isAvailable;
    }

    static void SetAvailability(const Cluster *const pCluster, const bool isAvailable)
    {
        const_cast<Cluster *>(pCluster)->m_isAvailable = isAvailable;
    }

    static void SetAvailability(const Vertex *const pVertex, const bool isAvailable)
    {
        const_cast<Vertex *>(pVertex)->m_isAvailable = isAvailable;
    }

    static void SetPseudoLayer(const CaloHit *const pCaloHit, const unsigned int pseudoLayer)
    {
        const_cast<CaloHit *>(pCaloHit)->m_pseudoLayer = pseudoLayer;
    }

    static void AddCaloHit(const Cluster *const pCluster, const CaloHit *const pCaloHit)
    {
        const_cast<Cluster *>(pCluster)->AddCaloHit(pCaloHit);
        PositionIndex<Cluster>::OnMoved(pCluster);
    }

    static void AddIsolatedCaloHit(const Cluster *const pCluster, const CaloHit *const pCaloHit)
    {
        const_cast<Cluster *>(pCluster)->AddIsolatedCaloHit(pCaloHit);
    }

    static void RemoveCaloHit(const Cluster *const pCluster, const CaloHit *const pCaloHit)
    {
        const_cast<Cluster *>(pCluster)->RemoveCaloHit(pCaloHit);
        PositionIndex<Cluster>::OnMoved(pCluster);
    }

    /// Moves every hit of the second cluster into the first; the second is left empty.
    static void MoveCaloHits(const Cluster *const pClusterToEnlarge, const Cluster *const pClusterToEmpty);

    static void SetParticleId(const Cluster *const pCluster, const int particleId)
    {
        const_cast<Cluster *>(pCluster)->m_particleId = particleId;
    }

    static void SetVertexMetadata(const Vertex *const pVertex, const object_creation::VertexMetadata &metadata);
    static void SetPfoMetadata(const ParticleFlowObject *const pPfo, const object_creation::ParticleFlowObjectMetadata &metadata);
};

} // namespace kestova
