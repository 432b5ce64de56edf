/*
 * Runs three shipped configurations and checks what the cluster editor in each does to the
 * clusters' hit counts. RunShippedConfiguration loads the XML, places one probe algorithm directly
 * before the editor and one directly after it, and processes the events. The probes fill an
 * EditorView with one list of sizes per event. Each test then derives the expected outcome from
 * the sizes before and compares it with the sizes after.
 */
#include "ClusterTestSupport.h"
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// The hit counts of the current clusters, before and after the cluster editor, event by event.
struct EditorView
{
    std::vector<std::vector<unsigned int>> m_sizesBefore;
    std::vector<std::vector<unsigned int>> m_sizesAfter;
};

// The returned function keeps a reference to the vector, so the vector must outlive every event
// processed with the probe. When the current list cannot be obtained, nothing is added for that
// event, and the entry counts checked at the end of RunShippedConfiguration come out short.
ProbeFunction RecordSizes(std::vector<std::vector<unsigned int>> &sizesByEvent)
{
    return [&sizesByEvent](const Algorithm &algorithm)
    {
        const ClusterList *pClusterList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
        std::vector<unsigned int> sizes;

        for (const Cluster *const pCluster : *pClusterList)
            sizes.push_back(pCluster->GetNCaloHits());

        sizesByEvent.push_back(sizes);
        return STATUS_CODE_SUCCESS;
    };
}

/// Runs a shipped configuration over events with probes around its cluster editor, monitoring off.
EditorView RunShippedConfiguration(const std::string &fileName, const std::string &editorType, const unsigned int nEvents)
{
    FrameworkHarness harness;
    EditorView view;
    harness.RegisterProbe("Before", RecordSizes(view.m_sizesBefore));
    harness.RegisterProbe("After", RecordSizes(view.m_sizesAfter));

    TiXmlDocument document;
    EXPECT_TRUE(document.LoadFile(std::string(BRELLIS_SOURCE_DIR "/config/") + fileName)) << fileName;
    TiXmlElement *const pRootElement(document.RootElement());
    TiXmlElement *pEditorElement(nullptr);

    // Looks at direct children of the root, so an editor nested inside another algorithm is not
    // found; of several matches the last one is kept.
    for (TiXmlElement *pElement = pRootElement->FirstChildElement("algorithm"); pElement;
         pElement = pElement->NextSiblingElement("algorithm"))
    {
        // Attribute returns null when there is no type, and comparing a string with null is
        // undefined, hence the test before the comparison.
        if (pElement->Attribute("type") && (editorType == pElement->Attribute("type")))
            pEditorElement = pElement;
    }

    EXPECT_NE(nullptr, pEditorElement) << editorType;
    TiXmlElement beforeElement("algorithm"), afterElement("algorithm");
    beforeElement.SetAttribute("type", "Before");
    afterElement.SetAttribute("type", "After");
    // TinyXML inserts copies of the elements it is given, so the two local ones may go out of
    // scope. The position matters: the probes have to touch the editor for the sizes to show its
    // effect alone.
    pRootElement->InsertBeforeChild(pEditorElement, beforeElement);
    pRootElement->InsertAfterChild(pEditorElement, afterElement);
    pRootElement->RemoveChild(pRootElement->FirstChildElement("IsMonitoringEnabled"));

    TiXmlPrinter printer;
    document.Accept(&printer);
    // The edited document exists in memory only, so it is printed to a string and read from there.
    // The file name goes along as the last argument.
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(harness.GetKestova(), printer.CStr(), fileName))
        << KestovaApi::GetLastErrorMessage(harness.GetKestova());

    for (unsigned int iEvent = 0; iEvent < nEvents; ++iEvent)
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()) << KestovaApi::GetLastErrorMessage(harness.GetKestova());
        // Comes before Reset, while the clusters of this event are still there to be examined. An
        // empty string means that no problem was found.
        EXPECT_EQ("", FindHitOwnershipProblems(harness.GetKestova()));
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    // The tests index both vectors by event number, so a probe that missed an event has to show up
    // here.
    EXPECT_EQ(nEvents, view.m_sizesBefore.size());
    EXPECT_EQ(nEvents, view.m_sizesAfter.size());
    return view;
}

unsigned int Sum(const std::vector<unsigned int> &values)
{
    return std::accumulate(values.begin(), values.end(), 0u);
}

} // namespace

TEST(ClusterEditingConfigurations, DeletionRemovesTheFirstTwoClusters)
{
    const EditorView view(RunShippedConfiguration("delete-clusters.xml", "DeleteClusters", 5));

    for (std::size_t iEvent = 0; iEvent < view.m_sizesAfter.size(); ++iEvent)
    {
        const std::vector<unsigned int> &before(view.m_sizesBefore[iEvent]);
        // More than two clusters are needed for begin() + 2 to be a valid start and for something
        // to be left over.
        ASSERT_GT(before.size(), 2u);
        // Compares order as well as content: sizes {9, 4, 7, 2} must become {7, 2}.
        EXPECT_EQ(std::vector<unsigned int>(before.begin() + 2, before.end()), view.m_sizesAfter[iEvent]);
    }
}

TEST(ClusterEditingConfigurations, FragmentationSplitsClustersAndKeepsEveryHit)
{
    const EditorView view(RunShippedConfiguration("fragment-clusters.xml", "FragmentClusters", 5));

    for (std::size_t iEvent = 0; iEvent < view.m_sizesAfter.size(); ++iEvent)
    {
        const std::vector<unsigned int> &before(view.m_sizesBefore[iEvent]);
        unsigned int nExpected(static_cast<unsigned int>(before.size()));

        // Each of the first three clusters becomes up to three, but no more than it has hits, so
        // it adds min(3, hits) - 1 to the count. Sizes {5, 2, 1, 8} start at 4 and gain 2, 1 and
        // 0, which makes 7 clusters with the same 16 hits.
        for (std::size_t iCluster = 0; iCluster < std::min<std::size_t>(3, before.size()); ++iCluster)
            nExpected += std::min(3u, before[iCluster]) - 1;

        // Ensures that the event had a cluster to split; otherwise an editor that did nothing
        // would pass.
        EXPECT_GT(nExpected, before.size());
        EXPECT_EQ(nExpected, view.m_sizesAfter[iEvent].size());
        EXPECT_EQ(Sum(before), Sum(view.m_sizesAfter[iEvent]));
    }
}

TEST(ClusterEditingConfigurations, ReclusteringTakesTheSecondDaughtersClusters)
{
    const EditorView view(RunShippedConfiguration("reconfigure-clusters.xml", "ReconfigureClusters", 5));

    for (std::size_t iEvent = 0; iEvent < view.m_sizesAfter.size(); ++iEvent)
    {
        const std::vector<unsigned int> &before(view.m_sizesBefore[iEvent]);
        unsigned int nExpected(static_cast<unsigned int>(before.size()));

        // The same reckoning with two clusters and at most two parts each: sizes {5, 1, 8} start
        // at 3 and gain 1 and 0, which makes 4.
        for (std::size_t iCluster = 0; iCluster < std::min<std::size_t>(2, before.size()); ++iCluster)
            nExpected += std::min(2u, before[iCluster]) - 1;

        EXPECT_GT(nExpected, before.size());
        EXPECT_EQ(nExpected, view.m_sizesAfter[iEvent].size());
        // The total shows that reclustering neither dropped a hit nor counted one twice.
        EXPECT_EQ(Sum(before), Sum(view.m_sizesAfter[iEvent]));
    }
}
