#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"

namespace kestova
{

class ObjectAccess;

/// A Monte Carlo truth particle, given by the client as input.
class MCParticle
{
public:
    /// Throws STATUS_CODE_NOT_INITIALIZED if a field of the record is unset.
    explicit MCParticle(const object_creation::MCParticleParameters &parameters);
    MCParticle(const MCParticle &) = delete;
    MCParticle &operator=(const MCParticle &) = delete;
    virtual ~MCParticle() = default;

    float GetEnergy() const { return m_energy; }
    const CartesianVector &GetMomentum() const { return m_momentum; }
    const CartesianVector &GetVertex() const { return m_vertex; }
    const CartesianVector &GetEndpoint() const { return m_endpoint; }
    int GetParticleId() const { return m_particleId; }
    const void *GetParentAddress() const { return m_pParentAddress; }

private:
    float m_energy;
    CartesianVector m_momentum;
    CartesianVector m_vertex;
    CartesianVector m_endpoint;
    int m_particleId;
    const void *m_pParentAddress;

    friend class ObjectAccess;
};

} // namespace kestova
