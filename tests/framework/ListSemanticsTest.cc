#include "FrameworkHarness.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

StatusCode CreateClusterOf(const Algorithm &algorithm, const CaloHit *const pCaloHit)
{
    object_creation::ClusterParameters parameters;
    parameters.m_caloHitList.push_back(pCaloHit);
    const Cluster *pCluster(nullptr);
    return KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster);
}

} // namespace

TEST(ListSemantics, EventStartsWithInputListsCurrentAndEmptyObjectLists)
{
    FrameworkHarness harness(false);
    std::size_t nCaloHits(99), nTracks(99), nClusters(99), nPfos(99);
    std::string clusterListName;

    harness.RegisterProbe("Probe", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const ClusterList *pClusterList(nullptr);
        const PfoList *pPfoList(nullptr);
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pTrackList));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pPfoList));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, clusterListName));
        nCaloHits = pCaloHitList->size();
        nTracks = pTrackList->size();
        nClusters = pClusterList->size();
        nPfos = pPfoList->size();
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Probe\"/>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(1.f, 2.f, 3.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(4.f, 5.f, 6.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddTrack());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_EQ(2u, nCaloHits);
    EXPECT_EQ(1u, nTracks);
    EXPECT_EQ(0u, nClusters);
    EXPECT_EQ(0u, nPfos);
    EXPECT_EQ("Input", clusterListName);
}

TEST(ListSemantics, UnsavedTemporaryListDiesWithItsAlgorithmAndSavedListLives)
{
    FrameworkHarness harness(false);
    std::string firstCurrentName, secondCurrentName;
    std::size_t nSavedClusters(0);
    bool isHitAvailableAfterwards(false);

    harness.RegisterProbe("MakeTwo", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pTemporaryList(nullptr);
        std::string temporaryListName;
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
            RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHit));

        EXPECT_EQ(2u, pTemporaryList->size());
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "Saved"));
        EXPECT_TRUE(pTemporaryList->empty());

        // A second temporary list, left unsaved and current: it and its cluster go when the algorithm returns.
        const ClusterList *pOtherList(nullptr);
        std::string otherListName;
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pOtherList, otherListName));
        return STATUS_CODE_SUCCESS;
    });
    harness.RegisterProbe("Look", [&](const Algorithm &algorithm) {
        const ClusterList *pSavedList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Saved", pSavedList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, firstCurrentName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Saved"));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, secondCurrentName));
        nSavedClusters = pSavedList->size();
        isHitAvailableAfterwards = KestovaContentApi::IsAvailable(algorithm, pSavedList->front()->GetCaloHitList().front());
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"MakeTwo\"/><algorithm type=\"Look\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    harness.AddCaloHit(10.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_EQ("Input", firstCurrentName);
    EXPECT_EQ("Saved", secondCurrentName);
    EXPECT_EQ(2u, nSavedClusters);
    EXPECT_FALSE(isHitAvailableAfterwards);
}

TEST(ListSemantics, CreatingIntoASavedListIsRefused)
{
    FrameworkHarness harness(false);
    StatusCode createStatusCode(STATUS_CODE_SUCCESS);

    harness.RegisterProbe("Probe", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        createStatusCode = CreateClusterOf(algorithm, pCaloHitList->front());
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pCaloHitList->front()));
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Probe\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, createStatusCode);
}

TEST(ListSemantics, ResetForgetsEverythingOfTheEvent)
{
    FrameworkHarness harness(false);
    std::vector<std::size_t> nCaloHitsSeen;
    StatusCode getSavedStatusCode(STATUS_CODE_SUCCESS);

    harness.RegisterProbe("Probe", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        nCaloHitsSeen.push_back(pCaloHitList->size());
        const CaloHitList *pSavedList(nullptr);
        getSavedStatusCode = KestovaContentApi::GetList(algorithm, "Kept", pSavedList);
        RETURN_ON_FAILURE(KestovaContentApi::SaveList(algorithm, *pCaloHitList, "Kept"));
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Probe\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, getSavedStatusCode);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_EQ((std::vector<std::size_t>{1u, 0u}), nCaloHitsSeen);
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, getSavedStatusCode);
}
