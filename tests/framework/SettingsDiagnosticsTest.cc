/*
 * Runs small XML configurations through the framework and compares the text it reports, word for
 * word or by its ending, with the text expected. Text that is unread or read only in part is
 * expected in the warning list of a reading that succeeds, while a refused reading or a failed
 * event is expected in the last error message. Both belong to the framework instance inside a
 * harness, so table-driven tests build a new harness for each case: no earlier message can satisfy
 * a later check, and instance names start again at "_1". Types a test defines itself must be
 * registered before the configuration that names them is read.
 */
#include "FrameworkHarness.h"

#include "Helpers/XmlHelper.h"
#include "Kestova/Algorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Every element that no setting reads is told once, with its line and owner; the daughter list and the tool list are
// read by their parents, and what is inside them belongs to the daughters and tools.
TEST(SettingsDiagnostics, EveryUnreadSettingIsNamedWithItsLineAndOwner)
{
    FrameworkHarness harness;
    const std::string configuration(
        "<kestova>\n"
        "  <PseudoLayerPlugin type=\"ExamplePseudoLayer\">\n"
        "    <ZPitch>2</ZPitch> <ZOfset>3</ZOfset>\n"
        "  </PseudoLayerPlugin>\n"
        "  <algorithm type=\"AccessLists\">\n"
        "    <RequestedCaloHitListNam>Input</RequestedCaloHitListNam>\n"
        "  </algorithm>\n"
        "  <algorithm type=\"ReconfigureClusters\">\n"
        "    <NClustersToReconfigure>1</NClustersToReconfigure>\n"
        "    <ReclusteringAlgorithms>\n"
        "      <algorithm type=\"CreateClustersDaughter\" name=\"Daughter\">\n"
        "        <NClustersToMake>2</NClustersToMake> <NClusterToMake>3</NClusterToMake>\n"
        "      </algorithm>\n"
        "    </ReclusteringAlgorithms>\n"
        "  </algorithm>\n"
        "  <algorithm type=\"UseAlgorithmTool\">\n"
        "    <ExampleTools><tool type=\"ExampleAlgorithmTool\"><Verbose>1</Verbose></tool></ExampleTools>\n"
        "    <AnExampleUInt>4</AnExampleUInt>\n"
        "  </algorithm>\n"
        "</kestova>\n");

    // The configuration comes from the string, and "run.xml" is the name that the expected
    // messages start with.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"));
    EXPECT_EQ((std::vector<std::string>{
                  "run.xml: line 3: <ZOfset>: no setting of plugin \"ExamplePseudoLayer\" reads it (did you mean <ZOffset>?)",
                  "run.xml: line 6: <RequestedCaloHitListNam>: no setting of algorithm \"AccessLists_1\" (type AccessLists) "
                  "reads it (did you mean <RequestedCaloHitListName>?)",
                  "run.xml: line 12: <NClusterToMake>: no setting of algorithm \"Daughter\" (type CreateClustersDaughter) "
                  "reads it",
                  "run.xml: line 17: <Verbose>: no setting of tool \"ExampleAlgorithmTool_1\" (type ExampleAlgorithmTool) "
                  "reads it"}),
              KestovaApi::GetConfigurationWarnings(harness.GetKestova()));

    // A warning is no error: the run goes on.
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
}

// A setting whose text holds more than the value read keeps the value read, and the warning names the setting, its line
// and what was dropped.
TEST(SettingsDiagnostics, TextReadOnlyInPartIsNamedWithWhatWasDropped)
{
    struct Case
    {
        const char *m_pAlgorithmElement;
        // The full text of the first warning; later warnings of the same case are not compared.
        const char *m_pExpectedWarning;
    };

    // Each value stops at the first character its type cannot take. "1e3" gives the whole number
    // 1, not 1000, because the exponent is no part of a whole number, and "7.9" gives 7. A text
    // ends at the space, so "my trees.h5" gives "my". In a list of numbers the warning quotes both
    // the faulty item "2x" and the whole text "1 2x 3". The last case holds two faulty settings,
    // and the one on the earlier line must come first.
    const std::vector<Case> cases{
        {"<algorithm type=\"WriteTree\">\n<FileName>my trees.h5</FileName>\n<TreeName>T</TreeName>\n</algorithm>",
         "run.xml: line 3: <FileName>: algorithm \"WriteTree_1\" (type WriteTree) reads only \"my\" of \"my trees.h5\", not "
         "\"trees.h5\""},
        {"<algorithm type=\"DeleteClusters\">\n<NClustersToDelete>1e3</NClustersToDelete>\n</algorithm>",
         "run.xml: line 3: <NClustersToDelete>: algorithm \"DeleteClusters_1\" (type DeleteClusters) reads only \"1\" of "
         "\"1e3\", not \"e3\""},
        {"<algorithm type=\"UseAlgorithmTool\">\n<ExampleTools/>\n<AnExampleFloatVector>1 2x 3</AnExampleFloatVector>\n"
         "</algorithm>",
         "run.xml: line 4: <AnExampleFloatVector>: algorithm \"UseAlgorithmTool_1\" (type UseAlgorithmTool) reads only "
         "\"2\" of \"2x\" in \"1 2x 3\", not \"x\""},
        {"<algorithm type=\"MergeClusters\">\n<NClusterMergesToMake>7.9</NClusterMergesToMake>\n"
         "<MaxClusterDistance>12abc</MaxClusterDistance>\n</algorithm>",
         "run.xml: line 3: <NClusterMergesToMake>: algorithm \"MergeClusters_1\" (type MergeClusters) reads only \"7\" of "
         "\"7.9\", not \".9\""}};

    for (const Case &testCase : cases)
    {
        FrameworkHarness harness;
        const std::string configuration(std::string("<kestova>\n") + testCase.m_pAlgorithmElement + "\n</kestova>\n");
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"));
        // Calling front() on an empty vector is undefined, so this assertion has to end the test
        // before the next line if no warning was made.
        ASSERT_FALSE(KestovaApi::GetConfigurationWarnings(harness.GetKestova()).empty());
        EXPECT_EQ(testCase.m_pExpectedWarning, KestovaApi::GetConfigurationWarnings(harness.GetKestova()).front());
    }

    // Both texts of one algorithm are told, in the order of their lines, and the values read stay as they are: "30abc"
    // makes 30 hits.
    FrameworkHarness harness;
    // Two of the three settings have text left over, "abc" and " cm", while "true" is read whole;
    // hence the count of 2 below.
    harness.Configure("<algorithm type=\"CreateAdditionalCaloHits\">\n<NCaloHitsToMake>30abc</NCaloHitsToMake>\n"
                      "<SetCurrentListToInputList>true</SetCurrentListToInputList>\n"
                      "<GroupSideLength>5 cm</GroupSideLength>\n</algorithm>");
    EXPECT_EQ(2u, KestovaApi::GetConfigurationWarnings(harness.GetKestova()).size());
    // The hits are made when the event is processed, not when the settings are read, so the input
    // lists are fetched only after this call.
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
    // Shows that the warning did not discard the number: neither a default nor a refusal replaced
    // the leading 30.
    EXPECT_EQ(30u, pCaloHitList->size());
}

/// Reads its settings from a sub-element of its own element, <Geometry>, as content may.
class SubElementReader : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        // Each call gives a new instance. The test keeps no pointer to it, nor to the factory it
        // registers, and deletes neither.
        Algorithm *CreateAlgorithm() const override { return new SubElementReader; }
    };

    // Starting values for two optional settings, so a configuration may leave either of them out
    // without ReadSettings failing.
    float m_pitch = 1.f;
    float m_offset = 0.f;

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // A TinyXML handle may be empty: if there is no <Geometry> child this yields a handle to
        // nothing instead of dereferencing a null pointer, and the readings below can still be
        // called on it.
        const TiXmlHandle geometryHandle(xmlHandle.FirstChildElement("Geometry"));
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(geometryHandle, "Pitch", m_pitch));
        // In the test below this finds nothing, because the element is spelled <Ofset>. Not-found
        // is let through, so ReadSettings still succeeds and the misspelling shows up as a warning
        // rather than an error. The name asked for here is also the one that the warning suggests.
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(geometryHandle, "Offset", m_offset));
        return STATUS_CODE_SUCCESS;
    }

    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

// A reading through a sub-element reads that sub-element; what inside it nothing reads is still told, and so is a
// sub-element that no reading goes through.
TEST(SettingsDiagnostics, ReadingsThroughASubElementCountAsReadingIt)
{
    FrameworkHarness harness(false);
    // Has to come before the configuration is read, since the <algorithm> element is resolved by
    // this type name.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "SubElementReader",
                                                                        new SubElementReader::Factory));
    const std::string configuration("<kestova>\n"
                                    "  <algorithm type=\"SubElementReader\">\n"
                                    "    <Geometry>\n"
                                    "      <Pitch>2</Pitch>\n"
                                    "      <Ofset>3</Ofset>\n"
                                    "    </Geometry>\n"
                                    "    <Material><Density>1</Density></Material>\n"
                                    "  </algorithm>\n"
                                    "</kestova>\n");

    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"));
    EXPECT_EQ((std::vector<std::string>{"run.xml: line 5: <Ofset>: no setting of algorithm \"SubElementReader_1\" (type "
                                        "SubElementReader) reads it (did you mean <Offset>?)",
                                        "run.xml: line 7: <Material>: no setting of algorithm \"SubElementReader_1\" (type "
                                        "SubElementReader) reads it"}),
              KestovaApi::GetConfigurationWarnings(harness.GetKestova()));
}

// The message of a refused ReadSettings says which setting it stopped at and why.
TEST(SettingsDiagnostics, FailedReadSettingsNamesTheSettingAtFault)
{
    struct Case
    {
        const char *m_pAlgorithmElement;
        const char *m_pExpectedMessage;
    };

    // A missing required setting gives STATUS_CODE_NOT_FOUND, and text that cannot be converted
    // gives STATUS_CODE_FAILURE. Reading stops at the first fault: the configuration with "four"
    // also lacks <OutputListName>, yet only the distance is named. The limit is quoted just for
    // numbers that are too large: 1e40 exceeds the largest float, about 3.4e38, and 4294967296 is
    // one more than a 32-bit unsigned integer holds, whereas "-3" is refused without a limit.
    const std::vector<Case> cases{
        {"<algorithm type=\"CreateClusters\">\n<MaxClusterHitDistance>4</MaxClusterHitDistance>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateClusters\">: ReadSettings returned STATUS_CODE_NOT_FOUND: the required "
         "setting <OutputListName> is missing"},
        {"<algorithm type=\"CreateClusters\">\n<MaxClusterHitDistance>4</MaxClusterHitDistance>\n"
         "<OutputListNam>C</OutputListNam>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateClusters\">: ReadSettings returned STATUS_CODE_NOT_FOUND: the required "
         "setting <OutputListName> is missing; no setting reads <OutputListNam> at line 4"},
        {"<algorithm type=\"CreateClusters\">\n<MaxClusterHitDistance>four</MaxClusterHitDistance>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateClusters\">: ReadSettings returned STATUS_CODE_FAILURE: the setting "
         "<MaxClusterHitDistance> at line 3 holds \"four\", not a number"},
        // A number beyond what the setting can hold is refused as a word is, and the message says why.
        {"<algorithm type=\"CreateClusters\">\n<MaxClusterHitDistance>1e40</MaxClusterHitDistance>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateClusters\">: ReadSettings returned STATUS_CODE_FAILURE: the setting "
         "<MaxClusterHitDistance> at line 3 holds \"1e40\", not a number (at most 3.40282e+38 in size)"},
        {"<algorithm type=\"DeleteClusters\">\n<NClustersToDelete>4294967296</NClustersToDelete>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"DeleteClusters\">: ReadSettings returned STATUS_CODE_FAILURE: the setting "
         "<NClustersToDelete> at line 3 holds \"4294967296\", not a whole number of 0 or more (at most 4294967295)"},
        {"<algorithm type=\"DeleteClusters\">\n<NClustersToDelete>-3</NClustersToDelete>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"DeleteClusters\">: ReadSettings returned STATUS_CODE_FAILURE: the setting "
         "<NClustersToDelete> at line 3 holds \"-3\", not a whole number of 0 or more"},
        {"<algorithm type=\"CreateAdditionalCaloHits\">\n<NCaloHitsToMake>5</NCaloHitsToMake>\n"
         "<SetCurrentListToInputList>yes</SetCurrentListToInputList>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateAdditionalCaloHits\">: ReadSettings returned STATUS_CODE_FAILURE: the "
         "setting <SetCurrentListToInputList> at line 4 holds \"yes\", not true, false, 1 or 0"},
        {"<algorithm type=\"CreateClustersDaughter\">\n<NClustersToMake></NClustersToMake>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"CreateClustersDaughter\">: ReadSettings returned STATUS_CODE_FAILURE: the "
         "setting <NClustersToMake> at line 3 holds no text, not a whole number of 0 or more"},
        {"<algorithm type=\"ReconfigureClusters\">\n<NClustersToReconfigure>1</NClustersToReconfigure>\n</algorithm>",
         "run.xml: line 2: <algorithm type=\"ReconfigureClusters\">: ReadSettings returned STATUS_CODE_NOT_FOUND: the "
         "required setting <ReclusteringAlgorithms> is missing"}};

    for (const Case &testCase : cases)
    {
        FrameworkHarness harness;
        const std::string configuration(std::string("<kestova>\n") + testCase.m_pAlgorithmElement + "\n</kestova>\n");
        (void)CaptureStdout([&] { (void)KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"); });
        // The status of the reading is discarded above, so this comparison is the only check; the
        // code is still covered because the message spells it out.
        EXPECT_EQ(testCase.m_pExpectedMessage, KestovaApi::GetLastErrorMessage(harness.GetKestova()));
    }
}

// A name that nothing registered or saved is answered with the nearest one that is, when one is near; a name far from
// every registered one is not.
TEST(SettingsDiagnostics, UnknownNamesOfferTheNearestRegisteredName)
{
    struct Case
    {
        const char *m_pConfiguration;
        // Only the end of the message is compared. That is enough to prove that no suggestion was
        // made, since one would follow the words expected here.
        const char *m_pExpectedEnding;
    };

    // Nearness is more than a count of differing letters: "CreateClustersAlgorithm" is nine
    // letters longer than "CreateClusters" and still leads to it, and a difference in case alone,
    // as in <Algorithm>, is bridged too. A name registered as the other kind, tool or algorithm,
    // is answered with the element that makes it. The endings with a doubled closing parenthesis
    // belong to tools inside an algorithm, whose message is itself enclosed in parentheses.
    const std::vector<Case> cases{
        {"<algorithm type=\"CreateCluster\"/>", "no algorithm of that type is registered (did you mean \"CreateClusters\"?)"},
        {"<algorithm type=\"Unheard\"/>", "no algorithm of that type is registered"},
        {"<algorithm type=\"CreateClustersAlgorithm\"/>",
         "no algorithm of that type is registered (did you mean \"CreateClusters\"?)"},
        {"<PseudoLayerPlugin type=\"ExamplePseudoLayerPlugin\"/>",
         "no plugin of that name is registered (did you mean \"ExamplePseudoLayer\"?)"},
        {"<IsMonitoringEnable>true</IsMonitoringEnable>", "unknown element (did you mean <IsMonitoringEnabled>?)"},
        {"<Algorithm type=\"CreateClusters\"/>", "unknown element (did you mean <algorithm>?)"},
        {"<Bogus>1</Bogus>", "<Bogus>: unknown element"},
        {"<algorithm type=\"ExampleAlgorithmTool\"/>",
         "no algorithm of that type is registered (it is an algorithm tool, made by a <tool> element)"},
        {"<algorithm type=\"UseAlgorithmTool\"><ExampleTools><tool type=\"CreateClusters\"/></ExampleTools></algorithm>",
         "no algorithm tool of that type is registered (it is an algorithm, made by an <algorithm> element))"},
        {"<algorithm type=\"UseAlgorithmTool\"><ExampleTools><tool type=\"exampleAlgorithmTol\"/></ExampleTools></algorithm>",
         "no algorithm tool of that type is registered (did you mean \"ExampleAlgorithmTool\"?))"},
        {"<PseudoLayerPlugin type=\"ExamplePseudoLayers\"/>",
         "no plugin of that name is registered (did you mean \"ExamplePseudoLayer\"?)"},
        {"<MuonParticleId>ExampleParticleID</MuonParticleId>",
         "no particle-id plugin \"ExampleParticleID\" is registered (did you mean \"ExampleParticleId\"?)"}};

    for (const Case &testCase : cases)
    {
        FrameworkHarness harness;
        const std::string configuration(std::string("<kestova>") + testCase.m_pConfiguration + "</kestova>");
        (void)CaptureStdout([&] { (void)KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"); });
        const std::string &message(KestovaApi::GetLastErrorMessage(harness.GetKestova()));
        const std::string expectedEnding(testCase.m_pExpectedEnding);
        // Takes as many characters from the end as the expected ending has: a message of 100
        // characters and an ending of 40 give substr(60). The minimum keeps the unsigned
        // subtraction from wrapping when the message is shorter; then the whole message is
        // compared and the check fails normally instead of substr throwing.
        EXPECT_EQ(expectedEnding, message.substr(message.size() - std::min(message.size(), expectedEnding.size())));
    }

    // A list asked for at run time by a name that no list has.
    FrameworkHarness harness;
    // The misspelling is in the value, not in an element name, so the configuration is accepted
    // and the fault appears only when the algorithm asks for the list during the event.
    harness.Configure("<algorithm type=\"AccessLists\"><RequestedCaloHitListName>Inptu</RequestedCaloHitListName></algorithm>");
    (void)CaptureStdout([&] { EXPECT_EQ(STATUS_CODE_NOT_FOUND, harness.ProcessEvent()); });
    EXPECT_EQ("algorithm \"AccessLists_1\" (type AccessLists) returned STATUS_CODE_NOT_FOUND (GetList<CaloHit>: no list is "
              "named \"Inptu\" (did you mean \"Input\"?))",
              KestovaApi::GetLastErrorMessage(harness.GetKestova()));

    // A name of one letter shares nothing with another such name: "H" is no misspelling of "S".
    FrameworkHarness shortNames;
    // The order of the two algorithms matters: the first saves its list as "S", so that name
    // exists as a candidate by the time the second asks for "H". Exchanging one letter would turn
    // one into the other, but that letter is the entire name.
    shortNames.Configure("<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>1</HitSelectionFraction>"
                         "<OutputListName>S</OutputListName></algorithm>"
                         "<algorithm type=\"AccessLists\"><RequestedCaloHitListName>H</RequestedCaloHitListName></algorithm>");
    (void)CaptureStdout([&] { EXPECT_EQ(STATUS_CODE_NOT_FOUND, shortNames.ProcessEvent()); });
    EXPECT_EQ("algorithm \"AccessLists_1\" (type AccessLists) returned STATUS_CODE_NOT_FOUND (GetList<CaloHit>: no list is "
              "named \"H\")",
              KestovaApi::GetLastErrorMessage(shortNames.GetKestova()));
}

// An algorithm that fails because a record lacks a field is named with the creation call and the field.
TEST(SettingsDiagnostics, CreationRefusedForAnUnsetFieldNamesTheField)
{
    // A creation attempt to be run inside an algorithm, because the Create calls take the calling
    // algorithm as their first argument. The returned status becomes the result of the probe.
    typedef std::function<StatusCode(const Algorithm &)> Creation;

    const std::vector<std::pair<Creation, std::string>> cases{
        {[](const Algorithm &algorithm)
         {
             object_creation::CaloHitParameters parameters;
             FillCaloHitParameters(parameters, 0.f, 0.f, 0.f);
             // Clearing one field after filling the record makes m_time the field at fault,
             // whatever values the filling gave the others.
             parameters.m_time.Reset();
             const CaloHit *pCaloHit(nullptr);
             return object_creation::CaloHit::Create(algorithm, parameters, pCaloHit);
         },
         "CaloHit::Create: the record's field m_time is not set"},
        {[](const Algorithm &algorithm)
         {
             object_creation::TrackParameters parameters;
             parameters.m_d0 = 0.f;
             parameters.m_z0 = 0.f;
             // The message names a single field, so the fields set here must stay set for m_mass
             // to be the one reported.
             parameters.m_particleId = 211;
             parameters.m_charge = 1;
             const Track *pTrack(nullptr);
             return object_creation::Track::Create(algorithm, parameters, pTrack);
         },
         "Track::Create: the record's field m_mass is not set"},
        {[](const Algorithm &algorithm)
         {
             const VertexList *pVertexList(nullptr);
             std::string vertexListName;
             // Gives the vertex a current list to go into, so that the attempt gets as far as the
             // unset field. If this step failed, its own status would be returned and the check
             // for STATUS_CODE_NOT_INITIALIZED would most likely expose it.
             RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pVertexList, vertexListName));
             object_creation::VertexParameters parameters;
             parameters.m_position = CartesianVector(0.f, 0.f, 0.f);
             parameters.m_vertexLabel = VERTEX_START;
             const Vertex *pVertex(nullptr);
             return object_creation::Vertex::Create(algorithm, parameters, pVertex);
         },
         "Vertex::Create: the record's field m_vertexType is not set"}};

    for (const auto &creationAndField : cases)
    {
        FrameworkHarness harness(false);
        // The probe makes "Creator" a known algorithm type, so it must be registered before
        // Configure reads the element naming it.
        harness.RegisterProbe("Creator", creationAndField.first);
        harness.Configure("<algorithm type=\"Creator\"/>");
        // The status of the refused creation passes unchanged through the algorithm to the caller
        // of the event; the message below adds which algorithm, which call and which field.
        EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, harness.ProcessEvent());
        EXPECT_EQ("algorithm \"Creator_1\" (type Creator) returned STATUS_CODE_NOT_INITIALIZED (" + creationAndField.second + ")",
                  KestovaApi::GetLastErrorMessage(harness.GetKestova()));
    }
}

} // namespace
