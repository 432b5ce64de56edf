#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace kestova
{

/// The white space of XML: space, tab, line feed and carriage return.
inline bool IsXmlWhiteSpace(const char c)
{
    return (' ' == c) || ('\t' == c) || ('\n' == c) || ('\r' == c);
}

/// The position after the white space from position on.
inline std::size_t SkipXmlWhiteSpace(const std::string_view text, std::size_t position)
{
    while ((position < text.size()) && IsXmlWhiteSpace(text[position]))
        ++position;

    return position;
}

/// The text without the white space around it.
inline std::string_view TrimXmlText(const std::string_view text)
{
    std::size_t begin(SkipXmlWhiteSpace(text, 0)), end(text.size());

    while ((end > begin) && IsXmlWhiteSpace(text[end - 1]))
        --end;

    return text.substr(begin, end - begin);
}

/// The number that the whole text spells; false, with t unchanged, for an empty text or one holding anything more.
template <typename T>
bool XmlTextToNumber(const std::string_view text, T &t)
{
    T value{};
    const char *const pEnd(text.data() + text.size());
    const std::from_chars_result result(std::from_chars(text.data(), pEnd, value));

    if (text.empty() || (std::errc() != result.ec) || (pEnd != result.ptr))
        return false;

    t = value;
    return true;
}

} // namespace kestova
