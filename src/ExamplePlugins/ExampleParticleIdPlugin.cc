/*
 * Matches nothing: both overloads return false without looking at the cluster or particle flow
 * object. Its single setting is optional and stays at 0 when the configuration leaves it out.
 */
#include "ExamplePlugins/ExampleParticleIdPlugin.h"

#include "Helpers/XmlHelper.h"

namespace brellis
{

using namespace kestova;

ExampleParticleIdPlugin::ExampleParticleIdPlugin() : m_exampleParameter(0) {}

bool ExampleParticleIdPlugin::IsMatch(const Cluster *const) const
{
    return false;
}

bool ExampleParticleIdPlugin::IsMatch(const ParticleFlowObject *const) const
{
    return false;
}

StatusCode ExampleParticleIdPlugin::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "ExampleParameter", m_exampleParameter));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
