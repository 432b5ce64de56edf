#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova
{

/// Limits that XML from outside (run configurations, event files) must keep before it is parsed, far beyond what a
/// configuration or an event needs: TinyXML parses and deletes nested elements recursively, so deep nesting overflows
/// the stack, and it checks each attribute against every earlier one of its element, so many attributes take
/// quadratic time.
constexpr unsigned int MAX_XML_NESTING_DEPTH = 256;
constexpr unsigned int MAX_XML_ATTRIBUTES = 64;

/// What in the text breaks a limit ("elements nest more than 256 deep at line 3", "an element has more than 64
/// attributes at line 3"); empty when nothing does. Every start tag not yet closed counts towards the depth, whether
/// or not it is ever closed; comments, CDATA sections, processing instructions, declarations and quoted attribute
/// values are skipped.
std::string FindXmlLimitBreach(const std::string_view text, const unsigned int maxDepth = MAX_XML_NESTING_DEPTH,
                               const unsigned int maxAttributes = MAX_XML_ATTRIBUTES);

/// One piece of XML text, as the limits see it: a run of characters up to the next '<', or one piece of markup.
struct XmlPiece
{
    enum Kind
    {
        TEXT,
        START_TAG,
        EMPTY_ELEMENT_TAG,
        END_TAG,
        OTHER_MARKUP ///< a comment, a CDATA section, a processing instruction or a declaration
    };

    Kind m_kind = TEXT;
    std::size_t m_end = 0;          ///< just past the piece, or the end of the text when it ends inside the piece
    unsigned int m_nAttributes = 0; ///< of a start tag, as far as the text holds it
    bool m_isComplete = false;      ///< whether the text holds the whole piece
};

/// The piece that begins at text[position].
XmlPiece ReadXmlPiece(const std::string_view text, const std::size_t position);

/// Walks the element whose start tag begins at text[0], inside outerDepth elements, as FindXmlLimitBreach would walk
/// the whole text: true with elementEnd just past its end, false when the text ends first or a limit is broken, which
/// breach then tells, lines counted from firstLine.
bool FindXmlElementEnd(const std::string_view text, const unsigned int outerDepth, const unsigned int firstLine,
                       std::size_t &elementEnd, std::string &breach);

} // namespace kestova
