/*
 * Checks the text of the status codes, what StatusCodeException carries, and how the
 * RETURN_ON_FAILURE macros act on the function they stand in: one evaluation, an early return for
 * a code they do not accept, and a three-line report on standard output. Command supplies the code
 * and counts the evaluations. StrictlyChecked and LenientlyChecked hold one macro each and note
 * its line in a global, from which the expected report is put together afterwards. This header is
 * included first, so it has to compile without help from the others.
 */
#include "Kestova/StatusCodes.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

// getline drops the newline and adds no empty entry after a final one, so a report of three ended
// lines gives exactly 3 entries. Empty text gives none.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);

    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

/// A command that counts its calls and returns a given code.
class Command
{
public:
    explicit Command(const StatusCode statusCode) : m_statusCode(statusCode) {}

    // The arguments are not used; they put quotes, a comma and a number into the source text that
    // the report has to repeat.
    StatusCode Call(const std::string &, const int)
    {
        ++m_nCalls;
        return m_statusCode;
    }

    unsigned int m_nCalls = 0;

private:
    const StatusCode m_statusCode;
};

// Set by the two functions below each time they run, so they hold a line number only after the
// call.
int g_strictLine(0);
int g_lenientLine(0);

StatusCode StrictlyChecked(Command &command, bool &hasContinued)
{
    // The macro has to stay on the very next line. A line put between them would make the noted
    // number one too small.
    g_strictLine = __LINE__ + 1;
    RETURN_ON_FAILURE(command.Call("Key", 3));
    // Reached only if the macro did not return, which is how the tests see an early return apart
    // from its code.
    hasContinued = true;
    return STATUS_CODE_SUCCESS;
}

StatusCode LenientlyChecked(Command &command, bool &hasContinued)
{
    g_lenientLine = __LINE__ + 1;
    // STATUS_CODE_NOT_FOUND is accepted here, so the function goes on and returns success in its
    // place.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(command.Call("Key", 3));
    hasContinued = true;
    return STATUS_CODE_SUCCESS;
}

struct CheckCase
{
    bool m_isLenient;
    StatusCode m_commandResult;
    // Stands for the early return as well as the printed report, since the macros do both or
    // neither.
    bool m_shouldReport;
};

} // namespace

TEST(StatusCodes, TextIsTheEnumeratorNameAndUnknownOutsideTheCodes)
{
    // Plain integers fix the numeric values along with the names, so reordering the enumerators
    // fails here. NUMBER_OF_STATUS_CODES has no text of its own although it is an enumerator, and
    // the negative values test the lower bound.
    const std::vector<std::pair<int, std::string>> cases{{0, "STATUS_CODE_SUCCESS"},
                                                         {1, "STATUS_CODE_FAILURE"},
                                                         {2, "STATUS_CODE_NOT_FOUND"},
                                                         {3, "STATUS_CODE_NOT_INITIALIZED"},
                                                         {4, "STATUS_CODE_ALREADY_INITIALIZED"},
                                                         {5, "STATUS_CODE_ALREADY_PRESENT"},
                                                         {6, "STATUS_CODE_OUT_OF_RANGE"},
                                                         {7, "STATUS_CODE_NOT_ALLOWED"},
                                                         {8, "STATUS_CODE_INVALID_PARAMETER"},
                                                         {9, "STATUS_CODE_UNCHANGED"},
                                                         {NUMBER_OF_STATUS_CODES, "UNKNOWN"},
                                                         {11, "UNKNOWN"},
                                                         {-1, "UNKNOWN"},
                                                         {std::numeric_limits<int>::min(), "UNKNOWN"}};

    // Only an enumeration with a fixed underlying type holds every value of that type; for any other, a value
    // outside its enumerators' range is undefined behaviour before StatusCodeToString sees it.
    static_assert(std::is_same_v<int, std::underlying_type_t<StatusCode>>);

    for (const auto &valueAndText : cases)
        EXPECT_EQ(valueAndText.second, StatusCodeToString(static_cast<StatusCode>(valueAndText.first))) << valueAndText.first;

    EXPECT_EQ(10, NUMBER_OF_STATUS_CODES);
}

TEST(StatusCodes, ExceptionCarriesItsCodeAndAnEmptyBackTrace)
{
    try
    {
        throw StatusCodeException(STATUS_CODE_OUT_OF_RANGE);
    }
    catch (const StatusCodeException &exception)
    {
        EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, exception.GetStatusCode());
        EXPECT_TRUE(exception.GetBackTrace().empty());
        // With an empty back trace the text is the name of the code and nothing more.
        EXPECT_EQ("STATUS_CODE_OUT_OF_RANGE", exception.ToString());
    }
}

TEST(StatusCodes, ChecksRunTheCommandOnceAndReportOnlyWhatTheyDoNotAccept)
{
    // STATUS_CODE_NOT_FOUND is the code on which the two macros differ: the strict one reports it,
    // the lenient one does not. Other failures are reported by the lenient one too.
    const std::vector<CheckCase> cases{{false, STATUS_CODE_SUCCESS, false},  {true, STATUS_CODE_SUCCESS, false},
                                       {false, STATUS_CODE_NOT_FOUND, true}, {true, STATUS_CODE_NOT_FOUND, false},
                                       {false, STATUS_CODE_FAILURE, true},   {true, STATUS_CODE_INVALID_PARAMETER, true},
                                       {true, STATUS_CODE_NOT_ALLOWED, true}};

    for (const CheckCase &checkCase : cases)
    {
        SCOPED_TRACE(std::string(checkCase.m_isLenient ? "lenient " : "strict ") + StatusCodeToString(checkCase.m_commandResult));
        Command command(checkCase.m_commandResult);
        bool hasContinued(false);
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        const std::string output(CaptureStdout(
            [&]() {
                statusCode =
                    checkCase.m_isLenient ? LenientlyChecked(command, hasContinued) : StrictlyChecked(command, hasContinued);
            }));

        // A macro that evaluated its argument once for the test and again for the report would
        // give 2.
        EXPECT_EQ(1u, command.m_nCalls);
        EXPECT_EQ(!checkCase.m_shouldReport, hasContinued);
        EXPECT_EQ(checkCase.m_shouldReport ? checkCase.m_commandResult : STATUS_CODE_SUCCESS, statusCode);

        if (!checkCase.m_shouldReport)
        {
            EXPECT_EQ("", output);
            continue;
        }

        // Read only now, because the call above has just set it.
        const int line(checkCase.m_isLenient ? g_lenientLine : g_strictLine);
        const std::string functionName(checkCase.m_isLenient ? "LenientlyChecked" : "StrictlyChecked");
        // The first line repeats the checked expression as it is written in the source, quotes and
        // spacing included, followed by the code it gave.
        const std::string expected("command.Call(\"Key\", 3) return " + StatusCodeToString(checkCase.m_commandResult) + "\n" +
                                   "    in function: " + functionName + "\n" + "    in file:     " + __FILE__ +
                                   " line#: " + std::to_string(line) + "\n");
        EXPECT_EQ(expected, output);
    }
}

TEST(StatusCodes, ReportNamesTheMemberFunctionWithoutItsClass)
{
    class Checker
    {
    public:
        StatusCode Run() const
        {
            // The expression is the enumerator itself, so the same name appears on both sides of
            // "return" in the report.
            RETURN_ON_FAILURE(STATUS_CODE_UNCHANGED);
            return STATUS_CODE_SUCCESS;
        }
    };

    const std::vector<std::string> lines(SplitLines(CaptureStdout([]() { EXPECT_EQ(STATUS_CODE_UNCHANGED, Checker().Run()); })));
    // Fatal, since the entries are indexed next. The third line, with file and line number, is
    // only counted here.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("STATUS_CODE_UNCHANGED return STATUS_CODE_UNCHANGED", lines[0]);
    EXPECT_EQ("    in function: Run", lines[1]);
}
