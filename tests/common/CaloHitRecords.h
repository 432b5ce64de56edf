#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"

namespace brellis_test
{

/// Fills every field of a hit record at a position: unit cell values, energies as given, a rectangular ECAL cell in
/// the barrel, the layer as given. Header only, so that test programs without GoogleTest can use it too.
inline void FillCaloHitParameters(object_creation::CaloHitParameters &parameters, const float x, const float y,
    const float z, const unsigned int layer = 0, const float energy = 1.f)
{
    parameters.m_positionVector = kestova::CartesianVector(x, y, z);
    parameters.m_expectedDirection = kestova::CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellNormalVector = kestova::CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellGeometry = kestova::RECTANGULAR;
    parameters.m_cellSize0 = 1.f;
    parameters.m_cellSize1 = 1.f;
    parameters.m_cellThickness = 1.f;
    parameters.m_nCellRadiationLengths = 1.f;
    parameters.m_nCellInteractionLengths = 1.f;
    parameters.m_time = 0.f;
    parameters.m_inputEnergy = energy;
    parameters.m_mipEquivalentEnergy = energy;
    parameters.m_electromagneticEnergy = energy;
    parameters.m_hadronicEnergy = energy;
    parameters.m_isDigital = false;
    parameters.m_hitType = kestova::ECAL;
    parameters.m_hitRegion = kestova::BARREL;
    parameters.m_layer = layer;
    parameters.m_isInOuterSamplingLayer = false;
    parameters.m_pParentAddress = static_cast<const void *>(nullptr);
}

} // namespace brellis_test
