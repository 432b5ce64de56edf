#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"

namespace kestova
{

class ObjectAccess;

/// A particle flow object: a particle hypothesis made of clusters, tracks and vertices.
class ParticleFlowObject
{
public:
    /// Throws STATUS_CODE_NOT_INITIALIZED if a metadata field of the record is unset.
    explicit ParticleFlowObject(const object_creation::ParticleFlowObjectCreation &parameters);
    ParticleFlowObject(const ParticleFlowObject &) = delete;
    ParticleFlowObject &operator=(const ParticleFlowObject &) = delete;
    virtual ~ParticleFlowObject() = default;

    int GetParticleId() const { return m_particleId; }
    int GetCharge() const { return m_charge; }
    float GetMass() const { return m_mass; }
    float GetEnergy() const { return m_energy; }
    const CartesianVector &GetMomentum() const { return m_momentum; }
    const ClusterList &GetClusterList() const { return m_clusterList; }
    const TrackList &GetTrackList() const { return m_trackList; }
    const VertexList &GetVertexList() const { return m_vertexList; }

private:
    int m_particleId;
    int m_charge;
    float m_mass;
    float m_energy;
    CartesianVector m_momentum;
    ClusterList m_clusterList;
    TrackList m_trackList;
    VertexList m_vertexList;

    friend class ObjectAccess;
};

} // namespace kestova
