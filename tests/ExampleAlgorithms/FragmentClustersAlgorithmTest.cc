/*
 * Checks how FragmentClusters splits the first clusters of the current list, and that a failure
 * part way leaves the event as it was. FragmentationEvent runs the sequence: make clusters, take a
 * snapshot, fragment, then record the resulting layout as hit indices. Tests construct it, add
 * hits, optionally arm a failure and call Process, then compare the layout or the snapshots. The
 * number of hits added must suit the cluster sizes given to the constructor.
 */
#include "ExampleAlgorithms/FragmentClustersAlgorithm.h"

#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// The clusters of the current list, each as the indices (in the "Input" list) of its hits.
typedef std::vector<std::vector<unsigned int>> ClusterLayout;

ClusterLayout LayoutOf(const ClusterList &clusterList, const CaloHitList &inputList)
{
    ClusterLayout layout;

    for (const Cluster *const pCluster : clusterList)
    {
        std::vector<unsigned int> hitIndices;

        for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
        {
            // The index is the hit's place in the input list, hence the order in which the test
            // added it. A hit missing from that list would give the list's size, which no expected
            // layout contains.
            hitIndices.push_back(
                static_cast<unsigned int>(std::find(inputList.begin(), inputList.end(), pCaloHit) - inputList.begin()));
        }

        // Hits are sorted so that the order in which they joined a fragment doesn't matter. The
        // clusters are left in list order, which the tests do check.
        std::sort(hitIndices.begin(), hitIndices.end());
        layout.push_back(hitIndices);
    }

    return layout;
}

/// One event of MakeClusters, a snapshot, FragmentClusters with the given settings and a look at the result.
class FragmentationEvent
{
public:
    // The probes capture this and write to members during Process, so the object has to stay where
    // it was constructed.
    FragmentationEvent(const std::vector<unsigned int> &clusterSizes, const std::string &settings)
    {
        m_harness.RegisterProbe("MakeClusters", MakeClusters(clusterSizes));
        m_harness.RegisterProbe("Before",
                                [this](const Algorithm &algorithm)
                                {
                                    // Taken between making and fragmenting the clusters, so it is
                                    // the state to which a rollback has to return.
                                    m_before = TakeSnapshot(algorithm.GetKestova());
                                    return STATUS_CODE_SUCCESS;
                                });
        m_harness.RegisterProbe("After",
                                [this](const Algorithm &algorithm)
                                {
                                    const ClusterList *pClusterList(nullptr);
                                    const CaloHitList *pInputList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    // Asks for the hits by name, so the indices refer to the
                                    // complete input whichever hit list is current at this point.
                                    RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Input", pInputList));
                                    m_layout = LayoutOf(*pClusterList, *pInputList);
                                    // Tells an event that got past FragmentClusters from one that
                                    // stopped earlier; an empty m_layout looks the same in both.
                                    ++m_nAfterRuns;
                                    return STATUS_CODE_SUCCESS;
                                });
        m_harness.Configure(
            "<algorithm type=\"MakeClusters\"/><algorithm type=\"Before\"/><algorithm type=\"FragmentClusters\">" + settings +
            "</algorithm><algorithm type=\"After\"/>");
    }

    // Clusters take the hits in the order added: sizes {1, 4} give hit 0 to the first cluster and
    // hits 1 to 4 to the second.
    void AddHits(const std::vector<float> &xPositions)
    {
        for (const float x : xPositions)
            EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(x, 0.f, 0.f));
    }

    StatusCode Process()
    {
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        m_output = CaptureStdout([&]() { statusCode = m_harness.ProcessEvent(); });
        return statusCode;
    }

    FrameworkHarness m_harness;
    EventSnapshot m_before;
    ClusterLayout m_layout;
    unsigned int m_nAfterRuns = 0;
    std::string m_output;
};

std::string Settings(const unsigned int nClustersToFragment, const unsigned int nFragmentsPerCluster)
{
    return "<NClustersToFragment>" + std::to_string(nClustersToFragment) + "</NClustersToFragment><NFragmentsPerCluster>" +
           std::to_string(nFragmentsPerCluster) + "</NFragmentsPerCluster>";
}

} // namespace

TEST(FragmentClustersAlgorithm, FiveHitClusterBecomesTwoFragmentsHoldingAllItsHits)
{
    FragmentationEvent event({5}, Settings(1, 2));
    // The first two hits seed; 10 and 20 join the fragment at 0, 90 the one at 100.
    event.AddHits({0.f, 100.f, 10.f, 90.f, 20.f});
    ASSERT_EQ(STATUS_CODE_SUCCESS, event.Process());

    // Hits 0 (x = 0) and 1 (x = 100) are the seeds. Hit 2 at 10 and hit 4 at 20 are nearer to 0,
    // and hit 3 at 90 is nearer to 100, which gives {0, 2, 4} and {1, 3}.
    EXPECT_EQ((ClusterLayout{{0, 2, 4}, {1, 3}}), event.m_layout);
    EXPECT_EQ("", event.m_output);

    const EventSnapshot after(TakeSnapshot(event.m_harness.GetKestova()));
    EXPECT_EQ(2u, after.m_nClusters);
    EXPECT_EQ(1u, after.m_clusterLists.count("Clusters"));
    // "Clusters" and one other list: a temporary list left over from the fragmentation would raise
    // this number.
    EXPECT_EQ(2u, after.m_clusterLists.size());
    EXPECT_EQ(std::vector<std::string>{"Input"}, after.m_caloHitListNames);
    EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
}

TEST(FragmentClustersAlgorithm, FragmentsTheFirstClustersEachInItsOwnTransaction)
{
    struct FragmentationCase
    {
        std::vector<unsigned int> m_clusterSizes;
        unsigned int m_nClustersToFragment;
        // For sizes {2, 3} with 3 to fragment, hits 0 and 1 each seed a fragment of the first
        // cluster. In the second, hits 2 and 3 seed, and hit 4 at x = 40 joins hit 3 at 30 rather
        // than hit 2 at 20, giving {2} and {3, 4}.
        ClusterLayout m_layout;
        // The smaller of the clusters present and the clusters requested: 3 requested of 2 gives
        // 2. A one-hit cluster still costs a transaction, although it comes out as one cluster
        // again.
        unsigned int m_nTransactions;
    };

    // Hits at x = 0, 10, 20, 30, 40, two fragments per cluster.
    const std::vector<FragmentationCase> fragmentationCases{{{}, 1, {}, 0},
                                                            {{5}, 0, {{0, 1, 2, 3, 4}}, 0},
                                                            {{1, 4}, 1, {{0}, {1, 2, 3, 4}}, 1},
                                                            {{2, 3}, 3, {{0}, {1}, {2}, {3, 4}}, 2},
                                                            {{2, 3}, 1, {{0}, {1}, {2, 3, 4}}, 1}};

    for (const FragmentationCase &fragmentationCase : fragmentationCases)
    {
        SCOPED_TRACE(std::to_string(fragmentationCase.m_clusterSizes.size()) + " clusters, " +
                     std::to_string(fragmentationCase.m_nClustersToFragment) + " to fragment");
        FragmentationEvent event(fragmentationCase.m_clusterSizes, Settings(fragmentationCase.m_nClustersToFragment, 2));
        event.AddHits({0.f, 10.f, 20.f, 30.f, 40.f});
        ASSERT_EQ(STATUS_CODE_SUCCESS, event.Process());
        EXPECT_EQ(fragmentationCase.m_layout, event.m_layout);
        EXPECT_EQ(fragmentationCase.m_nTransactions,
                  KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "InitializeFragmentation"));
        // The same number as for InitializeFragmentation, so each fragmentation that was opened
        // was also closed.
        EXPECT_EQ(fragmentationCase.m_nTransactions,
                  KestovaApi::GetContentCallCount(event.m_harness.GetKestova(), "EndFragmentation"));
        EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
    }
}

TEST(FragmentClustersAlgorithm, FailureIsReportedWhereItHappensAndTheOpenFragmentationRolledBack)
{
    struct FailureCase
    {
        std::string m_callName;
        unsigned int m_nCallsToLetPass;
        std::vector<std::string> m_reports;
    };

    // An error inside PerformFragmentation is reported there and then again by Run, which called
    // it; an error in Run's own calls gives a single report.
    const std::string inRun("this->PerformFragmentation() return STATUS_CODE_FAILURE in Run");
    // The number of calls to let pass steers the error to the wanted place: a 1 skips an earlier
    // call of the same name, so that the failure falls inside PerformFragmentation.
    const std::vector<FailureCase> failureCases{
        {"AddToCluster",
         0,
         {"KestovaContentApi::AddToCluster(*this, pCluster, pCaloHit) return STATUS_CODE_FAILURE in PerformFragmentation",
          inRun}},
        {"Cluster::Create",
         1,
         {"KestovaContentApi::Cluster::Create(*this, parameters, pCluster) return STATUS_CODE_FAILURE in PerformFragmentation",
          inRun}},
        {"GetCurrentList<Cluster>",
         1,
         {"KestovaContentApi::GetCurrentList(*this, pCurrentClusterList) return STATUS_CODE_FAILURE in PerformFragmentation",
          inRun}},
        {"GetCurrentList<CaloHit>",
         1,
         {"KestovaContentApi::GetCurrentList(*this, pCurrentCaloHitList) return STATUS_CODE_FAILURE in PerformFragmentation",
          inRun}},
        {"InitializeFragmentation",
         0,
         {"KestovaContentApi::InitializeFragmentation(*this, originalClusterList, originalClustersListName, "
          "fragmentClustersListName) return STATUS_CODE_FAILURE in Run"}},
        {"EndFragmentation",
         0,
         {"KestovaContentApi::EndFragmentation(*this, clusterListToSaveName, clusterListToDeleteName) return "
          "STATUS_CODE_FAILURE in Run"}}};

    for (const FailureCase &failureCase : failureCases)
    {
        SCOPED_TRACE(failureCase.m_callName);
        FragmentationEvent event({5}, Settings(1, 2));
        event.AddHits({0.f, 100.f, 10.f, 90.f, 20.f});
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(event.m_harness.GetKestova(), failureCase.m_callName,
                                                                   STATUS_CODE_FAILURE, failureCase.m_nCallsToLetPass));
        EXPECT_EQ(STATUS_CODE_FAILURE, event.Process());
        EXPECT_EQ(failureCase.m_reports, FailureReports(event.m_output));
        // Equal snapshots mean that the original cluster is back and no fragment or extra list
        // remains, wherever in the transaction the error struck.
        EXPECT_EQ(event.m_before, TakeSnapshot(event.m_harness.GetKestova()));
        EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));
    }
}

TEST(FragmentClustersAlgorithm, NoFragmentToSeedThrowsAndTheFrameworkRollsBack)
{
    // With zero fragments per cluster no hit becomes a seed, so there is no fragment for a hit to
    // join and the algorithm throws.
    FragmentationEvent event({2, 3}, Settings(2, 0));
    event.AddHits({0.f, 10.f, 20.f, 30.f, 40.f});
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, event.Process());
    // The exception passes by the failure reports, so nothing is printed; its text is found in the
    // framework's last error message instead.
    EXPECT_EQ("", event.m_output);
    EXPECT_EQ(0u, event.m_nAfterRuns);
    const std::string &message(KestovaApi::GetLastErrorMessage(event.m_harness.GetKestova()));
    EXPECT_NE(std::string::npos, message.find("threw StatusCodeException STATUS_CODE_NOT_FOUND")) << message;
    EXPECT_NE(std::string::npos, message.find("fragmentation was rolled back")) << message;

    EXPECT_EQ(event.m_before, TakeSnapshot(event.m_harness.GetKestova()));
    EXPECT_EQ(2u, event.m_before.m_nClusters);
    EXPECT_EQ("", FindHitOwnershipProblems(event.m_harness.GetKestova()));

    // Reset drops the hits and none are added again, so the second event is empty. It shows that
    // the framework can go on after the rollback.
    ASSERT_EQ(STATUS_CODE_SUCCESS, event.m_harness.Reset());
    EXPECT_EQ(STATUS_CODE_SUCCESS, event.Process());
    // 1 and not 2, because the first event ended before the After probe. This also shows that the
    // empty layout checked next comes from the second event.
    EXPECT_EQ(1u, event.m_nAfterRuns);
    EXPECT_TRUE(event.m_layout.empty());
}

TEST(FragmentClustersAlgorithm, RequiresBothSettingsInOrder)
{
    struct SettingsCase
    {
        std::string m_settings;
        std::string m_report;
    };

    // A missing value gives NOT_FOUND, one that is not a number gives FAILURE. The third case also
    // lacks NFragmentsPerCluster, but a single report is expected because reading stops at the
    // first error.
    const std::vector<SettingsCase> settingsCases{
        {"<NFragmentsPerCluster>2</NFragmentsPerCluster>",
         "XmlHelper::ReadValue(xmlHandle, \"NClustersToFragment\", m_nClustersToFragment) return STATUS_CODE_NOT_FOUND in "
         "ReadSettings"},
        {"<NClustersToFragment>1</NClustersToFragment>",
         "XmlHelper::ReadValue(xmlHandle, \"NFragmentsPerCluster\", m_nFragmentsPerCluster) return STATUS_CODE_NOT_FOUND in "
         "ReadSettings"},
        {"<NClustersToFragment>x</NClustersToFragment>",
         "XmlHelper::ReadValue(xmlHandle, \"NClustersToFragment\", m_nClustersToFragment) return STATUS_CODE_FAILURE in "
         "ReadSettings"}};

    for (const SettingsCase &settingsCase : settingsCases)
    {
        SCOPED_TRACE(settingsCase.m_settings);
        FrameworkHarness harness;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        const std::string output(CaptureStdout(
            [&]()
            {
                statusCode = harness.Configure("<algorithm type=\"FragmentClusters\">" + settingsCase.m_settings + "</algorithm>",
                                               "", false);
            }));
        EXPECT_NE(STATUS_CODE_SUCCESS, statusCode);
        EXPECT_EQ(std::vector<std::string>{settingsCase.m_report}, FailureReports(output));
    }
}
