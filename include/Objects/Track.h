/*
 * Holds one track's parameters as plain values, read through const getters that neither compute
 * nor check anything. With no setters, changes after construction can come only from the class
 * itself, its friend or an assignment-free path such as a cast.
 */
#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"

namespace kestova
{

class ObjectAccess;

/// A reconstructed track, given by the client as input.
class Track
{
public:
    /// Throws STATUS_CODE_NOT_INITIALIZED if a field of the record is unset.
    explicit Track(const object_creation::TrackParameters &parameters);
    // A copy would have another address, and clusters refer to their seed track by pointer.
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;
    virtual ~Track() = default;

    float GetD0() const { return m_d0; }
    float GetZ0() const { return m_z0; }
    int GetParticleId() const { return m_particleId; }
    int GetCharge() const { return m_charge; }
    float GetMass() const { return m_mass; }
    const CartesianVector &GetMomentumAtDca() const { return m_momentumAtDca; }
    const CartesianVector &GetPositionAtStart() const { return m_positionAtStart; }
    const CartesianVector &GetPositionAtEnd() const { return m_positionAtEnd; }
    const void *GetParentAddress() const { return m_pParentAddress; }

private:
    float m_d0;
    float m_z0;
    int m_particleId;
    int m_charge;
    float m_mass;
    CartesianVector m_momentumAtDca;
    CartesianVector m_positionAtStart;
    CartesianVector m_positionAtEnd;
    // Untyped and not owned: the defaulted destructor leaves whatever it points to alone.
    const void *m_pParentAddress;

    friend class ObjectAccess;
};

} // namespace kestova
