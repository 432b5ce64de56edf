/*
 * Corrected cluster energies come from running an electromagnetic or a hadronic chain of plugins
 * over the energy that the cluster itself holds, and muon identification asks a single plugin. The
 * overload giving both energies runs the single-type overload once per type, and the Cluster
 * getters reach that same overload through the instance's plugins. Results are written only on
 * success, so a caller's values survive a failing plugin.
 */
#include "Plugins/PluginManager.h"
#include "Kestova/Kestova.h"
#include "Objects/Cluster.h"
#include "Plugins/EnergyCorrectionPlugin.h"
#include "Plugins/ParticleIdPlugin.h"

// Up to the instance: every plugin call is counted with the content calls of the instance.
#include "Instance/ContentCalls.h"

namespace kestova
{

namespace
{

// Plugins run in chain order, each working on the energy the previous one left. The first failure
// stops the chain with energy possibly partly corrected, so the caller passes a local copy. An
// empty chain succeeds and changes nothing.
StatusCode ApplyChain(const std::vector<const EnergyCorrectionPlugin *> &chain, const Cluster *const pCluster, float &energy)
{
    for (const EnergyCorrectionPlugin *const pPlugin : chain)
    {
        const StatusCode statusCode(pPlugin->MakeEnergyCorrections(pCluster, energy));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace

StatusCode EnergyCorrections::MakeEnergyCorrections(const Cluster *const pCluster, float &correctedElectromagneticEnergy,
    float &correctedHadronicEnergy) const
{
    if (m_pContentCalls)
    {
        const StatusCode callStatusCode(m_pContentCalls->Enter(ContentCall::MakeEnergyCorrections));

        if (STATUS_CODE_SUCCESS != callStatusCode)
            return callStatusCode;
    }

    // Both results wait in locals, so a failing hadronic chain leaves the electromagnetic output
    // untouched too.
    float electromagneticEnergy(0.f), hadronicEnergy(0.f);
    const StatusCode electromagneticStatusCode(this->MakeEnergyCorrections(pCluster, ELECTROMAGNETIC, electromagneticEnergy));

    if (STATUS_CODE_SUCCESS != electromagneticStatusCode)
        return electromagneticStatusCode;

    const StatusCode hadronicStatusCode(this->MakeEnergyCorrections(pCluster, HADRONIC, hadronicEnergy));

    if (STATUS_CODE_SUCCESS != hadronicStatusCode)
        return hadronicStatusCode;

    correctedElectromagneticEnergy = electromagneticEnergy;
    correctedHadronicEnergy = hadronicEnergy;
    return STATUS_CODE_SUCCESS;
}

StatusCode EnergyCorrections::MakeEnergyCorrections(const Cluster *const pCluster, const EnergyCorrectionType type, float &correctedEnergy) const
{
    if (!pCluster)
        return STATUS_CODE_INVALID_PARAMETER;

    // Any type other than ELECTROMAGNETIC selects the hadronic energy and chain.
    const bool isElectromagnetic(ELECTROMAGNETIC == type);
    float energy(isElectromagnetic ? pCluster->GetElectromagneticEnergy() : pCluster->GetHadronicEnergy());
    const StatusCode statusCode(ApplyChain(isElectromagnetic ? m_electromagneticChain : m_hadronicChain, pCluster, energy));

    if (STATUS_CODE_SUCCESS == statusCode)
        correctedEnergy = energy;

    return statusCode;
}

bool ParticleId::IsMuon(const Cluster *const pCluster) const
{
    if (m_pContentCalls)
        (void)m_pContentCalls->Enter(ContentCall::IsMuon);

    // Without a muon plugin nothing is a muon.
    return m_pMuonPlugin && m_pMuonPlugin->IsMatch(pCluster);
}

bool ParticleId::IsMuon(const ParticleFlowObject *const pPfo) const
{
    return m_pMuonPlugin && m_pMuonPlugin->IsMatch(pPfo);
}

float Cluster::GetCorrectedElectromagneticEnergy(const Kestova &kestova) const
{
    // Starting from the uncorrected energy gives the fallback: a failed correction leaves it as it
    // is.
    float energy(this->GetElectromagneticEnergy());
    (void)kestova.GetPlugins()->GetEnergyCorrections()->MakeEnergyCorrections(this, ELECTROMAGNETIC, energy);
    return energy;
}

float Cluster::GetCorrectedHadronicEnergy(const Kestova &kestova) const
{
    float energy(this->GetHadronicEnergy());
    (void)kestova.GetPlugins()->GetEnergyCorrections()->MakeEnergyCorrections(this, HADRONIC, energy);
    return energy;
}

} // namespace kestova
