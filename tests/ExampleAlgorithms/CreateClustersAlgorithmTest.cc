/*
 * Tests the algorithm registered as CreateClusters by running it from XML settings on small sets
 * of hits and looking at the clusters, list name, printed output and call counts it leaves. A test
 * joins algorithm elements into one string, Run processes them in that order, and a closing
 * Inspect probe copies what it sees into the fixture's members for the assertions. The failure
 * tests instead make one named framework call fail and check how far the algorithm got, and the
 * settings test drops one required value at a time.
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

std::string CreateClustersElement(const std::string &maxClusterHitDistance, const std::string &outputListName)
{
    return "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>" + maxClusterHitDistance +
           "</MaxClusterHitDistance><OutputListName>" + outputListName + "</OutputListName></algorithm>";
}

/// Records the current cluster list and its name after the configured algorithms.
class CreateClustersTest : public ProximityAlgorithmsTest
{
protected:
    // The probe is only registered here; it runs where a test's XML names Inspect, and after Run
    // the members hold what it saw.
    CreateClustersTest()
    {
        m_harness.RegisterProbe("Inspect",
                                [this](const Algorithm &algorithm)
                                {
                                    const ClusterList *pClusterList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    RETURN_ON_FAILURE(
                                        KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, m_currentListName));
                                    m_clusters = HitIndicesOf(algorithm, *pClusterList);
                                    return STATUS_CODE_SUCCESS;
                                });
    }

    std::string m_currentListName;
    ClusterHitIndices m_clusters;
};

// The type has to match the name given to RegisterProbe, and the element has to come after the
// algorithms whose result it records.
const std::string INSPECT("<algorithm type=\"Inspect\"/>");

// One row of the grouping table. The fourth number of a hit is its pseudo layer, and the expected
// clusters name hits by their index in m_hits.
struct GroupingCase
{
    const char *m_name;
    std::vector<Hit> m_hits;
    const char *m_maxClusterHitDistance;
    ClusterHitIndices m_expectedClusters;
};

void PrintTo(const GroupingCase &groupingCase, std::ostream *pStream)
{
    *pStream << groupingCase.m_name;
}

// WithParamInterface adds only the parameter, because CreateClustersTest already brings in the
// testing::Test base.
class CreateClustersGroupingTest : public CreateClustersTest, public testing::WithParamInterface<GroupingCase>
{
};

} // namespace

TEST_P(CreateClustersGroupingTest, GroupsHitsIntoTheNearestClusterWithinTheLimit)
{
    const GroupingCase &groupingCase(GetParam());
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              Run(CreateClustersElement(groupingCase.m_maxClusterHitDistance, "Clusters") + INSPECT, groupingCase.m_hits));

    EXPECT_EQ(groupingCase.m_expectedClusters, m_clusters);
    EXPECT_EQ("Clusters", m_currentListName);
    EXPECT_EQ("", m_output);
}

// The limit is exclusive: a hit at (3, 4) lies exactly 5 from the origin, so a limit of 5 starts a
// new cluster and 5.001 lets it join, and a limit of 0 keeps even coinciding hits apart. With
// clusters at 0 and 30, a hit at 18 is 18 and 12 away and goes to the second, while one at 15 ties
// and goes to the first. Case names become test name suffixes, so they must be unique and use only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    CreateClusters, CreateClustersGroupingTest,
    testing::Values(
        GroupingCase{"HitsFurtherApartThanTheLimitMakeTwoClusters", {{0, 0, 0, 0}, {30, 0, 0, 0}}, "20", {{0}, {1}}},
        GroupingCase{"HitsCloserThanTheLimitShareACluster", {{0, 0, 0, 0}, {10, 0, 0, 0}}, "20", {{0, 1}}},
        GroupingCase{"HitAtExactlyTheLimitStartsANewCluster", {{0, 0, 0, 0}, {3, 4, 0, 0}}, "5", {{0}, {1}}},
        GroupingCase{"HitJustInsideTheLimitJoins", {{0, 0, 0, 0}, {3, 4, 0, 0}}, "5.001", {{0, 1}}},
        GroupingCase{"ZeroLimitGivesEveryHitItsOwnCluster", {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}}, "0", {{0}, {1}, {2}}},
        GroupingCase{"HitJoinsTheClosestOfTheClustersInRange", {{0, 0, 0, 0}, {30, 0, 0, 0}, {18, 0, 0, 0}}, "20", {{0}, {1, 2}}},
        GroupingCase{"EqualDistancesGoToTheEarlierCluster", {{0, 0, 0, 0}, {30, 0, 0, 0}, {15, 0, 0, 0}}, "20", {{0, 2}, {1}}},
        // The centroid moves to 7.5 when the second hit joins, which brings the third hit (27) within 20.
        GroupingCase{
            "LaterHitsSeeTheCentroidMovedByEarlierOnes", {{0, 0, 0, 0}, {15, 0, 0, 0}, {27, 0, 0, 0}}, "20", {{0, 1, 2}}},
        // Only the inner layer (1, at x = 0) counts, not the mean of all hits (7.5), which lies 26.5 from the third hit.
        GroupingCase{
            "DistanceIsToTheCentroidOfTheInnerPseudoLayer", {{0, 0, 0, 1}, {15, 0, 0, 2}, {-19, 0, 0, 3}}, "20", {{0, 1, 2}}}),
    [](const testing::TestParamInfo<GroupingCase> &info) { return info.param.m_name; });

TEST_F(CreateClustersTest, EmptyHitListCreatesAndSavesNothing)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(CreateClustersElement("20", "Clusters") + INSPECT, {}));

    EXPECT_TRUE(m_clusters.empty());
    // The member starts empty, so reading Input here also proves that the probe ran and that the
    // algorithm did not put a list of its own in place.
    EXPECT_EQ("Input", m_currentListName);
    EXPECT_EQ(0u, GetCount("Cluster::Create"));
    EXPECT_EQ(0u, GetCount("SaveList<Cluster>"));
    EXPECT_EQ(0u, GetCount("ReplaceCurrentList<Cluster>"));
}

TEST_F(CreateClustersTest, HitsAlreadyInClustersAreSkippedAndNothingNewIsSaved)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(CreateClustersElement("20", "First") + CreateClustersElement("20", "Second") + INSPECT,
                                       {{0, 0, 0, 0}, {50, 0, 0, 0}}));

    // The hits are 50 apart, so First makes two clusters and leaves no available hit for Second;
    // the counts stay at those of one pass. The extra parentheses keep the commas inside the
    // braces from splitting the macro argument.
    EXPECT_EQ((ClusterHitIndices{{0}, {1}}), m_clusters);
    EXPECT_EQ("First", m_currentListName);
    EXPECT_EQ(2u, GetCount("Cluster::Create"));
    EXPECT_EQ(1u, GetCount("SaveList<Cluster>"));
}

namespace
{

class CreateClustersFailureTest : public CreateClustersTest, public testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_P(CreateClustersFailureTest, FailingCallIsReportedAndEndsRunAtThatStep)
{
    const FailureCase &failureCase(GetParam());
    // Hits 0 and 1 share a cluster, hit 2 starts a second one: every call of the algorithm is made at least twice.
    const std::vector<Hit> hits{{0, 0, 0, 0}, {10, 0, 0, 0}, {100, 0, 0, 0}, {105, 0, 0, 0}};
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(m_harness.GetKestova(), failureCase.m_callName,
                                                               STATUS_CODE_OUT_OF_RANGE, failureCase.m_nCallsToLetPass));

    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, Run(CreateClustersElement("20", "Clusters"), hits));
    ExpectFailureReport(m_output, failureCase.m_commandText, STATUS_CODE_OUT_OF_RANGE, "Run", "CreateClustersAlgorithm.cc");
    EXPECT_EQ(failureCase.m_expectedNextCallCount, GetCount(failureCase.m_nextCallName));
}

// The last number is how often the next call had been made when the run ended. AddToCluster fails
// on hit 1, after two availability checks; Cluster::Create succeeds for hit 0 and fails for hit 2,
// after three. ReplaceCurrentList names itself as the next call and counts its one failed attempt.
INSTANTIATE_TEST_SUITE_P(
    CreateClusters, CreateClustersFailureTest,
    testing::Values(
        FailureCase{"GetCurrentList<CaloHit>", 0, "KestovaContentApi::GetCurrentList(*this, pCaloHitList)",
                    "CreateTemporaryListAndSetCurrent<Cluster>", 0},
        FailureCase{"CreateTemporaryListAndSetCurrent<Cluster>", 0,
                    "KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName)",
                    "IsAvailable<CaloHit>", 0},
        FailureCase{"AddToCluster", 0, "KestovaContentApi::AddToCluster(*this, pCluster, pCaloHit)", "IsAvailable<CaloHit>", 2},
        FailureCase{"Cluster::Create", 1, "KestovaContentApi::Cluster::Create(*this, parameters, pCluster)",
                    "IsAvailable<CaloHit>", 3},
        FailureCase{"SaveList<Cluster>", 0, "KestovaContentApi::SaveList<Cluster>(*this, m_outputListName)",
                    "ReplaceCurrentList<Cluster>", 0},
        FailureCase{"ReplaceCurrentList<Cluster>", 0, "KestovaContentApi::ReplaceCurrentList<Cluster>(*this, m_outputListName)",
                    "ReplaceCurrentList<Cluster>", 1}),
    TestNameOf);

// Each half leaves out one setting and keeps the other, so the expected report can only come from
// the missing one.
TEST(CreateClusters, MissingRequiredSettingIsReportedAndRefused)
{
    ExpectSettingsRefused("<algorithm type=\"CreateClusters\"><OutputListName>Clusters</OutputListName></algorithm>",
                          "XmlHelper::ReadValue(xmlHandle, \"MaxClusterHitDistance\", m_maxClusterHitDistance)",
                          STATUS_CODE_NOT_FOUND, "CreateClustersAlgorithm.cc");
    ExpectSettingsRefused("<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>20</MaxClusterHitDistance></algorithm>",
                          "XmlHelper::ReadValue(xmlHandle, \"OutputListName\", m_outputListName)", STATUS_CODE_NOT_FOUND,
                          "CreateClustersAlgorithm.cc");
}
