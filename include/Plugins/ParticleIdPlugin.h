#pragma once

#include "Kestova/Process.h"

namespace kestova
{

/// A particle-identification test on clusters and pfos.
class ParticleIdPlugin : public Process
{
public:
    virtual bool IsMatch(const Cluster *const pCluster) const = 0;
    virtual bool IsMatch(const ParticleFlowObject *const pPfo) const = 0;
};

} // namespace kestova
