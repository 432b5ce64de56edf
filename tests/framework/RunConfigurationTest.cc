/*
 * Checks how a run configuration in XML is accepted or refused, and what that means for the events
 * after it. The tests write most of their inputs with WriteFile, read them through
 * KestovaApi::ReadSettings into a new ConfigurationRun, then check the status code, the last error
 * message and how often the Counter probe ran. After a refused read, ProcessEvent must fail too
 * and the count must stay at 0. Small algorithm classes that fail while being set up are
 * registered through SimpleFactory, so that the XML can ask for them by type.
 */
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <unistd.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// An algorithm whose Initialize fails, one whose ReadSettings throws, and one whose ReadSettings runs out of memory.
class FailingInitialize : public Algorithm
{
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
    // ReadSettings succeeds here, so the failure can come from Initialize alone; the case table
    // expects this same code back from the read.
    StatusCode Initialize() override { return STATUS_CODE_ALREADY_INITIALIZED; }
    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

class ThrowingReadSettings : public Algorithm
{
    // The exception must not escape KestovaApi::ReadSettings: the case table expects its code,
    // STATUS_CODE_OUT_OF_RANGE, as the return value.
    StatusCode ReadSettings(const TiXmlHandle) override { throw StatusCodeException(STATUS_CODE_OUT_OF_RANGE); }
    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

class OutOfMemoryReadSettings : public Algorithm
{
    // Unlike a StatusCodeException, std::bad_alloc carries no status code, so the test expects the
    // general STATUS_CODE_FAILURE and a message about memory.
    StatusCode ReadSettings(const TiXmlHandle) override { throw std::bad_alloc(); }
    StatusCode Run() override { return STATUS_CODE_SUCCESS; }
};

// Serves any algorithm class that can be default constructed; each call gives a new instance.
template <typename ALGORITHM>
class SimpleFactory : public AlgorithmFactory
{
    Algorithm *CreateAlgorithm() const override { return new ALGORITHM; }
};

/// A framework with the example content, a counting probe "Counter", and the two failing algorithms.
class ConfigurationRun
{
public:
    // Registers everything before a test can read a file, since the XML refers to these algorithms
    // by the type names given here. The checks are EXPECT_EQ because the fatal ASSERT_EQ returns
    // from its function and cannot be used in a constructor.
    ConfigurationRun()
    {
        // The probe captures this, so the object must stay at its address for as long as the
        // harness may run the probe.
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
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(kestova, "OutOfMemoryReadSettings",
                                                                            new SimpleFactory<OutOfMemoryReadSettings>));
    }

    const Kestova &GetKestova() const { return m_harness.GetKestova(); }
    const std::string &GetMessage() const { return KestovaApi::GetLastErrorMessage(this->GetKestova()); }

    FrameworkHarness m_harness;
    unsigned int m_nCounterRuns = 0;
};

struct ErrorCase
{
    // The whole content of the file, also used as the trace that identifies a failing case.
    std::string m_xml;
    StatusCode m_statusCode;
    std::string m_element; ///< the element the message must name
};

std::string WriteFile(const std::string &name, const std::string &contents)
{
    // Named after the process too: the test programs of several builds may run side by side and share the folder.
    const std::string fileName(testing::TempDir() + std::to_string(getpid()) + "-" + name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its name is returned. An existing file of that name is overwritten, and null
    // bytes in the contents are written as well.
    std::ofstream(fileName) << contents;
    return fileName;
}

} // namespace

TEST(RunConfiguration, EveryErrorNamesFileAndElementAndStopsTheRunBeforeTheFirstEvent)
{
    const std::string counter("<algorithm type=\"Counter\"/>");
    // Every case holds at least one valid Counter, so an algorithm run despite the error would
    // show in the count. The expected element is an opening tag with its type alone: for the two
    // Counter algorithms both named A, the message leaves out the name.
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
        // A new run for each case keeps the message and the count of one case from reaching the
        // next.
        ConfigurationRun run;
        const std::string fileName(WriteFile("bad-run.xml", errorCase.m_xml));
        std::string output;
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        // The status code leaves through the captured variable, because CaptureStdout itself
        // returns a string.
        output = CaptureStdout([&]() { statusCode = KestovaApi::ReadSettings(run.GetKestova(), fileName); });
        EXPECT_EQ(errorCase.m_statusCode, statusCode);
        // Position 0 means that the message starts with the file name, not merely that it contains
        // it.
        EXPECT_EQ(0u, run.GetMessage().find(fileName + ": ")) << run.GetMessage();
        EXPECT_NE(std::string::npos, run.GetMessage().find(errorCase.m_element)) << run.GetMessage();

        EXPECT_NE(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
        EXPECT_EQ(0u, run.m_nCounterRuns);
    }
}

TEST(RunConfiguration, UnreadableOrMalformedFileIsNamedInTheMessage)
{
    // Holds a path rather than XML, because some cases are a missing file, a folder or a device.
    struct Case
    {
        std::string m_fileName;
        StatusCode m_statusCode;
        std::string m_reason;
    };

    const std::vector<Case> cases{
        {testing::TempDir() + "no-such-folder/run.xml", STATUS_CODE_NOT_FOUND, "cannot be read: No such file or directory"},
        {testing::TempDir(), STATUS_CODE_NOT_FOUND, "cannot be read: it is a folder"},
        {WriteFile("empty.xml", ""), STATUS_CODE_FAILURE, "not a readable XML file: it is empty"},
        {WriteFile("not-xml.xml", "<kestova><algorithm type=\"Counter\"></kestova"), STATUS_CODE_FAILURE,
         "not a readable XML file"},
        // Text without any markup, which the parser reports as an empty document.
        {WriteFile("settings.txt", "\xEF\xBB\xBF\n  IsMonitoringEnabled = true\n"), STATUS_CODE_FAILURE,
         "not an XML file: it begins with \"IsMonitoringEnab\" at line 2, where XML begins with \"<\""},
        {WriteFile("events.bin", std::string("KestovaEventFile\x01\0\0\0", 20)), STATUS_CODE_FAILURE,
         "not an XML file: it begins with \"KestovaEventFile\" at line 1"},
        {WriteFile("blank.xml", " \n\t\r\n"), STATUS_CODE_FAILURE, "not an XML file: it holds only white space"},
        {"/dev/zero", STATUS_CODE_FAILURE, "not a usable XML file: it is larger than 16 MiB"},
        {WriteFile("doctype.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE kestova [\n<!ELEMENT kestova ANY>\n]>\n<kestova/>\n"),
         STATUS_CODE_FAILURE, "the DOCTYPE at line 2 has an internal subset (\"[...]\"), which the XML reader cannot read"},
        {WriteFile("memory.xml", "<kestova><algorithm type=\"OutOfMemoryReadSettings\"/></kestova>"), STATUS_CODE_FAILURE,
         "memory ran out while the run configuration was read"}};

    for (const Case &fileAndCode : cases)
    {
        SCOPED_TRACE(fileAndCode.m_fileName);
        ConfigurationRun run;
        EXPECT_EQ(fileAndCode.m_statusCode, KestovaApi::ReadSettings(run.GetKestova(), fileAndCode.m_fileName));
        EXPECT_EQ(0u, run.GetMessage().find(fileAndCode.m_fileName + ": ")) << run.GetMessage();
        EXPECT_NE(std::string::npos, run.GetMessage().find(fileAndCode.m_reason)) << run.GetMessage();
        EXPECT_NE(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
        EXPECT_EQ(0u, run.m_nCounterRuns);
    }
}

TEST(RunConfiguration, XmlBeyondTheParsersLimitsIsRefusedBeforeItIsParsed)
{
    // A hundred thousand nested elements took the parser's recursion past the end of the stack; as many attributes on
    // one element took it half a minute, each checked against every earlier one.
    std::string nested, attributes;

    // The nested elements are never closed, yet the error expected is their depth, not the missing
    // end tags. The attributes all have different names, a0 to a99999, and take about 1.1 MB, well
    // under the 16 MiB limit, so only their number is at fault.
    for (unsigned int i = 0; i < 100000; ++i)
    {
        nested += "<a>";
        attributes += " a" + std::to_string(i) + "=\"1\"";
    }

    const std::vector<std::pair<std::string, std::string>> cases{
        {"<kestova>\n<algorithm type=\"Counter\">" + nested + "</algorithm></kestova>", "elements nest more than 256 deep at line 2"},
        {"<kestova>\n<algorithm type=\"Counter\"" + attributes + "/></kestova>", "an element has more than 64 attributes at line 2"}};

    for (const auto &[xml, breach] : cases)
    {
        ConfigurationRun run;
        const std::string fileName(WriteFile("unparsable-run.xml", xml));
        EXPECT_EQ(STATUS_CODE_FAILURE, KestovaApi::ReadSettings(run.GetKestova(), fileName));
        // Compares the whole message, so any change to its wording must be made here too.
        EXPECT_EQ(fileName + ": not a usable XML file: " + breach, run.GetMessage());
        EXPECT_NE(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
        EXPECT_EQ(0u, run.m_nCounterRuns);
    }
}

TEST(RunConfiguration, GoodFileRunsItsAlgorithmsAndCanBeReadOnlyOnce)
{
    ConfigurationRun run;
    const std::string fileName(WriteFile("good-run.xml", "<kestova><IsMonitoringEnabled>1</IsMonitoringEnabled>"
                                                         "<algorithm type=\"Counter\"/><algorithm type=\"Counter\"/></kestova>"));
    // Fatal, because the checks below need the settings to have been read.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettings(run.GetKestova(), fileName)) << run.GetMessage();
    EXPECT_TRUE(run.GetKestova().GetSettings()->IsMonitoringEnabled());
    // The file does not mention this setting, so this checks the value it has when left out.
    EXPECT_FALSE(run.GetKestova().GetSettings()->ShouldDisplayAlgorithmInfo());
    ASSERT_EQ(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
    // Two unnamed algorithms of one type are separate entries, each run once in the single event:
    // 1 + 1 = 2.
    EXPECT_EQ(2u, run.m_nCounterRuns);

    // The file is the same good one, so the refusal can only come from the earlier read.
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaApi::ReadSettings(run.GetKestova(), fileName));
    EXPECT_NE(std::string::npos, run.GetMessage().find("already")) << run.GetMessage();
}
