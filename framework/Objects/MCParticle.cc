/*
 * Builds an MC particle by copying energy, momentum, vertex, endpoint, particle id and parent
 * address out of its parameter record.
 */
#include "Objects/MCParticle.h"

namespace kestova
{

MCParticle::MCParticle(const object_creation::MCParticleParameters &parameters) :
    m_energy(parameters.m_energy.Get()),
    m_momentum(parameters.m_momentum.Get()),
    m_vertex(parameters.m_vertex.Get()),
    m_endpoint(parameters.m_endpoint.Get()),
    m_particleId(parameters.m_particleId.Get()),
    m_pParentAddress(parameters.m_pParentAddress.Get())
{
}

} // namespace kestova
