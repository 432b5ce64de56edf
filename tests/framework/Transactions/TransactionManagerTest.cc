/*
 * Exercises fragmentation and reclustering, the two transactions that set clusters aside, free
 * their hits for alternatives and finally keep one side. The work is done in probes, which run as
 * algorithms when ProcessEvent reaches their elements, after another probe has made the starting
 * clusters. Opening moves the chosen clusters from the current list to one of their own; closing
 * puts the kept side in their place and removes the rest. The tests check contents and order, the
 * codes of refused calls, the rollback of a transaction left open and the refusal outside a run. A
 * snapshot and a search for hit ownership problems then look at the event as a whole.
 */
#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

// The new cluster goes into the current cluster list, where callers look for it; the pointer
// itself is dropped and only the code returned.
StatusCode CreateClusterOf(const Algorithm &algorithm, const CaloHitList &caloHitList)
{
    object_creation::ClusterParameters parameters;
    parameters.m_caloHitList = caloHitList;
    const Cluster *pCluster(nullptr);
    return KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster);
}

// True for an empty list as well, so its callers also check which hits, or how many, were there.
bool AreAllAvailable(const Algorithm &algorithm, const CaloHitList &caloHitList)
{
    for (const CaloHit *const pCaloHit : caloHitList)
    {
        if (!KestovaContentApi::IsAvailable(algorithm, pCaloHit))
            return false;
    }

    return true;
}

// The map is walked in order of its keys, so the names come out sorted, as in {"Clusters",
// "Input"}, whatever the order of creation.
std::vector<std::string> ListNames(const std::map<std::string, std::vector<EventSnapshot::ClusterEntry>> &clusterLists)
{
    std::vector<std::string> names;

    for (const auto &nameAndList : clusterLists)
        names.push_back(nameAndList.first);

    return names;
}

// Places the hits at 0, 10, 20 and so on along the first coordinate. The event needs them before
// ProcessEvent, and again after a Reset. It returns void because ASSERT_EQ requires that, and a
// failure leaves only this helper.
void AddHits(FrameworkHarness &harness, const unsigned int nHits)
{
    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(10.f * static_cast<float>(iHit), 0.f, 0.f));
}

/// Daughters for clustering runs: each records what it found when it started, then makes its clusters.
struct DaughterView
{
    std::size_t m_nCaloHits = 0;
    bool m_wereAllAvailable = false;
    bool m_wasClusterListEmpty = false;
};

// The probe writes to the caller's vector through a reference, so the vector has to exist whenever
// an event is processed.
ProbeFunction MakeOneClusterOfAll(std::vector<DaughterView> &views)
{
    return [&views](const Algorithm &algorithm)
    {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pClusterList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        // Recorded before anything is created, because the new cluster takes the hits and fills
        // the list.
        views.push_back(DaughterView{pCaloHitList->size(), AreAllAvailable(algorithm, *pCaloHitList), pClusterList->empty()});
        return CreateClusterOf(algorithm, *pCaloHitList);
    };
}

// The counterpart to the probe above: the same three hits give three clusters instead of one, so
// the candidates can be told apart by their size.
ProbeFunction MakeOneClusterPerHit(std::vector<DaughterView> &views)
{
    return [&views](const Algorithm &algorithm)
    {
        const CaloHitList *pCaloHitList(nullptr);
        const ClusterList *pClusterList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        // Taken before the loop for the same reason as above: after the first cluster the list
        // would no longer be empty.
        views.push_back(DaughterView{pCaloHitList->size(), AreAllAvailable(algorithm, *pCaloHitList), pClusterList->empty()});

        for (const CaloHit *const pCaloHit : *pCaloHitList)
            RETURN_ON_FAILURE(CreateClusterOf(algorithm, CaloHitList{pCaloHit}));

        return STATUS_CODE_SUCCESS;
    };
}

} // namespace

TEST(Transactions, FragmentationClosesWithEitherSideInThePlaceOfTheOriginal)
{
    for (const bool keepFragments : {true, false})
    {
        SCOPED_TRACE(keepFragments ? "keeping the fragments" : "keeping the original");
        FrameworkHarness harness(false);
        // Six hits become three clusters of two, so one can be taken from the middle with a
        // neighbour on each side.
        harness.RegisterProbe("MakeClusters", MakeClusters({2, 2, 2}));
        harness.RegisterProbe(
            "Fragment",
            [&](const Algorithm &algorithm)
            {
                const ClusterList *pClusterList(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                // A copy, because the list behind pClusterList changes when the transaction opens
                // and closes, and both states are compared with this one.
                const ClusterList clustersBefore(*pClusterList);
                // The middle cluster is chosen so that putting the result back at the front or the
                // end would give a wrong order.
                const Cluster *const pOriginal(clustersBefore[1]);
                std::string originalsName, fragmentsName;
                RETURN_ON_FAILURE(
                    KestovaContentApi::InitializeFragmentation(algorithm, ClusterList{pOriginal}, originalsName, fragmentsName));

                const CaloHitList *pCaloHitList(nullptr);
                const ClusterList *pFragmentList(nullptr);
                const ClusterList *pOriginalsList(nullptr);
                std::string currentClusterListName;
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pFragmentList));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, currentClusterListName));
                RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, originalsName, pOriginalsList));
                // While the fragmentation is open, the current hit list holds just the hits of the
                // cluster set aside, free to be used again. The current cluster list is the empty
                // list for fragments, the set-aside cluster has a list of its own, and its former
                // list keeps the other two.
                EXPECT_EQ(pOriginal->GetCaloHitList(), *pCaloHitList);
                EXPECT_TRUE(AreAllAvailable(algorithm, *pCaloHitList));
                EXPECT_EQ(fragmentsName, currentClusterListName);
                EXPECT_TRUE(pFragmentList->empty());
                EXPECT_EQ(ClusterList{pOriginal}, *pOriginalsList);
                EXPECT_EQ((ClusterList{clustersBefore[0], clustersBefore[2]}), *pClusterList);
                // The cluster itself counts as taken while it is set aside, although its hits are
                // free.
                EXPECT_FALSE(KestovaContentApi::IsAvailable(algorithm, pOriginal));

                // The clusters are made from a copy, so the loop does not depend on a list that
                // belongs to the open transaction.
                const CaloHitList originalHits(*pCaloHitList);

                for (const CaloHit *const pCaloHit : originalHits)
                    RETURN_ON_FAILURE(CreateClusterOf(algorithm, CaloHitList{pCaloHit}));

                // Copied before the close, which empties the list; the order check below still
                // needs these pointers.
                const ClusterList fragments(*pFragmentList);
                // The first name is the side to keep and the second the side to remove, so
                // swapping them is the only difference between the two passes.
                RETURN_ON_FAILURE(keepFragments ? KestovaContentApi::EndFragmentation(algorithm, fragmentsName, originalsName)
                                                : KestovaContentApi::EndFragmentation(algorithm, originalsName, fragmentsName));

                std::string currentCaloHitListName;
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<ClusterList>(algorithm, currentClusterListName));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<CaloHitList>(algorithm, currentCaloHitListName));
                // Closing also makes the cluster and hit lists current again that were so before
                // the opening.
                EXPECT_EQ("Clusters", currentClusterListName);
                EXPECT_EQ("Input", currentCaloHitListName);
                // With clusters c0, c1, c2 and fragments f0, f1, keeping the fragments gives c0,
                // f0, f1, c2: they fill the place of c1 instead of going to the end. Keeping the
                // original gives the list as it was.
                EXPECT_EQ(keepFragments ? (ClusterList{clustersBefore[0], fragments[0], fragments[1], clustersBefore[2]})
                                        : clustersBefore,
                          *pClusterList);
                // Empty either way: kept fragments have moved to the former list, and the others
                // are gone.
                EXPECT_TRUE(pFragmentList->empty());

                // When the fragments are kept the original cluster no longer exists, so its
                // pointer may be used in the other case only.
                if (!keepFragments)
                {
                    EXPECT_TRUE(KestovaContentApi::IsAvailable(algorithm, pOriginal));
                }

                return STATUS_CODE_SUCCESS;
            });
        harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"Fragment\"/>");
        AddHits(harness, 6);
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());

        const EventSnapshot snapshot(TakeSnapshot(harness.GetKestova()));
        // The working lists of the transaction must not outlast the event. The snapshot should
        // show just the two lists that were there without it.
        EXPECT_EQ((std::vector<std::string>{"Clusters", "Input"}), ListNames(snapshot.m_clusterLists));
        EXPECT_EQ((std::vector<std::string>{"Input"}), snapshot.m_caloHitListNames);
        // Three clusters less the one replaced plus two fragments make 4; keeping the original
        // leaves 3.
        EXPECT_EQ(keepFragments ? 4u : 3u, snapshot.m_nClusters);
        EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));
    }
}

TEST(Transactions, ReclusteringRunsEveryDaughterOnAllTheHitsAndClosesWithThePick)
{
    // 0 and 1 pick a candidate (one cluster of three hits, three clusters of one hit), 2 keeps the original.
    for (const unsigned int pick : {0u, 1u, 2u})
    {
        SCOPED_TRACE("pick " + std::to_string(pick));
        FrameworkHarness harness(false);
        std::vector<DaughterView> views;
        // Only the cluster of three hits is opened below; the one of a single hit stays outside
        // and shows that the daughters do not get its hit.
        harness.RegisterProbe("MakeClusters", MakeClusters({3, 1}));
        harness.RegisterProbe("OneClusterOfAll", MakeOneClusterOfAll(views));
        harness.RegisterProbe("OneClusterPerHit", MakeOneClusterPerHit(views));
        // The daughters' names arrive in the order of their elements, so index 0 is
        // OneClusterOfAll and index 1 OneClusterPerHit.
        RegisterParentProbe(harness, "Recluster",
                            [&](const Algorithm &algorithm, const StringVector &daughterNames)
                            {
                                const ClusterList *pClusterList(nullptr);
                                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                const ClusterList clustersBefore(*pClusterList);
                                std::string originalsName;
                                RETURN_ON_FAILURE(KestovaContentApi::InitializeReclustering(
                                    algorithm, TrackList(), ClusterList{clustersBefore[0]}, originalsName));

                                StringVector candidateNames;
                                std::vector<ClusterList> candidates;

                                // Each daughter starts again from the same hits and fills a
                                // candidate list of its own, while the transaction stays open
                                // between them.
                                for (const std::string &daughterName : daughterNames)
                                {
                                    const ClusterList *pCandidateList(nullptr);
                                    std::string candidateName;
                                    RETURN_ON_FAILURE(KestovaContentApi::RunClusteringAlgorithm(algorithm, daughterName,
                                                                                                pCandidateList, candidateName));
                                    // The name is what EndReclustering takes to pick a side, so it
                                    // is kept for every candidate.
                                    candidateNames.push_back(candidateName);
                                    // A copy of the pointers, since the candidate lists do not
                                    // keep their clusters once the reclustering has closed.
                                    candidates.push_back(*pCandidateList);
                                }

                                EXPECT_NE(candidateNames[0], candidateNames[1]);
                                EXPECT_EQ(1u, candidates[0].size());
                                EXPECT_EQ(3u, candidates[1].size());
                                // One name is enough here: the side named is kept, and the other
                                // candidates go, along with the original cluster if it was not
                                // picked.
                                RETURN_ON_FAILURE(KestovaContentApi::EndReclustering(algorithm, (pick < 2) ? candidateNames[pick]
                                                                                                           : originalsName));

                                // The opened cluster was first in the list, so the picked clusters
                                // come first and the untouched one follows. For pick 1 that is
                                // three clusters of one hit and then clustersBefore[1].
                                ClusterList expected((pick < 2) ? candidates[pick] : ClusterList{clustersBefore[0]});
                                expected.push_back(clustersBefore[1]);
                                EXPECT_EQ(expected, *pClusterList);
                                return STATUS_CODE_SUCCESS;
                            });
        harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"Recluster\"><Daughters>"
                          "<algorithm type=\"OneClusterOfAll\"/><algorithm type=\"OneClusterPerHit\"/></Daughters></algorithm>");
        AddHits(harness, 4);
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());

        // One entry for each daughter; a daughter that did not run would leave the checks below
        // with too little to look at.
        ASSERT_EQ(2u, views.size());

        for (const DaughterView &view : views)
        {
            // Three and not four, because the hit of the untouched cluster stays out of reach.
            EXPECT_EQ(3u, view.m_nCaloHits);
            // Holds for the second daughter too, so the hits used by the first candidate must have
            // been freed again before it started.
            EXPECT_TRUE(view.m_wereAllAvailable);
            EXPECT_TRUE(view.m_wasClusterListEmpty);
        }

        const EventSnapshot snapshot(TakeSnapshot(harness.GetKestova()));
        EXPECT_EQ((std::vector<std::string>{"Clusters", "Input"}), ListNames(snapshot.m_clusterLists));
        // The untouched cluster adds one to the picked side: 1 + 1 = 2, 3 + 1 = 4, and 1 + 1 = 2
        // for the original.
        EXPECT_EQ((std::vector<unsigned int>{2u, 4u, 2u}[pick]), snapshot.m_nClusters);
        EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));
    }
}

TEST(Transactions, RefusalsGiveTheirCodesAndLeaveTheTransactionUsable)
{
    FrameworkHarness harness(false);
    // The checks sit inside a probe. If it did not run they would be skipped without a failure, so
    // the flag is tested at the end.
    bool hasRun(false);
    // Gives a cluster that exists in the event but is not in the current list when the probe
    // "Refuse" runs.
    harness.RegisterProbe("MakeOthers", MakeClusters({1}, "Others"));
    harness.RegisterProbe("MakeClusters", MakeClusters({1, 1}));
    // Runs as a daughter inside the parent's open reclustering and must not be able to end it,
    // open another or save its clusters under a lasting name. The empty cluster list and the
    // unknown name would get other codes elsewhere, so STATUS_CODE_NOT_ALLOWED shows that the
    // state is checked before the arguments.
    harness.RegisterProbe("Meddle",
                          [&](const Algorithm &algorithm)
                          {
                              std::string originalsName, fragmentsName;
                              EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::EndReclustering(algorithm, "anything"));
                              EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::InitializeFragmentation(
                                                                     algorithm, ClusterList(), originalsName, fragmentsName));
                              EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::SaveList<Cluster>(algorithm, "Escaped"));
                              return STATUS_CODE_SUCCESS;
                          });
    RegisterParentProbe(
        harness, "Refuse",
        [&](const Algorithm &algorithm, const StringVector &daughterNames)
        {
            hasRun = true;
            const ClusterList *pClusterList(nullptr);
            const ClusterList *pOthers(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Others", pOthers));
            // at() throws if a cluster is missing, which would fail the event instead of reading
            // past the end.
            const Cluster *const pFirst(pClusterList->at(0));
            const Cluster *const pSecond(pClusterList->at(1));
            std::string originalsName, fragmentsName;
            const ClusterList *pCandidateList(nullptr);
            std::string candidateName;

            // Nothing open yet.
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::EndFragmentation(algorithm, "a", "b"));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::EndReclustering(algorithm, "a"));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
                      KestovaContentApi::RunClusteringAlgorithm(algorithm, daughterNames.front(), pCandidateList, candidateName));
            // Three unfit lists and their codes: an empty one and one naming a cluster twice are
            // invalid parameters, while a cluster from another list is not found in the current
            // one.
            EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER,
                      KestovaContentApi::InitializeFragmentation(algorithm, ClusterList(), originalsName, fragmentsName));
            EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, KestovaContentApi::InitializeFragmentation(
                                                         algorithm, ClusterList{pFirst, pFirst}, originalsName, fragmentsName));
            EXPECT_EQ(STATUS_CODE_NOT_FOUND, KestovaContentApi::InitializeFragmentation(algorithm, ClusterList{pOthers->front()},
                                                                                        originalsName, fragmentsName));
            // A refused opening leaves the output names as they were, so a caller cannot take them
            // for lists of an open transaction.
            EXPECT_TRUE(originalsName.empty() && fragmentsName.empty());

            // An open fragmentation refuses a second transaction and wrong closes, and stays open.
            RETURN_ON_FAILURE(
                KestovaContentApi::InitializeFragmentation(algorithm, ClusterList{pFirst}, originalsName, fragmentsName));
            // Serves for both output names, since none of the calls it is passed to is expected to
            // succeed.
            std::string otherName;
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
                      KestovaContentApi::InitializeFragmentation(algorithm, ClusterList{pSecond}, otherName, otherName));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
                      KestovaContentApi::InitializeReclustering(algorithm, TrackList(), ClusterList{pSecond}, otherName));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
                      KestovaContentApi::RunClusteringAlgorithm(algorithm, daughterNames.front(), pCandidateList, candidateName));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::EndReclustering(algorithm, fragmentsName));
            // The same list cannot be both kept and removed.
            EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER,
                      KestovaContentApi::EndFragmentation(algorithm, fragmentsName, fragmentsName));
            // "Clusters" is a real list, but it is not one of the two sides of this transaction,
            // so it is not found.
            EXPECT_EQ(STATUS_CODE_NOT_FOUND, KestovaContentApi::EndFragmentation(algorithm, "Clusters", originalsName));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::SaveList<Cluster>(algorithm, "Escaped"));
            // pFirst is set aside at this point. Were it deleted, the transaction would have
            // nothing left to put back.
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::Delete(algorithm, pFirst));
            // After all the refusals a correct close still works, which shows that none of them
            // ended or damaged the transaction.
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::EndFragmentation(algorithm, originalsName, fragmentsName));

            // An open reclustering: unknown daughters, creating into the originals' list, a daughter that meddles.
            RETURN_ON_FAILURE(
                KestovaContentApi::InitializeReclustering(algorithm, TrackList(), ClusterList{pSecond}, originalsName));
            // Refused before anything runs, so the reclustering stays open for the calls that
            // follow.
            EXPECT_EQ(STATUS_CODE_NOT_FOUND,
                      KestovaContentApi::RunClusteringAlgorithm(algorithm, "NoSuchAlgorithm", pCandidateList, candidateName));
            EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, CreateClusterOf(algorithm, pSecond->GetCaloHitList()));
            // This is where Meddle runs and makes its own checks. It creates no cluster, yet the
            // call succeeds.
            EXPECT_EQ(STATUS_CODE_SUCCESS,
                      KestovaContentApi::RunClusteringAlgorithm(algorithm, daughterNames.front(), pCandidateList, candidateName));
            EXPECT_EQ(STATUS_CODE_NOT_FOUND, KestovaContentApi::EndReclustering(algorithm, "Clusters"));
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::EndReclustering(algorithm, originalsName));

            // Both clusters have been set aside and restored in turn, and each is back in its
            // first position.
            EXPECT_EQ((ClusterList{pFirst, pSecond}), *pClusterList);
            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"MakeOthers\"/><algorithm type=\"MakeClusters\"/>"
                      "<algorithm type=\"Refuse\"><Daughters><algorithm type=\"Meddle\"/></Daughters></algorithm>");
    AddHits(harness, 3);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());
    EXPECT_TRUE(hasRun);
    EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));
}

TEST(Transactions, ClusterHeldByAPfoCannotBeOpened)
{
    FrameworkHarness harness(false);
    // Both start as success, so they fail the final checks if the probe did not get as far as
    // setting them.
    StatusCode fragmentationStatusCode(STATUS_CODE_SUCCESS), reclusteringStatusCode(STATUS_CODE_SUCCESS);
    harness.RegisterProbe("MakeClusters", MakeClusters({1}));
    harness.RegisterProbe(
        "Open",
        [&](const Algorithm &algorithm)
        {
            const ClusterList *pClusterList(nullptr);
            const PfoList *pPfoList(nullptr);
            std::string pfoListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            // The new particle flow object needs a current list to go into, just as a cluster
            // does.
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pPfoList, pfoListName));
            object_creation::ParticleFlowObjectCreation parameters;
            parameters.m_particleId = 22;
            parameters.m_charge = 0;
            parameters.m_mass = 0.f;
            parameters.m_energy = 1.f;
            parameters.m_momentum = CartesianVector(0.f, 0.f, 1.f);
            // The object takes the event's one cluster, and this hold is what must block both
            // openings below.
            parameters.m_clusterList = *pClusterList;
            const ParticleFlowObject *pPfo(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::ParticleFlowObject::Create(algorithm, parameters, pPfo));

            std::string originalsName, fragmentsName;
            fragmentationStatusCode =
                KestovaContentApi::InitializeFragmentation(algorithm, *pClusterList, originalsName, fragmentsName);
            // Says something about the hold only because the first opening was refused: an open
            // fragmentation would give the same code for another reason.
            reclusteringStatusCode =
                KestovaContentApi::InitializeReclustering(algorithm, TrackList(), *pClusterList, originalsName);
            // Success here and in ProcessEvent also shows that nothing was left open, since an
            // open transaction would turn it into STATUS_CODE_NOT_ALLOWED.
            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"Open\"/>");
    AddHits(harness, 1);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, fragmentationStatusCode);
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, reclusteringStatusCode);
}

TEST(Transactions, TransactionLeftOpenIsRolledBackWhenItsAlgorithmReturns)
{
    // The three ways for an algorithm to end with its transaction open. The trace shows them as 0,
    // 1 and 2 in this order.
    enum class Ending
    {
        ReturnsFailure,
        Throws,
        ReturnsSuccess
    };

    struct RollbackCase
    {
        bool m_isFragmentation;
        Ending m_ending;
        StatusCode m_expectedStatusCode;
    };

    // A returned or thrown failure keeps its own code. Success with a transaction still open is
    // turned into STATUS_CODE_NOT_ALLOWED, so that the mistake is not passed over.
    const std::vector<RollbackCase> rollbackCases{
        {true, Ending::ReturnsFailure, STATUS_CODE_FAILURE},     {true, Ending::Throws, STATUS_CODE_OUT_OF_RANGE},
        {true, Ending::ReturnsSuccess, STATUS_CODE_NOT_ALLOWED}, {false, Ending::ReturnsFailure, STATUS_CODE_FAILURE},
        {false, Ending::Throws, STATUS_CODE_OUT_OF_RANGE},       {false, Ending::ReturnsSuccess, STATUS_CODE_NOT_ALLOWED}};

    for (const RollbackCase &rollbackCase : rollbackCases)
    {
        SCOPED_TRACE(std::string(rollbackCase.m_isFragmentation ? "fragmentation" : "reclustering") + " ending " +
                     std::to_string(static_cast<int>(rollbackCase.m_ending)));
        FrameworkHarness harness(false);
        std::vector<DaughterView> views;
        // Filled from inside the probe, since the state to return to exists only after
        // MakeClusters has run and before the opening.
        EventSnapshot before;
        unsigned int nEvents(0);
        harness.RegisterProbe("MakeClusters", MakeClusters({2, 3, 1}));
        harness.RegisterProbe("OneClusterPerHit", MakeOneClusterPerHit(views));
        RegisterParentProbe(
            harness, "LeaveOpen",
            [&](const Algorithm &algorithm, const StringVector &daughterNames)
            {
                // The old value is compared before the increase: 0 in the first event, which
                // leaves the transaction open, and 1 in the second, which closes it.
                const bool isFirstEvent(0 == nEvents++);
                before = TakeSnapshot(algorithm.GetKestova());
                const ClusterList *pClusterList(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                // Two neighbouring clusters, of three hits and one, are opened together, so the
                // rollback has to restore more than one and in the right order.
                const ClusterList originals{pClusterList->at(1), pClusterList->at(2)};
                std::string originalsName, workingListName;
                const ClusterList *pCandidateList(nullptr);

                if (rollbackCase.m_isFragmentation)
                {
                    RETURN_ON_FAILURE(
                        KestovaContentApi::InitializeFragmentation(algorithm, originals, originalsName, workingListName));
                    // Uses one of the four freed hits, so at the rollback a new cluster holds a
                    // hit that its former owner must get back.
                    RETURN_ON_FAILURE(CreateClusterOf(algorithm, CaloHitList{originals.front()->GetCaloHitList().front()}));
                }
                else
                {
                    RETURN_ON_FAILURE(
                        KestovaContentApi::InitializeReclustering(algorithm, TrackList(), originals, originalsName));
                    // The daughter makes a cluster from each of the four freed hits, and these
                    // candidates must vanish in the rollback.
                    RETURN_ON_FAILURE(KestovaContentApi::RunClusteringAlgorithm(algorithm, daughterNames.front(), pCandidateList,
                                                                                workingListName));
                }

                // The second event closes properly: the reset has left no trace of the first event's transaction.
                if (!isFirstEvent)
                {
                    // Keeps the new side, not the originals, so the second event shows that a
                    // replacement works after an earlier rollback.
                    return rollbackCase.m_isFragmentation
                               ? KestovaContentApi::EndFragmentation(algorithm, workingListName, originalsName)
                               : KestovaContentApi::EndReclustering(algorithm, workingListName);
                }

                if (Ending::Throws == rollbackCase.m_ending)
                    throw StatusCodeException(STATUS_CODE_OUT_OF_RANGE);

                return (Ending::ReturnsFailure == rollbackCase.m_ending) ? STATUS_CODE_FAILURE : STATUS_CODE_SUCCESS;
            });
        harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"LeaveOpen\"><Daughters>"
                          "<algorithm type=\"OneClusterPerHit\"/></Daughters></algorithm>");
        AddHits(harness, 6);
        EXPECT_EQ(rollbackCase.m_expectedStatusCode, harness.ProcessEvent());
        // The message has to tell of the rollback whichever way the algorithm ended.
        EXPECT_NE(std::string::npos, KestovaApi::GetLastErrorMessage(harness.GetKestova()).find("was rolled back"))
            << KestovaApi::GetLastErrorMessage(harness.GetKestova());

        // The failed event must look just as it did before the opening, in every part that the
        // snapshot compares.
        EXPECT_EQ(before, TakeSnapshot(harness.GetKestova()));
        // States the number outright: 2, 3 and 1 hits make three clusters, so two equal but wrong
        // snapshots would not pass.
        EXPECT_EQ(3u, TakeSnapshot(harness.GetKestova()).m_nClusters);
        EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));

        // The harness keeps its configuration and nEvents goes on counting, so the same probe
        // takes its closing path next; only the hits have to be added again.
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        AddHits(harness, 6);
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());
        EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));
    }
}

TEST(Transactions, NothingCanBeOpenedOutsideARun)
{
    FrameworkHarness harness(false);
    const Algorithm *pAlgorithm(nullptr);
    // The pointer and the list are carried out of the event on purpose. No Reset comes in between,
    // so the clusters are still there when they are used below.
    ClusterList clusterList;
    harness.RegisterProbe("MakeClusters", MakeClusters({1}));
    harness.RegisterProbe("Keep",
                          [&](const Algorithm &algorithm)
                          {
                              pAlgorithm = &algorithm;
                              const ClusterList *pClusterList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                              clusterList = *pClusterList;
                              return STATUS_CODE_SUCCESS;
                          });
    harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"Keep\"/>");
    AddHits(harness, 1);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    // An empty list would be refused for its own sake, so there must be a cluster for the next two
    // checks to depend on the run being over.
    ASSERT_EQ(1u, clusterList.size());

    std::string originalsName, fragmentsName;
    // The algorithm and the cluster are both real; what is missing is a running algorithm whose
    // end could close or roll back the transaction.
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
              KestovaContentApi::InitializeFragmentation(*pAlgorithm, clusterList, originalsName, fragmentsName));
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED,
              KestovaContentApi::InitializeReclustering(*pAlgorithm, TrackList(), clusterList, originalsName));
}
