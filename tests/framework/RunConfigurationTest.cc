#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// An algorithm whose Initialize fails, and one whose ReadSettings throws.
class FailingInitialize : public Algorithm
{
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
    StatusCode Initialize() override { return STATUS_CODE_ALREADY_INITIALIZED; }
    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

class ThrowingReadSettings : public Algorithm
{
    StatusCode ReadSettings(const TiXmlHandle) override { throw StatusCodeException(STATUS_CODE_OUT_OF_RANGE); }
    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

template <typename ALGORITHM>
class SimpleFactory : public AlgorithmFactory
{
    Algorithm *CreateAlgorithm() const override { return new ALGORITHM; }
};

/// A framework with the example content, a counting probe "Counter", and the two failing algorithms.
class ConfigurationRun
{
public:
    ConfigurationRun()
    {
        m_harness.RegisterProbe("Counter",
                                [this](const Algorithm &)
                                {
                                    ++m_nCounterRuns;
                                    return STATUS_CODE_SUCCESS;
                                });
        const Kestova &kestova(m_harness.GetKestova());
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmFactory(kestova, "FailingInitialize", new SimpleFactory<FailingInitialize>));
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmFactory(kestova, "ThrowingReadSettings", new SimpleFactory<ThrowingReadSettings>));
    }

    const Kestova &GetKestova() const { return m_harness.GetKestova(); }
    const std::string &GetMessage() const { return KestovaApi::GetLastErrorMessage(this->GetKestova()); }

    FrameworkHarness m_harness;
    unsigned int m_nCounterRuns = 0;
};

struct ErrorCase
{
    std::string m_xml;
    StatusCode m_statusCode;
    std::string m_element; ///< the element the message must name
};

std::string WriteFile(const std::string &name, const std::string &contents)
{
    const std::string fileName(testing::TempDir() + name);
    std::ofstream(fileName) << contents;
    return fileName;
}

} // namespace

TEST(RunConfiguration, EveryErrorNamesFileAndElementAndStopsTheRunBeforeTheFirstEvent)
{
    const std::string counter("<algorithm type=\"Counter\"/>");
    const std::vector<ErrorCase> cases{
        {"<kestova>" + counter + "<algorithm type=\"NoSuchAlgorithm\"/></kestova>", STATUS_CODE_NOT_FOUND,
         "<algorithm type=\"NoSuchAlgorithm\">"},
        {"<kestova>" + counter + "<algorithm/></kestova>", STATUS_CODE_INVALID_PARAMETER, "<algorithm>"},
        {"<kestova>" + counter + "<Bogus>1</Bogus></kestova>", STATUS_CODE_INVALID_PARAMETER, "<Bogus>"},
        {"<other>" + counter + "</other>", STATUS_CODE_INVALID_PARAMETER, "<other>"},
        {"<kestova><IsMonitoringEnabled>yes</IsMonitoringEnabled>" + counter + "</kestova>", STATUS_CODE_FAILURE,
         "<IsMonitoringEnabled>"},
        {"<kestova>" + counter + "<algorithm type=\"AccessLists\"><RequestedCaloHitListName/></algorithm></kestova>",
         STATUS_CODE_FAILURE, "<algorithm type=\"AccessLists\">"},
        {"<kestova>" + counter + "<algorithm type=\"FailingInitialize\"/></kestova>", STATUS_CODE_ALREADY_INITIALIZED,
         "<algorithm type=\"FailingInitialize\">"},
        {"<kestova>" + counter + "<algorithm type=\"ThrowingReadSettings\"/></kestova>", STATUS_CODE_OUT_OF_RANGE,
         "<algorithm type=\"ThrowingReadSettings\">"},
        {"<kestova><algorithm type=\"Counter\" name=\"A\"/><algorithm type=\"Counter\" name=\"A\"/></kestova>",
         STATUS_CODE_ALREADY_PRESENT, "<algorithm type=\"Counter\">"},
        {"<kestova><PseudoLayerPlugin type=\"NoSuchPlugin\"/>" + counter + "</kestova>", STATUS_CODE_NOT_FOUND,
         "<PseudoLayerPlugin type=\"NoSuchPlugin\">"}};

    for (const ErrorCase &errorCase : cases)
    {
        SCOPED_TRACE(errorCase.m_xml);
        ConfigurationRun run;
        const std::string fileName(WriteFile("bad-run.xml", errorCase.m_xml));
        std::string output;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        output = CaptureStdout([&]() { statusCode = KestovaApi::ReadSettings(run.GetKestova(), fileName); });
        EXPECT_EQ(errorCase.m_statusCode, statusCode);
        EXPECT_EQ(0u, run.GetMessage().find(fileName + ": ")) << run.GetMessage();
        EXPECT_NE(std::string::npos, run.GetMessage().find(errorCase.m_element)) << run.GetMessage();

        EXPECT_NE(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
        EXPECT_EQ(0u, run.m_nCounterRuns);
    }
}

TEST(RunConfiguration, UnreadableOrMalformedFileIsNamedInTheMessage)
{
    const std::vector<std::pair<std::string, StatusCode>> cases{
        {testing::TempDir() + "no-such-folder/run.xml", STATUS_CODE_NOT_FOUND},
        {WriteFile("not-xml.xml", "<kestova><algorithm type=\"Counter\"></kestova"), STATUS_CODE_FAILURE}};

    for (const auto &fileAndCode : cases)
    {
        SCOPED_TRACE(fileAndCode.first);
        ConfigurationRun run;
        EXPECT_EQ(fileAndCode.second, KestovaApi::ReadSettings(run.GetKestova(), fileAndCode.first));
        EXPECT_EQ(0u, run.GetMessage().find(fileAndCode.first + ": ")) << run.GetMessage();
        EXPECT_NE(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
        EXPECT_EQ(0u, run.m_nCounterRuns);
    }
}

TEST(RunConfiguration, GoodFileRunsItsAlgorithmsAndCanBeReadOnlyOnce)
{
    ConfigurationRun run;
    const std::string fileName(WriteFile("good-run.xml", "<kestova><IsMonitoringEnabled>1</IsMonitoringEnabled>"
                                                         "<algorithm type=\"Counter\"/><algorithm type=\"Counter\"/></kestova>"));
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettings(run.GetKestova(), fileName)) << run.GetMessage();
    EXPECT_TRUE(run.GetKestova().GetSettings()->IsMonitoringEnabled());
    EXPECT_FALSE(run.GetKestova().GetSettings()->ShouldDisplayAlgorithmInfo());
    ASSERT_EQ(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
    EXPECT_EQ(2u, run.m_nCounterRuns);

    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaApi::ReadSettings(run.GetKestova(), fileName));
    EXPECT_NE(std::string::npos, run.GetMessage().find("already")) << run.GetMessage();
}
