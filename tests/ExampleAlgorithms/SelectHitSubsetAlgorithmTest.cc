/*
 * Runs the hit-selecting algorithm from XML in a framework harness and checks which hits it keeps,
 * the name of the list it leaves current, and what it prints when a setting or framework call
 * fails. Tests that look at hits use a harness with a probe configured right after the subset, so
 * the probe sees the list the subset left current. They add hits, call ProcessEvent and compare
 * the copied lists, with Reset ending one event before hits are added for the next. Expected
 * selections rest on a repeatable random sequence, which a second engine can follow draw by draw.
 */
#include "FrameworkHarness.h"

#include "ExampleHelpers/ExampleRandomEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace kestova;
using namespace brellis_test;

namespace
{

// The fraction is taken as text, not as a number, so that a test controls the exact spelling in
// the XML, such as "1e-8" or a value one float step above a bound.
std::string SubsetElement(const std::string &fraction, const std::string &outputListName = "Subset")
{
    return "<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>" + fraction + "</HitSelectionFraction><OutputListName>" +
           outputListName + "</OutputListName></algorithm>";
}

/// A harness whose probe, run after the subset, keeps the current hits, the current list's name and the input hits.
class SubsetHarness : public FrameworkHarness
{
public:
    explicit SubsetHarness(const std::string &fraction)
    {
        // The probe is registered before Configure because the XML given there names "Inspect" as
        // an algorithm type. It writes through the captured this, so the harness must stay at the
        // same address while events run.
        this->RegisterProbe("Inspect",
                            [this](const Algorithm &algorithm)
                            {
                                const CaloHitList *pCaloHitList(nullptr);
                                const CaloHitList *pInputList(nullptr);
                                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                                RETURN_ON_FAILURE(
                                    KestovaContentApi::GetCurrentListName<CaloHitList>(algorithm, m_currentListName));
                                RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Input", pInputList));
                                // The copies hold the hit pointers, not the hits, so comparing two
                                // of these lists compares which hits they contain and in what
                                // order.
                                m_selected = *pCaloHitList;
                                m_input = *pInputList;
                                return STATUS_CODE_SUCCESS;
                            });
        // The subset element comes first; with the order reversed the probe would copy the list as
        // it was before the selection.
        this->Configure(SubsetElement(fraction) + "<algorithm type=\"Inspect\"/>");
    }

    CaloHitList m_selected;
    CaloHitList m_input;
    std::string m_currentListName;
};

// Nine significant digits let a float survive the way through text unchanged. With the default
// six, 1 + epsilon would be written as "1" and the tests of the bounds would lose their meaning.
std::string FloatText(const float value)
{
    std::ostringstream stream;
    stream.precision(9);
    stream << value;
    return stream.str();
}

} // namespace

TEST(SelectHitSubsetAlgorithm, FirstDrawsOfANewInstanceKeepOnlyTheFirstOfThreeHitsAtOneHalf)
{
    SubsetHarness harness("0.5");

    for (unsigned int iHit = 0; iHit < 3; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 0.f, 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    // This has to stop the test on a mismatch, since the next line indexes the first input hit.
    ASSERT_EQ(3u, harness.m_input.size());
    EXPECT_EQ(CaloHitList{harness.m_input[0]}, harness.m_selected);
    EXPECT_EQ("Subset", harness.m_currentListName);
}

TEST(SelectHitSubsetAlgorithm, KeptHitsAreTheSameHitsInListOrderAndTheEngineCarriesOver)
{
    SubsetHarness harness("0.9");
    // The engine is declared outside the event loop because the algorithm does not restart its own
    // between events. With 20 hits an event, the second event starts at draw 21 and the third at
    // draw 41.
    brellis::ExampleRandomEngine engine;

    for (unsigned int iEvent = 0; iEvent < 3; ++iEvent)
    {
        for (unsigned int iHit = 0; iHit < 20; ++iHit)
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 0.f, 0.f));

        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        CaloHitList expected;

        for (const CaloHit *const pCaloHit : harness.m_input)
        {
            // One draw is taken per input hit, kept or not, which keeps this engine in step with
            // the algorithm's. The comparison is strict, so a draw equal to the fraction would
            // drop the hit.
            if (engine.DrawUniform() < 0.9f)
                expected.push_back(pCaloHit);
        }

        EXPECT_EQ(expected, harness.m_selected);
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }
}

TEST(SelectHitSubsetAlgorithm, EmptyCurrentListGivesAnEmptyCurrentListAndNoDraw)
{
    SubsetHarness harness("0.5");
    // With no hits the subset must still save its list and make it current, or the probe would
    // report another list name.
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_TRUE(harness.m_selected.empty());
    EXPECT_EQ("Subset", harness.m_currentListName);
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());

    // Still the first draw (0.0966...) for the first hit of the next event.
    for (unsigned int iHit = 0; iHit < 3; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 0.f, 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_EQ(CaloHitList{harness.m_input[0]}, harness.m_selected);
}

TEST(SelectHitSubsetAlgorithm, FractionOutsideTheAcceptedRangeIsRefusedWithItsMessage)
{
    const float epsilon(std::numeric_limits<float>::epsilon());
    // Each pair holds the setting's text and the number as the message shows it. They differ where
    // the message prints fewer digits: 1 + 2 epsilon appears as "1", and "1e-8" as "1e-08". The
    // last value is positive but below epsilon, about 1.2e-7, and so is refused too.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"1.5", "1.5"}, {"0", "0"}, {"-0.25", "-0.25"}, {FloatText(1.f + 2.f * epsilon), "1"}, {"1e-8", "1e-08"}};

    for (const auto &fraction : refused)
    {
        SCOPED_TRACE(fraction.first);
        FrameworkHarness harness;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        const std::string output(
            CaptureStdout([&]() { statusCode = harness.Configure(SubsetElement(fraction.first), "", false); }));
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, statusCode);
        // The whole output is compared, so a report block printed in addition to the message would
        // fail the test.
        EXPECT_EQ("SelectHitSubsetAlgorithm: invalid hit selection fraction specified " + fraction.second + "\n", output);
    }

    // Both bounds are themselves accepted. Floats just above 1 are one epsilon apart, so 1 + 2
    // epsilon in the refused list is the very next value after the largest accepted one.
    for (const std::string &fraction : {FloatText(epsilon), std::string("1"), FloatText(1.f + epsilon)})
    {
        SCOPED_TRACE(fraction);
        FrameworkHarness harness;
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Configure(SubsetElement(fraction)));
    }
}

TEST(SelectHitSubsetAlgorithm, LargestAcceptedFractionKeepsEveryHit)
{
    SubsetHarness harness(FloatText(1.f + std::numeric_limits<float>::epsilon()));

    for (unsigned int iHit = 0; iHit < 50; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 0.f, 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    EXPECT_EQ(harness.m_input, harness.m_selected);
}

TEST(SelectHitSubsetAlgorithm, MissingSettingsAreReported)
{
    // Each case leaves out one setting and gives the source text of the read that must fail. The
    // report quotes that text, so renaming a member in the algorithm changes what is expected
    // here.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<algorithm type=\"SelectHitSubset\"><OutputListName>Subset</OutputListName></algorithm>",
         "XmlHelper::ReadValue(xmlHandle, \"HitSelectionFraction\", m_hitSelectionFraction)"},
        {"<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.5</HitSelectionFraction></algorithm>",
         "XmlHelper::ReadValue(xmlHandle, \"OutputListName\", m_outputListName)"}};

    for (const auto &testCase : cases)
    {
        SCOPED_TRACE(testCase.first);
        FrameworkHarness harness;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        const std::string output(CaptureStdout([&]() { statusCode = harness.Configure(testCase.first, "", false); }));
        EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode);
        // Position 0 means that nothing is printed before the report; what follows the function
        // name is left open.
        EXPECT_EQ(0u, output.find(testCase.second + " return STATUS_CODE_NOT_FOUND\n    in function: ReadSettings\n")) << output;
    }
}

TEST(SelectHitSubsetAlgorithm, FailingListCallsAreReported)
{
    // The first text is the name under which the framework is told to fail a call, the second is
    // the call as written in the algorithm and quoted in the report.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"GetCurrentList<CaloHit>", "KestovaContentApi::GetCurrentList(*this, pCaloHitList)"},
        {"SaveList<CaloHit>", "KestovaContentApi::SaveList(*this, selectedCaloHitList, m_outputListName)"},
        {"ReplaceCurrentList<CaloHit>", "KestovaContentApi::ReplaceCurrentList<CaloHit>(*this, m_outputListName)"}};

    for (const auto &testCase : cases)
    {
        SCOPED_TRACE(testCase.first);
        SubsetHarness harness("0.5");
        // The failure is set on this harness's own framework instance, so each case starts with a
        // new harness and has one failing call.
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::FailContentCall(harness.GetKestova(), testCase.first, STATUS_CODE_NOT_ALLOWED));
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        const std::string output(CaptureStdout([&]() { statusCode = harness.ProcessEvent(); }));
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, statusCode);
        EXPECT_EQ(0u, output.find(testCase.second + " return STATUS_CODE_NOT_ALLOWED\n    in function: Run\n")) << output;
    }
}
