/*
 * Builds a track by copying its parameter record: impact parameters, particle properties,
 * momentum, start and end positions, and the parent address that identifies its source.
 */
#include "Objects/Track.h"

namespace kestova
{

Track::Track(const object_creation::TrackParameters &parameters) :
    m_d0(parameters.m_d0.Get()),
    m_z0(parameters.m_z0.Get()),
    m_particleId(parameters.m_particleId.Get()),
    m_charge(parameters.m_charge.Get()),
    m_mass(parameters.m_mass.Get()),
    m_momentumAtDca(parameters.m_momentumAtDca.Get()),
    m_positionAtStart(parameters.m_positionAtStart.Get()),
    m_positionAtEnd(parameters.m_positionAtEnd.Get()),
    m_pParentAddress(parameters.m_pParentAddress.Get())
{
}

} // namespace kestova
