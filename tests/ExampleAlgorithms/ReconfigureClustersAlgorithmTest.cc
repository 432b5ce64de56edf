/*
 * Checks what ReconfigureClusters leaves behind when its daughter algorithms succeed, produce
 * nothing or fail, and which settings it refuses. ReclusteringEvent builds a chain in which
 * clusters are made, their state is recorded, the reclustering runs and the result is recorded.
 * Hits and any failing call are set between its construction and Process, since the probes read
 * them only during the event. The recording after the reclustering happens only if that step
 * succeeded, so m_nAfterRuns shows whether the chain was completed. The last two tests configure a
 * harness directly and process no event.
 */
#include "ExampleAlgorithms/ReconfigureClustersAlgorithm.h"

#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// The clusters of a list, each as the sizes of their hit lists.
std::vector<unsigned int> SizesOf(const ClusterList &clusterList)
{
    std::vector<unsigned int> sizes;

    // Sizes are kept in list order, so the expected vectors fix the order of the clusters as well
    // as their sizes.
    for (const Cluster *const pCluster : clusterList)
        sizes.push_back(pCluster->GetNCaloHits());

    return sizes;
}

// The returned elements can be joined with + to form a list of daughters. Zero clusters is used
// below to get a daughter that fails.
std::string Daughter(const unsigned int nClustersToMake)
{
    return "<algorithm type=\"CreateClustersDaughter\"><NClustersToMake>" + std::to_string(nClustersToMake) +
           "</NClustersToMake></algorithm>";
}

// A daughter that succeeds without creating a cluster, which gives the algorithm an empty result
// to pass over.
const std::string g_makesNothing("<algorithm type=\"MakesNothing\"/>");

/// One event of MakeClusters, a snapshot, ReconfigureClusters with the given settings and a look at the result. A
/// failing call, when named, is made to fail with STATUS_CODE_OUT_OF_RANGE once the snapshot is taken, after as many
/// calls of that name as given.
class ReclusteringEvent
{
public:
    // The probes capture this, so an event must stay where it was built: a copy's probes would go
    // on writing to the original object.
    ReclusteringEvent(const std::vector<unsigned int> &clusterSizes, const std::string &settings)
    {
        m_harness.RegisterProbe("MakeClusters", MakeClusters(clusterSizes));
        m_harness.RegisterProbe("MakesNothing", [](const Algorithm &) { return STATUS_CODE_SUCCESS; });
        m_harness.RegisterProbe("Before",
                                [this](const Algorithm &algorithm)
                                {
                                    // Taken after MakeClusters has run, so the made clusters are
                                    // part of the state that a rollback has to restore.
                                    m_before = TakeSnapshot(algorithm.GetKestova());
                                    const ClusterList *pClusterList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    // Copies the list of pointers, not the clusters. It is used
                                    // later only to tell whether the same cluster objects are
                                    // still in the list.
                                    m_clustersBefore = *pClusterList;

                                    // Armed after this probe's own GetCurrentList call. Done
                                    // earlier, the case that fails GetCurrentList<Cluster> would
                                    // stop here and never reach ReconfigureClusters.
                                    if (!m_failingCall.empty())
                                        RETURN_ON_FAILURE(KestovaApi::FailContentCall(
                                            algorithm.GetKestova(), m_failingCall, STATUS_CODE_OUT_OF_RANGE, m_nCallsToLetPass));

                                    return STATUS_CODE_SUCCESS;
                                });
        m_harness.RegisterProbe("After",
                                [this](const Algorithm &algorithm)
                                {
                                    const ClusterList *pClusterList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    m_clustersAfter = *pClusterList;
                                    m_sizesAfter = SizesOf(*pClusterList);
                                    // Reached only when ReconfigureClusters has returned success,
                                    // so 0 means that the event ended before this probe.
                                    ++m_nAfterRuns;
                                    return STATUS_CODE_SUCCESS;
                                });
        m_configurationStatusCode = m_harness.Configure(
            "<algorithm type=\"MakeClusters\"/><algorithm type=\"Before\"/><algorithm type=\"ReconfigureClusters\">" + settings +
            "</algorithm><algorithm type=\"After\"/>");
    }

    void AddHits(const unsigned int nHits)
    {
        // Hits lie 10 apart along x, so four hits are at 0, 10, 20 and 30. The expected cluster
        // sizes in the tests rest on this spacing.
        for (unsigned int iHit = 0; iHit < nHits; ++iHit)
            EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(10.f * static_cast<float>(iHit), 0.f, 0.f));
    }

    // Can be called again after a reset of the harness. The output is replaced each time, so
    // m_output holds the reports of the latest event only.
    StatusCode Process()
    {
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        m_output = CaptureStdout([&]() { statusCode = m_harness.ProcessEvent(); });
        return statusCode;
    }

    FrameworkHarness m_harness;
    // Empty means that nothing is made to fail. It has to be set before Process, as the Before
    // probe reads it during the event.
    std::string m_failingCall;
    unsigned int m_nCallsToLetPass = 0;
    StatusCode m_configurationStatusCode = STATUS_CODE_SUCCESS;
    EventSnapshot m_before;
    ClusterList m_clustersBefore;
    ClusterList m_clustersAfter;
    std::vector<unsigned int> m_sizesAfter;
    unsigned int m_nAfterRuns = 0;
    std::string m_output;
};

// With no daughters the ReclusteringAlgorithms element is still written, but empty. That is
// accepted, whereas leaving the element out is refused.
std::string Settings(const unsigned int nClustersToReconfigure, const std::string &daughters)
{
    return "<NClustersToReconfigure>" + std::to_string(nClustersToReconfigure) +
           "</NClustersToReconfigure><ReclusteringAlgorithms>" + daughters + "</ReclusteringAlgorithms>";
}

} // namespace

TEST(ReconfigureClustersAlgorithm, LastNonEmptyResultReplacesTheOriginalWhateverItsSize)
{
    struct PickCase
    {
        std::string m_daughters;
        std::vector<unsigned int> m_sizesAfter;
        // Sizes alone cannot tell this: one daughter that makes a single cluster and two that make
        // nothing both end with {4}, but only the second outcome is the original cluster.
        bool m_isOriginalKept;
    };

    // One cluster of four hits at x = 0, 10, 20, 30: three seeds take 0, 10 and 20, and 30 joins the seed at 20.
    const std::vector<PickCase> pickCases{{Daughter(3) + Daughter(1), {4}, false},
                                          {Daughter(1) + Daughter(3), {1, 1, 2}, false},
                                          {Daughter(3) + g_makesNothing, {1, 1, 2}, false},
                                          {g_makesNothing + g_makesNothing, {4}, true},
                                          {"", {4}, true}};

    // In the first case the daughters give {1, 1, 2} and then {4}, and the later result wins; in
    // the second the order is reversed and so is the outcome. In the third the last daughter gives
    // nothing, so the {1, 1, 2} before it stands.
    for (const PickCase &pickCase : pickCases)
    {
        SCOPED_TRACE(pickCase.m_daughters);
        // Each case gets its own framework, so the call counts checked below start from zero.
        ReclusteringEvent event({4}, Settings(1, pickCase.m_daughters));
        event.AddHits(4);
        ASSERT_EQ(STATUS_CODE_SUCCESS, event.Process()) << KestovaApi::GetLastErrorMessage(event.m_harness.GetKestova());
        EXPECT_EQ("", event.m_output);
        EXPECT_EQ(pickCase.m_sizesAfter, event.m_sizesAfter);
        EXPECT_EQ(pickCase.m_isOriginalKept, event.m_clustersAfter == event.m_clustersBefore);
        // The clusters in the current list must be all there are, so none may remain from a result
        // that was not chosen.
        EXPECT_EQ(event.m_sizesAfter.size(), TakeSnapshot(event.m_harness.GetKestova()).m_nClusters);
        // The reclustering is closed exactly once in every case, also when the original is kept or
        // there are no daughters to run.
        EXPECT_EQ(1u, KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "EndReclustering"));
        EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
    }
}

TEST(ReconfigureClustersAlgorithm, ReclustersTheFirstClustersEachInItsOwnTransaction)
{
    struct CountCase
    {
        std::vector<unsigned int> m_clusterSizes;
        unsigned int m_nClustersToReconfigure;
        std::vector<unsigned int> m_sizesAfter;
        unsigned int m_nTransactions;
    };

    // Two daughters each splitting into two; hits at x = 0, 10, 20, 30, 40.
    const std::vector<CountCase> countCases{
        {{}, 1, {}, 0}, {{2, 3}, 0, {2, 3}, 0}, {{2, 3}, 1, {1, 1, 3}, 1}, {{2, 3}, 3, {1, 1, 1, 2}, 2}};

    // The cluster of two splits into {1, 1}. The cluster of three, at 20, 30 and 40, has seeds at
    // 20 and 30, and 40 joins 30, giving {1, 2}. Asking for one leaves the second cluster whole,
    // behind the two new ones. Asking for three when there are two reclusters both and is no
    // error.
    for (const CountCase &countCase : countCases)
    {
        SCOPED_TRACE(std::to_string(countCase.m_clusterSizes.size()) + " clusters, " +
                     std::to_string(countCase.m_nClustersToReconfigure) + " to recluster");
        ReclusteringEvent event(countCase.m_clusterSizes,
                                Settings(countCase.m_nClustersToReconfigure, Daughter(2) + Daughter(2)));
        // Five hits are exactly what clusters of two and three need. In the case without clusters
        // they simply stay unclustered.
        event.AddHits(5);
        ASSERT_EQ(STATUS_CODE_SUCCESS, event.Process()) << KestovaApi::GetLastErrorMessage(event.m_harness.GetKestova());
        EXPECT_EQ(countCase.m_sizesAfter, event.m_sizesAfter);
        EXPECT_EQ(countCase.m_nTransactions,
                  KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "InitializeReclustering"));
        // Both daughters run for each cluster reclustered, even though the first has already given
        // a usable result: two transactions make four runs.
        EXPECT_EQ(2 * countCase.m_nTransactions,
                  KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "RunClusteringAlgorithm"));
        EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
    }
}

TEST(ReconfigureClustersAlgorithm, DaughterThatThrowsEndsRunAndTheFrameworkRollsBack)
{
    // The first daughter succeeds and the second fails, so a finished candidate result already
    // exists when the reclustering has to be undone.
    ReclusteringEvent event({2, 3}, Settings(2, Daughter(2) + Daughter(0)));
    event.AddHits(5);
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, event.Process());
    // Exactly one report is expected, so Run must stop at the first cluster and not go on to the
    // second.
    EXPECT_EQ(std::vector<std::string>{"KestovaContentApi::RunClusteringAlgorithm(*this, algorithmName, pReclusterList, "
                                       "reclusterListName) return STATUS_CODE_NOT_FOUND in Run"},
              FailureReports(event.m_output));
    EXPECT_EQ(0u, event.m_nAfterRuns);
    const std::string &message(KestovaApi::GetLastErrorMessage(event.m_harness.GetKestova()));
    EXPECT_NE(std::string::npos, message.find("reclustering was rolled back")) << message;

    // Compares the whole recorded state, so neither the candidate clusters nor a changed current
    // list may be left over.
    EXPECT_EQ(event.m_before, TakeSnapshot(event.m_harness.GetKestova()));
    // Makes the comparison above meaningful: the recorded state did contain both clusters and was
    // not merely empty on both sides.
    EXPECT_EQ(2u, event.m_before.m_nClusters);
    EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));

    // The framework must remain usable after the rollback. No hits are added for the second event,
    // so there is no cluster to recluster and the failing daughter is not reached.
    ASSERT_EQ(STATUS_CODE_SUCCESS, event.m_harness.Reset());
    EXPECT_EQ(STATUS_CODE_SUCCESS, event.Process());
    // The failed event added nothing to this count, so the 1 comes from the second event alone.
    EXPECT_EQ(1u, event.m_nAfterRuns);
    EXPECT_TRUE(event.m_sizesAfter.empty());
}

TEST(ReconfigureClustersAlgorithm, FailingFrameworkCallIsReportedAndEndsRun)
{
    struct Case
    {
        std::string m_callName;
        unsigned int m_nCallsToLetPass;
        std::string m_commandText;
        unsigned int m_nInitializations; ///< reclusterings asked for, the failed one included
    };

    // Two clusters to recluster: the second one's reclustering fails to open after the first has been closed.
    const std::vector<Case> cases{
        {"GetCurrentList<Cluster>", 0, "KestovaContentApi::GetCurrentList(*this, pClusterList)", 0},
        {"InitializeReclustering", 1,
         "KestovaContentApi::InitializeReclustering(*this, TrackList(), originalClusterList, originalClustersListName)", 2},
        {"EndReclustering", 0, "KestovaContentApi::EndReclustering(*this, bestReclusterListName)", 1}};

    // The cases stop Run at three different points: before any reclustering, when the second is
    // opened after the first was closed, and when the first is about to be closed. The numbers of
    // openings are accordingly 0, 2 and 1.
    for (const Case &failure : cases)
    {
        SCOPED_TRACE(failure.m_callName);
        ReclusteringEvent event({2, 3}, Settings(2, Daughter(2)));
        // Set after construction but before Process, in time for the Before probe to arm the
        // failure.
        event.m_failingCall = failure.m_callName;
        event.m_nCallsToLetPass = failure.m_nCallsToLetPass;
        event.AddHits(5);
        EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, event.Process());
        EXPECT_EQ(std::vector<std::string>{failure.m_commandText + " return STATUS_CODE_OUT_OF_RANGE in Run"},
                  FailureReports(event.m_output));
        EXPECT_EQ(0u, event.m_nAfterRuns);
        EXPECT_EQ(failure.m_nInitializations,
                  KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "InitializeReclustering"));
        // Must hold wherever Run stopped, including the case where closing failed and the
        // reclustering was still open.
        EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
    }
}

TEST(ReconfigureClustersAlgorithm, RequiresTheNumberBeforeTheDaughtersAreMade)
{
    FrameworkHarness harness;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    // Configuration is captured like an event, because the refusal is reported on standard output
    // as well as through the status code.
    const std::string output(CaptureStdout(
        [&]()
        {
            statusCode = harness.Configure("<algorithm type=\"ReconfigureClusters\"><ReclusteringAlgorithms>" + Daughter(1) +
                                               "</ReclusteringAlgorithms></algorithm>",
                                           "", false);
        }));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode);
    EXPECT_EQ(std::vector<std::string>{"XmlHelper::ReadValue(xmlHandle, \"NClustersToReconfigure\", m_nClustersToReconfigure) "
                                       "return STATUS_CODE_NOT_FOUND in ReadSettings"},
              FailureReports(output));
    // The number is read first and its absence ends ReadSettings, so the daughter list is not
    // processed although the element is there and valid.
    EXPECT_EQ(0u, KestovaApi::GetContentCallCount(harness.GetKestova(), "ProcessAlgorithmList"));
}

TEST(ReconfigureClustersAlgorithm, DaughterListThatCannotBeMadeFailsTheSettings)
{
    FrameworkHarness harness;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout(
        [&]()
        {
            // The number is given here so that reading the settings gets past it and fails on the
            // absent daughter list.
            statusCode =
                harness.Configure("<algorithm type=\"ReconfigureClusters\"><NClustersToReconfigure>1</NClustersToReconfigure>"
                                  "</algorithm>",
                                  "", false);
        }));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode);
    // The single report names the daughter list, which shows that the number before it was
    // accepted.
    EXPECT_EQ(std::vector<std::string>{"XmlHelper::ProcessAlgorithmList(*this, xmlHandle, \"ReclusteringAlgorithms\", "
                                       "m_clusteringAlgorithms) return STATUS_CODE_NOT_FOUND in ReadSettings"},
              FailureReports(output));
}
