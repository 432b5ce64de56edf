/*
 * Checks that DeleteClusters removes the requested number of clusters from the front of the
 * current list, and that a failing deletion stops it part way. RunDeletion does the work: one
 * probe makes the clusters, a second copies the list, the algorithm runs, and a third looks up the
 * survivors in that copy. The outcome is returned in a DeletionRun, taken from the harness before
 * it is destroyed. The last test covers the missing setting and needs no event.
 */
#include "ExampleAlgorithms/DeleteClustersAlgorithm.h"

#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Runs five one-hit clusters (fewer when asked) through DeleteClusters and gives the surviving clusters as indices of
/// the clusters as they were made.
struct DeletionRun
{
    StatusCode m_statusCode = STATUS_CODE_SUCCESS;
    std::vector<unsigned int> m_survivors;
    std::string m_output;
    std::string m_ownershipProblems;
    // Counted in the framework after the event, so it holds a value even when a failure keeps the
    // After probe from running and m_survivors stays empty.
    std::size_t m_nClustersLeft = 0;
};

DeletionRun RunDeletion(const unsigned int nClusters, const std::string &nClustersToDelete, const std::string &failingCall = "",
                        const unsigned int nCallsToLetPass = 0)
{
    FrameworkHarness harness;
    // Holds pointers as they were before the deletion. Those of deleted clusters are no longer
    // valid afterwards, so they may be compared but not dereferenced.
    ClusterList clustersMade;
    DeletionRun deletionRun;
    // One entry of 1 per cluster: nClusters = 5 gives the sizes {1, 1, 1, 1, 1}, which need five
    // hits.
    harness.RegisterProbe("MakeClusters", MakeClusters(std::vector<unsigned int>(nClusters, 1)));
    harness.RegisterProbe("Before",
                          [&](const Algorithm &algorithm)
                          {
                              const ClusterList *pClusterList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                              clustersMade = *pClusterList;
                              return STATUS_CODE_SUCCESS;
                          });
    harness.RegisterProbe("After",
                          [&](const Algorithm &algorithm)
                          {
                              const ClusterList *pClusterList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));

                              for (const Cluster *const pCluster : *pClusterList)
                              {
                                  // The offset of the pointer in the copied list is the cluster's
                                  // original index. A cluster that was not in the copy would give
                                  // the size of the list, for example 5, and so fail the
                                  // comparison.
                                  deletionRun.m_survivors.push_back(static_cast<unsigned int>(
                                      std::find(clustersMade.begin(), clustersMade.end(), pCluster) - clustersMade.begin()));
                              }

                              return STATUS_CODE_SUCCESS;
                          });
    harness.Configure("<algorithm type=\"MakeClusters\"/><algorithm type=\"Before\"/><algorithm type=\"DeleteClusters\">"
                      "<NClustersToDelete>" +
                      nClustersToDelete + "</NClustersToDelete></algorithm><algorithm type=\"After\"/>");

    for (unsigned int iHit = 0; iHit < nClusters; ++iHit)
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(10.f * static_cast<float>(iHit), 0.f, 0.f));

    // The error is armed after set-up and before ProcessEvent, so it strikes during the event.
    if (!failingCall.empty())
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::FailContentCall(harness.GetKestova(), failingCall, STATUS_CODE_FAILURE, nCallsToLetPass));
    }

    deletionRun.m_output = CaptureStdout([&]() { deletionRun.m_statusCode = harness.ProcessEvent(); });
    deletionRun.m_ownershipProblems = FindHitOwnershipProblems(harness.GetKestova());
    deletionRun.m_nClustersLeft = TakeSnapshot(harness.GetKestova()).m_nClusters;
    return deletionRun;
}

} // namespace

TEST(DeleteClustersAlgorithm, DeletesTheFirstClustersAndKeepsTheOthersInOrder)
{
    struct DeletionCase
    {
        unsigned int m_nClusters;
        std::string m_nClustersToDelete;
        std::vector<unsigned int> m_survivors;
    };

    // Asking for 9 of 5 clusters, or 1 of none, is no error: deletion ends with the list. With 2
    // of 5, indices 0 and 1 go and {2, 3, 4} stay in order.
    const std::vector<DeletionCase> deletionCases{
        {5, "2", {2, 3, 4}}, {5, "0", {0, 1, 2, 3, 4}}, {5, "5", {}}, {5, "9", {}}, {0, "1", {}}};

    for (const DeletionCase &deletionCase : deletionCases)
    {
        SCOPED_TRACE(std::to_string(deletionCase.m_nClusters) + " clusters, " + deletionCase.m_nClustersToDelete + " to delete");
        const DeletionRun deletionRun(RunDeletion(deletionCase.m_nClusters, deletionCase.m_nClustersToDelete));
        EXPECT_EQ(STATUS_CODE_SUCCESS, deletionRun.m_statusCode);
        EXPECT_EQ(deletionCase.m_survivors, deletionRun.m_survivors);
        EXPECT_EQ("", deletionRun.m_output);
        EXPECT_EQ("", deletionRun.m_ownershipProblems);
    }
}

TEST(DeleteClustersAlgorithm, FailingDeletionIsReportedAndStopsWithTheEarlierDeletionsDone)
{
    // One deletion is let through and the second of the three fails, so 5 - 1 = 4 clusters are
    // left; the first deletion is not undone.
    const DeletionRun deletionRun(RunDeletion(5, "3", "Delete<Cluster>", 1));
    EXPECT_EQ(STATUS_CODE_FAILURE, deletionRun.m_statusCode);
    EXPECT_EQ(std::vector<std::string>{"KestovaContentApi::Delete(*this, pClusterToDelete) return STATUS_CODE_FAILURE in Run"},
              FailureReports(deletionRun.m_output));
    EXPECT_EQ(4u, deletionRun.m_nClustersLeft);
    EXPECT_EQ("", deletionRun.m_ownershipProblems);
}

TEST(DeleteClustersAlgorithm, RequiresTheNumberToDelete)
{
    FrameworkHarness harness;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    // The last argument tells the harness that this configuration is expected to fail, so that the
    // refusal itself does not fail the test.
    const std::string output(
        CaptureStdout([&]() { statusCode = harness.Configure("<algorithm type=\"DeleteClusters\"/>", "", false); }));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode);
    EXPECT_EQ(std::vector<std::string>{"XmlHelper::ReadValue(xmlHandle, \"NClustersToDelete\", m_nClustersToDelete) return "
                                       "STATUS_CODE_NOT_FOUND in ReadSettings"},
              FailureReports(output));
}
