/*
 * Runs the tree-writing algorithm in a small framework instance and checks what reaches the file,
 * standard output and standard error. Tests that run events share one path: the fixture configures
 * a probe ahead of the algorithm, each hit becomes one cluster, and ending the run deletes the
 * algorithm, which is when its tree is saved. Such a test therefore calls Configure, then
 * RunEvents, then EndRun, and only then reads the file. The tests of refused settings build a
 * framework of their own, because there the configuration itself has to fail.
 */
#include "ExampleAlgorithms/WriteTreeAlgorithm.h"
#include "EventObjectBuilder.h"
#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Whether the text ends with the failure report block for the command text and code, reported in Run of the source.
bool EndsWithFailureReport(const std::string &text, const std::string &commandAndCode, const std::string &sourceName)
{
    const std::string head(commandAndCode + "\n    in function: Run\n    in file:     ");
    // Searching from the back means that only the last such report is judged when the text holds
    // several.
    const std::size_t headPosition(text.rfind(head));

    if (headPosition == std::string::npos)
        return false;

    const std::string fileLine(text.substr(headPosition + head.size()));
    const std::size_t sourcePosition(fileLine.find(sourceName + " line#: "));
    // The 8 is the length of " line#: ", so this is where the line number starts. Without a match
    // sourcePosition is npos and the sum is meaningless, which is why the return statement tests
    // sourcePosition before it uses the sum.
    const std::size_t digitsPosition(sourcePosition + sourceName.size() + 8);
    // The digits must run up to the newline that ends the text: in "WriteTreeAlgorithm.cc line#:
    // 57\n" the first non-digit after the marker is the last character. Asking for at least two
    // characters from digitsPosition on rules out an empty number, and output after the report
    // makes the match fail.
    return (sourcePosition != std::string::npos) && (fileLine.size() > digitsPosition + 1) && (fileLine.back() == '\n') &&
           (fileLine.find_first_not_of("0123456789", digitsPosition) == fileLine.size() - 1);
}

/// Runs of WriteTreeAlgorithm after a probe that makes one cluster per current hit; event e gets the hits given for it,
/// by hadronic energy.
class WriteTreeAlgorithmTest : public testing::Test
{
protected:
    WriteTreeAlgorithmTest() : m_pHarness(std::make_unique<FrameworkHarness>(false)), m_fileName(m_directory / "trees.h5")
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(this->GetKestova(), "WriteTree",
                                                                            new brellis::WriteTreeAlgorithm::Factory));
        m_pHarness->RegisterProbe("OneClusterPerHit",
                                  [](const Algorithm &algorithm)
                                  {
                                      const CaloHitList *pCaloHitList(nullptr);
                                      RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));

                                      // An event without hits succeeds with no clusters made, so
                                      // WriteTree still runs and can record an entry of zero
                                      // clusters.
                                      if (pCaloHitList->empty())
                                          return STATUS_CODE_SUCCESS;

                                      std::vector<std::vector<unsigned int>> hitGroups;

                                      // Groups follow the order of the hits, so tests can list the
                                      // expected cluster energies in the order in which they gave
                                      // the hits.
                                      for (unsigned int index = 0; index < pCaloHitList->size(); ++index)
                                          hitGroups.push_back({index});

                                      return EventObjectBuilder::CreateClusters(algorithm, hitGroups);
                                  });
    }

    // The body runs before the members are destroyed, so the framework instance still exists when
    // its monitoring is released.
    ~WriteTreeAlgorithmTest() override { KestovaMonitoringApi::Release(this->GetKestova()); }

    const Kestova &GetKestova() const { return m_pHarness->GetKestova(); }

    StatusCode Configure(const std::string &settings, const bool isMonitoringEnabled, const bool expectSuccess = true)
    {
        // The probe stands first so that the clusters exist by the time WriteTree runs in the same
        // event.
        return m_pHarness->Configure(
            "<algorithm type=\"OneClusterPerHit\"/><algorithm type=\"WriteTree\">" + settings + "</algorithm>",
            std::string("<IsMonitoringEnabled>") + (isMonitoringEnabled ? "true" : "false") + "</IsMonitoringEnabled>",
            expectSuccess);
    }

    std::string Settings() const { return "<FileName>" + m_fileName + "</FileName><TreeName>clusterTree</TreeName>"; }

    // The expected code applies to every event of the call, so a test that wants one failing event
    // between good ones splits them over several calls. A failed ASSERT leaves this helper only;
    // the calling test goes on.
    void RunEvents(const std::vector<std::vector<float>> &hitEnergiesPerEvent,
                   const StatusCode expectedStatusCode = STATUS_CODE_SUCCESS)
    {
        for (const std::vector<float> &hitEnergies : hitEnergiesPerEvent)
        {
            for (const float energy : hitEnergies)
                ASSERT_EQ(STATUS_CODE_SUCCESS, m_pHarness->AddCaloHit(0.f, 0.f, 100.f, 0, energy));

            EXPECT_EQ(expectedStatusCode, m_pHarness->ProcessEvent());
            // Without the reset the hits would pile up: events of 2, 0 and 5 hits would show as 2,
            // 2 and 7 clusters.
            ASSERT_EQ(STATUS_CODE_SUCCESS, m_pHarness->Reset());
        }
    }

    /// Ends the run (the framework deletes the algorithms) and gives what went to standard error meanwhile.
    std::string EndRun()
    {
        // Capturing starts before the run ends because the save, with any complaint it prints,
        // happens while the algorithms are being deleted.
        testing::internal::CaptureStderr();
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(this->GetKestova()));
        return testing::internal::GetCapturedStderr();
    }

    // Declared first because m_fileName is built from it, and destroyed last, so it outlives the
    // framework.
    ScratchDirectory m_directory;
    std::unique_ptr<FrameworkHarness> m_pHarness;
    std::string m_fileName;
};

} // namespace

TEST_F(WriteTreeAlgorithmTest, ThreeEventsGiveThreeEntriesSavedOnceAtTheEndWithUpdate)
{
    // A tree already in the file stays: the save uses "UPDATE".
    KestovaMonitoringApi::SetTreeVariable(this->GetKestova(), "earlier", "value", 1.5);
    KestovaMonitoringApi::FillTree(this->GetKestova(), "earlier");
    KestovaMonitoringApi::SaveTree(this->GetKestova(), "earlier", m_fileName, "NEW");
    // Keeping the whole content lets the later comparison notice any write during the events, not
    // just the arrival of a new tree.
    const std::string fileBefore(ReadWholeFile(m_fileName));

    this->Configure(this->Settings(), true);
    // The middle event must give an entry with 0 clusters and an empty energy vector, and the hit
    // of zero energy must still count as a cluster.
    this->RunEvents({{1.5f, 0.f}, {}, {1.f, 2.f, 3.f, 4.f, 5.f}});
    EXPECT_EQ(fileBefore, ReadWholeFile(m_fileName)) << "nothing is saved before the end of the run";
    EXPECT_EQ("", this->EndRun());

    const TreeFileReader reader(m_fileName);
    // The names are expected in alphabetical order, although "earlier" was written first.
    EXPECT_EQ((std::vector<std::string>{"clusterTree", "earlier"}), reader.GetTopLevelNames());
    EXPECT_EQ((std::vector<int>{2, 0, 5}), reader.ReadScalars<int>("clusterTree/nClusters", H5T_NATIVE_INT));
    EXPECT_EQ((std::vector<std::vector<float>>{{1.5f, 0.f}, {}, {1.f, 2.f, 3.f, 4.f, 5.f}}),
              reader.ReadVectors<float>("clusterTree/clusterEnergies", H5T_NATIVE_FLOAT));
}

TEST_F(WriteTreeAlgorithmTest, MonitoringOffReadsTheClustersButFillsAndSavesNothing)
{
    this->Configure(this->Settings(), false);
    this->RunEvents({{1.f, 2.f}});
    // One event gives exactly one read of the cluster list, so the flag holds back the filling and
    // saving but not the read.
    EXPECT_EQ(1u, KestovaApi::GetContentCallCount(this->GetKestova(), "GetCurrentList<Cluster>"));
    EXPECT_EQ("", this->EndRun());

    EXPECT_FALSE(std::filesystem::exists(m_fileName));
    testing::internal::CaptureStderr();
    // Saving by hand tells "never filled" from "filled but not saved": collected entries would be
    // written here instead of drawing the complaint.
    KestovaMonitoringApi::SaveTree(this->GetKestova(), "clusterTree", m_fileName, "UPDATE");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no tree of that name"));
}

TEST_F(WriteTreeAlgorithmTest, ClusterListThatCannotBeHadAddsNoEntry)
{
    this->Configure(this->Settings(), true);
    // The final 1 lets one call through: the first event's read succeeds, the second's fails and
    // the third's succeeds again.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::FailContentCall(this->GetKestova(), "GetCurrentList<Cluster>", STATUS_CODE_NOT_FOUND, 1));

    this->RunEvents({{1.f}});
    std::string output(CaptureStdout([&]() { this->RunEvents({{2.f, 3.f}}, STATUS_CODE_NOT_FOUND); }));
    this->RunEvents({{4.f}});
    this->EndRun();

    EXPECT_EQ(0u, output.find("KestovaContentApi::GetCurrentList(*this, pClusterList) return STATUS_CODE_NOT_FOUND")) << output;
    EXPECT_TRUE(EndsWithFailureReport(
        output, "KestovaContentApi::GetCurrentList(*this, pClusterList) return STATUS_CODE_NOT_FOUND", "WriteTreeAlgorithm.cc"))
        << output;
    // The two entries belong to the first and third events; an entry for the failed event, which
    // had two hits, would stand between them.
    EXPECT_EQ((std::vector<int>{1, 1}), TreeFileReader(m_fileName).ReadScalars<int>("clusterTree/nClusters", H5T_NATIVE_INT));
}

TEST_F(WriteTreeAlgorithmTest, MissingNameFailsReadSettingsWithNotFoundAndStopsThere)
{
    struct Case
    {
        std::string m_settings;
        std::string m_reportedKey;
    };

    // With both names absent only the FileName read is reported, which pins the order: FileName
    // comes first, and TreeName is not tried once that has failed.
    const std::vector<Case> cases{{"<FileName>trees.h5</FileName>", "XmlHelper::ReadValue(xmlHandle, \"TreeName\", m_treeName)"},
                                  {"<TreeName>tree</TreeName>", "XmlHelper::ReadValue(xmlHandle, \"FileName\", m_fileName)"},
                                  {"", "XmlHelper::ReadValue(xmlHandle, \"FileName\", m_fileName)"}};

    for (const Case &failure : cases)
    {
        FrameworkHarness harness(false);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "WriteTree",
                                                                            new brellis::WriteTreeAlgorithm::Factory));
        const std::string output(CaptureStdout(
            [&]()
            {
                EXPECT_EQ(STATUS_CODE_NOT_FOUND,
                          harness.Configure("<algorithm type=\"WriteTree\">" + failure.m_settings + "</algorithm>", "", false));
            }));

        EXPECT_EQ(0u, output.find(failure.m_reportedKey + " return STATUS_CODE_NOT_FOUND\n    in function: ReadSettings\n"))
            << output;
        // A report takes three lines (command, function, file), so three newlines mean one report
        // and no further message.
        EXPECT_EQ(3, std::count(output.begin(), output.end(), '\n')) << output;
    }
}

TEST_F(WriteTreeAlgorithmTest, TreeNameThatCannotNameATreeInTheFileIsRefusedWhenTheSettingsAreRead)
{
    // Refused at the end instead, such a name would lose every entry of the run.
    for (const std::string treeName : {"a/b", "/", "."})
    {
        // The three names go through the same assertions, so the trace tells which one a failure
        // belongs to.
        SCOPED_TRACE(treeName);
        FrameworkHarness harness(false);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "WriteTree",
                                                                            new brellis::WriteTreeAlgorithm::Factory));
        const std::string output(CaptureStdout(
            [&]()
            {
                EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER,
                          harness.Configure("<algorithm type=\"WriteTree\"><FileName>trees.h5</FileName><TreeName>" + treeName +
                                                "</TreeName></algorithm>",
                                            "<IsMonitoringEnabled>true</IsMonitoringEnabled>", false));
            }));

        // Both names are present and readable here, so the reported command is the name check and
        // not one of the reads.
        EXPECT_EQ(0u,
                  output.find("CheckTreeName(m_treeName) return STATUS_CODE_INVALID_PARAMETER\n    in function: ReadSettings\n"))
            << output;
        EXPECT_EQ(3, std::count(output.begin(), output.end(), '\n')) << output;
    }
}

TEST_F(WriteTreeAlgorithmTest, NamesWithBlanksKeepTheirFirstWord)
{
    // Each value is cut at its first blank, giving the file "trees.h5" and the tree "cluster".
    // This relies on the scratch directory's path having no blank itself.
    this->Configure("<FileName>" + m_fileName + " extra</FileName><TreeName>cluster tree</TreeName>", true);
    this->RunEvents({{1.f}});
    this->EndRun();

    EXPECT_EQ(std::vector<std::string>{"trees.h5"}, m_directory.ListFiles());
    EXPECT_EQ(std::vector<std::string>{"cluster"}, TreeFileReader(m_fileName).GetTopLevelNames());
}

TEST_F(WriteTreeAlgorithmTest, AlgorithmThatNoFrameworkAdoptedIsDeletedWithoutSavingOrThrowing)
{
    const brellis::WriteTreeAlgorithm::Factory factory;
    // The factory is called directly and nothing is registered, so the test owns the algorithm,
    // and the destructor runs with no framework to save through.
    Algorithm *const pAlgorithm(factory.CreateAlgorithm());
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(delete pAlgorithm);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}
