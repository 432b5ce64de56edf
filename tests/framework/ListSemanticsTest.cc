/*
 * Checks the rules for the lists of an event: which list is current, when temporary lists and
 * their objects die, what saving moves or shares, and which edits are refused. The work is done
 * inside algorithms, because the content calls take the calling algorithm. A test registers a
 * lambda as a probe, names it in the configuration, adds hits and calls ProcessEvent, which runs
 * the probe; the lambda reports through captured variables or checks on the spot.
 * RunInOneAlgorithm wraps these steps for tests that need a single algorithm, and DaughterRunner
 * lets a parent look at the state that its daughter leaves behind.
 */
#include "FrameworkHarness.h"
#include "Helpers/XmlHelper.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Returns the status instead of checking it, so that the same helper serves where creation must
// succeed and where it must be refused. The new cluster is not handed back; callers find it
// through the list that was current.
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
    // 99 differs from each expected size, so a probe that never ran cannot pass for one that saw
    // empty lists.
    std::size_t nCaloHits(99), nTracks(99), nClusters(99), nPfos(99);
    std::string clusterListName;

    // EXPECT is used because the lambda returns a StatusCode: a failing ASSERT leaves through a
    // plain return, which compiles only in a function returning void.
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
    // The current cluster list already has the name "Input", although it is empty and nothing put
    // clusters there.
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
        // Clusters can be created only while a temporary list is current, so this has to come
        // before the loop. The pointer it fills keeps showing the list as it changes.
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
            RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHit));

        EXPECT_EQ(2u, pTemporaryList->size());
        // Without a list of objects, SaveList takes the whole current list of that type. The
        // clusters move rather than being copied, which is why the temporary list is empty right
        // after.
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
        // The name has to be read before the replacement below, since it must show what the
        // earlier algorithm left current: "Input", not its unsaved temporary list.
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, firstCurrentName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Saved"));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, secondCurrentName));
        nSavedClusters = pSavedList->size();
        // The hit is still held by its saved cluster, so it must not be available, even though the
        // algorithm that made the cluster has ended.
        isHitAvailableAfterwards = KestovaContentApi::IsAvailable(algorithm, pSavedList->front()->GetCaloHitList().front());
        return STATUS_CODE_SUCCESS;
    });
    // Algorithms run in the order in which they are written, so "Look" sees the state after
    // "MakeTwo" has returned and its temporary lists have been cleared.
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
        // No temporary list was made, so the current cluster list is "Input", which takes no new
        // objects. The status is kept aside and the probe still returns success, so the refusal
        // does not fail the event.
        createStatusCode = CreateClusterOf(algorithm, pCaloHitList->front());
        // The refusal must come without the hit being marked as used.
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
        // The lookup stands before the save, so in either event it can find only what an earlier
        // event left. It gives "not found" the second time as well, because Reset dropped the list
        // "Kept".
        getSavedStatusCode = KestovaContentApi::GetList(algorithm, "Kept", pSavedList);
        RETURN_ON_FAILURE(KestovaContentApi::SaveList(algorithm, *pCaloHitList, "Kept"));
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Probe\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, getSavedStatusCode);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    // No hit is added after the reset, so this event sees 0 hits where the first saw 1. Its
    // success also shows that an empty selection of hits can be saved.
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_EQ((std::vector<std::size_t>{1u, 0u}), nCaloHitsSeen);
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, getSavedStatusCode);
}

namespace
{

// Creates one cluster from all the given hits in the current list. A failure is recorded but does
// not stop the caller, which then goes on with a null pointer. It is meant for set-up that must
// work; tests of refusals call Create or CreateClusterOf.
const Cluster *MakeCluster(const Algorithm &algorithm, const CaloHitList &caloHits)
{
    object_creation::ClusterParameters parameters;
    parameters.m_caloHitList = caloHits;
    const Cluster *pCluster(nullptr);
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
    return pCluster;
}

// Only the position along z varies. The status is returned so that a refused creation can be
// tested, with pVertex showing whether anything was made.
StatusCode CreateVertexAt(const Algorithm &algorithm, const float z, const Vertex *&pVertex)
{
    object_creation::VertexParameters parameters;
    parameters.m_position = CartesianVector(0.f, 0.f, z);
    parameters.m_vertexLabel = VERTEX_START;
    parameters.m_vertexType = VERTEX_3D;
    return KestovaContentApi::Vertex::Create(algorithm, parameters, pVertex);
}

// Everything but the clusters and vertices is fixed, so a different status between two calls comes
// from those objects or from the state of the lists. Either list may be empty, as long as the
// other conditions are met.
StatusCode CreatePfoOf(const Algorithm &algorithm, const ClusterList &clusters, const VertexList &vertices, const Pfo *&pPfo)
{
    object_creation::ParticleFlowObjectCreation parameters;
    parameters.m_particleId = 22;
    parameters.m_charge = 0;
    parameters.m_mass = 0.f;
    parameters.m_energy = 1.f;
    parameters.m_momentum = CartesianVector(0.f, 0.f, 1.f);
    parameters.m_clusterList = clusters;
    parameters.m_vertexList = vertices;
    return KestovaContentApi::ParticleFlowObject::Create(algorithm, parameters, pPfo);
}

/// Runs the body in one algorithm on an event of nCaloHits input hits, with temporary cluster, vertex and pfo lists
/// made current first.
void RunInOneAlgorithm(const unsigned int nCaloHits, const std::function<void(const Algorithm &, const CaloHitList &)> &body)
{
    FrameworkHarness harness(false);
    // Becomes true only after the body has returned. It stays false if one of the set-up steps
    // returns early, so a test whose checks were never reached cannot pass unnoticed.
    bool hasRun(false);
    harness.RegisterProbe("Body", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pClusterList(nullptr);
        const VertexList *pVertexList(nullptr);
        const PfoList *pPfoList(nullptr);
        // Reused for the three lists because their names are not needed here; a body that wants
        // one asks for it with GetCurrentListName.
        std::string name;
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, name));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pVertexList, name));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pPfoList, name));
        // The body returns void, so it may use ASSERT. A failing ASSERT leaves the body alone: the
        // probe still returns success and the failure is recorded by the test framework. The
        // temporary lists are current for just as long as the body runs, so the pointers it
        // obtains must not be kept beyond it.
        body(algorithm, *pCaloHitList);
        hasRun = true;
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Body\"/>");

    // Hit i lies at x = i, so the hits differ in position, and the bodies pick them by index in
    // the order in which they were added.
    for (unsigned int iHit = 0; iHit < nCaloHits; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 0.f, 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_TRUE(hasRun);
}

} // namespace

TEST(ListSemantics, SavingUnderAnExistingNameAppendsAndTheReplacedListStaysCurrentForLaterAlgorithms)
{
    FrameworkHarness harness(false);
    std::vector<std::size_t> nSavedSeen;
    std::string currentNameSeen;

    // Each "Make" clusters one more hit into "Saved" and makes "Saved" current.
    harness.RegisterProbe("Make", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pTemporaryList(nullptr);
        std::string temporaryListName;
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            // Hits taken by an earlier "Make" are skipped. The first run clusters hit 0; the
            // second finds it taken and clusters hit 1.
            if (KestovaContentApi::IsAvailable(algorithm, pCaloHit))
            {
                RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHit));
                // One hit for each run, otherwise the first "Make" would take both and the second
                // would have nothing to append.
                break;
            }
        }

        // The first run creates "Saved" with one cluster. The second appends its own to it, so the
        // list grows to two rather than being replaced.
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "Saved"));
        // This is what keeps the list current after the algorithm ends. Without it the current
        // list would go back to what it was before the temporary list was made.
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Saved"));
        return STATUS_CODE_SUCCESS;
    });
    harness.RegisterProbe("Look", [&](const Algorithm &algorithm) {
        const ClusterList *pClusterList(nullptr);
        // Asks for the current list, not for "Saved" by name, so the sizes depend on the
        // replacement lasting into the next algorithm.
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, currentNameSeen));
        nSavedSeen.push_back(pClusterList->size());
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Make\"/><algorithm type=\"Look\"/><algorithm type=\"Make\"/><algorithm type=\"Look\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    harness.AddCaloHit(1.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    // One entry for each "Look": one cluster after the first "Make", two after the second.
    EXPECT_EQ((std::vector<std::size_t>{1u, 2u}), nSavedSeen);
    EXPECT_EQ("Saved", currentNameSeen);
}

TEST(ListSemantics, ObjectsLeftInAnUnsavedListAreDeletedAndReleaseWhatTheyHeld)
{
    FrameworkHarness harness(false);
    bool isHitAvailable(false);
    std::string currentNameSeen;
    std::size_t nCurrentClusters(99);

    harness.RegisterProbe("Make", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pTemporaryList(nullptr);
        std::string temporaryListName;
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));
        // The cluster is deliberately left in the temporary list, with no save before the
        // algorithm returns.
        RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHitList->front()));
        return STATUS_CODE_SUCCESS;
    });
    harness.RegisterProbe("Look", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pClusterList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, currentNameSeen));
        // The hit was used by the cluster in "Make". It can be free again only if deleting the
        // unsaved list deleted the cluster too and released its hits.
        isHitAvailable = KestovaContentApi::IsAvailable(algorithm, pCaloHitList->front());
        nCurrentClusters = pClusterList->size();
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Make\"/><algorithm type=\"Look\"/>");
    harness.AddCaloHit(0.f, 0.f, 0.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_TRUE(isHitAvailable);
    // The list that was current before the algorithm is current again, and the abandoned cluster
    // has not been moved into it.
    EXPECT_EQ("Input", currentNameSeen);
    EXPECT_EQ(0u, nCurrentClusters);
}

TEST(ListSemantics, SaveAndReplaceRefusals)
{
    RunInOneAlgorithm(2, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        std::string temporaryListName;
        // The name of a temporary list is made by the framework, so it has to be asked for before
        // the test can try to save under it.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, temporaryListName));
        const Cluster *const pCluster(MakeCluster(algorithm, {caloHits[0]}));

        // Three ways to go wrong, each with its own code: an empty name is an invalid parameter,
        // the temporary list's own name is not allowed, and an unknown list is not found. None of
        // them may disturb the lists, because the save that follows has to work.
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, KestovaContentApi::SaveList<Cluster>(algorithm, ""));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::SaveList<Cluster>(algorithm, temporaryListName));
        EXPECT_EQ(STATUS_CODE_NOT_FOUND, KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "NoSuchList"));

        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList<Cluster>(algorithm, "Saved"));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Saved"));

        // The current list is now a saved one: it can be neither saved again nor created into.
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::SaveList<Cluster>(algorithm, "Other"));
        object_creation::ClusterParameters parameters;
        parameters.m_caloHitList.push_back(caloHits[1]);
        const Cluster *pRefused(nullptr);
        // Called directly rather than through CreateClusterOf, because the output pointer is
        // checked too: after a refusal it is still null and the hit is still free.
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Cluster::Create(algorithm, parameters, pRefused));
        EXPECT_EQ(nullptr, pRefused);
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, caloHits[1]));

        // Saving given clusters moves only clusters of temporary lists.
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::SaveList(algorithm, ClusterList{pCluster}, "Other"));
    });
}

TEST(ListSemantics, SavingGivenObjectsSharesHitsAndMovesClusters)
{
    RunInOneAlgorithm(3, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        // The hits are given out of order on purpose: the saved list must keep the order of the
        // argument, 2 then 0, not that of the input.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList(algorithm, CaloHitList{caloHits[2], caloHits[0]}, "Subset"));
        const CaloHitList *pSubset(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetList(algorithm, "Subset", pSubset));
        EXPECT_EQ((CaloHitList{caloHits[2], caloHits[0]}), *pSubset);
        // Saving hits only adds another list that refers to them. The source still holds all 3.
        EXPECT_EQ(3u, caloHits.size());

        // Fetched while still empty; the same pointer later shows both clusters arriving and one
        // leaving.
        const ClusterList *pTemporaryList(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pTemporaryList));
        const Cluster *const pFirst(MakeCluster(algorithm, {caloHits[0]}));
        const Cluster *const pSecond(MakeCluster(algorithm, {caloHits[1]}));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList(algorithm, ClusterList{pSecond}, "Chosen"));
        // A cluster belongs to one list at a time. Saving the second takes it out of the temporary
        // list and leaves just the first.
        EXPECT_EQ((ClusterList{pFirst}), *pTemporaryList);

        const ClusterList *pChosen(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetList(algorithm, "Chosen", pChosen));
        EXPECT_EQ((ClusterList{pSecond}), *pChosen);
    });
}

TEST(ListSemantics, SavingHitsUnderAnExistingNameAddsOnlyTheHitsItDoesNotHold)
{
    RunInOneAlgorithm(3, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList(algorithm, CaloHitList{caloHits[2], caloHits[0]}, "Subset"));
        // Hit 0 is already in "Subset", and hit 1 is given twice but added once. Starting from 2,
        // 0 the list therefore becomes 2, 0, 1, with the earlier order unchanged.
        ASSERT_EQ(STATUS_CODE_SUCCESS,
            KestovaContentApi::SaveList(algorithm, CaloHitList{caloHits[0], caloHits[1], caloHits[1]}, "Subset"));
        const CaloHitList *pSubset(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetList(algorithm, "Subset", pSubset));
        EXPECT_EQ((CaloHitList{caloHits[2], caloHits[0], caloHits[1]}), *pSubset);

        // A subset saved under the name of the list it came from, as a hit selection saving under "Input" does.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList(algorithm, CaloHitList{caloHits[1]}, "Input"));
        const CaloHitList *pInput(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetList(algorithm, "Input", pInput));
        EXPECT_EQ(caloHits, *pInput);
    });
}

TEST(ListSemantics, ListPointersShowDeletionsAndCreationsAtOnce)
{
    RunInOneAlgorithm(4, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        const ClusterList *pClusterList(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        const Cluster *const pA(MakeCluster(algorithm, {caloHits[0]}));
        const Cluster *const pB(MakeCluster(algorithm, {caloHits[1]}));
        const Cluster *const pC(MakeCluster(algorithm, {caloHits[2], caloHits[3]}));
        EXPECT_EQ((ClusterList{pA, pB, pC}), *pClusterList);

        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList<Cluster>(algorithm, "Saved"));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Saved"));
        // A second pointer is needed because the first still refers to the temporary list, which
        // the save has emptied.
        const ClusterList *pSavedList(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::GetCurrentList(algorithm, pSavedList));
        EXPECT_TRUE(pClusterList->empty());

        // Deleting works in a saved list, unlike creating. The cluster vanishes from the list at
        // once and its hit becomes available.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pB));
        EXPECT_EQ((ClusterList{pA, pC}), *pSavedList);
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, caloHits[1]));

        // The first cluster survives and takes over the hits of the second, which is deleted: 1 +
        // 2 = 3 hits. Those hits change owner without becoming free, so hit 3 stays unavailable.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::MergeAndDeleteClusters(algorithm, pA, pC));
        EXPECT_EQ((ClusterList{pA}), *pSavedList);
        EXPECT_EQ(3u, pA->GetNCaloHits());
        EXPECT_FALSE(KestovaContentApi::IsAvailable(algorithm, caloHits[3]));
    });
}

TEST(ListSemantics, PfosTakeTheirClustersAndVerticesAndGiveThemBackWhenDeleted)
{
    RunInOneAlgorithm(2, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        const Cluster *const pCluster(MakeCluster(algorithm, {caloHits[0]}));
        const Cluster *const pOther(MakeCluster(algorithm, {caloHits[1]}));
        const Vertex *pVertex(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, CreateVertexAt(algorithm, 1.f, pVertex));
        // Availability works in layers: a cluster takes its hits, and a pfo takes its clusters and
        // vertices. At this point the hit is taken while the cluster and the vertex are still
        // free.
        EXPECT_FALSE(KestovaContentApi::IsAvailable(algorithm, caloHits[0]));
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pCluster));
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pVertex));

        const Pfo *pPfo(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS, CreatePfoOf(algorithm, {pCluster}, {pVertex}, pPfo));
        EXPECT_FALSE(KestovaContentApi::IsAvailable(algorithm, pCluster));
        EXPECT_FALSE(KestovaContentApi::IsAvailable(algorithm, pVertex));
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pOther));

        // Taken objects can be neither used again nor deleted while the pfo holds them.
        const Pfo *pRefused(nullptr);
        // A taken cluster or a taken vertex is not allowed, whereas the same cluster given twice
        // is an invalid parameter.
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, CreatePfoOf(algorithm, {pCluster}, {}, pRefused));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, CreatePfoOf(algorithm, {pOther}, {pVertex}, pRefused));
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, CreatePfoOf(algorithm, {pOther, pOther}, {}, pRefused));
        EXPECT_EQ(nullptr, pRefused);
        // This cluster was offered in the two refused calls above. It is still free, so a refused
        // creation takes none of the objects it was given, not even those that were fine.
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pOther));

        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Delete(algorithm, pCluster));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Delete(algorithm, pVertex));
        // The merge would delete the second cluster, which the pfo still refers to, so it is
        // refused like a plain deletion.
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::MergeAndDeleteClusters(algorithm, pOther, pCluster));

        // Deleting the pfo does not delete what it held. The cluster and the vertex go back to
        // being available, and the vertex deletion refused above now succeeds.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pPfo));
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pCluster));
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pVertex));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pVertex));
    });
}

TEST(ListSemantics, EditingRefusalsGiveTheirCodesAndChangeNothing)
{
    RunInOneAlgorithm(3, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        const Cluster *const pCluster(MakeCluster(algorithm, {caloHits[0]}));
        // After its deletion this pointer is just an address to hand to the calls below and must
        // not be dereferenced. No cluster may be created between the deletion and those calls, as
        // a new one could be given the same address.
        const Cluster *const pGone(MakeCluster(algorithm, {caloHits[1]}));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pGone));
        // A typed null is needed to choose the cluster version of Delete, which also exists for
        // vertices and pfos. A bare nullptr would not say which is meant.
        const Cluster *const pNull(nullptr);

        // The calls run from top to bottom while this table is being built, before any code is
        // checked. A call that wrongly succeeded could therefore change the results of those after
        // it.
        const std::vector<std::pair<std::string, StatusCode>> refusals{
            {"delete null", KestovaContentApi::Delete(algorithm, pNull)},
            {"delete deleted", KestovaContentApi::Delete(algorithm, pGone)},
            {"merge into itself", KestovaContentApi::MergeAndDeleteClusters(algorithm, pCluster, pCluster)},
            {"merge null", KestovaContentApi::MergeAndDeleteClusters(algorithm, pCluster, pNull)},
            {"merge deleted", KestovaContentApi::MergeAndDeleteClusters(algorithm, pCluster, pGone)},
            {"merge into deleted", KestovaContentApi::MergeAndDeleteClusters(algorithm, pGone, pCluster)},
            {"add taken hit", KestovaContentApi::AddToCluster(algorithm, pCluster, caloHits[0])},
            {"add to deleted", KestovaContentApi::AddToCluster(algorithm, pGone, caloHits[2])},
            {"add null hit", KestovaContentApi::AddToCluster(algorithm, pCluster, nullptr)}};
        // Matched with the table above by position, so a new refusal needs its code at the same
        // place here. Null pointers and a merge into itself are invalid parameters, deleted
        // clusters are not found, and the taken hit at index 6 is not allowed.
        const std::vector<StatusCode> expected{STATUS_CODE_INVALID_PARAMETER, STATUS_CODE_NOT_FOUND,
            STATUS_CODE_INVALID_PARAMETER, STATUS_CODE_INVALID_PARAMETER, STATUS_CODE_NOT_FOUND, STATUS_CODE_NOT_FOUND,
            STATUS_CODE_NOT_ALLOWED, STATUS_CODE_NOT_FOUND, STATUS_CODE_INVALID_PARAMETER};

        for (std::size_t i = 0; i < refusals.size(); ++i)
            EXPECT_EQ(expected[i], refusals[i].second) << refusals[i].first;

        // The cluster still has its single hit although it was the target of several calls, and
        // hit 2, offered to the deleted cluster, is still free.
        EXPECT_EQ(1u, pCluster->GetNCaloHits());
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, caloHits[2]));

        // A cluster needs hits or a track; each hit only once, and only while available.
        object_creation::ClusterParameters empty, twice, taken;
        twice.m_caloHitList = {caloHits[2], caloHits[2]};
        // The free hit stands first and the taken one second, so the creation fails only after a
        // usable hit has been seen.
        taken.m_caloHitList = {caloHits[2], caloHits[0]};
        const Cluster *pRefused(nullptr);
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, KestovaContentApi::Cluster::Create(algorithm, empty, pRefused));
        // A repeated hit gives "not allowed", unlike a repeated cluster in a pfo, which gives
        // "invalid parameter".
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Cluster::Create(algorithm, twice, pRefused));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Cluster::Create(algorithm, taken, pRefused));
        EXPECT_EQ(nullptr, pRefused);
        // Hit 2 was part of two refused creations, yet neither has claimed it: the hits are taken
        // together or not at all.
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, caloHits[2]));
    });
}

TEST(ListSemantics, VerticesAndPfosAreNotCreatedIntoSavedLists)
{
    RunInOneAlgorithm(1, [](const Algorithm &algorithm, const CaloHitList &caloHits) {
        const Cluster *const pCluster(MakeCluster(algorithm, {caloHits[0]}));
        // With the cluster in a saved list, the pfo refusal below cannot be due to the rule that a
        // saved pfo may not hold unsaved clusters.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::SaveList<Cluster>(algorithm, "Clusters"));
        // RunInOneAlgorithm made temporary lists current, in which creation would succeed.
        // Switching back to "Input" makes a saved list current for vertices and for pfos.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::ReplaceCurrentList<Vertex>(algorithm, "Input"));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::ReplaceCurrentList<Pfo>(algorithm, "Input"));

        const Vertex *pVertex(nullptr);
        const Pfo *pPfo(nullptr);
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, CreateVertexAt(algorithm, 0.f, pVertex));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, CreatePfoOf(algorithm, {pCluster}, {}, pPfo));
        // The refused pfo must not have claimed the cluster.
        EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pCluster));
    });
}

namespace
{

/// Runs the daughter configured under "Daughter" by name, then calls the check with the status it returned.
class DaughterRunner : public Algorithm
{
public:
    // Receives the parent algorithm and the status of its daughter. What it returns becomes the
    // status of the parent, so a check can hide a failing daughter by returning success.
    typedef std::function<StatusCode(const Algorithm &, StatusCode)> Check;

    explicit DaughterRunner(const Check &check) : m_check(check) {}

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // Creates the daughters listed under the "Daughter" tag and stores their names. This must
        // have happened before Run, which looks the daughter up by name.
        return XmlHelper::ProcessAlgorithmList(*this, xmlHandle, "Daughter", m_daughterNames);
    }

    // The daughter runs while the arguments are evaluated, so it has finished, and its temporary
    // lists have been dealt with, before the check begins. Only the first daughter is run; with
    // none configured, at() throws std::out_of_range.
    StatusCode Run() override { return m_check(*this, KestovaContentApi::RunDaughterAlgorithm(*this, m_daughterNames.at(0))); }

    const Check m_check;
    StringVector m_daughterNames;
};

} // namespace

TEST(ListSemantics, FailingOrThrowingAlgorithmLeavesNoTemporaryListBehind)
{
    // Returning a code and throwing it must have the same effect on the parent, so both ways use
    // the same code and the same checks.
    for (const bool shouldThrow : {false, true})
    {
        SCOPED_TRACE(shouldThrow ? "throws" : "fails");
        FrameworkHarness harness(false);
        StatusCode daughterStatusCode(STATUS_CODE_SUCCESS);
        bool isHitAvailable(false);
        std::string currentNameAfterwards;

        harness.RegisterProbe("Leaver", [shouldThrow](const Algorithm &algorithm) {
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pTemporaryList(nullptr);
            std::string temporaryListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));
            // Puts something at stake: the cluster holds the hit when the algorithm fails, so the
            // checks can tell whether it was cleaned up.
            RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHitList->front()));

            if (shouldThrow)
                throw StatusCodeException(STATUS_CODE_OUT_OF_RANGE);

            return STATUS_CODE_OUT_OF_RANGE;
        });

        // A probe is just a lambda and reads no daughters from its settings, so the parent needs
        // an algorithm class and a factory of its own. The factory keeps the check and copies it
        // into each runner it creates.
        class RunnerFactory : public AlgorithmFactory
        {
        public:
            explicit RunnerFactory(const DaughterRunner::Check &check) : m_check(check) {}
            Algorithm *CreateAlgorithm() const override { return new DaughterRunner(m_check); }
            const DaughterRunner::Check m_check;
        };

        // Captures local variables by reference, which is fine as long as it is called only within
        // ProcessEvent below, while they are alive.
        const DaughterRunner::Check check([&](const Algorithm &algorithm, const StatusCode statusCode) {
            daughterStatusCode = statusCode;
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, currentNameAfterwards));
            isHitAvailable = KestovaContentApi::IsAvailable(algorithm, pCaloHitList->front());
            // The parent reports success, so the event succeeds in spite of the failed daughter.
            // The failure is visible in daughterStatusCode alone.
            return STATUS_CODE_SUCCESS;
        });
        ASSERT_EQ(STATUS_CODE_SUCCESS,
            KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "Runner", new RunnerFactory(check)));
        harness.Configure("<algorithm type=\"Runner\"><Daughter><algorithm type=\"Leaver\"/></Daughter></algorithm>");
        harness.AddCaloHit(0.f, 0.f, 0.f);
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

        // In the throwing case this shows that RunDaughterAlgorithm turns the exception into the
        // status it carries instead of letting it pass through the parent.
        EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, daughterStatusCode);
        EXPECT_TRUE(isHitAvailable);
        EXPECT_EQ("Input", currentNameAfterwards);
    }
}

TEST(ListSemantics, AlgorithmOutOfMemoryEndsTheEventWithItsObjectsReleasedAndNamesTheAlgorithm)
{
    class RunnerFactory : public AlgorithmFactory
    {
    public:
        // Keeps a reference to the caller's flag, which therefore has to outlive the factory's
        // use.
        explicit RunnerFactory(bool &isCheckReached) : m_isCheckReached(isCheckReached) {}
        Algorithm *CreateAlgorithm() const override
        {
            // The lambda holds the factory's address and writes through it, so the factory must
            // still exist when the runner calls its check.
            return new DaughterRunner([this](const Algorithm &, const StatusCode) {
                m_isCheckReached = true;
                return STATUS_CODE_SUCCESS;
            });
        }
        bool &m_isCheckReached;
    };

    // As a daughter, the filler's failure passes through its parent, which cannot go on without memory either.
    for (const std::string algorithms : {"<algorithm type=\"Filler\" name=\"Top\"/>",
             "<algorithm type=\"Runner\"><Daughter><algorithm type=\"Filler\" name=\"Inner\"/></Daughter></algorithm>"})
    {
        SCOPED_TRACE(algorithms);
        FrameworkHarness harness(false);
        bool isParentCheckReached(false);

        // Makes a hit and a cluster, then runs out of memory.
        harness.RegisterProbe("Filler", [](const Algorithm &algorithm) -> StatusCode {
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pTemporaryList(nullptr);
            std::string temporaryListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));
            RETURN_ON_FAILURE(CreateClusterOf(algorithm, pCaloHitList->front()));
            // Not a StatusCodeException, so it is not handed to the parent as an ordinary status.
            // It comes after the cluster was made, so there are objects to release.
            throw std::bad_alloc();
        });
        // Registered for both configurations, although only the second uses it.
        ASSERT_EQ(STATUS_CODE_SUCCESS,
            KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "Runner", new RunnerFactory(isParentCheckReached)));
        harness.Configure(algorithms);
        harness.AddCaloHit(0.f, 0.f, 0.f);

        EXPECT_EQ(STATUS_CODE_FAILURE, harness.ProcessEvent());
        const std::string &message(KestovaApi::GetLastErrorMessage(harness.GetKestova()));
        // Picks the expected name from the configuration: if "Top" does not occur in it, the
        // filler is the daughter named "Inner".
        const std::string name((std::string::npos == algorithms.find("Top")) ? "Inner" : "Top");
        EXPECT_NE(std::string::npos, message.find("\"" + name + "\" (type Filler) ran out of memory")) << message;
        // Unlike a daughter that returns or throws a status code, one that runs out of memory ends
        // the parent too, so its check is not called. With the filler at the top there is no
        // parent, and the flag stays false anyway.
        EXPECT_FALSE(isParentCheckReached);

        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const MCParticleList *pMCParticleList(nullptr);
        // Outside an algorithm the input lists are reached through KestovaApi. They are read
        // before the reset, so the empty hit list shows that the failed event released its objects
        // by itself.
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
        EXPECT_TRUE(pCaloHitList->empty());

        // The next event starts afresh.
        harness.Reset();
        harness.AddCaloHit(0.f, 0.f, 0.f);
        // Fails again because the filler throws every time it is given a hit. Reaching that point
        // needs a working reset, a new hit and a new temporary list.
        EXPECT_EQ(STATUS_CODE_FAILURE, harness.ProcessEvent());
    }
}

TEST(ListSemantics, PfosAreSavedOnlyOnceTheirClustersAndVerticesAreSaved)
{
    FrameworkHarness harness(false);
    std::vector<StatusCode> statusCodes;
    float energySeenLater(0.f);

    harness.RegisterProbe("Make", [&](const Algorithm &algorithm) {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pClusterList(nullptr);
        const VertexList *pVertexList(nullptr);
        const PfoList *pPfoList(nullptr);
        std::string name;
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, name));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pVertexList, name));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pPfoList, name));
        // All input hits go into a single cluster, whose energy is later read through the pfo.
        const Cluster *const pCluster(MakeCluster(algorithm, *pCaloHitList));
        const Vertex *pVertex(nullptr);
        const Pfo *pPfo(nullptr);
        RETURN_ON_FAILURE(CreateVertexAt(algorithm, 0.f, pVertex));
        RETURN_ON_FAILURE(CreatePfoOf(algorithm, {pCluster}, {pVertex}, pPfo));

        // Saved alone, the pfo would outlive the cluster and vertex that it holds.
        statusCodes.push_back(KestovaContentApi::SaveList<Pfo>(algorithm, "Pfos"));
        // Naming the pfo explicitly must not get round the rule, so it is refused just like saving
        // the whole list.
        statusCodes.push_back(KestovaContentApi::SaveList(algorithm, PfoList{pPfo}, "Pfos"));
        statusCodes.push_back(KestovaContentApi::SaveList<Cluster>(algorithm, "Clusters"));
        // Still refused: the cluster is now saved, but the vertex is not, and both are needed.
        statusCodes.push_back(KestovaContentApi::SaveList<Pfo>(algorithm, "Pfos"));
        statusCodes.push_back(KestovaContentApi::SaveList<Vertex>(algorithm, "Vertices"));
        // The same call as before, now accepted because the vertex has been saved as well. The
        // refused attempts have left the pfo in its temporary list, ready to be saved.
        statusCodes.push_back(KestovaContentApi::SaveList<Pfo>(algorithm, "Pfos"));
        return STATUS_CODE_SUCCESS;
    });
    harness.RegisterProbe("Look", [&](const Algorithm &algorithm) {
        const PfoList *pPfoList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Pfos", pPfoList));
        // Goes from the pfo to its cluster in a later algorithm, when the temporary lists of
        // "Make" are gone. That works only because the cluster was saved too, and the line after
        // does the same for the vertex.
        energySeenLater = pPfoList->front()->GetClusterList().front()->GetHadronicEnergy();
        EXPECT_EQ(0.f, pPfoList->front()->GetVertexList().front()->GetPosition().GetZ());
        return STATUS_CODE_SUCCESS;
    });
    harness.Configure("<algorithm type=\"Make\"/><algorithm type=\"Look\"/>");
    // The last argument, 2, is the value that has to come back as the hadronic energy of the
    // cluster, as this is its only hit.
    harness.AddCaloHit(0.f, 0.f, 0.f, 0, 2.f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    // In the order of the calls: the pfo list and the single pfo are refused, the clusters are
    // saved, the pfos are refused for want of the vertex, then the vertices and finally the pfos
    // are saved.
    EXPECT_EQ((std::vector<StatusCode>{STATUS_CODE_NOT_ALLOWED, STATUS_CODE_NOT_ALLOWED, STATUS_CODE_SUCCESS,
                  STATUS_CODE_NOT_ALLOWED, STATUS_CODE_SUCCESS, STATUS_CODE_SUCCESS}),
        statusCodes);
    EXPECT_EQ(2.f, energySeenLater);
}
