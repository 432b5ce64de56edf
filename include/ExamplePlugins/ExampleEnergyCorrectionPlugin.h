#pragma once

#include "Plugins/EnergyCorrectionPlugin.h"

namespace brellis
{

/// An energy correction that scales the energy held by its chain by "EnergyMultiplier" (default 1); the cluster is not
/// examined. Negative multipliers are accepted.
class ExampleEnergyCorrectionPlugin : public kestova::EnergyCorrectionPlugin
{
public:
    ExampleEnergyCorrectionPlugin();

    /// Always STATUS_CODE_SUCCESS.
    kestova::StatusCode MakeEnergyCorrections(const kestova::Cluster *const pCluster,
                                              float &correctedHadronicEnergy) const override;

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    float m_energyMultiplier;
};

} // namespace brellis
