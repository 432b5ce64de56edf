// An event page drawn by headless Chromium, driven by tests/browser/check-event-page.mjs: drawn, lists switched off
// and on from the legend, hits coloured per cluster and by list, details on hover, zoom; and a page of 10^5 hits,
// driven by tests/browser/check-crowded-event-page.mjs: its hits and clusters show unzoomed, hover names them all.

#include "ColorPalette.h"
#include "EventObjectBuilder.h"
#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "NodeScript.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <vector>

using namespace kestova;
using namespace brellis_test;

// The probe runs inside ProcessEvent, where it builds the clusters and writes the page. The
// expected colours then go to the Node script through a JSON file, so the script checks the page
// against values that are kept here, next to the colours passed to the drawing calls.
TEST(BrowserRendering, HeadlessBrowserDrawsThePageAndItsLegendSwitchesListsAndColours)
{
    const ScratchDirectory directory;
    const unsigned int nClusters(6), nHitsPerCluster(60);
    FrameworkHarness harness(false);

    harness.RegisterProbe(
        "Show",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            const ClusterList *pClusterList(nullptr);
            std::string listName;
            // The pointer is taken while the new list is still empty. The clusters created below
            // go into this current list, so the same pointer shows them when it is drawn.
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, listName));

            // The last hits of the event stay out of the clusters.
            for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
            {
                object_creation::ClusterParameters parameters;
                // The range stops ten hits before the next block. Cluster 1, for example, takes
                // hits 60 to 109 and leaves 110 to 119 out, so 60 of the 360 hits are in the hit
                // list but in no cluster.
                parameters.m_caloHitList.assign(pCaloHitList->begin() + cluster * nHitsPerCluster,
                                                pCaloHitList->begin() + (cluster + 1) * nHitsPerCluster - 10);
                const Cluster *pCluster(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            }

            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "Clusters", RED, false);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"Show\"/>", "<IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" +
                                                        directory.GetPath() + "</MonitoringOutputDirectory>");

    // Each cluster is a short shower pointing away from the origin in its own direction.
    for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
    {
        // The azimuth advances by 60 degrees per cluster and the polar angle runs from 0.6 to 2.1
        // rad. Clusters 4 and 5 pass pi/2 and so lie at negative z, which puts showers on both
        // sides of the origin in the zx view.
        const float phi(6.2831853f * cluster / nClusters), theta(0.6f + 0.3f * cluster);

        for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
        {
            // The depth runs from 1500 to 2208 mm. The sine gives a sideways scatter of at most 4
            // mm that is the same in each run, with no random numbers.
            const float r(1500.f + 12.f * hit), spread(4.f * std::sin(1.7f * hit));
            ASSERT_EQ(STATUS_CODE_SUCCESS,
                      harness.AddCaloHit(r * std::sin(theta) * std::cos(phi) + spread,
                                         r * std::sin(theta) * std::sin(phi) - spread, r * std::cos(theta), hit, 0.1f));
        }
    }

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    KestovaMonitoringApi::Release(harness.GetKestova());

    // The list colours, and with a colour per cluster AUTO's first picks.
    const nlohmann::json expected{{"hitList", "Hits"},
                                  {"hitColor", 0x808080},
                                  {"clusterList", "Clusters"},
                                  {"listColor", 0xff0000},
                                  {"clusterColors", {0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231, 0x911EB4, 0x42D4F4}}};
    WriteWholeFile(directory / "expected.json", expected.dump());
    const std::string logFile(directory / "page-check.log");
    // Zero means that the script passed. Its log is read back into the failure message, because
    // the scratch directory is not a place to look for it afterwards.
    EXPECT_EQ(0, RunNodeScript("check-event-page.mjs",
                               {directory / "event_0.html", directory / "expected.json", directory.GetPath()}, logFile))
        << ReadWholeFile(logFile);
}

TEST(BrowserRendering, CrowdedEventShowsItsHitsAndClustersAndHoverNamesEachListsNearestElement)
{
    // 10^5 hits, as the default chain makes them at that size: showers of 50 hits, each a cluster with a vertex at its
    // first hit and a pfo of the cluster and the vertex, and a tenth of the hits scattered outside any cluster. The pfos
    // come in the reverse order of their clusters, so that a pfo's colour differs from its cluster's.
    const ScratchDirectory directory;
    // The product is evaluated from the left: 900000 / 10 / 50 gives 1800 clusters. They use the
    // first 90000 hits, which leaves 10000 scattered ones.
    const unsigned int nHits(100000), nHitsPerCluster(50), nClusters(9 * nHits / 10 / nHitsPerCluster);
    FrameworkHarness harness(false);

    harness.RegisterProbe(
        "Show",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            std::vector<std::vector<unsigned int>> hitGroups(nClusters);
            std::vector<CartesianVector> vertexPositions;

            for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
            {
                // The groups hold positions in the hit list, not hits. They rely on the loops
                // below adding the shower hits first, 50 in a row per shower: cluster 2 is hits
                // 100 to 149.
                for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
                    hitGroups[cluster].push_back(cluster * nHitsPerCluster + hit);

                vertexPositions.push_back(pCaloHitList->at(cluster * nHitsPerCluster)->GetPositionVector());
            }

            const ClusterList *pClusterList(nullptr);
            const VertexList *pVertexList(nullptr);
            const PfoList *pPfoList(nullptr);
            RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, hitGroups));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            RETURN_ON_FAILURE(EventObjectBuilder::CreateVertices(algorithm, vertexPositions));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
            std::vector<std::pair<ClusterList, VertexList>> pfoConstituents;

            // The test compares before it decrements, so the body sees 1799 down to 0 and an
            // unsigned counter can still end the loop. Pfo 0 therefore holds cluster 1799.
            for (unsigned int cluster = nClusters; cluster-- > 0;)
                pfoConstituents.push_back({{pClusterList->at(cluster)}, {pVertexList->at(cluster)}});

            RETURN_ON_FAILURE(EventObjectBuilder::CreatePfos(algorithm, pfoConstituents));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));

            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "Clusters", RED, false);
            KestovaMonitoringApi::VisualizeVertices(algorithm.GetKestova(), pVertexList, "Vertices", GREEN);
            KestovaMonitoringApi::VisualizeParticleFlowObjects(algorithm.GetKestova(), pPfoList, "Pfos", BLUE, true, true);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"Show\"/>", "<IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" +
                                                        directory.GetPath() + "</MonitoringOutputDirectory>");

    // Showers along random directions from the origin in a calorimeter from 1.5 m to 3 m, then the scattered hits.
    std::mt19937 engine(12345);
    std::uniform_real_distribution<float> uniform(0.f, 1.f);
    const auto addHit = [&](const float r, const float cosTheta, const float phi, const float spread)
    {
        // The spread is a full width: 20 moves each coordinate by up to 10 mm either way, and 0
        // leaves the hit exactly on its ray. The energy of 0.1 is what the expected cluster energy
        // further down is built on.
        const float sinTheta(std::sqrt(1.f - cosTheta * cosTheta));
        return harness.AddCaloHit(r * sinTheta * std::cos(phi) + spread * (uniform(engine) - 0.5f),
                                  r * sinTheta * std::sin(phi) + spread * (uniform(engine) - 0.5f),
                                  r * cosTheta + spread * (uniform(engine) - 0.5f), 0, 0.1f);
    };

    for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
    {
        // Drawing the cosine evenly, rather than the angle, spreads the directions evenly over the
        // sphere. A shower starts at 2500 mm at the latest and its last hit is 490 mm deeper, so
        // it stays within 3 m apart from the spread.
        const float cosTheta(2.f * uniform(engine) - 1.f), phi(6.2831853f * uniform(engine)), start(1500.f + 1000.f * uniform(engine));

        for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
            ASSERT_EQ(STATUS_CODE_SUCCESS, addHit(start + 10.f * hit, cosTheta, phi, 20.f));
    }

    // These hits must come after the showers: their indices start at 90000, beyond the last hit
    // group.
    for (unsigned int hit = nClusters * nHitsPerCluster; hit < nHits; ++hit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, addHit(1500.f + 1500.f * uniform(engine), 2.f * uniform(engine) - 1.f, 6.2831853f * uniform(engine), 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    KestovaMonitoringApi::Release(harness.GetKestova());

    nlohmann::json clusterColors = nlohmann::json::array();

    // The script gets the colours of the first 18 of the 1800 clusters, taken from the palette
    // itself so that a changed palette needs no change here.
    for (unsigned int cluster = 0; cluster < 18; ++cluster)
        clusterColors.push_back(ColorPalette::GetIteratedColor(cluster));

    // A cluster has 50 hits of 0.1 each, so its energy must read as the text 5.
    const nlohmann::json expected{{"lists", {"Hits", "Clusters", "Vertices", "Pfos"}},
                                  {"hitColor", 0x808080},
                                  {"vertexColor", 0x00c000},
                                  {"clusterColors", clusterColors},
                                  {"clusterEnergy", "5"}};
    WriteWholeFile(directory / "expected.json", expected.dump());
    const std::string logFile(directory / "crowded-page-check.log");
    EXPECT_EQ(0, RunNodeScript("check-crowded-event-page.mjs",
                               {directory / "event_0.html", directory / "expected.json", directory.GetPath()}, logFile))
        << ReadWholeFile(logFile);
}
