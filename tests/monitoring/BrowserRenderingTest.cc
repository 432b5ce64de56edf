// An event page drawn by headless Chromium, driven by tests/browser/check-event-page.mjs: drawn, lists switched off
// and on from the legend, hits coloured per cluster and by list, details on hover, zoom.

#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "NodeScript.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace kestova;
using namespace brellis_test;

TEST(BrowserRendering, HeadlessBrowserDrawsThePageAndItsLegendSwitchesListsAndColours)
{
    // Declared before the harness, so it is destroyed after it. The counts below must also outlive
    // event processing, because the probe captures them by reference.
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
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, listName));

            // The last hits of the event stay out of the clusters.
            for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
            {
                // Cluster 1 takes list positions 60 to 109: each block of 60 hits gives its first
                // 50 to a cluster, and the other ten are drawn through the hit list only.
                object_creation::ClusterParameters parameters;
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
        // The azimuth advances by a sixth of a turn per cluster, and the polar angle runs from 0.6
        // to 2.1 radians, so the clusters stay apart in both angles.
        const float phi(6.2831853f * cluster / nClusters), theta(0.6f + 0.3f * cluster);

        for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
        {
            // The radius grows from 1500 to 2208 over 60 hits, with a sideways wobble of at most 4
            // in x and y, so a cluster is long and thin.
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
    // The names and colours repeat what the probe passed to the drawing calls, and there is one
    // cluster colour for each of the six clusters. Changing the probe or the cluster count means
    // changing this list too.
    WriteWholeFile(directory / "expected.json", expected.dump());
    const std::string logFile(directory / "page-check.log");
    // The script gets the page, the expected values and the scratch folder, and reports success by
    // exit code 0. Its log is read into the test message only when the check fails.
    EXPECT_EQ(0, RunNodeScript("check-event-page.mjs",
                               {directory / "event_0.html", directory / "expected.json", directory.GetPath()}, logFile))
        << ReadWholeFile(logFile);
}
