#pragma once

#include <string>

namespace kestova
{

/// Makes arbitrary text (list and tree names) safe to place in XML/HTML and in JSON strings. Bytes that do not form
/// valid UTF-8, and control characters that XML cannot hold, become U+FFFD, so that the output always parses.
class TextEscaper
{
public:
    /// Text for XML character data and for attribute values in double or single quotes.
    static std::string ForXml(const std::string &text);

    /// Text for the inside of a JSON string (without the surrounding quotes).
    static std::string ForJson(const std::string &text);

    /// The text as valid UTF-8, invalid byte sequences replaced by U+FFFD.
    static std::string ToValidUtf8(const std::string &text);
};

} // namespace kestova
