/*
 * Tests the algorithm CreateClustersDaughter, mostly as a daughter called by a probe that plays
 * the parent. RunDaughter builds the XML and the hits, and inside the event the probe prepares the
 * lists, arms an optional failure, runs the daughter with its output captured and translates the
 * resulting clusters into hit indices. The tests then compare the returned DaughterRun with the
 * expected status, layout and text. Two tests use a harness directly, for a cluster list that is
 * already filled and for the missing setting.
 */
#include "ExampleAlgorithms/CreateClustersDaughterAlgorithm.h"

#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestova;
using namespace brellis_test;

namespace
{

// One inner vector per cluster, holding the indices of its hits in the current hit list, in the
// cluster's own hit order.
typedef std::vector<std::vector<unsigned int>> ClusterLayout;

/// Runs the daughter by name the way a parent does: a new, empty temporary cluster list is current, and the first
/// hits of the "Input" list are made unavailable first (by a cluster of another temporary list). A failing call, when
/// named, is made to fail with STATUS_CODE_OUT_OF_RANGE in the daughter after as many calls of that name as given.
struct DaughterRun
{
    // The daughter's own result, not that of the event, which is expected to succeed even when the
    // daughter fails.
    StatusCode m_statusCode = STATUS_CODE_SUCCESS;
    ClusterLayout m_layout;
    std::string m_output;
    std::string m_message;
};

// nUnavailable must not exceed the number of positions, since it is added to the begin iterator as
// it is.
DaughterRun RunDaughter(const std::vector<float> &xPositions, const unsigned int nUnavailable, const std::string &nClustersToMake,
                        const std::string &failingCall = std::string(), const unsigned int nCallsToLetPass = 0)
{
    FrameworkHarness harness;
    DaughterRun daughterRun;
    RegisterParentProbe(
        harness, "Parent",
        [&](const Algorithm &algorithm, const StringVector &daughterNames)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));

            if (nUnavailable > 0)
            {
                const ClusterList *pOtherList(nullptr);
                std::string otherListName;
                RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pOtherList, otherListName));
                object_creation::ClusterParameters parameters;
                parameters.m_caloHitList.assign(pCaloHitList->begin(), pCaloHitList->begin() + nUnavailable);
                const Cluster *pCluster(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            }

            const ClusterList *pClusterList(nullptr);
            std::string clusterListName;
            // Created after the other list, so that this empty one is current when the daughter
            // starts; the daughter refuses a list that already has clusters.
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));

            // Armed only now, because the parent itself has just fetched the hit list and perhaps
            // created a cluster, and the failure is meant for the daughter's calls.
            if (!failingCall.empty())
                RETURN_ON_FAILURE(
                    KestovaApi::FailContentCall(algorithm.GetKestova(), failingCall, STATUS_CODE_OUT_OF_RANGE, nCallsToLetPass));

            // The status is stored rather than passed through RETURN_ON_FAILURE, so the probe goes
            // on to read the clusters left behind by a failing daughter, and the captured text
            // covers the daughter's run alone.
            daughterRun.m_output = CaptureStdout(
                [&]() { daughterRun.m_statusCode = KestovaContentApi::RunDaughterAlgorithm(algorithm, daughterNames.front()); });

            for (const Cluster *const pCluster : *pClusterList)
            {
                std::vector<unsigned int> hitIndices;

                for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
                {
                    hitIndices.push_back(static_cast<unsigned int>(
                        std::find(pCaloHitList->begin(), pCaloHitList->end(), pCaloHit) - pCaloHitList->begin()));
                }

                daughterRun.m_layout.push_back(hitIndices);
            }

            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"Parent\"><Daughters><algorithm type=\"CreateClustersDaughter\"><NClustersToMake>" +
                      nClustersToMake + "</NClustersToMake></algorithm></Daughters></algorithm>");

    for (const float x : xPositions)
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(x, 0.f, 0.f));

    // EXPECT is used here because a fatal ASSERT returns without a value and would not compile in
    // a function that returns a DaughterRun.
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());
    daughterRun.m_message = KestovaApi::GetLastErrorMessage(harness.GetKestova());
    return daughterRun;
}

} // namespace

TEST(CreateClustersDaughterAlgorithm, FirstAvailableHitsSeedAndLaterOnesJoinTheNearestCluster)
{
    struct SeedingCase
    {
        std::vector<float> m_xPositions;
        unsigned int m_nUnavailable;
        std::string m_nClustersToMake;
        // Indices count every hit, including the unavailable ones: with the first of three hits
        // taken and one cluster to make, hit 1 seeds and hit 2 joins, giving {1, 2}. Asking for 5
        // clusters from 3 hits gives three single ones.
        ClusterLayout m_layout;
    };

    // With two seeds at 0 and 100: 10 joins 0 (centroid 5), 90 joins 100 (95), 40 joins the first (16.7), 60 the second.
    const std::vector<SeedingCase> seedingCases{{{0.f, 100.f, 10.f, 90.f, 40.f, 60.f}, 0, "2", {{0, 2, 4}, {1, 3, 5}}},
                                                {{0.f, 10.f, 20.f}, 0, "5", {{0}, {1}, {2}}},
                                                {{0.f, 10.f, 20.f}, 1, "1", {{1, 2}}},
                                                {{}, 0, "2", {}},
                                                {{0.f, 10.f}, 2, "2", {}},
                                                {{0.f, 10.f}, 2, "0", {}}};

    for (const SeedingCase &seedingCase : seedingCases)
    {
        SCOPED_TRACE(std::to_string(seedingCase.m_xPositions.size()) + " hits, " + std::to_string(seedingCase.m_nUnavailable) +
                     " unavailable, " + seedingCase.m_nClustersToMake + " to make");
        const DaughterRun daughterRun(
            RunDaughter(seedingCase.m_xPositions, seedingCase.m_nUnavailable, seedingCase.m_nClustersToMake));
        EXPECT_EQ(STATUS_CODE_SUCCESS, daughterRun.m_statusCode);
        EXPECT_EQ(seedingCase.m_layout, daughterRun.m_layout);
        EXPECT_EQ("", daughterRun.m_output);
    }
}

// Hit 0 is taken, and with no seed allowed hit 1 has no cluster to join, so the run ends in
// NOT_FOUND. The same setting succeeds above when both hits are unavailable, since the error
// arises only when a hit needs a cluster. The exception shows up in the last error message and not
// on standard output.
TEST(CreateClustersDaughterAlgorithm, NoClusterToSeedThrowsOnTheFirstAvailableHit)
{
    const DaughterRun daughterRun(RunDaughter({0.f, 10.f}, 1, "0"));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, daughterRun.m_statusCode);
    EXPECT_NE(std::string::npos, daughterRun.m_message.find("threw StatusCodeException STATUS_CODE_NOT_FOUND"))
        << daughterRun.m_message;
    EXPECT_EQ("", daughterRun.m_output);
    EXPECT_TRUE(daughterRun.m_layout.empty());
}

TEST(CreateClustersDaughterAlgorithm, RefusesAClusterListThatIsNotEmptyWithoutAReport)
{
    FrameworkHarness harness;
    harness.RegisterProbe("MakeClusters", MakeClusters({1}));
    harness.Configure(
        "<algorithm type=\"MakeClusters\"/><algorithm type=\"CreateClustersDaughter\"><NClustersToMake>1</NClustersToMake>"
        "</algorithm>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(0.f, 0.f, 0.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(10.f, 0.f, 0.f));
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout([&]() { statusCode = harness.ProcessEvent(); }));
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, statusCode);
    EXPECT_EQ("", output);
    // The one cluster and the one create call both belong to MakeClusters, so the daughter stopped
    // before it made any of its own.
    EXPECT_EQ(1u, TakeSnapshot(harness.GetKestova()).m_nClusters);
    EXPECT_EQ(1u, KestovaApi::GetContentCallCount(harness.GetKestova(), "Cluster::Create"));
}

TEST(CreateClustersDaughterAlgorithm, RequiresTheNumberToMake)
{
    FrameworkHarness harness;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(
        CaptureStdout([&]() { statusCode = harness.Configure("<algorithm type=\"CreateClustersDaughter\"/>", "", false); }));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode);
    // Comparing the whole vector also checks that there is exactly one report.
    EXPECT_EQ(std::vector<std::string>{"XmlHelper::ReadValue(xmlHandle, \"NClustersToMake\", m_nClustersToMake) return "
                                       "STATUS_CODE_NOT_FOUND in ReadSettings"},
              FailureReports(output));
}

TEST(CreateClustersDaughterAlgorithm, FailingCallIsReportedAndEndsRunKeepingTheClustersMadeBefore)
{
    struct Case
    {
        std::string m_callName;
        unsigned int m_nCallsToLetPass;
        std::string m_commandText;
        // Clusters expected to remain after the failure. With one AddToCluster let through, hit 0
        // seeds, hit 1 joins and hit 2 fails, which leaves {0, 1}.
        ClusterLayout m_layout;
    };

    // Three hits and one cluster to make: the first hit seeds it, the others join it.
    const std::vector<Case> cases{
        {"GetCurrentList<CaloHit>", 0, "KestovaContentApi::GetCurrentList(*this, pCaloHitList)", {}},
        {"GetCurrentList<Cluster>", 0, "KestovaContentApi::GetCurrentList(*this, pCurrentClusterList)", {}},
        {"Cluster::Create", 0, "KestovaContentApi::Cluster::Create(*this, parameters, pCluster)", {}},
        {"AddToCluster", 1, "KestovaContentApi::AddToCluster(*this, pCluster, pCaloHit)", {{0, 1}}}};

    for (const Case &failure : cases)
    {
        SCOPED_TRACE(failure.m_callName);
        const DaughterRun daughterRun(RunDaughter({0.f, 10.f, 20.f}, 0, "1", failure.m_callName, failure.m_nCallsToLetPass));
        EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, daughterRun.m_statusCode);
        // Position 0 means nothing is printed before the report, and the count of three line
        // breaks below leaves no room for a second report after it.
        EXPECT_EQ(0u,
                  daughterRun.m_output.find(failure.m_commandText + " return STATUS_CODE_OUT_OF_RANGE\n    in function: Run\n"))
            << daughterRun.m_output;
        EXPECT_EQ(3, std::count(daughterRun.m_output.begin(), daughterRun.m_output.end(), '\n')) << daughterRun.m_output;
        EXPECT_EQ(failure.m_layout, daughterRun.m_layout);
    }
}
