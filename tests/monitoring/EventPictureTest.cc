/*
 * Checks what the monitoring writes to disk: an HTML page per event view, an index, and one
 * Phoenix JSON file per run. In each test a probe algorithm builds objects, queues lists with the
 * Visualize calls and writes them out with ViewEvent, while the test body adds hits and processes
 * events. The output is then read back, the page both as XML and through its embedded JSON. The
 * index and the Phoenix file are read after EndRun, which completes the Phoenix file. Later tests
 * cover failed output, leftover lists, extreme coordinates and files that belong to someone else.
 */
#include "EventObjectBuilder.h"
#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "Xml/tinyxml.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Walks the tree depth first and appends matches in document order, a parent before its children.
// The starting element itself is not tested, and the vector is not cleared, which is what lets the
// recursion collect into it.
void FindElements(const TiXmlElement *const pElement, const std::string &tag, std::vector<const TiXmlElement *> &found)
{
    for (const TiXmlElement *pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (pChild->ValueStr() == tag)
            found.push_back(pChild);

        FindElements(pChild, tag, found);
    }
}

std::vector<const TiXmlElement *> FindElements(const TiXmlElement *const pElement, const std::string &tag)
{
    std::vector<const TiXmlElement *> found;
    FindElements(pElement, tag, found);
    return found;
}

// A missing attribute and an empty one give the same result, so a comparison with a non-empty
// value fails cleanly instead of reading a null pointer.
std::string AttributeOf(const TiXmlElement *const pElement, const char *const pName)
{
    const char *const pValue(pElement->Attribute(pName));
    return pValue ? pValue : "";
}

// Accepts null, so the result of a sibling search can be passed straight in. TinyXML gives text
// only when the first child is a text node; otherwise this returns an empty string.
std::string TextOf(const TiXmlElement *const pElement)
{
    const char *const pText(pElement ? pElement->GetText() : nullptr);
    return pText ? pText : "";
}

/// The data that a page's script draws: its lists, by name, kind and number of elements, and its points.
nlohmann::ordered_json PageDataOf(const std::string &page)
{
    const std::string start("<script type=\"application/json\" id=\"event-data\">");
    // If the start tag is missing, the second search begins at npos and finds nothing either. The
    // data ends at the first closing script tag, so a list name that put one into the JSON
    // unescaped would cut it short and make the parse throw.
    const std::size_t begin(page.find(start)), end(page.find("</script>", begin));

    if ((begin == std::string::npos) || (end == std::string::npos))
        return nlohmann::ordered_json();

    return nlohmann::ordered_json::parse(page.substr(begin + start.size(), end - begin - start.size()));
}

class EventPictureTest : public testing::Test
{
protected:
    // The folder path is built from m_directory, so that member must stay declared before
    // m_pictureFolder. Neither level of the path is created here: the monitoring has to make both,
    // and one test blocks the upper one on purpose.
    EventPictureTest() : m_harness(false), m_pictureFolder(m_directory / "pictures/nested") {}

    /// Configures a run with monitoring on whose only algorithm is the probe.
    void ConfigureWithProbe(const ProbeFunction &probeFunction)
    {
        m_harness.RegisterProbe("Show", probeFunction);
        m_harness.Configure("<algorithm type=\"Show\"/>", "<IsMonitoringEnabled>true</IsMonitoringEnabled>"
                                                          "<MonitoringOutputDirectory>" +
                                                              m_pictureFolder + "</MonitoringOutputDirectory>");
    }

    /// Six hits at distinct places and energies 1 to 6.
    void AddSixHits()
    {
        // Hit i lies at (100i, 50i - 100, 200 + 30i), so hit 5 is at (500, 150, 350) with energy
        // 6. Cluster contents, energies and positions expected in the tests follow from this.
        for (unsigned int i = 0; i < 6; ++i)
            ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(100.f * i, 50.f * i - 100.f, 200.f + 30.f * i, i, 1.f + i));
    }

    /// Parses a picture as XML; the test fails if it is not well-formed.
    void ParsePicture(const std::string &fileName, TiXmlDocument &document) const
    {
        // A fatal assertion leaves only this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, without which they would go on with
        // a document that has no root.
        const std::string text(ReadWholeFile(m_pictureFolder + "/" + fileName));
        ASSERT_FALSE(text.empty()) << fileName;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document.Error()) << document.ErrorDesc() << " at row " << document.ErrorRow();
        ASSERT_NE(nullptr, document.RootElement());
    }

    /// Ends the run, which completes its Phoenix file, and parses that file.
    nlohmann::ordered_json ParsePhoenixFile() const
    {
        // Call this after the last event of the test. Before EndRun the file is not complete and
        // may not parse.
        KestovaMonitoringApi::EndRun(m_harness.GetKestova());
        return nlohmann::ordered_json::parse(ReadWholeFile(m_pictureFolder + "/phoenix-events.json"));
    }

    // The body runs before the members are destroyed, so the harness still owns a live Kestova
    // instance here. After it the members go in reverse order, the harness before the directory.
    ~EventPictureTest() override { KestovaMonitoringApi::Release(m_harness.GetKestova()); }

    ScratchDirectory m_directory;
    FrameworkHarness m_harness;
    std::string m_pictureFolder;
};

} // namespace

TEST_F(EventPictureTest, PictureHasTwoProjectionsALegendWithCountsAndItsDataHoldsEachHitPositionOnce)
{
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            // The groups are indices into the event's hits. The first cluster takes hits 3, 4 and
            // 5, the second 0 and 1, and hit 2 stays in no cluster, which gives five cluster hits
            // out of six.
            RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, {{3, 4, 5}, {0, 1}}));
            RETURN_ON_FAILURE(EventObjectBuilder::CreateVertices(algorithm, {CartesianVector(0.f, 0.f, 0.f)}));
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pClusterList(nullptr);
            const VertexList *pVertexList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "CurrentCaloHits", GRAY);
            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "CurrentClusterList", AUTO, false);
            KestovaMonitoringApi::VisualizeVertices(algorithm.GetKestova(), pVertexList, "CurrentVertexList", GREEN);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    this->AddSixHits();
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());

    KestovaMonitoringApi::EndRun(m_harness.GetKestova());
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "index.html", "phoenix-events.json"}),
              ScratchDirectory::ListFilesOf(m_pictureFolder));
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_0.html", document));

    std::vector<std::string> legend;

    // The first span of an entry is skipped; the second holds the list's name and the third its
    // number of elements. Joined, they read like "CurrentCaloHits 6".
    for (const TiXmlElement *const pEntry : FindElements(document.RootElement(), "li"))
        legend.push_back(TextOf(pEntry->FirstChildElement("span")->NextSiblingElement("span")) + " " +
                         TextOf(pEntry->FirstChildElement("span")->NextSiblingElement("span")->NextSiblingElement("span")));

    EXPECT_EQ((std::vector<std::string>{"CurrentCaloHits 6", "CurrentClusterList 2", "CurrentVertexList 1"}), legend);

    const std::vector<const TiXmlElement *> views(FindElements(document.RootElement(), "canvas"));
    ASSERT_EQ(2u, views.size());
    EXPECT_EQ("xy", AttributeOf(views[0], "data-projection"));
    EXPECT_EQ("zx", AttributeOf(views[1], "data-projection"));

    // The hits of the clusters are the event's hits: the page holds each position once.
    const nlohmann::ordered_json data(PageDataOf(ReadWholeFile(m_pictureFolder + "/event_0.html")));
    ASSERT_EQ(3u, data["lists"].size());
    // The vertex at the origin is not among the points: six hits give six points.
    EXPECT_EQ(6, data["nPoints"]);
    // The points are base64 text. Six points of 12 bytes make 72 bytes, and each started group of
    // 3 bytes takes 4 characters, so 24 groups give 96.
    EXPECT_EQ(((6 * 12 + 2) / 3) * 4, data["points"].get<std::string>().size());
    EXPECT_FALSE(data["lists"][0].contains("hits")) << "the hit list's points are the first ones, in order";
    // The cluster list refers to its hits by 4-byte indices in place of repeating their positions:
    // five of them are 20 bytes, which round up to 7 groups or 28 characters.
    EXPECT_EQ(((5 * 4 + 2) / 3) * 4, data["lists"][1]["hits"].get<std::string>().size());

    for (unsigned int i = 0; i < 3; ++i)
    {
        EXPECT_EQ((std::vector<std::string>{"CurrentCaloHits", "CurrentClusterList", "CurrentVertexList"})[i],
                  data["lists"][i]["name"]);
        EXPECT_EQ((std::vector<unsigned int>{6, 2, 1})[i], data["lists"][i]["nElements"]);
    }
}

TEST_F(EventPictureTest, ClustersGetAColourEachUnderAnAutomaticColourAndOneColourOtherwise)
{
    struct Case
    {
        Color m_color;
        bool m_expectColourEach;
    };

    const std::vector<Case> cases{{RED, false}, {GRAY, false}, {AUTO, true}, {AUTOITER, true}, {AUTOENERGY, true}};
    // The probe captures this by reference and reads it during ProcessEvent, so the loop below
    // must advance this very variable. A loop variable of its own would leave the probe at the
    // first case.
    std::size_t caseIndex(0);

    this->ConfigureWithProbe(
        [&](const Algorithm &algorithm)
        {
            RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, {{0}, {1, 2}, {3, 4, 5}}));
            const ClusterList *pClusterList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "Clusters", cases[caseIndex].m_color,
                                                    false);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });

    // Each case is one event of the same run, so the case index is also the event number in the
    // picture's name. Reset has to come between them, so that the next case starts with its own
    // six hits.
    for (caseIndex = 0; caseIndex < cases.size(); ++caseIndex)
    {
        this->AddSixHits();
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());

        TiXmlDocument document;
        ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_" + std::to_string(caseIndex) + ".html", document));
        const nlohmann::ordered_json clusters(
            PageDataOf(ReadWholeFile(m_pictureFolder + "/event_" + std::to_string(caseIndex) + ".html"))["lists"][0]);
        ASSERT_EQ(3, clusters["nElements"]);
        // The page marks a list as automatic and adds its colors entry in the same cases. The
        // clusterColors entry is there for a fixed colour too, since the legend can switch to it.
        EXPECT_EQ(cases[caseIndex].m_expectColourEach, clusters["auto"]) << "colour " << cases[caseIndex].m_color;
        EXPECT_EQ(cases[caseIndex].m_expectColourEach, clusters.contains("colors")) << "colour " << cases[caseIndex].m_color;
        EXPECT_TRUE(clusters.contains("clusterColors")) << "a colour per cluster can always be switched on";
    }
}

TEST_F(EventPictureTest, ListNamesAreEscapedInThePictureAndThePhoenixFile)
{
    const std::string name("<script>alert(\"x\")</script> & 'q'\x01\xff");
    // XML cannot hold the control character, JSON can; neither can hold the byte that is not UTF-8.
    const std::string shownName("<script>alert(\"x\")</script> & 'q'\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::string phoenixName("<script>alert(\"x\")</script> & 'q'\x01\xEF\xBF\xBD");

    this->ConfigureWithProbe(
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, name, AUTO);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    this->AddSixHits();
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());

    // This covers the embedded JSON as well as the legend: the raw tag may appear nowhere in the
    // page, or a browser could run it.
    EXPECT_EQ(std::string::npos, ReadWholeFile(m_pictureFolder + "/event_0.html").find("<script>alert"));
    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_0.html", document));
    const std::vector<const TiXmlElement *> names(FindElements(document.RootElement(), "span"));
    ASSERT_LE(2u, names.size());
    // The spans come in document order, so the second one in the page is the name in the first
    // legend entry. The assertion above guards the index.
    EXPECT_EQ(shownName, TextOf(names[1]));
    EXPECT_EQ(phoenixName, PageDataOf(ReadWholeFile(m_pictureFolder + "/event_0.html"))["lists"][0]["name"]);

    // A colour per hit: a collection per colour, each named after the list and its colour.
    const nlohmann::ordered_json phoenix(this->ParsePhoenixFile());
    std::size_t nPhoenixHits(0);

    for (const auto &[collectionName, hits] : phoenix["Event 0"]["Hits"].items())
    {
        // A result of 0 means that the collection name starts with the list name; npos or a later
        // position would fail. How the hits divide over colours is left open, but together the
        // collections must hold all six.
        EXPECT_EQ(0u, collectionName.find(phoenixName + " #")) << collectionName;
        nPhoenixHits += hits.size();
    }

    EXPECT_EQ(6u, nPhoenixHits);
}

TEST_F(EventPictureTest, PhoenixFileHoldsTheEventWithACollectionPerColouredCluster)
{
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            // The energies are 1 to 6 in hit order, so the first cluster has 1 + 2 + 3 = 6, the
            // value expected for caloClusters[0]. Hit 5 belongs to neither cluster.
            RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, {{0, 1, 2}, {3, 4}}));
            RETURN_ON_FAILURE(EventObjectBuilder::CreateVertices(algorithm, {CartesianVector(1.f, 2.f, 3.f)}));
            const ClusterList *pClusterList(nullptr);
            const VertexList *pVertexList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
            // One pfo takes both clusters and the vertex. That gives it five hits, one vertex and
            // two links in the Phoenix file.
            RETURN_ON_FAILURE(EventObjectBuilder::CreatePfo(algorithm, *pClusterList, *pVertexList));

            const Kestova &kestova(algorithm.GetKestova());
            const CaloHitList *pCaloHitList(nullptr);
            const TrackList *pTrackList(nullptr);
            const MCParticleList *pMCParticleList(nullptr);
            const PfoList *pPfoList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pTrackList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pMCParticleList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));
            // The map goes from particle code to an energy threshold. Code 13 has no entry and is
            // kept, so of the two MC particles added below one is drawn.
            const std::map<int, float> suppression{{22, 20.f}};
            KestovaMonitoringApi::VisualizeCaloHits(kestova, pCaloHitList, "CurrentCaloHits", GRAY);
            KestovaMonitoringApi::VisualizeTracks(kestova, pTrackList, "CurrentTracks", MAGENTA);
            KestovaMonitoringApi::VisualizeMCParticles(kestova, pMCParticleList, "CurrentMCParticles", CYAN, &suppression);
            KestovaMonitoringApi::VisualizeClusters(kestova, pClusterList, "CurrentClusterList", AUTO, false);
            KestovaMonitoringApi::VisualizeParticleFlowObjects(kestova, pPfoList, "CurrentPfoList", BLUE, true, true);
            KestovaMonitoringApi::ViewEvent(kestova);
            return STATUS_CODE_SUCCESS;
        });
    this->AddSixHits();
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddTrack());
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddMCParticle(13));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddMCParticle(22));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());

    const nlohmann::ordered_json phoenix(this->ParsePhoenixFile());
    ASSERT_EQ(1u, phoenix.size());
    const nlohmann::ordered_json &event(phoenix["Event 0"]);
    EXPECT_EQ(0, event["eventNumber"]);
    EXPECT_EQ(0, event["runNumber"]);

    const nlohmann::ordered_json &hits(event["Hits"]);
    EXPECT_EQ(6u, hits["CurrentCaloHits"].size());
    // The coordinates are whole numbers that a float holds exactly, so they can be compared
    // without a tolerance even after the trip through JSON text.
    EXPECT_EQ((std::vector<float>{500.f, 150.f, 350.f}), hits["CurrentCaloHits"][5]["pos"].get<std::vector<float>>());
    EXPECT_EQ("Point", hits["CurrentCaloHits"][5]["type"]);
    EXPECT_EQ("0x808080", hits["CurrentCaloHits"][5]["color"]);
    // An automatic colour splits the cluster hits into a collection per cluster, numbered from 0
    // in list order. The lists with a fixed colour keep one collection for their hits.
    ASSERT_EQ(3u, hits["CurrentClusterList cluster 0"].size());
    ASSERT_EQ(2u, hits["CurrentClusterList cluster 1"].size());
    EXPECT_NE(hits["CurrentClusterList cluster 0"][0]["color"], hits["CurrentClusterList cluster 1"][0]["color"]);
    EXPECT_EQ(5u, hits["CurrentPfoList hits"].size());

    const nlohmann::ordered_json &caloClusters(event["CaloClusters"]["CurrentClusterList"]);
    ASSERT_EQ(2u, caloClusters.size());
    EXPECT_FLOAT_EQ(6.f, caloClusters[0]["energy"].get<float>());

    for (const char *const key : {"phi", "eta", "theta", "radius", "side", "length"})
        EXPECT_TRUE(caloClusters[0][key].is_number()) << key;

    EXPECT_FALSE(caloClusters[0].contains("z")) << "Phoenix would mirror a cluster at negative z through the origin";

    EXPECT_EQ(1u, event["Tracks"]["CurrentTracks"].size());
    EXPECT_EQ(2u, event["Tracks"]["CurrentTracks"][0]["pos"].size());
    EXPECT_EQ(1u, event["Tracks"]["CurrentMCParticles"].size()) << "the photon below 20 GeV is suppressed";
    EXPECT_EQ(2u, event["Tracks"]["CurrentPfoList tracks"].size()) << "a link from the vertex to each cluster";
    EXPECT_EQ(1u, event["Vertices"]["CurrentPfoList vertices"].size());
    EXPECT_FLOAT_EQ(3.f, event["Vertices"]["CurrentPfoList vertices"][0]["z"].get<float>());
}

TEST_F(EventPictureTest, EveryViewGetsItsOwnFileAndStartsWithNoLists)
{
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            // The first view uses up the queued lists, so this one has nothing to draw. It still
            // writes a page and a Phoenix entry.
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });

    for (unsigned int event = 0; event < 2; ++event)
    {
        this->AddSixHits();
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
    }

    // This comes before the folder is listed because it ends the run, and the listing expects the
    // finished index and Phoenix file.
    const nlohmann::ordered_json phoenix(this->ParsePhoenixFile());
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "event_0_2.html", "event_1.html", "event_1_2.html",
                                        "index.html", "phoenix-events.json"}),
              ScratchDirectory::ListFilesOf(m_pictureFolder));
    std::vector<std::string> eventKeys;

    for (const auto &entry : phoenix.items())
        eventKeys.push_back(entry.key());

    // The ordered JSON type keeps the keys as they stand in the file, so this also checks that the
    // views were written in the order they were made. A plain json object would sort them.
    EXPECT_EQ((std::vector<std::string>{"Event 0", "Event 0, view 2", "Event 1", "Event 1, view 2"}), eventKeys);

    TiXmlDocument first, second;
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_1.html", first));
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_1_2.html", second));
    EXPECT_EQ(1u, FindElements(first.RootElement(), "li").size());
    EXPECT_EQ(0u, FindElements(second.RootElement(), "li").size());
    EXPECT_EQ(0u, PageDataOf(ReadWholeFile(m_pictureFolder + "/event_1_2.html"))["lists"].size());
    // A view without lists has no Hits key at all, rather than an empty object.
    EXPECT_FALSE(phoenix["Event 1, view 2"].contains("Hits"));
}

TEST_F(EventPictureTest, FolderThatCannotBeMadeIsReportedInOneLine)
{
    // A regular file now has the name of the upper folder, so the nested folder below it cannot be
    // created. It must be in place before the event is processed.
    WriteWholeFile(m_directory / "pictures", "a file where the folder should be");
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });

    testing::internal::CaptureStderr();
    // Output that cannot be written does not fail the event: the probe still succeeds and so does
    // the processing.
    EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
    const std::string message(testing::internal::GetCapturedStderr());

    // Two outputs fail, as the count below shows, yet the reason is printed once. The message must
    // name the folder in quotes.
    EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
    EXPECT_NE(std::string::npos, message.find("\"" + m_pictureFolder + "\"")) << message;
    EXPECT_EQ(2u, KestovaMonitoringApi::GetNFailedOutputs(m_harness.GetKestova()));
}

TEST_F(EventPictureTest, ListsOfAnEventThatWasNeverShownStayOutOfTheNextPicture)
{
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));

            // The count is still 0 while the first event runs. That event queues a list and fails
            // before any ViewEvent, which leaves the list pending; the second event takes the
            // other branch.
            if (KestovaApi::GetNEventsProcessed(algorithm.GetKestova()) == 0)
            {
                KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Unshown", GRAY);
                return STATUS_CODE_FAILURE;
            }

            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Shown", GRAY);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });

    this->AddSixHits();
    EXPECT_EQ(STATUS_CODE_FAILURE, m_harness.ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1.f, 2.f, 3.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());

    TiXmlDocument document;
    // The failed event used up number 0, so the picture of the second event is event_1.html. Its
    // single legend entry shows that the pending list was dropped.
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_1.html", document));
    const std::vector<const TiXmlElement *> entries(FindElements(document.RootElement(), "li"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Shown", TextOf(entries[0]->FirstChildElement("span")->NextSiblingElement("span")));
}

TEST_F(EventPictureTest, HitsFarFromTheOriginStillGiveAWellFormedPictureAndPhoenixFile)
{
    this->ConfigureWithProbe(
        [](const Algorithm &algorithm)
        {
            RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, {{0, 1}}));
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pClusterList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "Clusters", RED, false);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    // The largest float is about 3.4e38, so squaring these coordinates, or taking the distance
    // between y and z, overflows in single precision. Both hits share one place, which is why the
    // page holds a single point.
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1e30f, -3e38f, 3e38f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1e30f, -3e38f, 3e38f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());

    TiXmlDocument document;
    ASSERT_NO_FATAL_FAILURE(this->ParsePicture("event_0.html", document));
    EXPECT_EQ(1, PageDataOf(ReadWholeFile(m_pictureFolder + "/event_0.html"))["nPoints"]);

    // The cluster's distance from the origin, 4.2e38 mm, is finite as a double but not as a float; the file parses.
    nlohmann::ordered_json phoenix;
    // JSON has no way to write an infinity, so an overflow on the way to the file would show up
    // here or when the radius is read as a number.
    ASSERT_NO_THROW(phoenix = this->ParsePhoenixFile());
    // The exact value is 3e38 times the square root of 2, about 4.24264e38. The tolerance of 1e34
    // covers the 4e33 lost by rounding the expected constant.
    EXPECT_NEAR(4.2426e38, phoenix["Event 0"]["CaloClusters"]["Clusters"][0]["radius"].get<double>(), 1e34);
}

TEST_F(EventPictureTest, ALaterRunTakesAwayTheEarlierRunsFilesAndNothingElse)
{
    // Kept in a variable because two harnesses register it: the fixture's for the first run and a
    // second one for the later run.
    const auto showHits(
        [](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    this->ConfigureWithProbe(showHits);

    for (unsigned int event = 0; event < 3; ++event)
    {
        this->AddSixHits();
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
    }

    KestovaMonitoringApi::EndRun(m_harness.GetKestova());
    EXPECT_NE(std::string::npos, ReadWholeFile(m_pictureFolder + "/index.html").find("href=\"event_2.html\""));

    // The user's own files in the folder, one of them in place of a picture of the earlier run.
    WriteWholeFile(m_pictureFolder + "/notes.txt", "mine");
    WriteWholeFile(m_pictureFolder + "/event_7.html", "mine");
    // Removing the file first makes event_1.html a new file, not new content in the one that the
    // run wrote. Its name is still that of an earlier picture, so a cleanup by name alone would
    // delete it.
    std::filesystem::remove(m_pictureFolder + "/event_1.html");
    WriteWholeFile(m_pictureFolder + "/event_1.html", "mine");

    // A later run of one event into the same folder.
    FrameworkHarness laterRun(false);
    laterRun.RegisterProbe("Show", showHits);
    laterRun.Configure("<algorithm type=\"Show\"/>", "<IsMonitoringEnabled>true</IsMonitoringEnabled>"
                                                     "<MonitoringOutputDirectory>" +
                                                         m_pictureFolder + "</MonitoringOutputDirectory>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, laterRun.AddCaloHit(1.f, 2.f, 3.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, laterRun.ProcessEvent());
    KestovaMonitoringApi::EndRun(laterRun.GetKestova());

    // Of the earlier pictures event_2.html is gone, and event_0.html now belongs to the later run.
    // The three files with the user's text survive, event_1.html among them.
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "event_1.html", "event_7.html", "index.html",
                                        "notes.txt", "phoenix-events.json"}),
              ScratchDirectory::ListFilesOf(m_pictureFolder));
    EXPECT_EQ("mine", ReadWholeFile(m_pictureFolder + "/event_1.html"));
    const std::string index(ReadWholeFile(m_pictureFolder + "/index.html"));
    EXPECT_NE(std::string::npos, index.find("href=\"event_0.html\"")) << index;
    // The index links what this run wrote, not what the folder contains: event_1.html exists but
    // gets no link.
    EXPECT_EQ(std::string::npos, index.find("href=\"event_1.html\"")) << index;
    EXPECT_EQ(1u, nlohmann::ordered_json::parse(ReadWholeFile(m_pictureFolder + "/phoenix-events.json")).size());
    // The expected text is 17 characters long. It shows that the summary counts the one hit of the
    // later run and not the six of an earlier event.
    EXPECT_EQ("Hits: 1 calo hits", ReadWholeFile(m_pictureFolder + "/index.html").substr(index.find("Hits: "), 17));
    // The fixture's destructor releases its own harness and knows nothing of this one, so it is
    // released here.
    KestovaMonitoringApi::Release(laterRun.GetKestova());
}

TEST_F(EventPictureTest, PictureNameHoldingAFileThatTheRunDidNotWriteIsLeftAloneAndLeftOutOfTheIndex)
{
    // Someone's file appears at the name of the second picture while the run goes on.
    const std::string pictureFolder(m_pictureFolder);
    this->ConfigureWithProbe(
        [pictureFolder](const Algorithm &algorithm)
        {
            // The file is written during the second event, just before its view. Any cleanup at
            // the start of the run is already past, so the check has to happen when the picture is
            // written.
            if (1 == algorithm.GetKestova().GetEventNumber())
                WriteWholeFile(pictureFolder + "/event_1.html", "mine");

            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            KestovaMonitoringApi::VisualizeCaloHits(algorithm.GetKestova(), pCaloHitList, "Hits", GRAY);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });

    testing::internal::CaptureStderr();

    for (unsigned int event = 0; event < 3; ++event)
    {
        this->AddSixHits();
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
    }

    KestovaMonitoringApi::EndRun(m_harness.GetKestova());
    const std::string message(testing::internal::GetCapturedStderr());

    // The capture spans three events and the end of the run, and the comparison is with the whole
    // text. One refused picture must therefore give this one line and nothing more.
    EXPECT_EQ("KestovaMonitoringApi::ViewEvent: cannot write the picture file \"" + m_pictureFolder +
                  "/event_1.html\": it holds a file that this run did not write, which is never written over\n",
              message);
    EXPECT_EQ(1u, KestovaMonitoringApi::GetNFailedOutputs(m_harness.GetKestova()));
    EXPECT_EQ("mine", ReadWholeFile(m_pictureFolder + "/event_1.html"));

    const std::string index(ReadWholeFile(m_pictureFolder + "/index.html"));
    EXPECT_NE(std::string::npos, index.find("href=\"event_0.html\"")) << index;
    // The search is for the bare name, without the link around it, so the refused picture may not
    // be mentioned in the index in any form.
    EXPECT_EQ(std::string::npos, index.find("event_1.html")) << index;
    // The third event keeps its own number: the refused picture leaves a gap, and the index counts
    // two views for three events.
    EXPECT_NE(std::string::npos, index.find("href=\"event_2.html\"")) << index;
    EXPECT_NE(std::string::npos, index.find("<p>2 event views.")) << index;
}
