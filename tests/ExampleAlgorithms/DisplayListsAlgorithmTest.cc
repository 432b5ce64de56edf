/*
 * Checks what DisplayLists prints about the current lists and what it hands to the monitoring,
 * which writes the event as an HTML page. The fixture fills an event through the Fill probe,
 * configures the algorithm with chosen switches, captures its standard output and reads the legend
 * back from the page. Text and picture are checked separately, because the text must be the same
 * with monitoring on or off. Further tests cover empty lists, a list that cannot be had, bad
 * settings and custom hits. Monitoring has to be released while the Kestova instance it belongs to
 * still exists.
 */
#include "ExampleAlgorithms/DisplayListsAlgorithm.h"
#include "EventObjectBuilder.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "Xml/tinyxml.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Both "true" and "1" appear, so the two spellings of a switch that is on are covered.
const char *const
    ALL_SWITCHES_ON("<DisplayCurrentCaloHits>true</DisplayCurrentCaloHits><DisplayCurrentTracks>1</DisplayCurrentTracks>"
                    "<DisplayCurrentMCParticles>true</DisplayCurrentMCParticles>"
                    "<DisplayCurrentClusters>true</DisplayCurrentClusters>"
                    "<DisplayCurrentVertices>true</DisplayCurrentVertices><DisplayCurrentPfos>true</DisplayCurrentPfos>");

// Streams the pointer as const void *, which gives the form an address takes when written to an
// output stream.
std::string Address(const void *const pObject)
{
    std::ostringstream stream;
    stream << pObject;
    return stream.str();
}

/// Whether the text ends with the failure report block for the command text and code, reported in Run of the source.
bool EndsWithFailureReport(const std::string &text, const std::string &commandAndCode, const std::string &sourceName)
{
    // The fixed part of a report block, up to the file path. What follows it must be the path, the
    // line marker, digits and one newline.
    const std::string head(commandAndCode + "\n    in function: Run\n    in file:     ");
    // Searches from the back, since the block has to be the last thing in the text; an earlier
    // report of the same command must not be taken for it.
    const std::size_t headPosition(text.rfind(head));

    if (headPosition == std::string::npos)
        return false;

    const std::string fileLine(text.substr(headPosition + head.size()));
    const std::size_t sourcePosition(fileLine.find(sourceName + " line#: "));
    // 8 is the length of " line#: ". If the source name was not found this sum wraps round, which
    // does no harm because the return expression tests sourcePosition first.
    const std::size_t digitsPosition(sourcePosition + sourceName.size() + 8);
    // For "src/A.cc line#: 42\n" and the source "A.cc", the name is at 4 and the digits start at 4
    // + 4 + 8 = 16. The size is 19, more than 17, so there is at least one digit; the first
    // non-digit is at 18, the final newline, so nothing else follows the number.
    return (sourcePosition != std::string::npos) && (fileLine.size() > digitsPosition + 1) && (fileLine.back() == '\n') &&
           (fileLine.find_first_not_of("0123456789", digitsPosition) == fileLine.size() - 1);
}

/// The legend of a picture: per list handed over, its name, count and swatch colour, in order.
std::vector<std::string> ReadLegend(const std::string &fileName)
{
    TiXmlDocument document;
    document.Parse(ReadWholeFile(fileName).c_str(), nullptr, TIXML_ENCODING_UTF8);
    // This check does not stop the function, so the lookups below have to cope with a document
    // that has no root element.
    EXPECT_FALSE(document.Error()) << fileName << ": " << document.ErrorDesc();
    std::vector<std::string> legend;
    // Each missing level yields null and the loop is then skipped. A page without a list therefore
    // gives an empty legend, just like a page whose list has no entries.
    const TiXmlElement *const pBody(document.RootElement() ? document.RootElement()->FirstChildElement("body") : nullptr);
    const TiXmlElement *const pList(pBody ? pBody->FirstChildElement("ul") : nullptr);

    for (const TiXmlElement *pEntry = pList ? pList->FirstChildElement("li") : nullptr; pEntry;
         pEntry = pEntry->NextSiblingElement("li"))
    {
        // An entry is expected to hold three spans in the order swatch, name, count. They are not
        // checked for null, so a changed page layout has to be followed here.
        const TiXmlElement *const pSwatch(pEntry->FirstChildElement("span"));
        const TiXmlElement *const pName(pSwatch->NextSiblingElement("span"));
        const TiXmlElement *const pCount(pName->NextSiblingElement("span"));
        const char *const pStyle(pSwatch->Attribute("style"));
        // Gives entries such as "CurrentTracks 1 background:#ff00ff". A swatch without a style
        // attribute is reported as "automatic" in place of a colour.
        legend.push_back(std::string(pName->GetText()) + " " + pCount->GetText() + " " + (pStyle ? pStyle : "automatic"));
    }

    return legend;
}

/// A run of DisplayListsAlgorithm after a probe that fills the event with lists of every kind.
class DisplayListsAlgorithmTest : public testing::Test
{
protected:
    // m_pictureFolder is built from m_directory, so m_directory must stay declared before it:
    // members are initialised in order of declaration.
    DisplayListsAlgorithmTest() : m_harness(false), m_pictureFolder(m_directory / "pictures")
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(m_harness.GetKestova(), "DisplayLists",
                                                                            new brellis::DisplayListsAlgorithm::Factory));
    }

    // The destructor body runs before the members are destroyed, so the harness and its Kestova
    // instance are still there for the release.
    ~DisplayListsAlgorithmTest() override { KestovaMonitoringApi::Release(m_harness.GetKestova()); }

    /// Configures the probe (if any) and then DisplayListsAlgorithm with the settings given.
    StatusCode Configure(const std::string &settings, const bool isMonitoringEnabled, const bool withProbe = true,
                         const bool expectSuccess = true)
    {
        // The output folder is passed even when monitoring is off, so a folder that does not
        // appear shows the effect of the switch and not of a missing path. The probe comes first
        // in the XML because the lists must be filled before they are displayed; tests that use it
        // register it before configuring.
        return m_harness.Configure(std::string(withProbe ? "<algorithm type=\"Fill\"/>" : "") +
                                       "<algorithm type=\"DisplayLists\">" + settings + "</algorithm>",
                                   std::string("<IsMonitoringEnabled>") + (isMonitoringEnabled ? "true" : "false") +
                                       "</IsMonitoringEnabled><MonitoringOutputDirectory>" + m_pictureFolder +
                                       "</MonitoringOutputDirectory>",
                                   expectSuccess);
    }

    /// Six hits, one track, two MC particles; the probe makes clusters of hits {0, 1, 2} and {3, 4}, one vertex, and
    /// one pfo of both clusters and no vertex, and records their addresses.
    void RegisterFillingProbe()
    {
        m_harness.RegisterProbe("Fill",
                                [this](const Algorithm &algorithm)
                                {
                                    RETURN_ON_FAILURE(EventObjectBuilder::CreateClusters(algorithm, {{0, 1, 2}, {3, 4}}));
                                    RETURN_ON_FAILURE(
                                        EventObjectBuilder::CreateVertices(algorithm, {CartesianVector(0.f, 0.f, 10.f)}));
                                    const ClusterList *pClusterList(nullptr);
                                    // The pfo is built from the current cluster list, so the
                                    // clusters have to be made before this point.
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                                    RETURN_ON_FAILURE(EventObjectBuilder::CreatePfo(algorithm, *pClusterList, VertexList()));
                                    const PfoList *pPfoList(nullptr);
                                    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));
                                    // Addresses differ from run to run, so they are noted here for
                                    // building the expected text.
                                    m_clusterAddresses = {Address(pClusterList->at(0)), Address(pClusterList->at(1))};
                                    m_pfoAddress = Address(pPfoList->at(0));
                                    return STATUS_CODE_SUCCESS;
                                });
    }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void AddInput()
    {
        // Hits lie at x = 0, 10, ... 50. The probe clusters hits 0 to 4 and leaves hit 5 free, so
        // the hit count of 6 differs from the 3 + 2 hits in clusters.
        for (unsigned int i = 0; i < 6; ++i)
            ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(10.f * i, 0.f, 100.f, i));

        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddTrack());
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddMCParticle(13));
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddMCParticle(22));
    }

    // The status is checked inside the captured call, so callers get just the printed text and
    // name a status only when they expect a failure.
    std::string ProcessEvent(const StatusCode expectedStatusCode = STATUS_CODE_SUCCESS)
    {
        return CaptureStdout([&]() { EXPECT_EQ(expectedStatusCode, m_harness.ProcessEvent()); });
    }

    // The blank before the newline belongs to the count lines. The pfo shows no vertices although
    // the event has one, because it was created with an empty vertex list. Plain hits, tracks, MC
    // particles and vertices add no lines below their counts.
    std::string ExpectedFullOutput() const
    {
        return "---6 calo hits in current list \n"
               "---1 tracks in current list \n"
               "---2 mc particles in current list \n"
               "---2 clusters in current list \n"
               "------Cluster " +
               m_clusterAddresses[0] +
               ", nHits: 3\n"
               "------Cluster " +
               m_clusterAddresses[1] +
               ", nHits: 2\n"
               "---1 vertices in current list \n"
               "---1 pfos in current list \n"
               "------Pfo " +
               m_pfoAddress + ", nClusters: 2, nVertices: 0\n";
    }

    ScratchDirectory m_directory;
    FrameworkHarness m_harness;
    std::string m_pictureFolder;
    std::vector<std::string> m_clusterAddresses;
    std::string m_pfoAddress;
};

} // namespace

TEST_F(DisplayListsAlgorithmTest, PrintsCountLinesForAllSixKindsAndElementLinesForClustersAndPfosWithMonitoringOff)
{
    this->RegisterFillingProbe();
    this->Configure(ALL_SWITCHES_ON, false);
    this->AddInput();

    EXPECT_EQ(this->ExpectedFullOutput(), this->ProcessEvent());
    // The folder was configured, so its absence shows that nothing was written, not even an empty
    // page.
    EXPECT_FALSE(std::filesystem::exists(m_pictureFolder)) << "monitoring off draws nothing";
}

TEST_F(DisplayListsAlgorithmTest, WithMonitoringOnHandsEachListOverUnderItsNameAndColourAndShowsTheEvent)
{
    this->RegisterFillingProbe();
    this->Configure(ALL_SWITCHES_ON, true);
    this->AddInput();

    EXPECT_EQ(this->ExpectedFullOutput(), this->ProcessEvent()) << "the text does not depend on the monitoring switch";
    KestovaMonitoringApi::EndRun(m_harness.GetKestova());
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "index.html", "phoenix-events.json"}), ScratchDirectory::ListFilesOf(m_pictureFolder));
    // The entries follow the order of the printed blocks, and their counts match the printed ones:
    // 6, 1, 2, 2, 1, 1. Comparing whole vectors also catches a list handed over twice or in
    // another order.
    EXPECT_EQ((std::vector<std::string>{"CurrentCaloHits 6 background:#808080", "CurrentTracks 1 background:#ff00ff",
                                        "CurrentMCParticles 2 background:#00cccc", "CurrentClusterList 2 background:#ff0000",
                                        "CurrentVertexList 1 background:#00c000", "CurrentPfoList 1 background:#0000ff"}),
              ReadLegend(m_pictureFolder + "/event_0.html"));
}

TEST_F(DisplayListsAlgorithmTest, AllSwitchesOffPrintNothingAndShowAnEmptyEventOnlyWithMonitoringOn)
{
    for (const bool isMonitoringEnabled : {false, true})
    {
        // A fresh harness per pass, because the monitoring switch is fixed at configuration. It
        // stands apart from the fixture's m_harness, so the factory has to be registered again.
        FrameworkHarness harness(false);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "DisplayLists",
                                                                            new brellis::DisplayListsAlgorithm::Factory));
        // Separate folders keep the passes apart: the check that monitoring off creates no folder
        // can't be disturbed by the other pass.
        const std::string folder(m_directory / (isMonitoringEnabled ? "on" : "off"));
        harness.Configure("<algorithm type=\"DisplayLists\"/>",
                          std::string("<IsMonitoringEnabled>") + (isMonitoringEnabled ? "true" : "false") +
                              "</IsMonitoringEnabled><MonitoringOutputDirectory>" + folder + "</MonitoringOutputDirectory>");
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(1.f, 2.f, 3.f));

        EXPECT_EQ("", CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent()); }));

        if (isMonitoringEnabled)
        {
            // The page is there but its legend is empty: with the switches off the event is shown
            // without any list, although it contains a hit.
            EXPECT_EQ(std::vector<std::string>{}, ReadLegend(folder + "/event_0.html"));
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(folder));
        }

        // The fixture's destructor releases only m_harness, so this local harness needs its own
        // release before it goes out of scope.
        KestovaMonitoringApi::Release(harness.GetKestova());
    }
}

TEST_F(DisplayListsAlgorithmTest, EmptyCurrentListShowsZeroAndIsStillHandedOver)
{
    // Without the Fill probe no clusters are made. The list is then empty but can still be had,
    // which is a different case from a failing request.
    this->Configure("<DisplayCurrentClusters>true</DisplayCurrentClusters>", true, false);
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1.f, 2.f, 3.f));

    EXPECT_EQ("---0 clusters in current list \n", this->ProcessEvent());
    EXPECT_EQ(std::vector<std::string>{"CurrentClusterList 0 background:#ff0000"}, ReadLegend(m_pictureFolder + "/event_0.html"));
}

TEST_F(DisplayListsAlgorithmTest, ClusterListThatCannotBeHadStopsTheRunAfterTheHitsAndTracks)
{
    this->Configure("<DisplayCurrentCaloHits>true</DisplayCurrentCaloHits><DisplayCurrentTracks>true</DisplayCurrentTracks>"
                    "<DisplayCurrentClusters>true</DisplayCurrentClusters><DisplayCurrentVertices>true</DisplayCurrentVertices>"
                    "<DisplayCurrentPfos>true</DisplayCurrentPfos>",
                    true, false);
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1.f, 2.f, 3.f));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddTrack());
    // Makes the request for the cluster list fail. Hits and tracks come earlier in the algorithm
    // and are printed; vertices and pfos come later and must not be reached.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::FailContentCall(m_harness.GetKestova(), "GetCurrentList<Cluster>", STATUS_CODE_NOT_INITIALIZED));

    const std::string output(this->ProcessEvent(STATUS_CODE_NOT_INITIALIZED));

    const std::string countLines("---1 calo hits in current list \n---1 tracks in current list \n");
    EXPECT_EQ(0u, output.find(countLines + "KestovaContentApi::GetCurrentList(*this, pClusterList)")) << output;
    EXPECT_TRUE(EndsWithFailureReport(output,
                                      "KestovaContentApi::GetCurrentList(*this, pClusterList) return STATUS_CODE_NOT_INITIALIZED",
                                      "DisplayListsAlgorithm.cc"))
        << output;
    // Two count lines and the three lines of one report block (command, function, file) make 5; a
    // second report or a further count line would change the sum.
    EXPECT_EQ(5, std::count(output.begin(), output.end(), '\n')) << output;
    // Vertices and pfos are switched on in the settings, so zero requests can only mean that the
    // run ended at the clusters.
    EXPECT_EQ(0u, KestovaApi::GetContentCallCount(m_harness.GetKestova(), "GetCurrentList<Vertex>"));
    EXPECT_EQ(0u, KestovaApi::GetContentCallCount(m_harness.GetKestova(), "GetCurrentList<Pfo>"));
    EXPECT_FALSE(std::filesystem::exists(m_pictureFolder + "/event_0.html")) << "the event is not shown";
}

TEST_F(DisplayListsAlgorithmTest, SettingThatIsNotABooleanFailsReadSettingsAndStopsReadingTheLaterOnes)
{
    // The pairs must stay in the order in which ReadSettings reads them, because the loop relies
    // on keys before the tested one being read and later ones not. The second string is the member
    // name as it appears in the report.
    const std::vector<std::pair<std::string, std::string>> keys{
        {"DisplayCurrentCaloHits", "m_displayCurrentCaloHits"},       {"DisplayCurrentTracks", "m_displayCurrentTracks"},
        {"DisplayCurrentMCParticles", "m_displayCurrentMCParticles"}, {"DisplayCurrentClusters", "m_displayCurrentClusters"},
        {"DisplayCurrentVertices", "m_displayCurrentVertices"},       {"DisplayCurrentPfos", "m_displayCurrentPfos"}};

    for (std::size_t index = 0; index < keys.size(); ++index)
    {
        FrameworkHarness harness(false);
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "DisplayLists",
                                                                            new brellis::DisplayListsAlgorithm::Factory));

        // The key under test is "yes"; every later key is "True", which would print a block of its own if it were read.
        std::string settings;

        for (std::size_t other = 0; other < keys.size(); ++other)
        {
            // For index 2 the values are false, false, yes, True, True, True: the first two are
            // read, the third is refused and the rest must go unread.
            const std::string value((other < index) ? "false" : (other == index) ? "yes" : "True");
            settings += "<" + keys[other].first + ">" + value + "</" + keys[other].first + ">";
        }

        const std::string output(CaptureStdout(
            [&]()
            {
                EXPECT_NE(STATUS_CODE_SUCCESS,
                          harness.Configure("<algorithm type=\"DisplayLists\">" + settings + "</algorithm>", "", false));
            }));

        const std::string firstLine("XmlHelper::ReadValue(xmlHandle, \"" + keys[index].first + "\", " + keys[index].second +
                                    ") return STATUS_CODE_FAILURE\n    in function: ReadSettings\n");
        EXPECT_EQ(0u, output.find(firstLine)) << output;
        // One report block is three lines, so a count of 3 shows that reading stopped at the first
        // bad key.
        EXPECT_EQ(3, std::count(output.begin(), output.end(), '\n')) << output;
    }
}

TEST_F(DisplayListsAlgorithmTest, HitLinesAppearOnlyForCustomHits)
{
    this->Configure("<DisplayCurrentCaloHits>true</DisplayCurrentCaloHits>", false, false);
    const char *const properties[2] = {"first", "second"};
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(1.f, 2.f, 3.f));

    // Two custom hits are placed between two plain ones, so they end up at positions 1 and 2 of
    // the input list.
    for (const char *const pProperty : properties)
    {
        ExampleCaloHitParameters parameters;
        FillCaloHitParameters(parameters, 4.f, 5.f, 6.f);
        parameters.m_additionalProperty = pProperty;
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(m_harness.GetKestova(), parameters, ExampleCaloHitFactory()));
    }

    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.AddCaloHit(7.f, 8.f, 9.f));
    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(m_harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
    // Confirms the number of hits before at(1) and at(2) are used for the addresses below.
    ASSERT_EQ(4u, pCaloHitList->size());

    // The count covers all four hits, but just the two custom ones get a line with their property.
    EXPECT_EQ("---4 calo hits in current list \n"
              "------ExampleCaloHit " +
                  Address(pCaloHitList->at(1)) +
                  ", additional property: first\n"
                  "------ExampleCaloHit " +
                  Address(pCaloHitList->at(2)) + ", additional property: second\n",
              this->ProcessEvent());
}
