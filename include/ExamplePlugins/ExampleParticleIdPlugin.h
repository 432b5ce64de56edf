#pragma once

#include "Plugins/ParticleIdPlugin.h"

namespace brellis
{

/// A particle-identification test that matches nothing; its "ExampleParameter" setting (default 0) is read and kept
/// only to show how a plugin is configured.
class ExampleParticleIdPlugin : public kestova::ParticleIdPlugin
{
public:
    ExampleParticleIdPlugin();

    bool IsMatch(const kestova::Cluster *const pCluster) const override;
    bool IsMatch(const kestova::ParticleFlowObject *const pPfo) const override;

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    unsigned int m_exampleParameter;
};

} // namespace brellis
