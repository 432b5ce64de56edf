/*
 * Checks how the plugin-using algorithm drives the muon test and the energy corrections, by
 * registering recording plugins and comparing the exact sequence of calls. In each event a probe
 * algorithm first turns every input hit into a cluster of known energy, and the algorithm under
 * test then works on the list the probe left current. The recorders append to one global list,
 * which SetUp clears before each test. A test sets particle codes if it needs them, calls
 * Configure with the chains to use, and then ProcessEvent with one energy per cluster.
 */
#include "ExampleAlgorithms/UsePluginsAlgorithm.h"

#include "FrameworkHarness.h"
#include "Helpers/XmlHelper.h"
#include "Plugins/EnergyCorrectionPlugin.h"
#include "Plugins/ParticleIdPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// One plugin call as the recording plugins see it; clusters are told apart by their own hadronic energy.
struct PluginCall
{
    // The name the plugin was registered under, or the fixed text "IsMuon" for the muon test.
    std::string m_plugin;
    // The cluster's own energy stays the same whatever the chain does, so it identifies the
    // cluster at each step.
    float m_clusterEnergy;
    // The energy on arrival at this step, with the changes of earlier steps in it. The muon test
    // receives no energy and records 0.
    float m_energyIn;

    // Exact float comparison is enough here, because the energies used, such as 5.5 and 1.5, have
    // exact binary forms.
    bool operator==(const PluginCall &rhs) const
    {
        return (m_plugin == rhs.m_plugin) && (m_clusterEnergy == rhs.m_clusterEnergy) && (m_energyIn == rhs.m_energyIn);
    }
};

std::ostream &operator<<(std::ostream &stream, const PluginCall &pluginCall)
{
    return stream << pluginCall.m_plugin << "(" << pluginCall.m_clusterEnergy << ", " << pluginCall.m_energyIn << ")";
}

// Global because the framework calls the plugins through const methods and the tests read the
// calls of several plugins as one sequence.
std::vector<PluginCall> g_pluginCalls;

/// A chain step that records the energy it receives under its registered name, then adds its "Offset" to it. With
/// "FailForClusterEnergy" it fails, changing nothing, for the cluster of that hadronic energy.
class RecordingEnergyCorrection : public EnergyCorrectionPlugin
{
public:
    StatusCode MakeEnergyCorrections(const Cluster *const pCluster, float &correctedEnergy) const override
    {
        // Recording comes before the failure check, so a failing call is listed as well, with the
        // energy it was given.
        g_pluginCalls.push_back(PluginCall{this->GetInstanceName(), pCluster->GetHadronicEnergy(), correctedEnergy});

        if (pCluster->GetHadronicEnergy() == m_failForClusterEnergy)
            return STATUS_CODE_OUT_OF_RANGE;

        // The energy is changed in place, and the next step of the chain receives the result: with
        // an offset of 1, an energy of 10 goes on as 11.
        correctedEnergy += m_offset;
        return STATUS_CODE_SUCCESS;
    }

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // Both settings are optional. A missing one leaves the member's default, while a value
        // that cannot be read is returned as a failure.
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "Offset", m_offset));
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "FailForClusterEnergy", m_failForClusterEnergy));
        return STATUS_CODE_SUCCESS;
    }

    // With the default of 0 the plugin passes the energy on unchanged, so it can be put anywhere
    // in a chain just to observe.
    float m_offset = 0.f;
    // The default matches no cluster of these tests, whose energies are all positive.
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

    // The test for a particle flow object leaves no record, so the "IsMuon" entries in the list
    // stand for clusters alone.
    bool IsMatch(const ParticleFlowObject *const) const override { return false; }

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
};

// The report quotes the failing call as it is written in the algorithm, so this text must match
// that source letter for letter, variable names included.
const std::string g_failingCallText("this->GetKestova().GetPlugins()->GetEnergyCorrections()->MakeEnergyCorrections(pCluster, "
                                    "correctedElectomagneticEnergyMethod2, correctedHadronicEnergyMethod2)");

/// Runs MakeClusters (one cluster per input hit, the first ones given the particle codes of m_particleIds) and then
/// UsePlugins, with recording plugins registered beside the example ones.
class UsePluginsAlgorithmTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_pluginCalls.clear();
        const Kestova &kestova(m_harness.GetKestova());

        // One class serves under four names. Each name gets its own object, because each has its
        // own settings and records under its own name.
        for (const char *const pName : {"Record", "ElectromagneticRecord", "Shift", "FailSecond"})
            ASSERT_EQ(STATUS_CODE_SUCCESS,
                      KestovaApi::RegisterEnergyCorrectionPlugin(kestova, pName, new RecordingEnergyCorrection));

        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterParticleIdPlugin(kestova, "RecordMuonTest", new RecordingParticleId));
        // The probe reads m_particleIds when an event runs, not here, so a test may fill it after
        // SetUp.
        m_harness.RegisterProbe("MakeClusters", [this](const Algorithm &algorithm) { return this->MakeClusters(algorithm); });
    }

    void Configure(const std::string &pluginSettings)
    {
        // The settings of "Shift" and "FailSecond" go into every configuration, but the two
        // plugins act only in tests whose chain names them.
        const std::string shiftSettings("<EnergyCorrectionPlugin type=\"Shift\"><Offset>1</Offset></EnergyCorrectionPlugin>");
        // "FailSecond" goes by energy and not by position: it fails for the cluster of energy 2,
        // which is the second one when a test passes 1, 2, 3.
        const std::string failSecondSettings("<EnergyCorrectionPlugin type=\"FailSecond\">"
                                             "<FailForClusterEnergy>2</FailForClusterEnergy></EnergyCorrectionPlugin>");
        m_harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"UsePlugins\"/>",
                            shiftSettings + failSecondSettings + pluginSettings);
    }

    /// One input hit per energy, so one cluster per energy with that electromagnetic and hadronic energy.
    StatusCode ProcessEvent(const std::vector<float> &clusterEnergies)
    {
        // The energies within an event should differ, because the recorded calls identify a
        // cluster by its energy.
        for (const float energy : clusterEnergies)
            EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(0.f, 0.f, energy, 0, energy));

        // The status is kept while Reset runs, so an event that fails is cleared away like any
        // other.
        const StatusCode statusCode(m_harness.ProcessEvent());
        EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
        return statusCode;
    }

    unsigned int CallCount(const std::string &callName) const
    {
        // Counts the framework calls, not the chain steps they cause, and keeps adding up over the
        // events of one test.
        return KestovaApi::GetContentCallCount(m_harness.GetKestova(), callName);
    }

    StatusCode MakeClusters(const Algorithm &algorithm) const
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        const ClusterList *pClusterList(nullptr);
        std::string clusterListName;
        // The new temporary list becomes the current one, so the clusters created below go into it
        // and pClusterList shows it growing.
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            // A cluster gets a single hit, so its energies are those of that hit.
            object_creation::ClusterParameters parameters;
            parameters.m_caloHitList.push_back(pCaloHit);
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));

            // The size already includes the new cluster, so it serves as a position counted from
            // 1. With five codes the first cluster takes index 0; without codes, 1 <= 0 is false
            // and the metadata is left alone.
            if (pClusterList->size() <= m_particleIds.size())
            {
                object_creation::ClusterMetadata metadata;
                metadata.m_particleId = m_particleIds[pClusterList->size() - 1];
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::AlterMetadata(algorithm, pCluster, metadata));
            }
        }

        // The list has to be saved under a name before ReplaceCurrentList can make it current by
        // that name for the next algorithm.
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "TestClusters"));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "TestClusters"));
        return STATUS_CODE_SUCCESS;
    }

    FrameworkHarness m_harness;
    // Codes for the first clusters of each event, in the order of the hits. It may be shorter than
    // the list of clusters; the rest keep the code they were created with.
    std::vector<int> m_particleIds;
};

// Each chain holds one recorder with no offset, so the energies stay as they are. The differing
// names show which of the two chains ran.
const std::string
    g_recordingChainsAndMuonTest("<ElectromagneticEnergyCorrections>ElectromagneticRecord</ElectromagneticEnergyCorrections>"
                                 "<HadronicEnergyCorrections>Record</HadronicEnergyCorrections>"
                                 "<MuonParticleId>RecordMuonTest</MuonParticleId>");

TEST_F(UsePluginsAlgorithmTest, CallsNoPluginForAnEmptyClusterList)
{
    this->Configure(g_recordingChainsAndMuonTest);

    // The outer check requires that nothing is printed, the inner one that the event succeeds. An
    // event without energies still gives an empty current cluster list.
    EXPECT_EQ("", CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({})); }));
    EXPECT_TRUE(g_pluginCalls.empty());
    EXPECT_EQ(0u, this->CallCount("IsMuon"));
    EXPECT_EQ(0u, this->CallCount("MakeEnergyCorrections"));
}

TEST_F(UsePluginsAlgorithmTest, TestsEachClusterForAMuonThenCorrectsEachClusterBothWays)
{
    this->Configure(g_recordingChainsAndMuonTest);

    // In the expected sequence both muon tests come before the first correction: the algorithm
    // goes through the clusters once for the muon test and a second time for the energies.
    EXPECT_EQ("", CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({1.f, 2.f})); }));

    // Per cluster: the two getters, one chain each, then both chains for MakeEnergyCorrections.
    EXPECT_EQ((std::vector<PluginCall>{{"IsMuon", 1.f, 0.f},
                                       {"IsMuon", 2.f, 0.f},
                                       {"ElectromagneticRecord", 1.f, 1.f},
                                       {"Record", 1.f, 1.f},
                                       {"ElectromagneticRecord", 1.f, 1.f},
                                       {"Record", 1.f, 1.f},
                                       {"ElectromagneticRecord", 2.f, 2.f},
                                       {"Record", 2.f, 2.f},
                                       {"ElectromagneticRecord", 2.f, 2.f},
                                       {"Record", 2.f, 2.f}}),
              g_pluginCalls);
    // One call per cluster, although each call runs two chains and so leaves two records.
    EXPECT_EQ(2u, this->CallCount("MakeEnergyCorrections"));
}

TEST_F(UsePluginsAlgorithmTest, SkipsTheMuonTestForClustersWithAMuonCode)
{
    // The second and third clusters carry the muon codes and are not tested. The pion and the
    // positron are, so the test is skipped by particle code and not for every code other than 0.
    m_particleIds = {0, MU_MINUS, MU_PLUS, PI_PLUS, E_PLUS};
    this->Configure("<MuonParticleId>RecordMuonTest</MuonParticleId>");

    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({1.f, 2.f, 3.f, 4.f, 5.f}));
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({1.f, 2.f, 3.f, 4.f, 5.f}));

    // The energies 1, 4 and 5 belong to the codes 0, PI_PLUS and E_PLUS. The second event must
    // repeat them, because the codes are given out again from the start of its new list, which
    // makes six calls in all.
    const std::vector<PluginCall> oneEvent{{"IsMuon", 1.f, 0.f}, {"IsMuon", 4.f, 0.f}, {"IsMuon", 5.f, 0.f}};
    std::vector<PluginCall> expectedCalls(oneEvent);
    expectedCalls.insert(expectedCalls.end(), oneEvent.begin(), oneEvent.end());
    EXPECT_EQ(expectedCalls, g_pluginCalls);
    EXPECT_EQ(6u, this->CallCount("IsMuon"));
}

TEST_F(UsePluginsAlgorithmTest, HalvesTheHadronicEnergiesBothWaysWithAMultiplierOfOneHalf)
{
    // "Record" stands after the multiplier and so sees the halved energy: 10 arrives as 5 and 3 as
    // 1.5. The electromagnetic chain has no multiplier and must show the energies unchanged.
    this->Configure("<EnergyCorrectionPlugin type=\"ExampleEnergyCorrection\"><EnergyMultiplier>0.5</EnergyMultiplier>"
                    "</EnergyCorrectionPlugin>"
                    "<ElectromagneticEnergyCorrections>ElectromagneticRecord</ElectromagneticEnergyCorrections>"
                    "<HadronicEnergyCorrections>ExampleEnergyCorrection Record</HadronicEnergyCorrections>");

    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({10.f, 3.f}));

    EXPECT_EQ((std::vector<PluginCall>{{"ElectromagneticRecord", 10.f, 10.f},
                                       {"Record", 10.f, 5.f},
                                       {"ElectromagneticRecord", 10.f, 10.f},
                                       {"Record", 10.f, 5.f},
                                       {"ElectromagneticRecord", 3.f, 3.f},
                                       {"Record", 3.f, 1.5f},
                                       {"ElectromagneticRecord", 3.f, 3.f},
                                       {"Record", 3.f, 1.5f}}),
              g_pluginCalls);
}

// One order of the hadronic chain, with the records expected from a single run through it.
struct ChainCase
{
    std::string m_name;
    // The steps before the final "Record", separated by spaces, which the test appends itself.
    std::string m_hadronicChain;
    // The multiplier plugin is not a recorder, so it has no entry; its effect shows in the energy
    // the next recorder receives.
    std::vector<PluginCall> m_expectedCallsPerChainRun;
};

void PrintTo(const ChainCase &chainCase, std::ostream *pStream)
{
    *pStream << chainCase.m_name;
}

class UsePluginsChainOrder : public UsePluginsAlgorithmTest, public testing::WithParamInterface<ChainCase>
{
};

TEST_P(UsePluginsChainOrder, AppliesTheHadronicChainInItsConfiguredOrder)
{
    // The "Record" at the end makes the final energy visible. No electromagnetic chain is
    // configured, so each record comes from the hadronic one.
    this->Configure("<EnergyCorrectionPlugin type=\"ExampleEnergyCorrection\"><EnergyMultiplier>0.5</EnergyMultiplier>"
                    "</EnergyCorrectionPlugin><HadronicEnergyCorrections>" +
                    GetParam().m_hadronicChain + " Record</HadronicEnergyCorrections>");

    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent({10.f}));

    // The chain runs twice: for the cluster's getter and for MakeEnergyCorrections.
    const std::vector<PluginCall> &oneRun(GetParam().m_expectedCallsPerChainRun);
    std::vector<PluginCall> expectedCalls(oneRun);
    expectedCalls.insert(expectedCalls.end(), oneRun.begin(), oneRun.end());
    EXPECT_EQ(expectedCalls, g_pluginCalls);
}

// The order changes the result: shifting first gives (10 + 1) * 0.5 = 5.5, halving first gives 10
// * 0.5 + 1 = 6. The "Shift" entry shows what that step received, 10 in the first case and 5 in
// the second.
INSTANTIATE_TEST_SUITE_P(
    Chains, UsePluginsChainOrder,
    testing::Values(ChainCase{"ShiftThenHalve", "Shift ExampleEnergyCorrection", {{"Shift", 10.f, 10.f}, {"Record", 10.f, 5.5f}}},
                    ChainCase{"HalveThenShift", "ExampleEnergyCorrection Shift", {{"Shift", 10.f, 5.f}, {"Record", 10.f, 6.f}}}));

TEST_F(UsePluginsAlgorithmTest, StopsWithOneReportWhenTheEnergyCorrectionsFailForTheSecondOfThreeClusters)
{
    this->Configure(g_recordingChainsAndMuonTest);
    // The last argument lets one call through before the failure, so the first cluster is
    // corrected and the call for the second one fails.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::FailContentCall(m_harness.GetKestova(), "MakeEnergyCorrections", STATUS_CODE_OUT_OF_RANGE, 1));

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout([&]() { statusCode = this->ProcessEvent({1.f, 2.f, 3.f}); }));

    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, statusCode);
    EXPECT_EQ(0u, output.find(g_failingCallText + " return STATUS_CODE_OUT_OF_RANGE\n    in function: Run\n    in file:     "))
        << output;
    // A report takes three lines: the call, the function and the file. A second report from the
    // same failure would raise the count.
    EXPECT_EQ(3u, std::count(output.begin(), output.end(), '\n')) << output;

    // Every cluster was tested for a muon; the second cluster's getters ran before its failing call, the third none.
    EXPECT_EQ((std::vector<PluginCall>{{"IsMuon", 1.f, 0.f},
                                       {"IsMuon", 2.f, 0.f},
                                       {"IsMuon", 3.f, 0.f},
                                       {"ElectromagneticRecord", 1.f, 1.f},
                                       {"Record", 1.f, 1.f},
                                       {"ElectromagneticRecord", 1.f, 1.f},
                                       {"Record", 1.f, 1.f},
                                       {"ElectromagneticRecord", 2.f, 2.f},
                                       {"Record", 2.f, 2.f}}),
              g_pluginCalls);
    // The refused call is counted too. It left no records, so the failure set above takes effect
    // before either chain runs.
    EXPECT_EQ(2u, this->CallCount("MakeEnergyCorrections"));
}

TEST_F(UsePluginsAlgorithmTest, StopsWithOneReportWhenAPluginOfTheChainFailsForTheSecondOfThreeClusters)
{
    // "Record" stands before the failing plugin, so it shows that each run of the chain starts
    // again from the cluster's own energy.
    this->Configure("<HadronicEnergyCorrections>Record FailSecond</HadronicEnergyCorrections>");

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout([&]() { statusCode = this->ProcessEvent({1.f, 2.f, 3.f}); }));

    // The cluster's own getter gives the uncorrected energy when its chain fails; MakeEnergyCorrections reports it.
    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, statusCode);
    // Here the status comes from the plugin itself and reaches the caller unchanged through the
    // same framework call.
    EXPECT_EQ(0u, output.find(g_failingCallText + " return STATUS_CODE_OUT_OF_RANGE\n    in function: Run\n"))
        << output;
    EXPECT_EQ(3u, std::count(output.begin(), output.end(), '\n')) << output;
    // For the cluster of energy 2 the chain runs twice, for the getter and for
    // MakeEnergyCorrections, and "FailSecond" is reached both times. The third cluster has no
    // entry, because the algorithm stops at the second. No muon test is configured, so none is
    // recorded.
    EXPECT_EQ((std::vector<PluginCall>{{"Record", 1.f, 1.f},
                                       {"FailSecond", 1.f, 1.f},
                                       {"Record", 1.f, 1.f},
                                       {"FailSecond", 1.f, 1.f},
                                       {"Record", 2.f, 2.f},
                                       {"FailSecond", 2.f, 2.f},
                                       {"Record", 2.f, 2.f},
                                       {"FailSecond", 2.f, 2.f}}),
              g_pluginCalls);
}

} // namespace
