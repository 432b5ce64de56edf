/*
 * Checks a creation record before an object is built from it and gives back the name of the first
 * field still unset. Each overload runs down its own list of checks through one macro, which
 * returns at the first gap, so the order of the lines decides which name is reported. A field
 * counts only if it has a line here. The names are string literals made by the preprocessor, so
 * they stay valid for the whole run and must not be freed.
 */
#include "Objects/RecordFields.h"

// Each field as it is written in the record, so that messages name it as the content code does.
#define RETURN_IF_UNSET(field)                                                                                                   \
    if (!parameters.field.IsInitialized())                                                                                       \
        return #field;

namespace kestova
{

const char *FindUnsetField(const object_creation::CaloHitParameters &parameters)
{
    // The macro reads a variable called parameters, so the argument must keep that name. With
    // m_time and m_layer both unset the result is "m_time", whose line comes first.
    RETURN_IF_UNSET(m_positionVector)
    RETURN_IF_UNSET(m_expectedDirection)
    RETURN_IF_UNSET(m_cellNormalVector)
    RETURN_IF_UNSET(m_cellGeometry)
    RETURN_IF_UNSET(m_cellSize0)
    RETURN_IF_UNSET(m_cellSize1)
    RETURN_IF_UNSET(m_cellThickness)
    RETURN_IF_UNSET(m_nCellRadiationLengths)
    RETURN_IF_UNSET(m_nCellInteractionLengths)
    RETURN_IF_UNSET(m_time)
    RETURN_IF_UNSET(m_inputEnergy)
    RETURN_IF_UNSET(m_mipEquivalentEnergy)
    RETURN_IF_UNSET(m_electromagneticEnergy)
    RETURN_IF_UNSET(m_hadronicEnergy)
    RETURN_IF_UNSET(m_isDigital)
    RETURN_IF_UNSET(m_hitType)
    RETURN_IF_UNSET(m_hitRegion)
    RETURN_IF_UNSET(m_layer)
    RETURN_IF_UNSET(m_isInOuterSamplingLayer)
    RETURN_IF_UNSET(m_pParentAddress)
    return nullptr;
}

const char *FindUnsetField(const object_creation::TrackParameters &parameters)
{
    // IsInitialized tells whether a value was given, not what it is.
    RETURN_IF_UNSET(m_d0)
    RETURN_IF_UNSET(m_z0)
    RETURN_IF_UNSET(m_particleId)
    RETURN_IF_UNSET(m_charge)
    RETURN_IF_UNSET(m_mass)
    RETURN_IF_UNSET(m_momentumAtDca)
    RETURN_IF_UNSET(m_positionAtStart)
    RETURN_IF_UNSET(m_positionAtEnd)
    RETURN_IF_UNSET(m_pParentAddress)
    return nullptr;
}

const char *FindUnsetField(const object_creation::MCParticleParameters &parameters)
{
    RETURN_IF_UNSET(m_energy)
    RETURN_IF_UNSET(m_momentum)
    RETURN_IF_UNSET(m_vertex)
    RETURN_IF_UNSET(m_endpoint)
    RETURN_IF_UNSET(m_particleId)
    RETURN_IF_UNSET(m_pParentAddress)
    return nullptr;
}

const char *FindUnsetField(const object_creation::VertexParameters &parameters)
{
    RETURN_IF_UNSET(m_position)
    RETURN_IF_UNSET(m_vertexLabel)
    RETURN_IF_UNSET(m_vertexType)
    return nullptr;
}

const char *FindUnsetField(const object_creation::ParticleFlowObjectCreation &parameters)
{
    // A record with only m_energy and m_momentum unset passes three checks and returns "m_energy".
    RETURN_IF_UNSET(m_particleId)
    RETURN_IF_UNSET(m_charge)
    RETURN_IF_UNSET(m_mass)
    RETURN_IF_UNSET(m_energy)
    RETURN_IF_UNSET(m_momentum)
    return nullptr;
}

} // namespace kestova
