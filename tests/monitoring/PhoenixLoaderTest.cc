// A run's Phoenix file, loaded by the Phoenix event display's own loader in headless Chromium
// (tests/browser/check-phoenix-file.mjs): every collection is compared with what the framework held.

#include "ColorPalette.h"
#include "EventObjectBuilder.h"
#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "NodeScript.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace kestova;
using namespace brellis_test;
using nlohmann::json;

namespace
{

// A point is the array x, y, z, in that order, wherever the expected file holds a position.
json ToJson(const CartesianVector &vector)
{
    return json::array({vector.GetX(), vector.GetY(), vector.GetZ()});
}

// Keeps the order of the list. Starting from json::array() makes an empty list give [] and not
// null.
json HitPositions(const CaloHitList &caloHitList)
{
    json points(json::array());

    for (const CaloHit *const pCaloHit : caloHitList)
        points.push_back(ToJson(pCaloHit->GetPositionVector()));

    return points;
}

// The plain mean of the hit positions, without energy weights: hits at z = 10 and z = 20 give 15.
// The sums are doubles, so rounding to float happens once, at the end. The list must not be empty,
// because the sums are divided by its size.
CartesianVector Centroid(const CaloHitList &caloHitList)
{
    double sumX(0.), sumY(0.), sumZ(0.);

    for (const CaloHit *const pCaloHit : caloHitList)
    {
        sumX += pCaloHit->GetPositionVector().GetX();
        sumY += pCaloHit->GetPositionVector().GetY();
        sumZ += pCaloHit->GetPositionVector().GetZ();
    }

    const double n(static_cast<double>(caloHitList.size()));
    return CartesianVector(static_cast<float>(sumX / n), static_cast<float>(sumY / n), static_cast<float>(sumZ / n));
}

/// A collection as the loader must give it: its Phoenix type, its colour (a number, or "auto" for a colour of its own
/// that is neither black nor shared with the other collections of its list) and its objects.
json Collection(const char *const type, const json &color, const char *const objectsKey, const json &objects)
{
    // The key of the objects goes with the type: "points" for Hits and Vertices, "tracks" for
    // Tracks, "clusters" for CaloClusters.
    return json{{"type", type}, {"color", color}, {objectsKey, objects}};
}

// Each cluster carries its own hits beside its centroid, both taken from the same hit list, so the
// two cannot disagree.
json Clusters(const ClusterList &clusterList)
{
    json clusters(json::array());

    for (const Cluster *const pCluster : clusterList)
    {
        clusters.push_back(
            json{{"centroid", ToJson(Centroid(pCluster->GetCaloHitList()))}, {"hits", HitPositions(pCluster->GetCaloHitList())}});
    }

    return clusters;
}

// Turns each object into a pair of points, start first. The two getters are passed in because
// tracks and MC particles name their ends differently: GetPositionAtStart and GetPositionAtEnd
// against GetVertex and GetEndpoint.
template <typename LIST, typename START, typename END>
json Segments(const LIST &list, const START &start, const END &end)
{
    json segments(json::array());

    for (const auto *const pObject : list)
        segments.push_back(json::array({ToJson(start(*pObject)), ToJson(end(*pObject))}));

    return segments;
}

} // namespace

TEST(PhoenixLoader, PhoenixsOwnLoaderDrawsEveryCollectionOfARunWherePositiveAndNegativeZMeet)
{
    const ScratchDirectory directory;
    FrameworkHarness harness;
    // Filled by the "Expect" probe, which captures it by reference and runs once per event, and
    // written out after the run. It gets three entries per event, one for each view.
    json expected;

    // Three clusters of hits per event, each a short shower along its own direction: forward (z > 0) in event 0,
    // backward in event 1, both and one on the beam axis in event 2.
    const std::vector<std::vector<float>> clusterPolarAngles{{0.4f, 1.2f, 1.5f}, {2.0f, 2.6f, 1.7f}, {0.7f, 2.4f, 0.f}};
    const unsigned int nHitsPerCluster(8);

    // The name given to a probe is the algorithm type that the configuration below uses to place
    // it in the order of the event.
    harness.RegisterProbe("Build",
                          [&](const Algorithm &algorithm)
                          {
                              std::vector<std::vector<unsigned int>> hitGroups(3);

                              for (unsigned int hit = 0; hit < 3 * nHitsPerCluster; ++hit)
                                  hitGroups[hit / nHitsPerCluster].push_back(hit);

                              RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, hitGroups));
                              RETURN_ON_FAILURE(
                                  EventObjectBuilder::CreateVertices(algorithm, {CartesianVector(1.f, -2.f, -30.f)}));
                              const ClusterList *pClusterList(nullptr);
                              const VertexList *pVertexList(nullptr);
                              // The lists can be fetched here because the clusters and vertices
                              // have just been made. The particle is then built from all of them.
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
                              return EventObjectBuilder::CreatePfo(algorithm, *pClusterList, *pVertexList);
                          });

    // A second view of each event, with a colour per cluster.
    harness.RegisterProbe("ShowColourPerCluster",
                          [&](const Algorithm &algorithm)
                          {
                              const ClusterList *pClusterList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                              KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "AutoClusters", AUTO,
                                                                      false);
                              // Ends this view. Each call of ViewEvent makes a view of its own,
                              // which is why the expected names carry "view 2" here and "view 3"
                              // for the next probe.
                              KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
                              return STATUS_CODE_SUCCESS;
                          });

    // A third, with a colour per hit and per track.
    harness.RegisterProbe("ShowColourPerHit",
                          [&](const Algorithm &algorithm)
                          {
                              const CaloHitList *pCaloHitList(nullptr);
                              const TrackList *pTrackList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pTrackList));
                              // The hits are expected as one collection per colour, while the
                              // tracks stay together in a single "AutoTracks".
                              KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "AutoHits", AUTO);
                              KestovaMonitoringApi::VisualizeTracks(algorithm.GetKestova(), pTrackList, "AutoTracks", AUTO);
                              KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
                              return STATUS_CODE_SUCCESS;
                          });

    // What the three views must show, read from the framework's lists as they stand after both.
    harness.RegisterProbe(
        "Expect",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            const TrackList *pTrackList(nullptr);
            const MCParticleList *pMCParticleList(nullptr);
            const ClusterList *pClusterList(nullptr);
            const VertexList *pVertexList(nullptr);
            const PfoList *pPfoList(nullptr);
            // The lists are read after the views were made. That works because the probes in
            // between just read the same lists and do not change them.
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pTrackList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pMCParticleList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));

            // Takes the first particle and its first vertex as the whole of the list, which relies
            // on "Build" making one particle from one vertex in each event.
            const ParticleFlowObject &pfo(*pPfoList->front());
            const CartesianVector &pfoVertex(pfo.GetVertexList().front()->GetPosition());
            CaloHitList pfoHits, clusterHits;
            json links(json::array());

            for (const Cluster *const pCluster : pfo.GetClusterList())
            {
                pfoHits.insert(pfoHits.end(), pCluster->GetCaloHitList().begin(), pCluster->GetCaloHitList().end());
                // A particle is expected as lines from its vertex to the centroid of each of its
                // clusters. With three clusters that makes three links, which appear as
                // "CurrentPfoList tracks".
                links.push_back(json::array({ToJson(pfoVertex), ToJson(Centroid(pCluster->GetCaloHitList()))}));
            }

            for (const Cluster *const pCluster : *pClusterList)
                clusterHits.insert(clusterHits.end(), pCluster->GetCaloHitList().begin(), pCluster->GetCaloHitList().end());

            json vertices(json::array());

            for (const Vertex *const pVertex : *pVertexList)
                vertices.push_back(ToJson(pVertex->GetPosition()));

            // The colours that DisplayLists gives its lists: GRAY, MAGENTA, CYAN, RED, GREEN and BLUE.
            const unsigned int eventNumber(algorithm.GetKestova().GetEventNumber());
            // The first view of an event has the bare name, such as "Event 0"; the later ones add
            // ", view 2" and ", view 3" to it.
            const std::string key("Event " + std::to_string(eventNumber));
            expected[key] = json{
                {"eventNumber", eventNumber},
                {"collections",
                 {{"CurrentCaloHits", Collection("Hits", 0x808080, "points", HitPositions(*pCaloHitList))},
                  {"CurrentTracks", Collection("Tracks", 0xff00ff, "tracks",
                                               Segments(
                                                   *pTrackList, [](const Track &track) { return track.GetPositionAtStart(); },
                                                   [](const Track &track) { return track.GetPositionAtEnd(); }))},
                  {"CurrentMCParticles",
                   Collection("Tracks", 0x00cccc, "tracks",
                              Segments(
                                  *pMCParticleList, [](const MCParticle &particle) { return particle.GetVertex(); },
                                  [](const MCParticle &particle) { return particle.GetEndpoint(); }))},
                  {"CurrentClusterList", Collection("CaloClusters", 0xff0000, "clusters", Clusters(*pClusterList))},
                  {"CurrentClusterList hits", Collection("Hits", 0xff0000, "points", HitPositions(clusterHits))},
                  {"CurrentVertexList", Collection("Vertices", 0x00c000, "points", vertices)},
                  {"CurrentPfoList hits", Collection("Hits", 0x0000ff, "points", HitPositions(pfoHits))},
                  {"CurrentPfoList tracks", Collection("Tracks", 0x0000ff, "tracks", links)},
                  {"CurrentPfoList vertices", Collection("Vertices", 0x0000ff, "points", json::array({ToJson(pfoVertex)}))}}}};

            // The inner braces hold a name and a value, which makes this a JSON object, so that
            // the collections of the single clusters can be added by name below.
            json autoCollections{{"AutoClusters", Collection("CaloClusters", "auto", "clusters", Clusters(*pClusterList))}};
            unsigned int index(0);

            for (const Cluster *const pCluster : *pClusterList)
            {
                // The clusters are numbered from 0 in list order, so three clusters give
                // "AutoClusters cluster 0" to "AutoClusters cluster 2".
                autoCollections["AutoClusters cluster " + std::to_string(index++)] =
                    Collection("Hits", "auto", "points", HitPositions(pCluster->GetCaloHitList()));
            }

            expected[key + ", view 2"] = json{{"eventNumber", eventNumber}, {"collections", autoCollections}};

            // Each hit in the colour of its place in the list, as the event page draws it: a collection per colour.
            // The tracks make no hit collections.
            json hitCollections{
                {"AutoTracks", Collection("Tracks", "auto", "tracks",
                                          Segments(
                                              *pTrackList, [](const Track &track) { return track.GetPositionAtStart(); },
                                              [](const Track &track) { return track.GetPositionAtEnd(); }))}};
            // The counter was used up by the clusters and has to start again, since the colour of
            // a hit follows from its place in the hit list.
            index = 0;

            for (const CaloHit *const pCaloHit : *pCaloHitList)
            {
                const std::uint32_t rgb(ColorPalette::GetIteratedColor(index++));
                // Looking up a name that is not there yet adds it with a null value, which the
                // next check uses to tell the first hit of a colour. Hits whose colours are equal
                // end up in the same collection.
                json &collection(hitCollections[std::string("AutoHits ") + ColorPalette::ToHex(rgb)]);

                if (collection.is_null())
                    collection = Collection("Hits", rgb, "points", json::array());

                // Added through the reference, so the point lands in hitCollections itself.
                collection["points"].push_back(ToJson(pCaloHit->GetPositionVector()));
            }

            expected[key + ", view 3"] = json{{"eventNumber", eventNumber}, {"collections", hitCollections}};
            return STATUS_CODE_SUCCESS;
        });

    // The algorithms run in the order written here. "Build" makes the clusters, vertices and
    // particles that the rest show, DisplayLists makes the first view, the two probes make the
    // second and third, and "Expect" comes last. Swapping the views would exchange their names in
    // the Phoenix file and no longer fit the expected ones.
    harness.Configure(
        "<algorithm type=\"Build\"/>"
        "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits>"
        "<DisplayCurrentTracks>true</DisplayCurrentTracks><DisplayCurrentMCParticles>true</DisplayCurrentMCParticles>"
        "<DisplayCurrentClusters>true</DisplayCurrentClusters><DisplayCurrentVertices>true</DisplayCurrentVertices>"
        "<DisplayCurrentPfos>true</DisplayCurrentPfos></algorithm>"
        "<algorithm type=\"ShowColourPerCluster\"/><algorithm type=\"ShowColourPerHit\"/><algorithm type=\"Expect\"/>",
        "<IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" + directory.GetPath() +
            "</MonitoringOutputDirectory>");

    for (unsigned int event = 0; event < clusterPolarAngles.size(); ++event)
    {
        for (unsigned int cluster = 0; cluster < 3; ++cluster)
        {
            // The azimuth sets the clusters of an event 1.9 rad apart and turns by 0.3 rad per
            // event: -2.5, -0.6 and 1.3 in event 0, then -2.2, -0.3 and 1.6 in event 1.
            const float theta(clusterPolarAngles[event][cluster]), phi(-2.5f + 1.9f * cluster + 0.3f * event);

            for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
            {
                // The hits of a shower lie 25 apart in r, from 1800 to 1975, and are shifted
                // sideways by at most 6. The first hit of event 0 has no shift, so with theta 0.4
                // and phi -2.5 it lies near (-562, -420, 1658).
                const float r(1800.f + 25.f * hit), spread(6.f * std::sin(2.1f * hit + cluster));
                ASSERT_EQ(STATUS_CODE_SUCCESS,
                          harness.AddCaloHit(r * std::sin(theta) * std::cos(phi) + spread,
                                             r * std::sin(theta) * std::sin(phi) - spread, r * std::cos(theta), hit));
            }
        }

        // Tracks and MC particles leave the origin towards either end.
        for (const float sign : {1.f, -1.f})
        {
            object_creation::TrackParameters track;
            track.m_d0 = 0.f;
            track.m_z0 = 0.f;
            track.m_particleId = 211;
            track.m_charge = 1;
            track.m_mass = 0.14f;
            track.m_momentumAtDca = CartesianVector(1.f, 0.f, sign);
            track.m_positionAtStart = CartesianVector(0.5f, -0.5f, sign * 2.f);
            // The end in x moves by 10 per event, from 300 to 320, so tracks taken from the wrong
            // event would not match.
            track.m_positionAtEnd = CartesianVector(300.f + 10.f * event, -40.f, sign * 700.f);
            track.m_pParentAddress = static_cast<const void *>(nullptr);
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateTrack(harness.GetKestova(), track));

            object_creation::MCParticleParameters particle;
            particle.m_energy = 20.f;
            particle.m_momentum = CartesianVector(0.f, 1.f, sign);
            particle.m_vertex = CartesianVector(0.f, 0.f, 0.f);
            // The same two end points serve every event, at z = 1200 and z = -1200.
            particle.m_endpoint = CartesianVector(-50.f, 900.f, sign * 1200.f);
            particle.m_particleId = 22;
            particle.m_pParentAddress = static_cast<const void *>(nullptr);
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateMCParticle(harness.GetKestova(), particle));
        }

        testing::internal::CaptureStdout();
        const StatusCode statusCode(harness.ProcessEvent());
        // The output is dropped, but the capture has to end before the ASSERT. A failed ASSERT
        // returns at once and would otherwise leave stdout captured.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(STATUS_CODE_SUCCESS, statusCode);
        // Clears the event before the next one's hits are added; the hit numbers in "Build" start
        // from 0 each time.
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    // The run is ended first, then the failures are counted, and the release comes last because
    // the count is asked of the same instance. The check script reads phoenix-events.json after
    // all three.
    KestovaMonitoringApi::EndRun(harness.GetKestova());
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(harness.GetKestova()));
    KestovaMonitoringApi::Release(harness.GetKestova());

    // Written into the same scratch folder as the output of the run, so it goes to the script as a
    // full path.
    const std::string expectedFile(directory / "expected.json");
    WriteWholeFile(expectedFile, expected.dump());
    const std::string logFile(directory / "loader-check.log");
    const int status(
        RunNodeScript("check-phoenix-file.mjs", {directory / "phoenix-events.json", expectedFile, directory.GetPath()}, logFile));
    // The script reports through its exit status, and its log is shown when that is not 0.
    EXPECT_EQ(0, status) << ReadWholeFile(logFile);
}
