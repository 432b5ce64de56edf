#include "ExampleAlgorithmTools/ExampleAlgorithmTool.h"

#include "Api/KestovaApi.h"
#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kestova;

namespace
{

std::vector<const AlgorithmTool *> g_madeTools;

/// Makes the tools under test and remembers them, so that a test can compare the announcement with their names.
class RememberingToolFactory : public AlgorithmToolFactory
{
public:
    AlgorithmTool *CreateAlgorithmTool() const override
    {
        AlgorithmTool *const pAlgorithmTool(brellis::ExampleAlgorithmTool::Factory().CreateAlgorithmTool());
        g_madeTools.push_back(pAlgorithmTool);
        return pAlgorithmTool;
    }
};

class ExampleAlgorithmToolTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        g_madeTools.clear();
        ASSERT_EQ(STATUS_CODE_SUCCESS,
            KestovaApi::RegisterAlgorithmFactory(m_kestova, "UseAlgorithmTool", new brellis::UseAlgorithmToolAlgorithm::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmToolFactory(m_kestova, "ExampleAlgorithmTool", new RememberingToolFactory));
    }

    Kestova m_kestova;
};

TEST_P(ExampleAlgorithmToolTest, AnnouncesEachCallWithInstanceAndTypeNameOnlyWhileDisplayIsOn)
{
    const bool shouldDisplay(GetParam());
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(m_kestova,
        std::string("<kestova><ShouldDisplayAlgorithmInfo>") + (shouldDisplay ? "true" : "false") + "</ShouldDisplayAlgorithmInfo>"
        "<algorithm type=\"UseAlgorithmTool\"><ExampleTools><tool type=\"ExampleAlgorithmTool\"/><tool type=\"ExampleAlgorithmTool\"/>"
        "</ExampleTools><AnExampleUInt>4</AnExampleUInt><AnExampleFloatVector>1 2</AnExampleFloatVector></algorithm></kestova>"));
    ASSERT_EQ(2u, g_madeTools.size());

    testing::internal::CaptureStdout();
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ProcessEvent(m_kestova));
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::Reset(m_kestova));
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ProcessEvent(m_kestova));
    const std::string output(testing::internal::GetCapturedStdout());

    std::string expectedOutput;

    if (shouldDisplay)
    {
        for (unsigned int event = 0; event < 2; ++event)
        {
            for (const AlgorithmTool *const pAlgorithmTool : g_madeTools)
                expectedOutput += "----> Running Algorithm Tool: " + pAlgorithmTool->GetInstanceName() + ", ExampleAlgorithmTool\n";
        }
    }

    EXPECT_EQ(expectedOutput, output);
    EXPECT_NE(g_madeTools.front()->GetInstanceName(), g_madeTools.back()->GetInstanceName());
}

INSTANTIATE_TEST_SUITE_P(DisplaySwitch, ExampleAlgorithmToolTest, testing::Bool());

TEST(ExampleAlgorithmToolAlone, ThrowsNotInitializedWhenCalledBeforeTheFrameworkAdoptsIt)
{
    const std::unique_ptr<AlgorithmTool> pAlgorithmTool(brellis::ExampleAlgorithmTool::Factory().CreateAlgorithmTool());
    brellis::IExampleAlgorithmTool *const pExampleTool(dynamic_cast<brellis::IExampleAlgorithmTool *>(pAlgorithmTool.get()));
    ASSERT_NE(nullptr, pExampleTool);

    try
    {
        pExampleTool->ExampleToolFunctionality(1, FloatVector());
        FAIL() << "no exception";
    }
    catch (const StatusCodeException &exception)
    {
        EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, exception.GetStatusCode());
    }
}

} // namespace
