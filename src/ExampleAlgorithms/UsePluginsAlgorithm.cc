#include "ExampleAlgorithms/UsePluginsAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Kestova/Kestova.h"
#include "Objects/Cluster.h"
#include "Plugins/PluginManager.h"

#include <cstdlib>

namespace brellis
{

using namespace kestova;

Algorithm *UsePluginsAlgorithm::Factory::CreateAlgorithm() const
{
    return new UsePluginsAlgorithm;
}

StatusCode UsePluginsAlgorithm::ReadSettings(const TiXmlHandle)
{
    return STATUS_CODE_SUCCESS;
}

StatusCode UsePluginsAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    for (const Cluster *const pCluster : *pClusterList)
    {
        // A cluster already labelled as a muon needs no test.
        if (std::abs(pCluster->GetParticleId()) == MU_MINUS)
            continue;

        this->GetKestova().GetPlugins()->GetParticleId()->IsMuon(pCluster);
    }

    for (const Cluster *const pCluster : *pClusterList)
    {
        [[maybe_unused]] const float correctedElectomagneticEnergyMethod1(
            pCluster->GetCorrectedElectromagneticEnergy(this->GetKestova()));
        [[maybe_unused]] const float correctedHadronicEnergyMethod1(pCluster->GetCorrectedHadronicEnergy(this->GetKestova()));

        float correctedElectomagneticEnergyMethod2(0.f);
        float correctedHadronicEnergyMethod2(0.f);
        // The check reports this call by its text as written, so it stays on one line.
        // clang-format off
        RETURN_ON_FAILURE(this->GetKestova().GetPlugins()->GetEnergyCorrections()->MakeEnergyCorrections(pCluster, correctedElectomagneticEnergyMethod2, correctedHadronicEnergyMethod2));
        // clang-format on
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
