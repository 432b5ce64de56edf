/*
 * Checks the closest-cluster and closest-vertex searches and the sort orders of hits and clusters
 * on real framework objects. Those objects are made inside a running algorithm, so a test hands
 * its assertions to RunInEvent as a callback; RunInEvent fills an event with hits, builds clusters
 * from groups of hit indices and passes both lists on. Search turns a thrown failure into a status
 * code and a found object into its list index, so expected results can be written as plain
 * numbers. Two parameterized suites drive the hit search and the hit order from tables of cases.
 */
#include "FrameworkHarness.h"

#include "ExampleHelpers/ExampleHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <vector>

using namespace kestova;
using namespace brellis;
using namespace brellis_test;

namespace
{

// Tests fill this by position in braces: {3.f, 4.f, 0.f, 0, 1.f} is a hit at (3, 4, 0) in layer 0
// with energy 1.
struct Hit
{
    float m_x;
    float m_y;
    float m_z;
    unsigned int m_layer;
    float m_energy;
};

// One inner vector per cluster, holding indices into the hits: {{0, 1}, {2}} makes cluster 0 from
// hits 0 and 1, and cluster 1 from hit 2.
typedef std::vector<std::vector<std::size_t>> HitGroups;

/// What a check sees inside the framework: the event's hits in input order, and the clusters made of them.
struct Event
{
    // These refer to objects of the running event, so a check must not keep them beyond its own
    // return.
    const Algorithm &m_algorithm;
    const CaloHitList &m_caloHitList;
    const ClusterList &m_clusterList;
};

/// Runs the check inside an algorithm on an event holding the hits (pseudo layer = layer), after making one cluster per
/// group of hit indices in a temporary cluster list.
void RunInEvent(const std::vector<Hit> &hits, const HitGroups &groups, const std::function<void(const Event &)> &check)
{
    FrameworkHarness harness(false);
    // Set only after the check has returned, so the last assertion catches a probe that was never
    // called or that left early with a failure code.
    bool hasRun(false);

    harness.RegisterProbe("Check",
                          [&](const Algorithm &algorithm)
                          {
                              const CaloHitList *pCaloHitList(nullptr);
                              const ClusterList *pClusterList(nullptr);
                              std::string clusterListName;
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                              // The list must be current before the first cluster is created,
                              // because new clusters go into the current list. The pointer is
                              // obtained while the list is empty and read once the clusters are in
                              // it.
                              RETURN_ON_FAILURE(
                                  KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));

                              for (const std::vector<std::size_t> &group : groups)
                              {
                                  object_creation::ClusterParameters parameters;

                                  // An index beyond the hits makes at() throw instead of reading
                                  // past the end of the list.
                                  for (const std::size_t index : group)
                                      parameters.m_caloHitList.push_back(pCaloHitList->at(index));

                                  const Cluster *pCluster(nullptr);
                                  RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
                              }

                              check(Event{algorithm, *pCaloHitList, *pClusterList});
                              hasRun = true;
                              return STATUS_CODE_SUCCESS;
                          });
    // The probe has to be registered by now, since the settings name it; the hits are added
    // afterwards and wait for ProcessEvent.
    harness.Configure("<algorithm type=\"Check\"/>");

    for (const Hit &hit : hits)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(hit.m_x, hit.m_y, hit.m_z, hit.m_layer, hit.m_energy));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    ASSERT_TRUE(hasRun);
}

/// A cluster without hits in any pseudo layer: its only hit is isolated, so its inner pseudo layer is unset.
const Cluster *MakeClusterWithoutHits(const Algorithm &algorithm, const CaloHit *const pIsolatedCaloHit)
{
    object_creation::ClusterParameters parameters;
    // Callers pass a hit that none of their groups used, so it does not belong to another cluster
    // already.
    parameters.m_isolatedCaloHitList.push_back(pIsolatedCaloHit);
    const Cluster *pCluster(nullptr);
    // An ASSERT is not possible in a function that returns a value. If the creation fails, the
    // test is marked as failed and the caller gets the null pointer.
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
    return pCluster;
}

/// The code that the search throws, or STATUS_CODE_SUCCESS with the index of the object found in the list.
template <typename OBJECT>
StatusCode Search(const std::function<const OBJECT *()> &search, const std::vector<const OBJECT *> &list, int &index)
{
    // Resetting first lets a test reuse one variable for several searches without an earlier
    // result showing through when a later search throws.
    index = -1;

    try
    {
        const OBJECT *const pFound(search());
        // A returned object that is not in the list gives the list's size, which is neither -1 nor
        // a valid index, so the caller's comparison of the index fails.
        index = static_cast<int>(std::find(list.begin(), list.end(), pFound) - list.begin());
        return STATUS_CODE_SUCCESS;
    }
    catch (const StatusCodeException &exception)
    {
        // Only the framework's own exception becomes a code; an exception of another type leaves
        // Search.
        return exception.GetStatusCode();
    }
}

// Equal to the value that Search leaves in the index when the search throws, so one comparison
// covers both outcomes.
constexpr int NOT_FOUND(-1);
constexpr float LARGEST_FLOAT(std::numeric_limits<float>::max());

/// A hit at the origin and one-hit clusters at the given positions; the index of the cluster expected, or NOT_FOUND.
struct HitSearchCase
{
    const char *m_name;
    // Each entry becomes a cluster of its own, and m_expectedIndex counts these entries from 0,
    // leaving out the reference hit at the origin.
    std::vector<Hit> m_clusterPositions;
    float m_maxDistance;
    int m_expectedIndex;
};

// GoogleTest finds this function by argument type and uses it to show the case by name instead of
// dumping its bytes.
void PrintTo(const HitSearchCase &searchCase, std::ostream *pStream)
{
    *pStream << searchCase.m_name;
}

class ClosestClusterToHitTest : public testing::TestWithParam<HitSearchCase>
{
};

} // namespace

TEST_P(ClosestClusterToHitTest, FindsTheStrictlyClosestClusterWithinTheLimit)
{
    const HitSearchCase &searchCase(GetParam());
    // The reference hit takes index 0 and is in no group, so no candidate cluster contains it.
    std::vector<Hit> hits{{0.f, 0.f, 0.f, 0, 1.f}};
    HitGroups groups;

    for (const Hit &position : searchCase.m_clusterPositions)
    {
        // The group must be added before the hit, while hits.size() is still the index the hit is
        // about to get: position 0 becomes hit 1, position 1 becomes hit 2.
        groups.push_back({hits.size()});
        hits.push_back(position);
    }

    RunInEvent(hits, groups,
               [&](const Event &event)
               {
                   int index(NOT_FOUND);
                   const StatusCode statusCode(Search<Cluster>(
                       [&] {
                           return ExampleHelper::FindClosestCluster(event.m_caloHitList.front(), &event.m_clusterList,
                                                                    searchCase.m_maxDistance);
                       },
                       event.m_clusterList, index));

                   // Code and index are checked separately, so a search that succeeds with the
                   // wrong cluster fails as surely as one that throws.
                   EXPECT_EQ((NOT_FOUND == searchCase.m_expectedIndex) ? STATUS_CODE_NOT_FOUND : STATUS_CODE_SUCCESS, statusCode);
                   EXPECT_EQ(searchCase.m_expectedIndex, index);
               });
}

// The cases fix a strict comparison of squares. For (3, 4, 0) the squared distance is 25, which is
// not below 5 squared but is below 5.001 squared. A limit of -5 also squares to 25, so 36 is out
// and 16 is in, giving index 1. With distances 5, 3, 3 and 3 the first 3 stays, because an equal
// distance does not replace it. For 1e19 the square is 1e38, still finite in a float.
INSTANTIATE_TEST_SUITE_P(
    ExampleHelper, ClosestClusterToHitTest,
    testing::Values(
        HitSearchCase{"EmptyListFindsNothing", {}, 20.f, NOT_FOUND},
        HitSearchCase{"ZeroLimitFindsNothingEvenAtZeroDistance", {{0.f, 0.f, 0.f, 0, 1.f}}, 0.f, NOT_FOUND},
        HitSearchCase{"CandidateAtExactlyTheLimitDoesNotQualify", {{3.f, 4.f, 0.f, 0, 1.f}}, 5.f, NOT_FOUND},
        HitSearchCase{"CandidateJustInsideTheLimitQualifies", {{3.f, 4.f, 0.f, 0, 1.f}}, 5.001f, 0},
        HitSearchCase{"NegativeLimitActsLikeItsAbsoluteValue", {{6.f, 0.f, 0.f, 0, 1.f}, {0.f, 0.f, 4.f, 0, 1.f}}, -5.f, 1},
        HitSearchCase{
            "ClosestCandidateWins", {{10.f, 0.f, 0.f, 0, 1.f}, {0.f, -2.f, 0.f, 0, 1.f}, {5.f, 0.f, 0.f, 0, 1.f}}, 20.f, 1},
        HitSearchCase{"EarliestOfEquallyCloseCandidatesWins",
                      {{5.f, 0.f, 0.f, 0, 1.f}, {0.f, 3.f, 0.f, 0, 1.f}, {-3.f, 0.f, 0.f, 0, 1.f}, {0.f, 0.f, 3.f, 0, 1.f}},
                      20.f,
                      1},
        HitSearchCase{"LargestFloatLimitTakesAnyFiniteSquaredDistance", {{1.e19f, 0.f, 0.f, 0, 1.f}}, LARGEST_FLOAT, 0},
        // (2e19)^2 overflows to infinity, which is not below the infinite square of the largest float.
        HitSearchCase{"OverflowingSquaredDistanceNeverQualifies", {{2.e19f, 0.f, 0.f, 0, 1.f}}, LARGEST_FLOAT, NOT_FOUND}));

TEST(ExampleHelper, ClusterSearchSkipsTheClusterItselfAndFailsWhenItIsAlone)
{
    // The clusters lie at x = 0, 10 and 4 and the first is the reference. It is at distance 0 from
    // itself and would win if it were not skipped; the others are 10 and 4 away, hence index 2.
    RunInEvent(
        {{0.f, 0.f, 0.f, 0, 1.f}, {10.f, 0.f, 0.f, 0, 1.f}, {4.f, 0.f, 0.f, 0, 1.f}}, {{0}, {1}, {2}},
        [](const Event &event)
        {
            const ClusterList &clusters(event.m_clusterList);
            int index(NOT_FOUND);
            EXPECT_EQ(STATUS_CODE_SUCCESS,
                      Search<Cluster>([&] { return ExampleHelper::FindClosestCluster(clusters[0], &clusters, LARGEST_FLOAT); },
                                      clusters, index));
            EXPECT_EQ(2, index);

            // With the reference as the only entry no candidate is left, and the search fails
            // although the limit is as large as it can be.
            const ClusterList alone{clusters[0]};
            EXPECT_EQ(STATUS_CODE_NOT_FOUND,
                      Search<Cluster>([&] { return ExampleHelper::FindClosestCluster(clusters[0], &alone, LARGEST_FLOAT); },
                                      alone, index));
        });
}

TEST(ExampleHelper, ClusterSearchUsesEachClustersCentroidAtItsOwnInnerPseudoLayer)
{
    // The reference sits at x = 100 (its inner layer 1). Every wrong notion of a cluster's position picks another
    // candidate: the reference's outer layer (x = 0) picks S, its mean (x = 50) picks T, Q's outer layer picks Q.
    const std::vector<Hit> hits{{0.f, 0.f, 0.f, 3, 1.f},  {100.f, 0.f, 0.f, 1, 1.f},  {60.f, 0.f, 0.f, 0, 1.f},
                                {95.f, 0.f, 0.f, 7, 1.f}, {-200.f, 0.f, 0.f, 4, 1.f}, {5.f, 0.f, 0.f, 0, 1.f},
                                {48.f, 0.f, 0.f, 0, 1.f}};

    // From x = 100 the right distances are 40 to the cluster at 60, 300 to Q with its inner layer
    // 4 at x = -200, 95 to S and 52 to T. All are below the limit of 1000, so the choice of index
    // 1 rests on the positions alone.
    RunInEvent(hits, {{0, 1}, {2}, {3, 4}, {5}, {6}},
               [](const Event &event)
               {
                   const ClusterList &clusters(event.m_clusterList);
                   int index(NOT_FOUND);
                   EXPECT_EQ(STATUS_CODE_SUCCESS,
                             Search<Cluster>([&] { return ExampleHelper::FindClosestCluster(clusters[0], &clusters, 1000.f); },
                                             clusters, index));
                   EXPECT_EQ(1, index);
               });
}

TEST(ExampleHelper, EverySearchPassesOverANullCandidate)
{
    RunInEvent({{0.f, 0.f, 0.f, 0, 1.f}, {3.f, 0.f, 0.f, 0, 1.f}}, {{0}, {1}},
               [](const Event &event)
               {
                   const Cluster *const pCluster(event.m_clusterList[0]);
                   // Nulls on both sides of the real candidate show that one is passed over both
                   // before and after a best match exists. The reference cluster is not in this
                   // list.
                   const ClusterList clusters{nullptr, event.m_clusterList[1], nullptr};
                   EXPECT_EQ(clusters[1], ExampleHelper::FindClosestCluster(pCluster, &clusters, LARGEST_FLOAT));
                   // This hit is the one that the candidate was made from, so the distance is 0.
                   // Unlike the search from a cluster, the search from a hit leaves out no
                   // candidate for belonging to the reference.
                   EXPECT_EQ(clusters[1], ExampleHelper::FindClosestCluster(event.m_caloHitList[1], &clusters, LARGEST_FLOAT));

                   const VertexList *pVertexList(nullptr);
                   std::string vertexListName;
                   // Vertices need a current list of their own before one can be created, just as
                   // the clusters did in RunInEvent.
                   ASSERT_EQ(STATUS_CODE_SUCCESS,
                             KestovaContentApi::CreateTemporaryListAndSetCurrent(event.m_algorithm, pVertexList, vertexListName));
                   object_creation::VertexParameters parameters;
                   parameters.m_position = CartesianVector(1.f, 0.f, 0.f);
                   parameters.m_vertexLabel = VERTEX_START;
                   parameters.m_vertexType = VERTEX_3D;
                   const Vertex *pVertex(nullptr);
                   ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Vertex::Create(event.m_algorithm, parameters, pVertex));
                   const VertexList vertices{nullptr, pVertex};
                   EXPECT_EQ(pVertex, ExampleHelper::FindClosestVertex(pCluster, &vertices, LARGEST_FLOAT));

                   // Passing over nulls can leave nothing, and the outcome is then the same as for
                   // an empty list.
                   const ClusterList onlyNull{nullptr};
                   int index(NOT_FOUND);
                   EXPECT_EQ(STATUS_CODE_NOT_FOUND,
                             Search<Cluster>([&]
                                             { return ExampleHelper::FindClosestCluster(pCluster, &onlyNull, LARGEST_FLOAT); },
                                             onlyNull, index));
               });
}

TEST(ExampleHelper, ClusterWithoutInnerPseudoLayerMakesTheSearchThrowNotInitialized)
{
    RunInEvent(
        {{0.f, 0.f, 0.f, 0, 1.f}, {1.f, 0.f, 0.f, 0, 1.f}, {2.f, 0.f, 0.f, 0, 1.f}}, {{0}},
        [](const Event &event)
        {
            const Cluster *const pWithHits(event.m_clusterList.front());
            const Cluster *const pWithoutHits(MakeClusterWithoutHits(event.m_algorithm, event.m_caloHitList[1]));
            // The usable cluster comes first, so a match is already available when the search
            // reaches the one without an inner layer. The search still throws: such a candidate is
            // not passed over as a null one is.
            const ClusterList candidates{pWithHits, pWithoutHits};
            int index(NOT_FOUND);

            EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED,
                      Search<Cluster>(
                          [&] { return ExampleHelper::FindClosestCluster(event.m_caloHitList[2], &candidates, LARGEST_FLOAT); },
                          candidates, index));
            // Here the reference itself has no inner layer, so there is no position to measure
            // from, whatever the candidates are.
            EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED,
                      Search<Cluster>([&] { return ExampleHelper::FindClosestCluster(pWithoutHits, &candidates, LARGEST_FLOAT); },
                                      candidates, index));
        });
}

TEST(ExampleHelper, VertexSearchFindsTheStrictlyClosestVertexToTheClusterCentroid)
{
    // The cluster's inner layer (0) has its centroid at x = 10; the hit in layer 1 at x = 50 does not count.
    RunInEvent({{8.f, 0.f, 0.f, 0, 1.f}, {12.f, 0.f, 0.f, 0, 1.f}, {50.f, 0.f, 0.f, 1, 1.f}}, {{0, 1, 2}},
               [](const Event &event)
               {
                   const Cluster *const pCluster(event.m_clusterList.front());
                   const VertexList *pVertexList(nullptr);
                   std::string vertexListName;
                   ASSERT_EQ(STATUS_CODE_SUCCESS,
                             KestovaContentApi::CreateTemporaryListAndSetCurrent(event.m_algorithm, pVertexList, vertexListName));

                   int index(NOT_FOUND);
                   // Everything is captured by reference, so each call sees the vertices created
                   // up to then and writes its result to the shared index.
                   const auto search(
                       [&](const float maxDistance)
                       {
                           return Search<Vertex>([&]
                                                 { return ExampleHelper::FindClosestVertex(pCluster, pVertexList, maxDistance); },
                                                 *pVertexList, index);
                       });
                   // The vertex list is still empty here, and even the largest limit finds
                   // nothing.
                   EXPECT_EQ(STATUS_CODE_NOT_FOUND, search(LARGEST_FLOAT));

                   // At 38, 4 and 4 from the centroid, the last two equally close.
                   for (const float x : {48.f, 14.f, 6.f})
                   {
                       object_creation::VertexParameters parameters;
                       parameters.m_position = CartesianVector(x, 0.f, 0.f);
                       parameters.m_vertexLabel = VERTEX_START;
                       parameters.m_vertexType = VERTEX_3D;
                       const Vertex *pVertex(nullptr);
                       ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Vertex::Create(event.m_algorithm, parameters, pVertex));
                   }

                   EXPECT_EQ(STATUS_CODE_SUCCESS, search(LARGEST_FLOAT));
                   EXPECT_EQ(1, index);
                   // This narrow limit also pins the centroid: the mean of all three hits would be
                   // x = 23.3, putting the vertex at 14 more than 9 away and leaving nothing
                   // within 4.001.
                   EXPECT_EQ(STATUS_CODE_SUCCESS, search(4.001f));
                   EXPECT_EQ(1, index);
                   // A distance of exactly 4 is not below the limit of 4, so the vertex found just
                   // before no longer qualifies.
                   EXPECT_EQ(STATUS_CODE_NOT_FOUND, search(4.f));
               });
}

namespace
{

/// Two hits and whether each goes before the other.
struct HitOrderCase
{
    const char *m_name;
    Hit m_lhs;
    Hit m_rhs;
    // The two flags are never both true in the cases; both false means that the hits are
    // equivalent to the sort.
    bool m_isLhsFirst;
    bool m_isRhsFirst;
};

void PrintTo(const HitOrderCase &orderCase, std::ostream *pStream)
{
    *pStream << orderCase.m_name;
}

class CaloHitOrderTest : public testing::TestWithParam<HitOrderCase>
{
};

// The sort's tolerance lies between these two values. The cases set them against a coordinate of
// 0, where a float can hold such small differences; added to 1, the smaller one would be rounded
// away.
constexpr float BELOW_EPSILON(1.e-8f);
constexpr float ABOVE_EPSILON(1.e-6f);

} // namespace

TEST_P(CaloHitOrderTest, OrdersByPositionWithinEpsilonThenByDescendingHadronicEnergy)
{
    const HitOrderCase &orderCase(GetParam());

    // No groups are given, so the event has hits but no clusters, and the sort is called on the
    // hits directly.
    RunInEvent(
        {orderCase.m_lhs, orderCase.m_rhs}, {},
        [&](const Event &event)
        {
            EXPECT_EQ(orderCase.m_isLhsFirst, ExampleHelper::ExampleCaloHitSort(event.m_caloHitList[0], event.m_caloHitList[1]));
            // Asking in both directions tells "goes after" from "equivalent", which a single call
            // that gives false cannot do.
            EXPECT_EQ(orderCase.m_isRhsFirst, ExampleHelper::ExampleCaloHitSort(event.m_caloHitList[1], event.m_caloHitList[0]));
        });
}

// Later keys are often set against the deciding one. In "SmallerXFirst" the left hit has the
// larger y and z and the smaller energy, and still goes first. In "XWithinEpsilonLeavesItToY" the
// left x is smaller by 1e-8, but y is 1 against 0, so the right hit goes first. Identical hits
// must give false both ways, as std::sort requires of its comparison.
INSTANTIATE_TEST_SUITE_P(
    ExampleHelper, CaloHitOrderTest,
    testing::Values(
        HitOrderCase{"SmallerXFirst", {0.f, 9.f, 9.f, 0, 1.f}, {1.f, 0.f, 0.f, 0, 9.f}, true, false},
        HitOrderCase{"XBeyondEpsilonDecides", {0.f, 9.f, 0.f, 0, 1.f}, {ABOVE_EPSILON, 0.f, 0.f, 0, 1.f}, true, false},
        HitOrderCase{"XWithinEpsilonLeavesItToY", {0.f, 1.f, 0.f, 0, 1.f}, {BELOW_EPSILON, 0.f, 0.f, 0, 1.f}, false, true},
        HitOrderCase{
            "XAndYWithinEpsilonLeaveItToZ", {0.f, 0.f, 0.f, 0, 1.f}, {BELOW_EPSILON, BELOW_EPSILON, 1.f, 0, 1.f}, true, false},
        HitOrderCase{"SamePositionWithinEpsilonPutsLargerEnergyFirst",
                     {0.f, 0.f, 0.f, 0, 1.f},
                     {BELOW_EPSILON, BELOW_EPSILON, BELOW_EPSILON, 0, 2.f},
                     false,
                     true},
        HitOrderCase{"SamePositionAndEnergyAreEquivalent", {1.f, 2.f, 3.f, 0, 1.f}, {1.f, 2.f, 3.f, 0, 1.f}, false, false}));

TEST(ExampleHelper, ClusterOrderPutsClustersWithoutHitsLastThenFollowsTheHitOrder)
{
    // A at x = 0; B at x = 1 in its inner layer, with more energy from a hit further out; C at x = 1 with less energy.
    const std::vector<Hit> hits{{0.f, 0.f, 0.f, 0, 1.f}, {1.f, 0.f, 0.f, 0, 1.f}, {30.f, 0.f, 0.f, 1, 5.f},
                                {1.f, 0.f, 0.f, 0, 1.f}, {7.f, 0.f, 0.f, 0, 1.f}, {8.f, 0.f, 0.f, 0, 1.f}};

    // B's inner layer puts it at x = 1, level with C, so energy decides: 1 + 5 = 6 against 1. Were
    // the hit at x = 30 part of the position, B would fall behind C.
    RunInEvent(hits, {{0}, {1, 2}, {3}},
               [](const Event &event)
               {
                   const Cluster *const pA(event.m_clusterList[0]);
                   const Cluster *const pB(event.m_clusterList[1]);
                   const Cluster *const pC(event.m_clusterList[2]);
                   // Hits 4 and 5 are in none of the groups, which leaves them free to become the
                   // isolated hits of these two clusters.
                   const Cluster *const pEmpty(MakeClusterWithoutHits(event.m_algorithm, event.m_caloHitList[4]));
                   const Cluster *const pOtherEmpty(MakeClusterWithoutHits(event.m_algorithm, event.m_caloHitList[5]));

                   EXPECT_TRUE(ExampleHelper::ExampleClusterSort(pA, pB));
                   EXPECT_FALSE(ExampleHelper::ExampleClusterSort(pB, pA));
                   EXPECT_TRUE(ExampleHelper::ExampleClusterSort(pB, pC));
                   EXPECT_FALSE(ExampleHelper::ExampleClusterSort(pC, pB));
                   EXPECT_TRUE(ExampleHelper::ExampleClusterSort(pA, pEmpty));
                   EXPECT_FALSE(ExampleHelper::ExampleClusterSort(pEmpty, pA));
                   // The isolated hits lie at x = 7 and x = 8 and have no say: two clusters
                   // without hits are equivalent, so neither goes before the other.
                   EXPECT_FALSE(ExampleHelper::ExampleClusterSort(pEmpty, pOtherEmpty));
                   EXPECT_FALSE(ExampleHelper::ExampleClusterSort(pOtherEmpty, pEmpty));
               });
}

namespace
{

TEST(ExampleHelper, ClusterSearchComputesNoCentroid)
{
    // Fifty clusters of three hits over three layers: the searches read each candidate's cached inner-layer centroid.
    std::vector<Hit> hits;
    HitGroups groups;

    for (unsigned int iCluster = 0; iCluster < 50; ++iCluster)
    {
        groups.push_back({});

        for (unsigned int layer = 0; layer < 3; ++layer)
        {
            // The index is taken before the hit is added, so cluster 0 gets hits 0 to 2, cluster 1
            // gets hits 3 to 5, and so on.
            groups.back().push_back(hits.size());
            // The layer runs 2, 1, 0 while y runs 0, 1, 2, so a cluster's inner layer is filled
            // last and its centroid lies at y = 2.
            hits.push_back({static_cast<float>(iCluster), static_cast<float>(layer), 0.f, 2 - layer, 1.f});
        }
    }

    RunInEvent(hits, groups,
               [](const Event &event)
               {
                   // Read after the clusters have been made, so work done while building them does
                   // not count. The counter takes no framework argument, so only its change across
                   // the searches is compared, not its value.
                   const unsigned long long nComputationsBefore(KestovaApi::GetNClusterCentroidComputations());
                   // The first hit is at (0, 0, 0). Cluster 0 has its centroid at (0, 2, 0), at
                   // distance 2, and every other cluster lies further off in x.
                   EXPECT_EQ(event.m_clusterList.front(),
                             ExampleHelper::FindClosestCluster(event.m_caloHitList.front(), &event.m_clusterList, LARGEST_FLOAT));
                   // From cluster 0, which is skipped as the reference, cluster 1 is nearest at
                   // distance 1.
                   EXPECT_EQ(event.m_clusterList[1],
                             ExampleHelper::FindClosestCluster(event.m_clusterList.front(), &event.m_clusterList, LARGEST_FLOAT));
                   EXPECT_EQ(nComputationsBefore, KestovaApi::GetNClusterCentroidComputations());
               });
}

} // namespace
