/*
 * Builds a particle flow object from its parameter record, taking the kinematic values as given
 * rather than deriving them from the listed clusters and tracks.
 */
#include "Objects/ParticleFlowObject.h"

namespace kestova
{

ParticleFlowObject::ParticleFlowObject(const object_creation::ParticleFlowObjectCreation &parameters) :
    m_particleId(parameters.m_particleId.Get()),
    m_charge(parameters.m_charge.Get()),
    m_mass(parameters.m_mass.Get()),
    m_energy(parameters.m_energy.Get()),
    m_momentum(parameters.m_momentum.Get()),
    m_clusterList(parameters.m_clusterList),
    m_trackList(parameters.m_trackList),
    m_vertexList(parameters.m_vertexList)
{
}

} // namespace kestova
