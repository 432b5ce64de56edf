/*
 * Turns arbitrary bytes into text for XML and JSON in two passes. ToValidUtf8 walks the input
 * sequence by sequence, asking ValidSequenceLength how far to copy, and both escapers start from
 * its result. They can then go byte by byte: the characters they change are all ASCII, and no byte
 * of a multi-byte sequence is below 0x80. No state is kept between calls.
 */
#include "TextEscaper.h"

#include <cstdio>

namespace kestova
{

namespace
{

const char *const REPLACEMENT_CHARACTER("\xEF\xBF\xBD");

/// Length of the valid UTF-8 sequence starting at position i, or 0 if the bytes there are not one.
std::size_t ValidSequenceLength(const std::string &text, const std::size_t i)
{
    const unsigned char c0(static_cast<unsigned char>(text[i]));

    if (c0 < 0x80)
        return 1;

    std::size_t length(0);
    unsigned int codePoint(0);

    // 0xC0 and 0xC1 could only start overlong two-byte forms and are left out here, so the later
    // overlong check needs no case for length 2.
    if ((c0 >= 0xC2) && (c0 <= 0xDF))
    {
        length = 2;
        codePoint = c0 & 0x1F;
    }
    else if ((c0 >= 0xE0) && (c0 <= 0xEF))
    {
        length = 3;
        codePoint = c0 & 0x0F;
    }
    else if ((c0 >= 0xF0) && (c0 <= 0xF4))
    {
        length = 4;
        codePoint = c0 & 0x07;
    }
    else
    {
        return 0;
    }

    // A sequence cut off by the end of the text is invalid; this also keeps the loop below within
    // the string.
    if (i + length > text.size())
        return 0;

    for (std::size_t k = 1; k < length; ++k)
    {
        const unsigned char c(static_cast<unsigned char>(text[i + k]));

        if ((c & 0xC0) != 0x80)
            return 0;

        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the
        // euro sign.
        codePoint = (codePoint << 6) | (c & 0x3F);
    }

    // E0 80 AF decodes to 0x2F, which fits in one byte, so it is refused as overlong.
    const bool isOverlong((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000));
    const bool isSurrogate((codePoint >= 0xD800) && (codePoint <= 0xDFFF));

    if (isOverlong || isSurrogate || (codePoint > 0x10FFFF))
        return 0;

    return length;
}

} // namespace

std::string TextEscaper::ToValidUtf8(const std::string &text)
{
    std::string result;
    result.reserve(text.size());

    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length(ValidSequenceLength(text, i));

        if (length == 0)
        {
            result += REPLACEMENT_CHARACTER;
            // Only one byte is skipped, so a valid character right after a broken start survives:
            // E2 82 41 becomes two replacement characters and "A".
            ++i;
            continue;
        }

        result.append(text, i, length);
        i += length;
    }

    return result;
}

std::string TextEscaper::ForXml(const std::string &text)
{
    const std::string valid(ToValidUtf8(text));
    std::string result;
    result.reserve(valid.size());

    for (const char c : valid)
    {
        switch (c)
        {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        case '\t':
        case '\n':
        case '\r':
            result += c;
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and count as control characters.
            if ((static_cast<unsigned char>(c) < 0x20) || (c == 0x7F))
                result += REPLACEMENT_CHARACTER;
            else
                result += c;
        }
    }

    return result;
}

std::string TextEscaper::ForJson(const std::string &text)
{
    const std::string valid(ToValidUtf8(text));
    std::string result;
    result.reserve(valid.size());

    for (const char c : valid)
    {
        switch (c)
        {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        // A JSON parser turns these escapes back into the same characters, but in an HTML script
        // element the text cannot form a closing tag.
        case '<':
            result += "\\u003c";
            break;
        case '>':
            result += "\\u003e";
            break;
        case '&':
            result += "\\u0026";
            break;
        default:
            if ((static_cast<unsigned char>(c) < 0x20) || (c == 0x7F))
            {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned int>(static_cast<unsigned char>(c)));
                result += buffer;
            }
            else
            {
                result += c;
            }
        }
    }

    return result;
}

} // namespace kestova
