/*
 * Checks how XML settings become values, and how lists of daughter algorithms and tools become
 * configured objects. The tests of plain values parse a small document in memory and compare the
 * status code and the target after the read. The list tests register factories with a framework
 * and give it a settings string. The framework then calls ReadSettings on the parent it creates,
 * and the parent leaves its results in a record owned by the test. Factories must be registered
 * before the settings are read, and the record must outlive the algorithms that refer to it.
 */
#include "Helpers/XmlHelper.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Settings held in memory: a root element whose children are the settings.
class Settings
{
public:
    explicit Settings(const std::string &children)
    {
        // The wrapper gives the document a single root, so a case may hold several siblings, bare
        // text or nothing at all.
        m_document.Parse(("<settings>" + children + "</settings>").c_str());
        EXPECT_FALSE(m_document.Error()) << children;
    }

    // The handle points into m_document, so it must not be used after this object is gone.
    TiXmlHandle GetHandle() { return TiXmlHandle(m_document.RootElement()); }

private:
    TiXmlDocument m_document;
};

template <typename T>
struct ReadCase
{
    // XML placed inside the root element; it also labels the case in a failure trace.
    std::string m_children;
    StatusCode m_statusCode;
    T m_value; ///< what the target holds afterwards
};

// Reads "Key" as a T for each case, starting from a fresh copy of initialValue. A NOT_FOUND row
// therefore repeats initialValue as its expected value, which proves that an absent key leaves the
// target alone. In a FAILURE row the expected value is compared for bool alone; for other types it
// is a placeholder.
template <typename T>
void CheckReadCases(const std::vector<ReadCase<T>> &cases, const T &initialValue)
{
    for (const ReadCase<T> &readCase : cases)
    {
        SCOPED_TRACE(readCase.m_children);
        Settings settings(readCase.m_children);
        T value(initialValue);
        EXPECT_EQ(readCase.m_statusCode, XmlHelper::ReadValue(settings.GetHandle(), "Key", value));

        // A failed numeric or string extraction may write to the target, as the stream decides; bool never does.
        if ((STATUS_CODE_FAILURE != readCase.m_statusCode) || std::is_same<T, bool>::value)
        {
            EXPECT_EQ(readCase.m_value, value);
        }
    }
}

} // namespace

TEST(XmlHelper, ReadsFloatsWithTheStreamsFormattedExtraction)
{
    // Extraction stops at the first character that cannot continue the number and ignores the
    // rest, so "12abc" gives 12. With two Key elements the first wins. An element that is present
    // but empty is a FAILURE, while a missing one is NOT_FOUND.
    CheckReadCases<float>({{"<Key>5.0</Key>", STATUS_CODE_SUCCESS, 5.f},
                           {"<Key>12abc</Key>", STATUS_CODE_SUCCESS, 12.f},
                           {"<Key>1e3</Key>", STATUS_CODE_SUCCESS, 1000.f},
                           {"<Key>  -2.5 </Key>", STATUS_CODE_SUCCESS, -2.5f},
                           {"<Key>abc</Key>", STATUS_CODE_FAILURE, -1.f},
                           {"<Other>3</Other>", STATUS_CODE_NOT_FOUND, -1.f},
                           {"<Key>7</Key><Key>8</Key>", STATUS_CODE_SUCCESS, 7.f},
                           {"<Key/>", STATUS_CODE_FAILURE, -1.f}},
                          -1.f);
}

TEST(XmlHelper, ReadsUnsignedIntegersUpToTheFirstNonDigit)
{
    CheckReadCases<unsigned int>({{"<Key>7.9</Key>", STATUS_CODE_SUCCESS, 7u},
                                  {"<Key>42</Key>", STATUS_CODE_SUCCESS, 42u},
                                  {"<Key>x</Key>", STATUS_CODE_FAILURE, 99u},
                                  {"<Key></Key>", STATUS_CODE_FAILURE, 99u},
                                  {"", STATUS_CODE_NOT_FOUND, 99u}},
                                 99u);
}

TEST(XmlHelper, RefusesANegativeNumberForAnUnsignedSettingRatherThanWrappingIt)
{
    // Wrapped to 32 bits, -1 would become 4294967295, a value accepted as genuine two rows further
    // down, and -4294967295 would become a harmless-looking 1. 4294967296 is one past the largest
    // 32-bit value and must fail too. A plus sign is allowed.
    CheckReadCases<unsigned int>({{"<Key>-1</Key>", STATUS_CODE_FAILURE, 99u},
                                  {"<Key> -7 </Key>", STATUS_CODE_FAILURE, 99u},
                                  {"<Key>-4294967295</Key>", STATUS_CODE_FAILURE, 99u},
                                  {"<Key>4294967295</Key>", STATUS_CODE_SUCCESS, 4294967295u},
                                  {"<Key>4294967296</Key>", STATUS_CODE_FAILURE, 99u},
                                  {"<Key>+3</Key>", STATUS_CODE_SUCCESS, 3u}},
                                 99u);
}

TEST(XmlHelper, CommentOrTextSpellingTheKeyDoesNotHideTheSetting)
{
    // The braced list holds character pointers, so the loop variable is a std::string to make the
    // concatenation below work. TinyXML comments and text are nodes whose value is their text, so
    // a lookup by value alone could stop at one of these instead of the Key element.
    for (const std::string before : {"<!--Key-->", "Key", "<!--Key-->Key<!--Key-->"})
    {
        SCOPED_TRACE(before);
        Settings settings(before + "<Key>2</Key><Flag>1</Flag>");
        float value(0.f);
        EXPECT_EQ(STATUS_CODE_SUCCESS, XmlHelper::ReadValue(settings.GetHandle(), "Key", value));
        EXPECT_EQ(2.f, value);

        FloatVector values;
        EXPECT_EQ(STATUS_CODE_SUCCESS, XmlHelper::ReadVectorOfValues(settings.GetHandle(), "Key", values));
        EXPECT_EQ(FloatVector{2.f}, values);

        // Repeats the check for a bool, this time with a comment spelling Flag ahead of the
        // element.
        Settings flagSettings("<!--Flag-->" + before + "<Flag>1</Flag>");
        bool flag(false);
        EXPECT_EQ(STATUS_CODE_SUCCESS, XmlHelper::ReadValue(flagSettings.GetHandle(), "Flag", flag));
        EXPECT_TRUE(flag);
    }
}

TEST(XmlHelper, ReadsStringsUpToTheFirstSpace)
{
    CheckReadCases<std::string>({{"<Key>two words</Key>", STATUS_CODE_SUCCESS, "two"},
                                 {"<Key>Input</Key>", STATUS_CODE_SUCCESS, "Input"},
                                 {"<Key>first</Key><Key>second</Key>", STATUS_CODE_SUCCESS, "first"},
                                 {"<Key/>", STATUS_CODE_FAILURE, "default"},
                                 {"", STATUS_CODE_NOT_FOUND, "default"}},
                                "default");
}

TEST(XmlHelper, ReadsOnlyTheFourExactBooleanTexts)
{
    // The starting value is the opposite of the expected one, so a read that reports success
    // without writing is caught. The second call starts from true for the same reason, and its
    // failing rows also show that true is left in place.
    CheckReadCases<bool>({{"<Key>true</Key>", STATUS_CODE_SUCCESS, true}, {"<Key>1</Key>", STATUS_CODE_SUCCESS, true}}, false);
    CheckReadCases<bool>({{"<Key>false</Key>", STATUS_CODE_SUCCESS, false},
                          {"<Key>0</Key>", STATUS_CODE_SUCCESS, false},
                          {"<Key>TRUE</Key>", STATUS_CODE_FAILURE, true},
                          {"<Key>True</Key>", STATUS_CODE_FAILURE, true},
                          {"<Key>yes</Key>", STATUS_CODE_FAILURE, true},
                          {"<Key/>", STATUS_CODE_FAILURE, true},
                          {"", STATUS_CODE_NOT_FOUND, true}},
                         true);
}

TEST(XmlHelper, BooleanTextWithASpaceBeforeItFails)
{
    // The parser trims such a space, so the text is built here as a program would.
    TiXmlElement root("settings");
    // LinkEndChild takes ownership of the node it is given, so the root on the stack deletes the
    // key and its text when it goes out of scope.
    TiXmlElement *const pKey(new TiXmlElement("Key"));
    pKey->LinkEndChild(new TiXmlText(" 1"));
    root.LinkEndChild(pKey);

    bool value(false);
    EXPECT_EQ(STATUS_CODE_FAILURE, XmlHelper::ReadValue(TiXmlHandle(&root), "Key", value));
    EXPECT_FALSE(value);
}

TEST(XmlHelper, VectorReadAppendsUntilTheFirstBadToken)
{
    Settings settings("<Key>1.5 2 x 4</Key><Good>3  4 </Good><Empty/>");
    // The 9 is there to show that reading appends to the vector and does not clear it.
    FloatVector values{9.f};
    EXPECT_EQ(STATUS_CODE_FAILURE, XmlHelper::ReadVectorOfValues(settings.GetHandle(), "Key", values));
    // 1.5 and 2 are stored before x stops the read, and they stay there despite the failure; the 4
    // is never reached. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    EXPECT_EQ((FloatVector{9.f, 1.5f, 2.f}), values);

    EXPECT_EQ(STATUS_CODE_SUCCESS, XmlHelper::ReadVectorOfValues(settings.GetHandle(), "Good", values));
    EXPECT_EQ((FloatVector{9.f, 1.5f, 2.f, 3.f, 4.f}), values);

    // An empty element is a valid list of no values, unlike in ReadValue, where it is a FAILURE.
    // Neither this read nor the one for the absent key changes the five values already held.
    EXPECT_EQ(STATUS_CODE_SUCCESS, XmlHelper::ReadVectorOfValues(settings.GetHandle(), "Empty", values));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, XmlHelper::ReadVectorOfValues(settings.GetHandle(), "Absent", values));
    EXPECT_EQ(5u, values.size());
}

TEST(XmlHelper, TokenizeAppendsTheNonEmptyPiecesInOrder)
{
    StringVector tokens{"kept"};
    XmlHelper::TokenizeString("  a bb  c ", tokens, " ");
    EXPECT_EQ((StringVector{"kept", "a", "bb", "c"}), tokens);

    // An empty string adds no token, and the doubled comma in the next call adds no empty one
    // between x and y.
    XmlHelper::TokenizeString("", tokens, " ");
    XmlHelper::TokenizeString("x,,y", tokens, ",");
    EXPECT_EQ((StringVector{"kept", "a", "bb", "c", "x", "y"}), tokens);
}

TEST(XmlHelper, StringConversionsRoundTrip)
{
    std::string text;
    // Conversion from a string skips leading space and stops at the next one, whereas TypeToString
    // keeps the whole text. A string with a space in it therefore does not survive a trip through
    // both.
    EXPECT_TRUE(StringToType(std::string(" word rest"), text));
    EXPECT_EQ("word", TypeToString(text));
    EXPECT_EQ("two words", TypeToString(std::string("two words")));

    unsigned int count(0);
    EXPECT_FALSE(StringToType(std::string(""), count));
}

namespace
{

/// A parent that reads its daughters (under "Daughters") and tools (under "Tools") in ReadSettings, and runs its
/// daughters by name in Run.
class ParentAlgorithm : public Algorithm
{
public:
    // What the parent saw, kept outside it so that the test can look at it after the framework has
    // created and configured the algorithm. The tool pointers are borrowed: nothing here deletes
    // them, and they must not be followed once the tools are gone.
    struct Record
    {
        StatusCode m_statusCode = STATUS_CODE_SUCCESS;
        StringVector m_algorithmNames;
        std::vector<AlgorithmTool *> m_tools;
    };

    explicit ParentAlgorithm(Record &record) : m_record(record) {}

private:
    // "Daughters" is required, but "Tools" is read only if that list succeeded and a Tools element
    // exists. The recorded status is thus that of the last list tried, and returning it lets a
    // test compare it with what the framework reports.
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        m_record.m_statusCode = XmlHelper::ProcessAlgorithmList(*this, xmlHandle, "Daughters", m_record.m_algorithmNames);

        if ((STATUS_CODE_SUCCESS == m_record.m_statusCode) && xmlHandle.FirstChildElement("Tools").Element())
            m_record.m_statusCode = XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, "Tools", m_record.m_tools);

        return m_record.m_statusCode;
    }

    StatusCode Run() override
    {
        // Stops at the first daughter that fails and passes its code on.
        for (const std::string &name : m_record.m_algorithmNames)
            RETURN_ON_FAILURE(KestovaContentApi::RunDaughterAlgorithm(*this, name));

        return STATUS_CODE_SUCCESS;
    }

    Record &m_record;
};

/// A daughter with one required setting, "Value"; it counts its runs.
class DaughterAlgorithm : public Algorithm
{
public:
    // The counter is shared by all daughters made by one factory, so it holds their total runs.
    explicit DaughterAlgorithm(unsigned int &nRuns) : m_nRuns(nRuns) {}

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // DaughterReadSettingsFailureIsReportedAndNamed expects this call's exact text in the
        // printed output, so rewording the expression here means changing that test as well.
        RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "Value", m_value));
        return STATUS_CODE_SUCCESS;
    }

    StatusCode Run() override
    {
        ++m_nRuns;
        return STATUS_CODE_SUCCESS;
    }

    unsigned int &m_nRuns;
    unsigned int m_value = 0;
};

/// A tool with one required setting, "Value".
class DaughterTool : public AlgorithmTool
{
public:
    // Public so that a test can check which settings reached which tool.
    unsigned int m_value = 0;

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "Value", m_value));
        return STATUS_CODE_SUCCESS;
    }
};

/// A framework with "Parent", "Daughter" and "Tool" registered, configured with one parent.
class ParentRun
{
public:
    // Registers the three factories, then configures the framework from a string, keeping both the
    // status and the printed output. Configuration failures are stored rather than asserted,
    // because several tests expect them.
    explicit ParentRun(const std::string &parentChildren) : m_harness(false)
    {
        class ParentFactory : public AlgorithmFactory
        {
        public:
            explicit ParentFactory(ParentAlgorithm::Record &record) : m_record(record) {}
            Algorithm *CreateAlgorithm() const override { return new ParentAlgorithm(m_record); }
            // Being a reference, it can still be passed on as non-const from the const
            // CreateAlgorithm.
            ParentAlgorithm::Record &m_record;
        };

        class DaughterFactory : public AlgorithmFactory
        {
        public:
            explicit DaughterFactory(unsigned int &nRuns) : m_nRuns(nRuns) {}
            Algorithm *CreateAlgorithm() const override { return new DaughterAlgorithm(m_nRuns); }
            unsigned int &m_nRuns;
        };

        class ToolFactory : public AlgorithmToolFactory
        {
        public:
            AlgorithmTool *CreateAlgorithmTool() const override { return new DaughterTool; }
        };

        const Kestova &kestova(m_harness.GetKestova());
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(kestova, "Parent", new ParentFactory(m_record)));
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmFactory(kestova, "Daughter", new DaughterFactory(m_nDaughterRuns)));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmToolFactory(kestova, "Tool", new ToolFactory));

        const std::string xml("<kestova><algorithm type=\"Parent\">" + parentChildren + "</algorithm></kestova>");
        // The file name given here is what the tests look for in the error message.
        m_output = CaptureStdout([&]() { m_statusCode = KestovaApi::ReadSettingsFromString(kestova, xml, "lists.xml"); });
    }

    const std::string &GetMessage() const { return KestovaApi::GetLastErrorMessage(m_harness.GetKestova()); }

    ParentAlgorithm::Record m_record;
    unsigned int m_nDaughterRuns = 0;
    StatusCode m_statusCode = STATUS_CODE_SUCCESS;
    std::string m_output;
    FrameworkHarness m_harness; ///< last, so that it goes first and its algorithms never outlive the record
};

} // namespace

TEST(XmlHelperLists, AbsentAlgorithmListIsNotFound)
{
    ParentRun run("");
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, run.m_record.m_statusCode);
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, run.m_statusCode);
    EXPECT_TRUE(run.m_record.m_algorithmNames.empty());
}

TEST(XmlHelperLists, AbsentToolListIsNotFound)
{
    // ParentAlgorithm skips a missing "Tools" element, so a separate algorithm is needed to ask
    // for the list unconditionally.
    class ToolReader : public Algorithm
    {
        StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
        {
            std::vector<AlgorithmTool *> tools;
            return XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, "Tools", tools);
        }

        StatusCode Run() override { return STATUS_CODE_SUCCESS; }
    };

    class ToolReaderFactory : public AlgorithmFactory
    {
        Algorithm *CreateAlgorithm() const override { return new ToolReader; }
    };

    FrameworkHarness harness(false);
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "ToolReader", new ToolReaderFactory));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, harness.Configure("<algorithm type=\"ToolReader\"/>", "", false));
}

TEST(XmlHelperLists, EmptyListsSucceedWithNoNames)
{
    // Both elements are present but have no children, which is a success, in contrast to the
    // NOT_FOUND of an absent list.
    ParentRun run("<Daughters/><Tools/>");
    EXPECT_EQ(STATUS_CODE_SUCCESS, run.m_statusCode);
    EXPECT_TRUE(run.m_record.m_algorithmNames.empty());
    EXPECT_TRUE(run.m_record.m_tools.empty());
}

TEST(XmlHelperLists, DaughtersAndToolsAreConfiguredInOrderAndDaughtersRunByName)
{
    // Comments spelling the list names do not hide the lists.
    ParentRun run(
        "<!--Daughters--><Daughters><algorithm type=\"Daughter\"><Value>1</Value></algorithm>"
        "<algorithm type=\"Daughter\" name=\"Second\"><Value>2</Value></algorithm></Daughters>"
        "<!--Tools--><Tools><tool type=\"Tool\"><Value>5</Value></tool><tool type=\"Tool\"><Value>6</Value></tool></Tools>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, run.m_statusCode) << run.GetMessage();
    // The first daughter has no name attribute and gets one built from its type; the second keeps
    // the name it was given.
    EXPECT_EQ((StringVector{"Daughter_1", "Second"}), run.m_record.m_algorithmNames);
    // Must stop the test on a mismatch, since the lines below index the vector.
    ASSERT_EQ(2u, run.m_record.m_tools.size());
    EXPECT_EQ(5u, dynamic_cast<DaughterTool &>(*run.m_record.m_tools[0]).m_value);
    EXPECT_EQ(6u, dynamic_cast<DaughterTool &>(*run.m_record.m_tools[1]).m_value);
    // The type is the one registered and used in the XML, not the C++ class name.
    EXPECT_EQ("Tool", run.m_record.m_tools[0]->GetType());

    // Processing an event runs the parent, which runs its two daughters by name, hence a count of
    // 2.
    ASSERT_EQ(STATUS_CODE_SUCCESS, run.m_harness.ProcessEvent());
    EXPECT_EQ(2u, run.m_nDaughterRuns);
}

TEST(XmlHelperLists, FailingDaughterOrToolFailsTheParentWithItsCode)
{
    // The codes tell the causes apart: a missing required setting and an unregistered type are
    // both NOT_FOUND, an unreadable value is a FAILURE, and a child that is not an algorithm
    // element is an INVALID_PARAMETER. The tool rows need an empty Daughters element, or the
    // parent would fail before reaching its tools.
    const std::vector<std::pair<std::string, StatusCode>> cases{
        {"<Daughters><algorithm type=\"Daughter\"/></Daughters>", STATUS_CODE_NOT_FOUND},
        {"<Daughters><algorithm type=\"Daughter\"><Value>x</Value></algorithm></Daughters>", STATUS_CODE_FAILURE},
        {"<Daughters><algorithm type=\"NoSuchType\"/></Daughters>", STATUS_CODE_NOT_FOUND},
        {"<Daughters><Value>1</Value></Daughters>", STATUS_CODE_INVALID_PARAMETER},
        {"<Daughters/><Tools><tool type=\"Tool\"><Value>x</Value></tool></Tools>", STATUS_CODE_FAILURE},
        {"<Daughters/><Tools><tool type=\"NoSuchTool\"/></Tools>", STATUS_CODE_NOT_FOUND}};

    for (const auto &childrenAndCode : cases)
    {
        SCOPED_TRACE(childrenAndCode.first);
        ParentRun run(childrenAndCode.first);
        // The same code is expected at both levels: what the list call returned inside the parent,
        // and what reading the settings returned to the caller.
        EXPECT_EQ(childrenAndCode.second, run.m_record.m_statusCode);
        EXPECT_EQ(childrenAndCode.second, run.m_statusCode);
        EXPECT_TRUE(run.m_record.m_algorithmNames.empty());
        EXPECT_TRUE(run.m_record.m_tools.empty());
        EXPECT_NE(std::string::npos, run.GetMessage().find("lists.xml")) << run.GetMessage();
        EXPECT_NE(std::string::npos, run.GetMessage().find("<algorithm type=\"Parent\">")) << run.GetMessage();
    }
}

TEST(XmlHelperLists, DaughterReadSettingsFailureIsReportedAndNamed)
{
    ParentRun run("<Daughters><algorithm type=\"Daughter\"/></Daughters>");
    // Comparing with 0 rather than npos demands that the report be the very first thing printed,
    // ahead of any report from the parent.
    EXPECT_EQ(0u, run.m_output.find("XmlHelper::ReadValue(xmlHandle, \"Value\", m_value) return STATUS_CODE_NOT_FOUND\n"))
        << run.m_output;
    // The message names the daughter's own element, so the failure can be traced below the parent.
    EXPECT_NE(std::string::npos, run.GetMessage().find("<algorithm type=\"Daughter\">")) << run.GetMessage();
}
