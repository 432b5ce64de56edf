/*
 * Checks what the framework tells the writer of a configuration about settings that are misspelt,
 * missing or malformed, and about records that lack a field. Elements nobody reads become
 * warnings, which GetConfigurationWarnings gives while the run goes on; a refusal leaves one
 * message in GetLastErrorMessage. The first two tests pass the XML as a string under the name
 * "run.xml", which then heads the texts as a file name would. The third fails while an event is
 * processed, so its message names the algorithm instead of a file and line. Texts are compared
 * whole, so a change of wording or line breaks must be made on both sides.
 */
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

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

    // Succeeds although settings are misspelt, because those settings may be left out; a required
    // one would turn the misspelling into an error, as the next test shows.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(harness.GetKestova(), configuration, "run.xml"));
    // The order is that of the document, and comparing the whole vector also catches a warning too
    // many. An algorithm or tool without a name attribute is called by its type and a number, as
    // "AccessLists_1", while "Daughter" keeps the name it was given and the plugin is known by its
    // type.
    EXPECT_EQ((std::vector<std::string>{
                  "run.xml: line 3: <ZOfset>: no setting of plugin \"ExamplePseudoLayer\" reads it; it is ignored",
                  "run.xml: line 6: <RequestedCaloHitListNam>: no setting of algorithm \"AccessLists_1\" (type AccessLists) "
                  "reads it; it is ignored",
                  "run.xml: line 12: <NClusterToMake>: no setting of algorithm \"Daughter\" (type CreateClustersDaughter) "
                  "reads it; it is ignored",
                  "run.xml: line 17: <Verbose>: no setting of tool \"ExampleAlgorithmTool_1\" (type ExampleAlgorithmTool) "
                  "reads it; it is ignored"}),
              KestovaApi::GetConfigurationWarnings(harness.GetKestova()));

    // A warning is no error: the run goes on.
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
}

// The message of a refused ReadSettings says which setting it stopped at and why.
TEST(SettingsDiagnostics, FailedReadSettingsNamesTheSettingAtFault)
{
    struct Case
    {
        const char *m_pAlgorithmElement;
        const char *m_pExpectedMessage;
    };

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
        // GetLastErrorMessage gives a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(testCase.m_pExpectedMessage, KestovaApi::GetLastErrorMessage(harness.GetKestova()));
    }
}

// An algorithm that fails because a record lacks a field is named with the creation call and the field.
TEST(SettingsDiagnostics, CreationRefusedForAnUnsetFieldNamesTheField)
{
    // The signature of a probe, so an entry of the table can be registered as an algorithm as it
    // stands.
    typedef std::function<StatusCode(const Algorithm &)> Creation;

    const std::vector<std::pair<Creation, std::string>> cases{
        {[](const Algorithm &algorithm)
         {
             object_creation::CaloHitParameters parameters;
             FillCaloHitParameters(parameters, 0.f, 0.f, 0.f);
             // The helper fills the record first, so taking back this one value leaves m_time as
             // the gap to be named.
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
             // A new vertex needs a current list to go into. Without this step the creation could
             // be refused for want of a list before the record's field matters.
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
        harness.RegisterProbe("Creator", creationAndField.first);
        harness.Configure("<algorithm type=\"Creator\"/>");
        // The probe returns the code of Create unchanged, and ProcessEvent passes it on.
        EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, harness.ProcessEvent());
        // The sentence about the field stands in brackets after the code, so the reader learns
        // both which algorithm failed and which value to set.
        EXPECT_EQ("algorithm \"Creator_1\" (type Creator) returned STATUS_CODE_NOT_INITIALIZED (" + creationAndField.second + ")",
                  KestovaApi::GetLastErrorMessage(harness.GetKestova()));
    }
}

} // namespace
