#pragma once

#include "Kestova/Process.h"

namespace kestova
{

/// One step of an energy-correction chain: changes, in place, the energy that the chain holds for a cluster.
class EnergyCorrectionPlugin : public Process
{
public:
    virtual StatusCode MakeEnergyCorrections(const Cluster *const pCluster, float &correctedEnergy) const = 0;
};

} // namespace kestova
