#pragma once

#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestova
{

class EnergyCorrectionPlugin;
class ParticleIdPlugin;
class PseudoLayerPlugin;
class KestovaImpl;
class ContentCalls;

/// The framework's energy corrections: an electromagnetic and a hadronic chain of plugins, applied in order.
class EnergyCorrections
{
public:
    /// Each chain starts from the cluster's own energy (electromagnetic or hadronic) and applies its plugins in order;
    /// the results go into the two floats. The first failing plugin's status is returned, the floats then untouched.
    StatusCode MakeEnergyCorrections(const Cluster *const pCluster, float &correctedElectromagneticEnergy,
        float &correctedHadronicEnergy) const;

    /// One chain alone, from the cluster's own energy of that kind.
    StatusCode MakeEnergyCorrections(const Cluster *const pCluster, const EnergyCorrectionType type, float &correctedEnergy) const;

private:
    std::vector<const EnergyCorrectionPlugin *> m_electromagneticChain;
    std::vector<const EnergyCorrectionPlugin *> m_hadronicChain;
    ContentCalls *m_pContentCalls = nullptr;

    friend class KestovaImpl;
    friend class RunConfigurationReader;
};

/// The framework's particle identification: the muon test asks the plugin chosen for that role.
class ParticleId
{
public:
    /// False when no plugin is chosen for the muon test.
    bool IsMuon(const Cluster *const pCluster) const;
    bool IsMuon(const ParticleFlowObject *const pPfo) const;

private:
    const ParticleIdPlugin *m_pMuonPlugin = nullptr;
    ContentCalls *m_pContentCalls = nullptr;

    friend class KestovaImpl;
    friend class RunConfigurationReader;
};

/// The plugins of a run, registered by the client under names and chosen in the run configuration.
class PluginManager
{
public:
    const EnergyCorrections *GetEnergyCorrections() const { return &m_energyCorrections; }
    const ParticleId *GetParticleId() const { return &m_particleId; }

    /// The chosen pseudo-layer plugin, or null.
    const PseudoLayerPlugin *GetPseudoLayerPlugin() const { return m_pPseudoLayerPlugin; }

private:
    EnergyCorrections m_energyCorrections;
    ParticleId m_particleId;
    const PseudoLayerPlugin *m_pPseudoLayerPlugin = nullptr;

    friend class KestovaImpl;
    friend class RunConfigurationReader;
};

} // namespace kestova
