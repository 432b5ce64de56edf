/*
 * Runs MergeClusters on one event per test and checks which hits end up together, how many merge
 * calls were made and what a failure prints. A test fills m_groups and hands the hits to Run; the
 * MakeClusters probe reads the groups while the event is processed, MergeClusters works on the
 * list that the probe left current, and the Inspect probe copies the outcome into m_clusters. The
 * groups must therefore be set before Run is called. The failure and settings tests check the
 * report and status code instead of the clusters.
 */
#include "ProximityAlgorithmsTesting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

const std::string MAKE_CLUSTERS("<algorithm type=\"MakeClusters\"/>");
const std::string INSPECT("<algorithm type=\"Inspect\"/>");

std::string MergeClustersElement(const std::string &settings)
{
    return "<algorithm type=\"MergeClusters\">" + settings + "</algorithm>";
}

/// Records the current cluster list after the configured algorithms.
class MergeClustersTest : public ProximityAlgorithmsTest
{
protected:
    MergeClustersTest()
    {
        // Registered in the constructor so that the element in INSPECT has a type to refer to when
        // Run configures the chain. The clusters are stored as hit indices, which can be compared
        // with literals written in the test cases.
        m_harness.RegisterProbe("Inspect",
                                [this](const Algorithm &algorithm)
                                {
                                    const ClusterList *pClusterList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    m_clusters = HitIndicesOf(algorithm, *pClusterList);
                                    return STATUS_CODE_SUCCESS;
                                });
    }

    // Empty until Inspect has run, so an empty result means something only once Run is known to
    // have succeeded.
    ClusterHitIndices m_clusters;
};

/// One-hit clusters at the given x positions, in list order.
struct MergeCase
{
    const char *m_name;
    std::vector<float> m_clusterX;
    const char *m_settings;
    ClusterHitIndices m_expectedClusters;
    // Each merge removes one cluster, so this equals the starting number less the expected number:
    // six clusters that end as four give 2.
    unsigned int m_expectedNMerges;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const MergeCase &mergeCase, std::ostream *pStream)
{
    *pStream << mergeCase.m_name;
}

class MergeClustersCaseTest : public MergeClustersTest, public testing::WithParamInterface<MergeCase>
{
};

class MergeClustersFailureTest : public MergeClustersTest, public testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_P(MergeClustersCaseTest, MergesEachParentWithItsNearestClusterUpToTheLimit)
{
    const MergeCase &mergeCase(GetParam());
    std::vector<Hit> hits;

    // The group is pushed before its hit, so hits.size() is still the index the hit is about to
    // get: positions 0, 5, 30 give groups {0}, {1}, {2}. With the two lines swapped each index
    // would be one too high.
    for (const float x : mergeCase.m_clusterX)
    {
        m_groups.push_back({hits.size()});
        hits.push_back(Hit{x, 0, 0, 0});
    }

    // Fatal on failure, because m_clusters is filled by the last algorithm of the chain and would
    // not hold a result if the event ended early.
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(MAKE_CLUSTERS + MergeClustersElement(mergeCase.m_settings) + INSPECT, hits));

    EXPECT_EQ(mergeCase.m_expectedClusters, m_clusters);
    EXPECT_EQ(mergeCase.m_expectedNMerges, GetCount("MergeAndDeleteClusters"));
    EXPECT_EQ("", m_output);
}

// Without MaxClusterDistance clusters 10 apart still merge, so that setting is optional. In the
// case with limit 10 the neighbours are exactly 10 apart and stay separate, so the limit itself is
// excluded. In the last case 0 absorbs 1 and 100 absorbs 101, which uses up both merges, and 200
// and 201 stay apart although they are only 1 from each other. The case names serve as test names,
// so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MergeClusters, MergeClustersCaseTest,
    testing::Values(MergeCase{"EmptyListMergesNothing", {}, "<NClusterMergesToMake>5</NClusterMergesToMake>", {}, 0},
                    MergeCase{"SingleClusterMergesNothing", {0}, "<NClusterMergesToMake>5</NClusterMergesToMake>", {{0}}, 0},
                    MergeCase{"FirstClusterAbsorbsTheSecondAndTheSecondHasNoTurn",
                              {0, 10},
                              "<NClusterMergesToMake>1</NClusterMergesToMake>",
                              {{0, 1}},
                              1},
                    // P absorbs Q; Q's turn is skipped; R's nearest is then P, which is merged into R.
                    MergeCase{"MergedParentCanBecomeTheDaughterOfALaterParent",
                              {0, 5, 30},
                              "<NClusterMergesToMake>2</NClusterMergesToMake>",
                              {{0, 1, 2}},
                              2},
                    MergeCase{"ZeroMergesToMakeStopsAtTheFirstDaughterFound",
                              {0, 10},
                              "<NClusterMergesToMake>0</NClusterMergesToMake>",
                              {{0}, {1}},
                              0},
                    MergeCase{"NothingWithinTheDistanceLimitMergesNothing",
                              {0, 10, 20},
                              "<NClusterMergesToMake>5</NClusterMergesToMake><MaxClusterDistance>10</MaxClusterDistance>",
                              {{0}, {1}, {2}},
                              0},
                    // The first parent finds nothing within 5 and does not use up the one merge allowed.
                    MergeCase{"ParentWithoutDaughterIsPassedOverWithoutCounting",
                              {0, 100, 101},
                              "<NClusterMergesToMake>1</NClusterMergesToMake><MaxClusterDistance>5</MaxClusterDistance>",
                              {{0}, {1, 2}},
                              1},
                    MergeCase{"MergesStopAtTheConfiguredNumber",
                              {0, 1, 100, 101, 200, 201},
                              "<NClusterMergesToMake>2</NClusterMergesToMake><MaxClusterDistance>5</MaxClusterDistance>",
                              {{0, 1}, {2, 3}, {4}, {5}},
                              2}),
    [](const testing::TestParamInfo<MergeCase> &info) { return info.param.m_name; });

TEST_P(MergeClustersFailureTest, FailingCallIsReportedAndEndsRunAtThatStep)
{
    const FailureCase &failureCase(GetParam());
    m_groups = {{0}, {1}, {2}};
    // Armed before Run, so calls made by the MakeClusters probe would count too. That probe makes
    // neither of the calls named in the cases, which leaves the first counted one to
    // MergeClusters.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(m_harness.GetKestova(), failureCase.m_callName,
                                                               STATUS_CODE_OUT_OF_RANGE, failureCase.m_nCallsToLetPass));

    // With hits at 0, 5 and 30 an undisturbed run makes two merges, so there is a second merge
    // call to fail after the first is let pass.
    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE,
              Run(MAKE_CLUSTERS + MergeClustersElement("<NClusterMergesToMake>5</NClusterMergesToMake>"),
                  {{0, 0, 0, 0}, {5, 0, 0, 0}, {30, 0, 0, 0}}));
    ExpectFailureReport(m_output, failureCase.m_commandText, STATUS_CODE_OUT_OF_RANGE, "Run", "MergeClustersAlgorithm.cc");
    // A failed call is counted as well: one merge let pass and one refused give 2. When fetching
    // the list fails, the count stays 0.
    EXPECT_EQ(failureCase.m_expectedNextCallCount, GetCount(failureCase.m_nextCallName));
}

INSTANTIATE_TEST_SUITE_P(
    MergeClusters, MergeClustersFailureTest,
    testing::Values(FailureCase{"GetCurrentList<Cluster>", 0, "KestovaContentApi::GetCurrentList(*this, pClusterList)",
                                "MergeAndDeleteClusters", 0},
                    FailureCase{"MergeAndDeleteClusters", 1,
                                "KestovaContentApi::MergeAndDeleteClusters(*this, pParentCluster, pBestDaughterCluster)",
                                "MergeAndDeleteClusters", 2}),
    TestNameOf);

TEST(MergeClusters, BadSettingsAreReportedAndRefused)
{
    // The number of merges has no default, so leaving it out is refused even when the distance is
    // given.
    ExpectSettingsRefused(MergeClustersElement("<MaxClusterDistance>10</MaxClusterDistance>"),
                          "XmlHelper::ReadValue(xmlHandle, \"NClusterMergesToMake\", m_nClusterMergesToMake)",
                          STATUS_CODE_NOT_FOUND, "MergeClustersAlgorithm.cc");
    // An optional setting may be absent, but once present it must be readable: text in place of a
    // number gives STATUS_CODE_FAILURE, not a fall back to the default.
    ExpectSettingsRefused(
        MergeClustersElement("<NClusterMergesToMake>1</NClusterMergesToMake><MaxClusterDistance>far</MaxClusterDistance>"),
        "XmlHelper::ReadValue(xmlHandle, \"MaxClusterDistance\", m_maxClusterDistance)", STATUS_CODE_FAILURE,
        "MergeClustersAlgorithm.cc");
}
