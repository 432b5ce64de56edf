/*
 * Checks how a cluster's layers, centroids and energies follow the hits put into it. Clusters can
 * be made only through an algorithm, so RunOnEvent builds a one-event framework, fills its input
 * and calls the test's check from inside a probe. The checks then create clusters with
 * CreateCluster, change them through the content API and read them back at once. Getters that
 * throw are wrapped in CodeThrownBy, which turns the exception into a status to compare.
 */
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Gives success when nothing is thrown, so a getter that wrongly returns a value shows up as a
// mismatch. Exceptions of other types pass through.
StatusCode CodeThrownBy(const std::function<void()> &function)
{
    try
    {
        function();
    }
    catch (const StatusCodeException &exception)
    {
        return exception.GetStatusCode();
    }

    return STATUS_CODE_SUCCESS;
}

/// Runs the check in an algorithm, on an event whose input holds one track and the given hits (x, y, z, layer, energy
/// each); the cluster list is temporary and current when the check starts.
void RunOnEvent(const std::vector<std::array<float, 5>> &hits,
                const std::function<void(const Algorithm &, const CaloHitList &, const TrackList &)> &check)
{
    FrameworkHarness harness(false);
    // Without this flag a check that was never called would look like a passing test.
    bool hasRun(false);
    // The probe captures the locals by reference, which holds because the event is processed
    // before this function returns.
    harness.RegisterProbe("Check",
                          [&](const Algorithm &algorithm)
                          {
                              const CaloHitList *pCaloHitList(nullptr);
                              const TrackList *pTrackList(nullptr);
                              const ClusterList *pClusterList(nullptr);
                              std::string clusterListName;
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pTrackList));
                              RETURN_ON_FAILURE(
                                  KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));
                              // An ASSERT that fails inside the check leaves just the check; the
                              // probe still reports success, and the test fails through
                              // GoogleTest's own record.
                              check(algorithm, *pCaloHitList, *pTrackList);
                              hasRun = true;
                              return STATUS_CODE_SUCCESS;
                          });
    harness.Configure("<algorithm type=\"Check\"/>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddTrack());

    // The layer travels as a float so that a hit fits in one array, and is turned back here: 5.f
    // becomes layer 5.
    for (const auto &hit : hits)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(hit[0], hit[1], hit[2], static_cast<unsigned int>(hit[3]), hit[4]));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_TRUE(hasRun);
}

// Returns null if creation fails, having already failed the test, so callers assert on the pointer
// before using it. The track parameter stays unset when no track is given.
const Cluster *CreateCluster(const Algorithm &algorithm, const CaloHitList &caloHits, const Track *const pTrack = nullptr)
{
    object_creation::ClusterParameters parameters;
    parameters.m_caloHitList = caloHits;

    if (pTrack)
        parameters.m_pTrack = pTrack;

    const Cluster *pCluster(nullptr);
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
    return pCluster;
}

} // namespace

TEST(Cluster, WithoutHitsItHasNoPseudoLayersAndNoCentroid)
{
    RunOnEvent({},
               [](const Algorithm &algorithm, const CaloHitList &, const TrackList &tracks)
               {
                   // A track alone is enough to make a cluster, and it becomes the seed.
                   const Cluster *const pCluster(CreateCluster(algorithm, {}, tracks.front()));
                   ASSERT_NE(nullptr, pCluster);
                   EXPECT_EQ(0u, pCluster->GetNCaloHits());
                   EXPECT_EQ(tracks.front(), pCluster->GetTrackSeed());
                   // The two kinds of getter fail differently: the layer range was never set,
                   // whereas a centroid is looked up by layer and not found.
                   EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, CodeThrownBy([&]() { (void)pCluster->GetInnerPseudoLayer(); }));
                   EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, CodeThrownBy([&]() { (void)pCluster->GetOuterPseudoLayer(); }));
                   EXPECT_EQ(STATUS_CODE_NOT_FOUND, CodeThrownBy([&]() { (void)pCluster->GetCentroid(0); }));
                   EXPECT_EQ(0.f, pCluster->GetHadronicEnergy());
               });
}

TEST(Cluster, PseudoLayersAndCentroidsFollowTheHitsAsTheyJoin)
{
    // x, y, z, layer, energy
    RunOnEvent(
        {{2.f, 0.f, 0.f, 5.f, 1.f},
         {4.f, 2.f, 0.f, 5.f, 1.f},
         {10.f, 10.f, 10.f, 3.f, 1.f},
         {0.f, 0.f, 7.f, 8.f, 1.f},
         {0.f, 0.f, -4.f, 1.f, 1.f}},
        [](const Algorithm &algorithm, const CaloHitList &caloHits, const TrackList &)
        {
            // Indexing relies on the input list keeping the order in which the hits were added.
            // Starting with one hit makes the inner and outer layers equal.
            const Cluster *const pCluster(CreateCluster(algorithm, {caloHits[0]}));
            ASSERT_NE(nullptr, pCluster);
            EXPECT_EQ(5u, pCluster->GetInnerPseudoLayer());
            EXPECT_EQ(5u, pCluster->GetOuterPseudoLayer());
            EXPECT_EQ(CartesianVector(2.f, 0.f, 0.f), pCluster->GetCentroid(5));

            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[1]));
            // The mean of the two hits in layer 5: x is (2 + 4) / 2 = 3 and y is (0 + 2) / 2 = 1.
            EXPECT_EQ(CartesianVector(3.f, 1.f, 0.f), pCluster->GetCentroid(5));

            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[2]));
            EXPECT_EQ(3u, pCluster->GetInnerPseudoLayer());
            EXPECT_EQ(5u, pCluster->GetOuterPseudoLayer());
            EXPECT_EQ(CartesianVector(10.f, 10.f, 10.f), pCluster->GetCentroid(3));
            // A hit in layer 3 leaves the centroid of layer 5 as it was, since each layer averages
            // its own hits.
            EXPECT_EQ(CartesianVector(3.f, 1.f, 0.f), pCluster->GetCentroid(5));
            // Layer 4 lies between the inner and outer layers but holds no hit, so being within
            // the range is not enough.
            EXPECT_EQ(STATUS_CODE_NOT_FOUND, CodeThrownBy([&]() { (void)pCluster->GetCentroid(4); }));

            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[3]));
            // Layer 8 extends the outer end and leaves the inner one at 3.
            EXPECT_EQ(3u, pCluster->GetInnerPseudoLayer());
            EXPECT_EQ(8u, pCluster->GetOuterPseudoLayer());

            // The inner layer's centroid is kept, not computed when read.
            const unsigned long long nComputations(KestovaApi::GetNClusterCentroidComputations());

            for (unsigned int iRead = 0; iRead < 10; ++iRead)
                EXPECT_EQ(CartesianVector(10.f, 10.f, 10.f), pCluster->GetCentroid(3));

            // The counter is shared by all clusters, so nothing else may compute a centroid
            // between its two readings.
            EXPECT_EQ(nComputations, KestovaApi::GetNClusterCentroidComputations());

            // A merge brings in a hit of a lower layer: the inner layer and its centroid move to it.
            const Cluster *const pOther(CreateCluster(algorithm, {caloHits[4]}));
            // The merge deletes the second cluster, so its pointer must not be used from here on.
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::MergeAndDeleteClusters(algorithm, pCluster, pOther));
            EXPECT_EQ(1u, pCluster->GetInnerPseudoLayer());
            EXPECT_EQ(CartesianVector(0.f, 0.f, -4.f), pCluster->GetCentroid(1));
            // Hits stay in the order they joined, with those of the merged cluster at the end.
            EXPECT_EQ((CaloHitList{caloHits[0], caloHits[1], caloHits[2], caloHits[3], caloHits[4]}), pCluster->GetCaloHitList());
        });
}

TEST(Cluster, EnergiesAreSummedInDoublePrecision)
{
    // In single precision 2^24 + 1 + 1 stays 2^24; kept in double it is 2^24 + 2, which a float holds exactly.
    const float large(std::ldexp(1.f, 24));
    RunOnEvent({{0.f, 0.f, 0.f, 0.f, large}, {1.f, 0.f, 0.f, 0.f, 1.f}, {2.f, 0.f, 0.f, 0.f, 1.f}},
               [&](const Algorithm &algorithm, const CaloHitList &caloHits, const TrackList &)
               {
                   // The large hit goes in first and the others one at a time: 16777216 + 1 has no
                   // float of its own and rounds back, so a single-precision sum would lose both.
                   const Cluster *const pCluster(CreateCluster(algorithm, {caloHits[0]}));
                   ASSERT_NE(nullptr, pCluster);
                   ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[1]));
                   ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[2]));
                   EXPECT_EQ(large + 2.f, pCluster->GetHadronicEnergy());
                   EXPECT_EQ(large + 2.f, pCluster->GetElectromagneticEnergy());
               });
}
