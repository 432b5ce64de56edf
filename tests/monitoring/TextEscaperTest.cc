/*
 * Checks the text escapers for UTF-8, XML and JSON on fixed strings. All three put the replacement
 * character in place of bytes that are not valid UTF-8 or that the target format is not given,
 * except that JSON writes control characters as codes.
 */
#include "TextEscaper.h"

#include <gtest/gtest.h>

using namespace kestova;

namespace
{

// U+FFFD, the Unicode replacement character, in UTF-8.
const std::string REPLACEMENT("\xEF\xBF\xBD");

} // namespace

TEST(TextEscaper, KeepsValidUtf8AndReplacesEachBadByte)
{
    // Each bad byte gives its own replacement: the cut sequence of two bytes gives two, the
    // surrogate of three gives three. The explicit length 9 keeps the zero byte, where a plain
    // literal would end.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + REPLACEMENT + "b"},
        {"cut \xE2\x82", "cut " + REPLACEMENT + REPLACEMENT},
        {"overlong \xC0\xAF", "overlong " + REPLACEMENT + REPLACEMENT},
        {"overlong \xE0\x80\xAF", "overlong " + REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {"surrogate \xED\xA0\x80", "surrogate " + REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {"beyond \xF4\x90\x80\x80", "beyond " + REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {std::string("zero\0byte", 9), std::string("zero\0byte", 9)}};

    for (const auto &testCase : cases)
        EXPECT_EQ(testCase.second, TextEscaper::ToValidUtf8(testCase.first)) << testCase.first;
}

TEST(TextEscaper, EscapesMarkupAndDropsWhatXmlCannotHold)
{
    EXPECT_EQ("&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;", TextEscaper::ForXml("<a href=\"x\">&'</a>"));
    EXPECT_EQ("tab\tline\n" + REPLACEMENT + REPLACEMENT + REPLACEMENT,
              TextEscaper::ForXml(std::string("tab\tline\n\x01\x7F\0", 12)));
}

TEST(TextEscaper, EscapesJsonStringsWithControlCharactersAsCodes)
{
    // The < of a closing script tag becomes a code, so the string cannot end a script element in
    // HTML.
    EXPECT_EQ("\\\"q\\\" \\\\ \\n\\t\\u0001\\u0000 \\u003c/script\\u003e",
              TextEscaper::ForJson(std::string("\"q\" \\ \n\t\x01\0 </script>", 20)));
    EXPECT_EQ("caf\xC3\xA9" + REPLACEMENT, TextEscaper::ForJson("caf\xC3\xA9\xFF"));
}
