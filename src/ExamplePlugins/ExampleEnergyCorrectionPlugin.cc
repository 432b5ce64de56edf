/*
 * Multiplies the hadronic energy it is handed, in place, by one configurable factor that is the
 * same for every cluster: a factor of 1.5 turns 10 into 15.
 */
#include "ExamplePlugins/ExampleEnergyCorrectionPlugin.h"

#include "Helpers/XmlHelper.h"

namespace brellis
{

using namespace kestova;

ExampleEnergyCorrectionPlugin::ExampleEnergyCorrectionPlugin() : m_energyMultiplier(1.f) {}

StatusCode ExampleEnergyCorrectionPlugin::MakeEnergyCorrections(const Cluster *const, float &correctedHadronicEnergy) const
{
    correctedHadronicEnergy *= m_energyMultiplier;
    return STATUS_CODE_SUCCESS;
}

StatusCode ExampleEnergyCorrectionPlugin::ReadSettings(const TiXmlHandle xmlHandle)
{
    // When the setting is absent, the factor of 1 from the constructor leaves energies unchanged.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "EnergyMultiplier", m_energyMultiplier));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
