/*
 * Runs the algorithm that adds random hits through whole events and pins its results: exact
 * positions, fixed hit properties, the number of random draws per event, the list left current,
 * and the reports of failures. Most tests build a configuration from text, let a harness process
 * events and read what its probe kept from the last one. The engine's state ties events together:
 * a new instance starts from the same seed, while one instance runs on through its events, so the
 * expected positions hold only for exactly this order of events and hit counts.
 */
#include "FrameworkHarness.h"

#include "ExampleAlgorithms/CreateAdditionalCaloHitsAlgorithm.h"
#include "ExampleObjects/ExampleCaloHit.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Each argument is a complete XML element or several, pasted in unchanged. An empty string leaves
// the setting out, which is how the test of missing settings makes its cases.
std::string AdditionalHitsElement(const std::string &nCaloHits, const std::string &setCurrentListToInputList,
                                  const std::string &extraSettings = std::string())
{
    return "<algorithm type=\"CreateAdditionalCaloHits\">" + nCaloHits + setCurrentListToInputList + extraSettings +
           "</algorithm>";
}

const std::string MAKE_TWO("<NCaloHitsToMake>2</NCaloHitsToMake>");
const std::string KEEP_CURRENT("<SetCurrentListToInputList>false</SetCurrentListToInputList>");
const std::string MAKE_INPUT_CURRENT("<SetCurrentListToInputList>true</SetCurrentListToInputList>");

/// A harness whose probe, run after the configured algorithms, keeps the current hits and the current list's name.
class AdditionalHitsHarness : public FrameworkHarness
{
public:
    // The probe has to be registered before Configure, whose text names it as type "Inspect". The
    // lambda holds this, so the harness must stay at its address for as long as events are
    // processed.
    explicit AdditionalHitsHarness(const std::string &algorithmElements)
    {
        this->RegisterProbe("Inspect",
                            [this](const Algorithm &algorithm)
                            {
                                const CaloHitList *pCaloHitList(nullptr);
                                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                                RETURN_ON_FAILURE(
                                    KestovaContentApi::GetCurrentListName<CaloHitList>(algorithm, m_currentListName));
                                // Empties the list so that it describes the latest event alone.
                                // The entries are pointers to hits the harness does not own, and
                                // the tests read them before they call Reset.
                                m_caloHits.clear();

                                // The cast gives null for a hit that is not an ExampleCaloHit. The
                                // null is kept, so the size still counts every current hit, and
                                // the checks on single hits test for null first.
                                for (const CaloHit *const pCaloHit : *pCaloHitList)
                                    m_caloHits.push_back(dynamic_cast<const ExampleCaloHit *>(pCaloHit));

                                return STATUS_CODE_SUCCESS;
                            });
        // The probe stands last, so it sees the current list as the configured algorithms leave
        // it.
        this->Configure(algorithmElements + "<algorithm type=\"Inspect\"/>");
    }

    std::vector<const ExampleCaloHit *> m_caloHits;
    std::string m_currentListName;
};

/// Bit for bit: the positions are computed in single precision, and one computed otherwise (in double precision, say)
/// lies an ULP or so away. Each figure is written with as many digits as single out its float.
void ExpectPosition(const float x, const float y, const float z, const CaloHit *const pCaloHit)
{
    // A failed ASSERT returns from this helper only, not from the test that calls it; it is here
    // to keep the lines below from reading through null. EXPECT_EQ compares exactly, where
    // EXPECT_FLOAT_EQ would let a few ULPs pass.
    ASSERT_NE(nullptr, pCaloHit);
    EXPECT_EQ(x, pCaloHit->GetPositionVector().GetX());
    EXPECT_EQ(y, pCaloHit->GetPositionVector().GetY());
    EXPECT_EQ(z, pCaloHit->GetPositionVector().GetZ());
}

/// Creates the example algorithm through its factory and keeps a pointer to it, so that a test can read other
/// settings into the same instance (and so the same engine) between events.
class KeepingFactory : public AlgorithmFactory
{
public:
    // The reference is to the caller's own variable, which must outlive every creation. It also
    // lets the const CreateAlgorithm write the pointer out.
    explicit KeepingFactory(Process *&pProcess) : m_pProcess(pProcess) {}

    Algorithm *CreateAlgorithm() const override
    {
        // The instance goes back to the framework, and the kept pointer is only a second way to
        // reach it, so the test must not delete it. A second creation would overwrite the pointer
        // with the newer instance.
        Algorithm *const pAlgorithm(brellis::CreateAdditionalCaloHitsAlgorithm::Factory().CreateAlgorithm());
        m_pProcess = pAlgorithm;
        return pAlgorithm;
    }

private:
    Process *&m_pProcess;
};

} // namespace

// Neither side length is configured in the first harness, so the figures pin the defaults as well.
// The hit lies about (-4.49, -4.88, -4.64) from the centre, which is what draws 4 to 6 give in a
// group of side 10. The second harness has a new instance, which starts from the seed again, and a
// group of side 0, so both hits fall on the centre and show it directly.
TEST(CreateAdditionalCaloHitsAlgorithm, FirstEventOfANewInstanceHasTheKnownCentreAndFirstHit)
{
    AdditionalHitsHarness harness(AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    ASSERT_EQ(2u, harness.m_caloHits.size());
    ExpectPosition(443.21402f, 329.11008f, -408.02466f, harness.m_caloHits[0]);

    AdditionalHitsHarness pointHarness(AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT, "<GroupSideLength>0</GroupSideLength>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, pointHarness.ProcessEvent());
    ASSERT_EQ(2u, pointHarness.m_caloHits.size());

    for (const ExampleCaloHit *const pCaloHit : pointHarness.m_caloHits)
        ExpectPosition(447.70245f, 333.99463f, -403.38345f, pCaloHit);
}

TEST(CreateAdditionalCaloHitsAlgorithm, HitsCarryTheFixedValuesAndTheirIndexAsParentAddress)
{
    AdditionalHitsHarness harness(AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    ASSERT_EQ(2u, harness.m_caloHits.size());

    // The parent address is the hit's index turned into a pointer, 0 for the first hit and 1 for
    // the second. It serves as a label to compare and must not be dereferenced.
    for (std::size_t iHit = 0; iHit < 2; ++iHit)
    {
        const ExampleCaloHit *const pCaloHit(harness.m_caloHits[iHit]);
        ASSERT_NE(nullptr, pCaloHit);
        EXPECT_EQ("ExampleAdditionalProperty", pCaloHit->GetAdditionalProperty());
        EXPECT_EQ(reinterpret_cast<const void *>(static_cast<std::uintptr_t>(iHit)), pCaloHit->GetParentAddress());
        EXPECT_EQ(CartesianVector(0.f, 0.f, 1.f), pCaloHit->GetExpectedDirection());
        EXPECT_EQ(CartesianVector(0.f, 0.f, 1.f), pCaloHit->GetCellNormalVector());
        EXPECT_EQ(RECTANGULAR, pCaloHit->GetCellGeometry());
        EXPECT_EQ(HIT_CUSTOM, pCaloHit->GetHitType());
        EXPECT_EQ(SINGLE_REGION, pCaloHit->GetHitRegion());
        EXPECT_EQ(0.f, pCaloHit->GetTime());
        EXPECT_EQ(1.f, pCaloHit->GetInputEnergy());
        EXPECT_EQ(1.f, pCaloHit->GetElectromagneticEnergy());
        EXPECT_EQ(1.f, pCaloHit->GetHadronicEnergy());
        EXPECT_EQ(1.f, pCaloHit->GetNCellInteractionLengths());
        EXPECT_EQ(0u, pCaloHit->GetLayer());
        EXPECT_EQ(1.f, pCaloHit->GetCellSize0());
        EXPECT_EQ(1.f, pCaloHit->GetCellSize1());
        EXPECT_EQ(1.f, pCaloHit->GetCellThickness());
        EXPECT_EQ(1.f, pCaloHit->GetNCellRadiationLengths());
        EXPECT_EQ(1.f, pCaloHit->GetMipEquivalentEnergy());
        EXPECT_FALSE(pCaloHit->IsDigital());
        EXPECT_FALSE(pCaloHit->IsInOuterSamplingLayer());
    }
}

// With one hit an event takes 3 + 3 = 6 draws. Were the count different, the first centre would
// still match and the second would not, which is why more than one event is checked.
TEST(CreateAdditionalCaloHitsAlgorithm, EachEventTakesThreeDrawsForItsCentreAndThreePerHit)
{
    const std::string settings("<WorldSideLength>200</WorldSideLength><GroupSideLength>0</GroupSideLength>");
    AdditionalHitsHarness harness(AdditionalHitsElement("<NCaloHitsToMake>1</NCaloHitsToMake>", KEEP_CURRENT, settings));

    // Event e's centre, where its one hit lies, comes from the engine's outputs 6e+1 to 6e+3 from the seed 12345
    // (207482415, 1790989824, 2035175616; then 1644515420, 1256127050, 1963079340; then 573802814, 1702319868,
    // 2112876142), worked out once in single precision; outputs 6e+4 to 6e+6 place the hit, at the centre itself.
    const std::vector<std::vector<float>> centres{
        {89.540497f, 66.798927f, -80.676689f}, {82.826004f, 16.985952f, 53.157436f}, {96.776924f, 58.540894f, -46.560448f}};

    // Of an event's first three outputs, the first sets z, the second y and the third x. For the
    // first event 207482415 / 2147483647 is about 0.09662, and (0.09662 - 0.5) * 200 is about
    // -80.68, its z; 2035175616 gives about 0.9477 and so x = 89.54. Drawing the coordinates in
    // another order would swap the figures.
    for (const std::vector<float> &centre : centres)
    {
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        ASSERT_EQ(1u, harness.m_caloHits.size());
        ExpectPosition(centre[0], centre[1], centre[2], harness.m_caloHits[0]);
        // Reset takes away the event's hits, so that the next event again counts one, but leaves
        // the engine where it stands: the next centre comes from the outputs that follow.
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }
}

TEST(CreateAdditionalCaloHitsAlgorithm, CentresOfTheShippedSequenceStayBitForBitOverManyEvents)
{
    // The engine's sequence of config/additional-hits.xml (50 hits, so 153 draws an event, in a world of 1000), with
    // every hit at its centre. A centre computed otherwise than in single precision lands an ULP away only now and
    // then (in double precision: x of events 6, 12 and 25), so a few events pin too little of the event files.
    AdditionalHitsHarness harness(
        AdditionalHitsElement("<NCaloHitsToMake>50</NCaloHitsToMake>", KEEP_CURRENT,
                              "<WorldSideLength>1000</WorldSideLength><GroupSideLength>0</GroupSideLength>"));
    const std::vector<std::vector<float>> centres{
        {447.70245f, 333.99463f, -403.38345f}, {-172.26382f, -362.77576f, -497.37387f},
        {-43.835373f, -187.0675f, -89.67614f}, {251.25938f, -422.3091f, -73.62541f},
        {-152.64886f, 155.81882f, -281.36157f}, {332.98035f, -242.73619f, 296.76663f},
        {-329.97705f, -123.182594f, 103.28299f}, {389.323f, 487.1416f, 403.01584f},
        {-210.5287f, 452.18002f, 58.21693f}, {138.77249f, 179.87376f, 242.76668f},
        {35.704075f, 219.49399f, -204.12808f}, {-155.76657f, 199.66942f, 50.824047f},
        {-421.1928f, -483.9306f, -100.22515f}, {-264.73328f, -469.582f, -479.05453f},
        {240.2919f, -282.90356f, 449.20074f}, {-54.797737f, 354.4324f, -70.30675f},
        {165.02684f, -28.728216f, 412.26697f}, {285.84485f, -195.25877f, 272.67236f},
        {-346.39f, 483.70642f, -307.16467f}, {-52.010685f, -256.3249f, 122.67172f},
        {150.53355f, 187.01434f, 241.57715f}, {462.00543f, 266.1071f, -325.7413f},
        {491.29898f, 397.30417f, 144.1303f}, {-29.73172f, -117.274345f, -176.65956f},
        {157.40604f, -366.62357f, 167.17041f}, {-349.86948f, -499.51508f, -63.45567f},
        {255.18501f, -51.570477f, 224.54625f}, {77.08597f, 162.1989f, -0.049859285f},
        {301.28403f, 291.44412f, -408.7409f}, {306.07922f, -336.09177f, 306.39993f},
        {430.03677f, -18.89509f, 347.94916f}, {2.193272f, 2.558589f, 380.31787f}};

    // Event e starts after 153e draws, the last one, event 31, after 4743. A single draw too many
    // or too few in any event therefore shifts the centres of those after it.
    for (std::size_t event = 0; event < centres.size(); ++event)
    {
        // A failed position is reported at a line inside ExpectPosition, which is the same for
        // every event; the trace adds which event it was.
        SCOPED_TRACE("event " + std::to_string(event));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        ASSERT_EQ(50u, harness.m_caloHits.size());

        for (const ExampleCaloHit *const pCaloHit : harness.m_caloHits)
            ExpectPosition(centres[event][0], centres[event][1], centres[event][2], pCaloHit);

        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }
}

// The number of hits has to change from 0 to 1 without a new engine. A second harness would start
// from the seed again, so the test registers the algorithm under a name of its own with a factory
// that gives the instance away.
TEST(CreateAdditionalCaloHitsAlgorithm, EventWithoutHitsStillTakesTheThreeDrawsOfItsCentre)
{
    FrameworkHarness harness;
    Process *pAlgorithm(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "KeptAdditionalCaloHits",
                                                                        new KeepingFactory(pAlgorithm)));
    harness.Configure("<algorithm type=\"KeptAdditionalCaloHits\"><NCaloHitsToMake>0</NCaloHitsToMake>" + KEEP_CURRENT +
                      "</algorithm>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());

    // One hit at its centre from now on: the next centre comes from the outputs 4 to 6 (77048696, 24794531,
    // 109854999), not from the first three, which would put it at (447.70245, 333.99463, -403.38345).
    TiXmlDocument settings;
    // ReadSettings gets the root element and looks for the settings among its children, so the
    // root's own name does not matter here. Reading them into the kept instance changes the hit
    // count and the group's side, while the engine goes on after its first three draws.
    settings.Parse(
        ("<settings><NCaloHitsToMake>1</NCaloHitsToMake>" + KEEP_CURRENT + "<GroupSideLength>0</GroupSideLength></settings>")
            .c_str());
    // The pointer was filled when the framework created the instance for the configuration; still
    // null, it would mean that the factory was not used.
    ASSERT_NE(nullptr, pAlgorithm);
    ASSERT_EQ(STATUS_CODE_SUCCESS, pAlgorithm->ReadSettings(TiXmlHandle(settings.RootElement())));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    // This harness has no probe, so the hit is read from the input list, which created hits join.
    // The world has its default side of 1000: 77048696 / 2147483647 is about 0.03588, and (0.03588
    // - 0.5) * 1000 is about -464.12, the expected z.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
    ASSERT_EQ(1u, pCaloHitList->size());
    ExpectPosition(-448.84479f, -488.45413f, -464.1214f, pCaloHitList->front());
}

// SelectHitSubset runs first and makes "Subset" current, so the name seen by the probe tells
// whether the tested algorithm switched back to "Input". The case with no hits to make shows that
// the switch does not depend on a hit being created.
TEST(CreateAdditionalCaloHitsAlgorithm, InputListBecomesCurrentOnlyWhenAsked)
{
    const std::string subset("<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>1</HitSelectionFraction>"
                             "<OutputListName>Subset</OutputListName></algorithm>");
    const std::vector<std::pair<std::string, std::string>> cases{
        {AdditionalHitsElement(MAKE_TWO, MAKE_INPUT_CURRENT), "Input"},
        {AdditionalHitsElement("<NCaloHitsToMake>0</NCaloHitsToMake>", MAKE_INPUT_CURRENT), "Input"},
        {AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT), "Subset"}};

    for (const auto &testCase : cases)
    {
        SCOPED_TRACE(testCase.first);
        AdditionalHitsHarness harness(subset + testCase.first);
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(1.f, 2.f, 3.f));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        EXPECT_EQ(testCase.second, harness.m_currentListName);

        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const MCParticleList *pMCParticleList(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
        // The harness adds one hit itself, so making two gives 3 and making none leaves 1. The
        // last case expects 3 as well: new hits join the input list even when another list stays
        // current.
        EXPECT_EQ((testCase.first.find(MAKE_TWO) != std::string::npos) ? 3u : 1u, pCaloHitList->size());
    }
}

// The expected strings are the source text of the failing calls, as the macro prints them, so
// renaming a member or rewording the call in ReadSettings means changing them here. The first two
// cases leave out a required setting. The other two give an optional one a value that is not a
// number: being absent is forgiven, being unreadable is not.
TEST(CreateAdditionalCaloHitsAlgorithm, MissingRequiredSettingIsReportedAndOptionalOnesDefault)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {AdditionalHitsElement("", KEEP_CURRENT), "XmlHelper::ReadValue(xmlHandle, \"NCaloHitsToMake\", m_nCaloHitsToMake)"},
        {AdditionalHitsElement(MAKE_TWO, ""),
         "XmlHelper::ReadValue(xmlHandle, \"SetCurrentListToInputList\", m_setCurrentListToInputList)"},
        {AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT, "<WorldSideLength>big</WorldSideLength>"),
         "XmlHelper::ReadValue(xmlHandle, \"WorldSideLength\", m_worldSideLength)"},
        {AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT, "<GroupSideLength>small</GroupSideLength>"),
         "XmlHelper::ReadValue(xmlHandle, \"GroupSideLength\", m_groupSideLength)"}};

    for (const auto &testCase : cases)
    {
        SCOPED_TRACE(testCase.first);
        FrameworkHarness harness;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        // The status leaves the lambda through the captured reference, since CaptureStdout itself
        // returns the printed text.
        const std::string output(CaptureStdout([&]() { statusCode = harness.Configure(testCase.first, "", false); }));
        // Only the two unreadable cases contain "big" or "small", so the text of a case decides
        // whether NOT_FOUND or FAILURE is expected. A new case has to fit this test.
        const bool isMissing(testCase.first.find("big") == std::string::npos &&
                             testCase.first.find("small") == std::string::npos);
        EXPECT_EQ(isMissing ? STATUS_CODE_NOT_FOUND : STATUS_CODE_FAILURE, statusCode);
        // Position 0 means that the report opens the output, with nothing printed before it; more
        // may follow.
        EXPECT_EQ(
            0u, output.find(testCase.second + " return " + StatusCodeToString(statusCode) + "\n    in function: ReadSettings\n"))
            << output;
    }
}

TEST(CreateAdditionalCaloHitsAlgorithm, FailedCreationEndsTheEventAndKeepsTheHitsMadeBefore)
{
    AdditionalHitsHarness harness(AdditionalHitsElement(MAKE_TWO, KEEP_CURRENT));
    // The 1 lets one creation through before the failure: of the two hits asked for, the first is
    // made and the second is refused with OUT_OF_RANGE.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::FailContentCall(harness.GetKestova(), "CaloHit::Create", STATUS_CODE_OUT_OF_RANGE, 1));

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout([&]() { statusCode = harness.ProcessEvent(); }));
    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, statusCode);
    EXPECT_EQ(0u, output.find("KestovaContentApi::CaloHit::Create(*this, parameters, pCaloHit, exampleCaloHitFactory) "
                              "return STATUS_CODE_OUT_OF_RANGE\n    in function: Run\n"))
        << output;

    // The hits are read from the input list because the probe stands behind the algorithm that
    // fails, so m_caloHits cannot be relied on here. The one hit left is the first, which the
    // failure does not undo.
    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
    EXPECT_EQ(1u, pCaloHitList->size());
}
