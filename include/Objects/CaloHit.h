#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"

namespace kestova
{

class ObjectAccess;

/// A calorimeter hit. Made by a hit factory from a CaloHitParameters record whose every field is set; the framework
/// then gives it its pseudo layer and tracks whether a cluster holds it.
class CaloHit
{
public:
    /// Builds the standard fields; throws STATUS_CODE_NOT_INITIALIZED if a field of the record is unset.
    explicit CaloHit(const object_creation::CaloHitParameters &parameters);
    CaloHit(const CaloHit &) = delete;
    CaloHit &operator=(const CaloHit &) = delete;
    virtual ~CaloHit();

    const CartesianVector &GetPositionVector() const { return m_positionVector; }
    const CartesianVector &GetExpectedDirection() const { return m_expectedDirection; }
    const CartesianVector &GetCellNormalVector() const { return m_cellNormalVector; }
    CellGeometry GetCellGeometry() const { return m_cellGeometry; }
    float GetCellSize0() const { return m_cellSize0; }
    float GetCellSize1() const { return m_cellSize1; }
    float GetCellThickness() const { return m_cellThickness; }
    float GetNCellRadiationLengths() const { return m_nCellRadiationLengths; }
    float GetNCellInteractionLengths() const { return m_nCellInteractionLengths; }
    float GetTime() const { return m_time; }
    float GetInputEnergy() const { return m_inputEnergy; }
    float GetMipEquivalentEnergy() const { return m_mipEquivalentEnergy; }
    float GetElectromagneticEnergy() const { return m_electromagneticEnergy; }
    float GetHadronicEnergy() const { return m_hadronicEnergy; }
    bool IsDigital() const { return m_isDigital; }
    HitType GetHitType() const { return m_hitType; }
    HitRegion GetHitRegion() const { return m_hitRegion; }
    unsigned int GetLayer() const { return m_layer; }
    bool IsInOuterSamplingLayer() const { return m_isInOuterSamplingLayer; }
    const void *GetParentAddress() const { return m_pParentAddress; }

    /// The pseudo layer that the framework's pseudo-layer plugin gave the hit when it was made.
    unsigned int GetPseudoLayer() const { return m_pseudoLayer; }

private:
    CartesianVector m_positionVector;
    CartesianVector m_expectedDirection;
    CartesianVector m_cellNormalVector;
    CellGeometry m_cellGeometry;
    float m_cellSize0;
    float m_cellSize1;
    float m_cellThickness;
    float m_nCellRadiationLengths;
    float m_nCellInteractionLengths;
    float m_time;
    float m_inputEnergy;
    float m_mipEquivalentEnergy;
    float m_electromagneticEnergy;
    float m_hadronicEnergy;
    bool m_isDigital;
    HitType m_hitType;
    HitRegion m_hitRegion;
    unsigned int m_layer;
    bool m_isInOuterSamplingLayer;
    bool m_isAvailable;
    unsigned int m_pseudoLayer;
    const void *m_pParentAddress;

    friend class ObjectAccess;
};

} // namespace kestova
