#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"

#include "Api/KestovaApi.h"
#include "Helpers/XmlHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestova;

namespace
{

struct ToolCall
{
    std::string m_label;
    unsigned int m_exampleUInt;
    FloatVector m_exampleFloatVector;

    bool operator==(const ToolCall &rhs) const
    {
        return (m_label == rhs.m_label) && (m_exampleUInt == rhs.m_exampleUInt) && (m_exampleFloatVector == rhs.m_exampleFloatVector);
    }
};

std::ostream &operator<<(std::ostream &stream, const ToolCall &toolCall)
{
    stream << toolCall.m_label << "(" << toolCall.m_exampleUInt << ",";

    for (const float value : toolCall.m_exampleFloatVector)
        stream << " " << value;

    return stream << ")";
}

std::vector<ToolCall> g_toolCalls;

/// A tool of the right kind that records each call under the label of its settings.
class RecordingTool : public brellis::IExampleAlgorithmTool
{
public:
    class Factory : public AlgorithmToolFactory
    {
    public:
        AlgorithmTool *CreateAlgorithmTool() const override { return new RecordingTool; }
    };

    void ExampleToolFunctionality(unsigned int exampleUInt, const FloatVector &exampleFloatVector) override
    {
        g_toolCalls.push_back(ToolCall{m_label, exampleUInt, exampleFloatVector});
    }

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override { return XmlHelper::ReadValue(xmlHandle, "Label", m_label); }

    std::string m_label;
};

/// A tool that does not offer the example tool interface.
class OtherKindOfTool : public AlgorithmTool
{
public:
    class Factory : public AlgorithmToolFactory
    {
    public:
        AlgorithmTool *CreateAlgorithmTool() const override { return new OtherKindOfTool; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
};

Algorithm *g_pLastUser(nullptr);

/// Makes the algorithm under test and remembers it, so that a test can run it after a refused configuration.
class RememberingFactory : public AlgorithmFactory
{
public:
    Algorithm *CreateAlgorithm() const override { return g_pLastUser = brellis::UseAlgorithmToolAlgorithm::Factory().CreateAlgorithm(); }
};

class UseAlgorithmToolAlgorithmTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_toolCalls.clear();
        g_pLastUser = nullptr;
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(m_kestova, "UseAlgorithmTool", new RememberingFactory));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmToolFactory(m_kestova, "RecordingTool", new RecordingTool::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmToolFactory(m_kestova, "OtherKindOfTool", new OtherKindOfTool::Factory));
    }

    /// Reads a configuration with one UseAlgorithmTool algorithm holding the given settings; keeps what was printed.
    StatusCode Configure(const std::string &settings)
    {
        testing::internal::CaptureStdout();
        const StatusCode statusCode(KestovaApi::ReadSettingsFromString(
            m_kestova, "<kestova><algorithm type=\"UseAlgorithmTool\">" + settings + "</algorithm></kestova>"));
        m_output = testing::internal::GetCapturedStdout();
        return statusCode;
    }

    StatusCode ProcessEvent()
    {
        const StatusCode statusCode(KestovaApi::ProcessEvent(m_kestova));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::Reset(m_kestova));
        return statusCode;
    }

    static std::string RecordingTools(const std::vector<std::string> &labels)
    {
        std::string tools;

        for (const std::string &label : labels)
            tools += "<tool type=\"RecordingTool\"><Label>" + label + "</Label></tool>";

        return tools;
    }

    Kestova m_kestova;
    std::string m_output;
};

TEST_F(UseAlgorithmToolAlgorithmTest, CallsEveryToolInOrderWithTheConfiguredValuesOnEveryEvent)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->Configure("<ExampleTools>" + RecordingTools({"first", "second"}) + "</ExampleTools>"
        "<AnExampleUInt>7</AnExampleUInt><AnExampleFloatVector>1.5 2 -3</AnExampleFloatVector>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());

    const FloatVector values{1.5f, 2.f, -3.f};
    EXPECT_EQ((std::vector<ToolCall>{{"first", 7, values}, {"second", 7, values}, {"first", 7, values}, {"second", 7, values}}),
        g_toolCalls);
}

TEST_F(UseAlgorithmToolAlgorithmTest, PassesOneAndAnEmptyVectorWhenTheValuesAreAbsent)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->Configure("<ExampleTools>" + RecordingTools({"only"}) + "</ExampleTools>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());

    EXPECT_EQ((std::vector<ToolCall>{{"only", 1, {}}}), g_toolCalls);
}

TEST_F(UseAlgorithmToolAlgorithmTest, RunsWithoutToolsWhenTheListIsEmpty)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->Configure("<ExampleTools/>"));
    EXPECT_EQ("", m_output);

    testing::internal::CaptureStdout();
    EXPECT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(g_toolCalls.empty());
}

TEST_F(UseAlgorithmToolAlgorithmTest, RefusesAToolOfAnotherKindSilentlyAndKeepsTheToolsBeforeIt)
{
    // The unreadable number after the list shows that nothing after the refused tool is read.
    EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER,
        this->Configure("<ExampleTools>" + RecordingTools({"first", "second"}) + "<tool type=\"OtherKindOfTool\"/>" +
            RecordingTools({"third"}) + "</ExampleTools><AnExampleUInt>seven</AnExampleUInt>"));
    EXPECT_EQ("", m_output);

    ASSERT_NE(nullptr, g_pLastUser);
    EXPECT_EQ(STATUS_CODE_SUCCESS, g_pLastUser->Run());
    EXPECT_EQ((std::vector<ToolCall>{{"first", 1, {}}, {"second", 1, {}}}), g_toolCalls);
}

struct ReportCase
{
    std::string m_settings;
    StatusCode m_expectedStatus;
    std::string m_expectedFirstLine;
};

class UseAlgorithmToolSettingsReport : public UseAlgorithmToolAlgorithmTest, public testing::WithParamInterface<ReportCase>
{
};

TEST_P(UseAlgorithmToolSettingsReport, ReportsTheFailingReadAndReturnsItsStatus)
{
    const ReportCase &reportCase(GetParam());

    EXPECT_EQ(reportCase.m_expectedStatus, this->Configure(reportCase.m_settings));
    EXPECT_EQ(0u, m_output.find(reportCase.m_expectedFirstLine + "\n    in function: ReadSettings\n    in file:     ")) << m_output;
}

INSTANTIATE_TEST_SUITE_P(Settings, UseAlgorithmToolSettingsReport,
    testing::Values(ReportCase{"", STATUS_CODE_NOT_FOUND,
                        "XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, \"ExampleTools\", algorithmToolVector) return "
                        "STATUS_CODE_NOT_FOUND"},
        ReportCase{"<ExampleTools/><AnExampleUInt>seven</AnExampleUInt>", STATUS_CODE_FAILURE,
            "XmlHelper::ReadValue(xmlHandle, \"AnExampleUInt\", m_anExampleUInt) return STATUS_CODE_FAILURE"},
        ReportCase{"<ExampleTools/><AnExampleFloatVector>1.5 x</AnExampleFloatVector>", STATUS_CODE_FAILURE,
            "XmlHelper::ReadVectorOfValues(xmlHandle, \"AnExampleFloatVector\", m_anExampleFloatVector) return "
            "STATUS_CODE_FAILURE"}));

} // namespace
