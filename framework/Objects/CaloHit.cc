/*
 * Builds a calorimeter hit by copying its parameter record value by value, so that the hit needs
 * nothing from the record once it is made. Two members are not plain copies of a field of their
 * own. The hit starts out available, and its pseudo layer starts as the record's layer, which
 * gives it a defined value before the hit is handed its real pseudo layer.
 */
#include "Objects/CaloHit.h"

namespace kestova
{

CaloHit::CaloHit(const object_creation::CaloHitParameters &parameters) :
    m_positionVector(parameters.m_positionVector.Get()),
    m_expectedDirection(parameters.m_expectedDirection.Get()),
    m_cellNormalVector(parameters.m_cellNormalVector.Get()),
    m_cellGeometry(parameters.m_cellGeometry.Get()),
    m_cellSize0(parameters.m_cellSize0.Get()),
    m_cellSize1(parameters.m_cellSize1.Get()),
    m_cellThickness(parameters.m_cellThickness.Get()),
    m_nCellRadiationLengths(parameters.m_nCellRadiationLengths.Get()),
    m_nCellInteractionLengths(parameters.m_nCellInteractionLengths.Get()),
    m_time(parameters.m_time.Get()),
    m_inputEnergy(parameters.m_inputEnergy.Get()),
    m_mipEquivalentEnergy(parameters.m_mipEquivalentEnergy.Get()),
    m_electromagneticEnergy(parameters.m_electromagneticEnergy.Get()),
    m_hadronicEnergy(parameters.m_hadronicEnergy.Get()),
    m_isDigital(parameters.m_isDigital.Get()),
    m_hitType(parameters.m_hitType.Get()),
    m_hitRegion(parameters.m_hitRegion.Get()),
    m_layer(parameters.m_layer.Get()),
    m_isInOuterSamplingLayer(parameters.m_isInOuterSamplingLayer.Get()),
    m_isAvailable(true),
    m_pseudoLayer(parameters.m_layer.Get()),
    m_pParentAddress(parameters.m_pParentAddress.Get())
{
}

CaloHit::~CaloHit() = default;

} // namespace kestova
