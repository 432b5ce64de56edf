/*
 * Checks the line that an example tool prints when it is called, and what happens when it is
 * called outside a framework. Two tests configure a harness, process several events while
 * capturing standard output, and compare the whole text with the expected lines. The last one
 * takes a tool straight from its factory and expects an exception.
 */
#include "ExampleAlgorithmTools/ExampleAlgorithmTool.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kestova;
using namespace brellis_test;

namespace
{

// The parameter is the value written into ShouldDisplayAlgorithmInfo.
class ExampleAlgorithmToolDisplay : public testing::TestWithParam<bool>
{
};

TEST_P(ExampleAlgorithmToolDisplay, AnnouncesEachCallWithInstanceAndTypeNameOnlyWhileDisplayIsOn)
{
    const bool shouldDisplay(GetParam());
    FrameworkHarness harness;
    // The same tool class under a second registered name shows that the announcement carries the registered name.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmToolFactory(harness.GetKestova(), "RenamedTool",
                                                                            new brellis::ExampleAlgorithmTool::Factory));
    // RenamedTool is used as a type here, so its factory has to be registered before this call.
    harness.Configure(
        "<algorithm type=\"UseAlgorithmTool\"><ExampleTools>"
        "<tool type=\"ExampleAlgorithmTool\" name=\"first\"/><tool type=\"RenamedTool\" name=\"second\"/>"
        "</ExampleTools><AnExampleUInt>4</AnExampleUInt><AnExampleFloatVector>1 2</AnExampleFloatVector></algorithm>",
        std::string("<ShouldDisplayAlgorithmInfo>") + (shouldDisplay ? "true" : "false") + "</ShouldDisplayAlgorithmInfo>");

    const std::string output(CaptureStdout(
        [&]()
        {
            EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
            EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
            EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        }));

    const std::string oneEvent("----> Running Algorithm Tool: first, ExampleAlgorithmTool\n"
                               "----> Running Algorithm Tool: second, RenamedTool\n");
    // Two events with two tools each give four lines, in configuration order. With the display off
    // the output must be empty, so a stray line from elsewhere would fail the test too.
    EXPECT_EQ(shouldDisplay ? oneEvent + oneEvent : std::string(), output);
}

INSTANTIATE_TEST_SUITE_P(DisplaySwitch, ExampleAlgorithmToolDisplay, testing::Bool());

TEST(ExampleAlgorithmToolConfiguration, ShippedConfigurationAnnouncesBothToolsOnEveryEvent)
{
    FrameworkHarness harness;
    // The configuration is read from the source tree, so a change to the tool names in it has to
    // be matched in the expected text below.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::ReadSettings(harness.GetKestova(), BRELLIS_SOURCE_DIR "/config/use-algorithm-tool.xml"))
        << KestovaApi::GetLastErrorMessage(harness.GetKestova());

    const std::string output(CaptureStdout(
        [&]()
        {
            for (unsigned int event = 0; event < 3; ++event)
            {
                EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
                EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
            }
        }));

    const std::string oneEvent("----> Running Algorithm Tool: FirstTool, ExampleAlgorithmTool\n"
                               "----> Running Algorithm Tool: SecondTool, ExampleAlgorithmTool\n");
    EXPECT_EQ(oneEvent + oneEvent + oneEvent, output);
}

TEST(ExampleAlgorithmToolAlone, ThrowsNotInitializedWhenCalledBeforeTheFrameworkAdoptsIt)
{
    const std::unique_ptr<AlgorithmTool> pAlgorithmTool(brellis::ExampleAlgorithmTool::Factory().CreateAlgorithmTool());
    // The factory returns the general tool type, while the function under test belongs to the
    // interface. The cast pointer is borrowed, and pAlgorithmTool stays the owner.
    brellis::IExampleAlgorithmTool *const pExampleTool(dynamic_cast<brellis::IExampleAlgorithmTool *>(pAlgorithmTool.get()));
    ASSERT_NE(nullptr, pExampleTool);

    try
    {
        pExampleTool->ExampleToolFunctionality(1, FloatVector());
        // Reached when the call returns normally. An exception of another type would pass the
        // handler below and be reported by the test framework as a failure.
        FAIL() << "no exception";
    }
    catch (const StatusCodeException &exception)
    {
        EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, exception.GetStatusCode());
    }
}

} // namespace
