/*
 * Runs the tool-using algorithm with recording tools and checks which tools it calls, in what
 * order and with which values, and what it reports when its settings cannot be read. The fixture
 * registers the tools and a factory that remembers the algorithm it makes; Configure then reads
 * the XML and keeps the printed text, and ProcessEvent runs one event. The tools append to one
 * global list, because the framework creates them and the tests hold no pointer to them. SetUp
 * clears that list and the remembered pointer before each test.
 */
#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

// One call as a tool received it. The instance name is part of the equality, so comparing two
// vectors of calls checks the order of the tools as well as their values.
struct ToolCall
{
    std::string m_toolName;
    unsigned int m_exampleUInt;
    FloatVector m_exampleFloatVector;

    bool operator==(const ToolCall &rhs) const
    {
        // The floats are compared exactly, which works because the test values 1.5, 2 and -3 have
        // exact binary forms.
        return (m_toolName == rhs.m_toolName) && (m_exampleUInt == rhs.m_exampleUInt) &&
               (m_exampleFloatVector == rhs.m_exampleFloatVector);
    }
};

// Makes failed comparisons readable: a call prints as "first(7, 1.5 2 -3)", and one with an empty
// vector as "only(1,)".
std::ostream &operator<<(std::ostream &stream, const ToolCall &toolCall)
{
    stream << toolCall.m_toolName << "(" << toolCall.m_exampleUInt << ",";

    for (const float value : toolCall.m_exampleFloatVector)
        stream << " " << value;

    return stream << ")";
}

std::vector<ToolCall> g_toolCalls;

/// A tool of the right kind that records each call under its instance name.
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
        // The instance name is the name attribute in the XML, so several tools of this one type
        // can be told apart.
        g_toolCalls.push_back(ToolCall{this->GetInstanceName(), exampleUInt, exampleFloatVector});
    }

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
};

/// A tool that does not offer the example tool interface.
class OtherKindOfTool : public AlgorithmTool
{
public:
    class Factory : public AlgorithmToolFactory
    {
    public:
        // Creating the tool succeeds, so a refusal has to come from its type and not from a failed
        // creation.
        AlgorithmTool *CreateAlgorithmTool() const override { return new OtherKindOfTool; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
};

// Not deleted by the tests. It is set when the factory runs and put back to null by SetUp, so a
// test cannot pick up the algorithm of the one before.
Algorithm *g_pLastUser(nullptr);

/// Makes the algorithm under test and remembers it, so that a test can run it after a refused configuration.
class RememberingFactory : public AlgorithmFactory
{
public:
    Algorithm *CreateAlgorithm() const override
    {
        // The real factory makes the algorithm; the assignment stores the pointer and also yields
        // it as the return value.
        return g_pLastUser = brellis::UseAlgorithmToolAlgorithm::Factory().CreateAlgorithm();
    }
};

class UseAlgorithmToolAlgorithmTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_toolCalls.clear();
        g_pLastUser = nullptr;
        const Kestova &kestova(m_harness.GetKestova());
        // The factory has a type name of its own, which Configure writes into the XML, so that the
        // algorithm is made here and remembered.
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmFactory(kestova, "RememberedUseAlgorithmTool", new RememberingFactory));
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmToolFactory(kestova, "RecordingTool", new RecordingTool::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmToolFactory(kestova, "OtherKindOfTool", new OtherKindOfTool::Factory));
    }

    /// Reads a configuration with one UseAlgorithmToolAlgorithm holding the given settings; keeps what was printed.
    StatusCode Configure(const std::string &settings)
    {
        // Starting from a failure keeps a Configure call that was not reached from looking like a
        // success.
        StatusCode statusCode(STATUS_CODE_FAILURE);
        m_output = CaptureStdout(
            [&]() {
                statusCode =
                    m_harness.Configure("<algorithm type=\"RememberedUseAlgorithmTool\">" + settings + "</algorithm>", "", false);
            });
        return statusCode;
    }

    StatusCode ProcessEvent()
    {
        const StatusCode statusCode(m_harness.ProcessEvent());
        // The status is taken before Reset, so a failed event is cleaned up too. An ASSERT macro
        // could not be used here, since it needs a function returning void.
        EXPECT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
        return statusCode;
    }

    static std::string RecordingTools(const std::vector<std::string> &names)
    {
        std::string tools;

        for (const std::string &name : names)
            tools += "<tool type=\"RecordingTool\" name=\"" + name + "\"/>";

        return tools;
    }

    FrameworkHarness m_harness;
    std::string m_output;
};

TEST_F(UseAlgorithmToolAlgorithmTest, CallsEveryToolInOrderWithTheConfiguredValuesOnEveryEvent)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              this->Configure("<ExampleTools>" + RecordingTools({"first", "second"}) +
                              "</ExampleTools>"
                              "<AnExampleUInt>7</AnExampleUInt><AnExampleFloatVector>1.5 2 -3</AnExampleFloatVector>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());

    const FloatVector values{1.5f, 2.f, -3.f};
    // Two tools and two events give four calls: the configured order repeats for the second event
    // with the same values.
    EXPECT_EQ((std::vector<ToolCall>{{"first", 7, values}, {"second", 7, values}, {"first", 7, values}, {"second", 7, values}}),
              g_toolCalls);
}

TEST_F(UseAlgorithmToolAlgorithmTest, PassesOneAndAnEmptyVectorWhenTheValuesAreAbsent)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->Configure("<ExampleTools>" + RecordingTools({"only"}) + "</ExampleTools>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());

    // Both values are optional: without their elements the algorithm passes 1 and an empty vector.
    EXPECT_EQ((std::vector<ToolCall>{{"only", 1, {}}}), g_toolCalls);
}

TEST_F(UseAlgorithmToolAlgorithmTest, RunsWithoutToolsWhenTheListIsEmpty)
{
    // An empty list element is accepted, whereas a missing one is an error, as the first of the
    // report cases shows.
    ASSERT_EQ(STATUS_CODE_SUCCESS, this->Configure("<ExampleTools/>"));
    EXPECT_EQ("", m_output);

    EXPECT_EQ("", CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent()); }));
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
    // Run is called directly because the configuration was refused. The two tools read before the
    // refused one are in place, "third" is not, and the number still has its default of 1.
    EXPECT_EQ(STATUS_CODE_SUCCESS, g_pLastUser->Run());
    EXPECT_EQ((std::vector<ToolCall>{{"first", 1, {}}, {"second", 1, {}}}), g_toolCalls);
}

// One faulty configuration with the status it must return and the first line of the report it must
// print.
struct ReportCase
{
    std::string m_settings;
    StatusCode m_expectedStatus;
    std::string m_expectedFirstLine;
};

void PrintTo(const ReportCase &reportCase, std::ostream *pStream)
{
    *pStream << (reportCase.m_settings.empty() ? "no settings" : reportCase.m_settings);
}

class UseAlgorithmToolSettingsReport : public UseAlgorithmToolAlgorithmTest, public testing::WithParamInterface<ReportCase>
{
};

TEST_P(UseAlgorithmToolSettingsReport, ReportsTheFailingReadAndReturnsItsStatus)
{
    const ReportCase &reportCase(GetParam());

    EXPECT_EQ(reportCase.m_expectedStatus, this->Configure(reportCase.m_settings));
    // The expected text ends where the file path begins, so the test does not depend on where the
    // sources lie.
    EXPECT_EQ(0u, m_output.find(reportCase.m_expectedFirstLine + "\n    in function: ReadSettings\n    in file:     "))
        << m_output;
}

// The two NOT_FOUND cases come from the tool list, once missing and once naming an unknown type.
// The other two show that an optional value may be absent but not unreadable: "seven" and "1.5 x"
// make the configuration fail.
INSTANTIATE_TEST_SUITE_P(
    Settings, UseAlgorithmToolSettingsReport,
    testing::Values(
        ReportCase{"", STATUS_CODE_NOT_FOUND,
                   "XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, \"ExampleTools\", algorithmToolVector) return "
                   "STATUS_CODE_NOT_FOUND"},
        ReportCase{"<ExampleTools><tool type=\"NoSuchTool\"/></ExampleTools>", STATUS_CODE_NOT_FOUND,
                   "XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, \"ExampleTools\", algorithmToolVector) return "
                   "STATUS_CODE_NOT_FOUND"},
        ReportCase{"<ExampleTools/><AnExampleUInt>seven</AnExampleUInt>", STATUS_CODE_FAILURE,
                   "XmlHelper::ReadValue(xmlHandle, \"AnExampleUInt\", m_anExampleUInt) return STATUS_CODE_FAILURE"},
        ReportCase{"<ExampleTools/><AnExampleFloatVector>1.5 x</AnExampleFloatVector>", STATUS_CODE_FAILURE,
                   "XmlHelper::ReadVectorOfValues(xmlHandle, \"AnExampleFloatVector\", m_anExampleFloatVector) return "
                   "STATUS_CODE_FAILURE"}));

} // namespace
