#include "ExampleAlgorithms/UsePluginsAlgorithm.h"

#include "Api/KestovaApi.h"
#include "Api/KestovaContentApi.h"
#include "ExamplePlugins/ExampleEnergyCorrectionPlugin.h"
#include "Helpers/XmlHelper.h"
#include "Objects/Cluster.h"
#include "Plugins/EnergyCorrectionPlugin.h"
#include "Plugins/ParticleIdPlugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace kestova;

namespace
{

/// One plugin call as the recording plugins see it; clusters are told apart by their own hadronic energy.
struct PluginCall
{
    std::string m_plugin;
    float m_clusterEnergy;
    float m_energyIn;

    bool operator==(const PluginCall &rhs) const
    {
        return (m_plugin == rhs.m_plugin) && (m_clusterEnergy == rhs.m_clusterEnergy) && (m_energyIn == rhs.m_energyIn);
    }
};

std::ostream &operator<<(std::ostream &stream, const PluginCall &pluginCall)
{
    return stream << pluginCall.m_plugin << "(" << pluginCall.m_clusterEnergy << ", " << pluginCall.m_energyIn << ")";
}

std::vector<PluginCall> g_pluginCalls;

/// A chain step that records the energy it receives, then adds its "Offset" to it. With "FailForClusterEnergy" it
/// fails, changing nothing, for the cluster of that hadronic energy.
class RecordingEnergyCorrection : public EnergyCorrectionPlugin
{
public:
    StatusCode MakeEnergyCorrections(const Cluster *const pCluster, float &correctedEnergy) const override
    {
        g_pluginCalls.push_back(PluginCall{this->GetInstanceName(), pCluster->GetHadronicEnergy(), correctedEnergy});

        if (pCluster->GetHadronicEnergy() == m_failForClusterEnergy)
            return STATUS_CODE_OUT_OF_RANGE;

        correctedEnergy += m_offset;
        return STATUS_CODE_SUCCESS;
    }

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "Offset", m_offset));
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "FailForClusterEnergy", m_failForClusterEnergy));
        return STATUS_CODE_SUCCESS;
    }

    float m_offset = 0.f;
    float m_failForClusterEnergy = -1.f;
};

/// A muon test that records each cluster it is asked about and accepts none.
class RecordingParticleId : public ParticleIdPlugin
{
public:
    bool IsMatch(const Cluster *const pCluster) const override
    {
        g_pluginCalls.push_back(PluginCall{"IsMuon", pCluster->GetHadronicEnergy(), 0.f});
        return false;
    }

    bool IsMatch(const ParticleFlowObject *const) const override { return false; }

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
};

/// Makes one cluster per current hit, in hit order, gives the clusters the particle codes listed in "ParticleIds"
/// (the rest keep 0), saves them and makes them current.
class MakeClustersAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new MakeClustersAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        std::string particleIds;
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "ParticleIds", particleIds));
        // ReadValue of a string stops at the first space, so the codes are separated by commas.
        std::istringstream stream(particleIds);
        std::string token;

        while (std::getline(stream, token, ','))
            m_particleIds.push_back(std::stoi(token));

        return STATUS_CODE_SUCCESS;
    }

    StatusCode Run() override
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));
        const ClusterList *pClusterList(nullptr);
        std::string clusterListName;
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pClusterList, clusterListName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            object_creation::ClusterParameters parameters;
            parameters.m_caloHitList.push_back(pCaloHit);
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(*this, parameters, pCluster));

            const size_t index(pClusterList->size() - 1);

            if (index < m_particleIds.size())
            {
                object_creation::ClusterMetadata metadata;
                metadata.m_particleId = m_particleIds[index];
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::AlterMetadata(*this, pCluster, metadata));
            }
        }

        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(*this, "TestClusters"));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(*this, "TestClusters"));
        return STATUS_CODE_SUCCESS;
    }

    std::vector<int> m_particleIds;
};

class UsePluginsAlgorithmTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_pluginCalls.clear();
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(m_kestova, "UsePlugins", new brellis::UsePluginsAlgorithm::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(m_kestova, "MakeClusters", new MakeClustersAlgorithm::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS,
            KestovaApi::RegisterEnergyCorrectionPlugin(m_kestova, "ExampleEnergyCorrection", new brellis::ExampleEnergyCorrectionPlugin));

        for (const char *const pName : {"Record", "Shift", "FailSecond", "ElectromagneticRecord"})
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterEnergyCorrectionPlugin(m_kestova, pName, new RecordingEnergyCorrection));

        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterParticleIdPlugin(m_kestova, "RecordMuonTest", new RecordingParticleId));
    }

    /// Reads the plugin choices given, then MakeClusters (unless no hits are asked for) and UsePlugins.
    StatusCode Configure(const std::string &pluginSettings, const std::string &particleIds = "")
    {
        return KestovaApi::ReadSettingsFromString(m_kestova,
            "<kestova><EnergyCorrectionPlugin type=\"Shift\"><Offset>1</Offset></EnergyCorrectionPlugin>"
            "<EnergyCorrectionPlugin type=\"FailSecond\"><FailForClusterEnergy>2</FailForClusterEnergy></EnergyCorrectionPlugin>" +
                pluginSettings + "<algorithm type=\"MakeClusters\"><ParticleIds>" + particleIds + "</ParticleIds></algorithm>"
                "<algorithm type=\"UsePlugins\"/></kestova>");
    }

    /// Adds one input hit per energy (its electromagnetic and hadronic energies both equal to it), then runs the event.
    StatusCode ProcessEvent(const std::vector<float> &hitEnergies)
    {
        for (const float energy : hitEnergies)
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(m_kestova, HitParameters(energy)));

        const StatusCode statusCode(KestovaApi::ProcessEvent(m_kestova));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::Reset(m_kestova));
        return statusCode;
    }

    static object_creation::CaloHitParameters HitParameters(const float energy);

    Kestova m_kestova;
};

} // namespace
