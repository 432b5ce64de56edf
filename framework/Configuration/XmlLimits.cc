/*
 * Scans XML text piece by piece, without building a tree, for nesting or attribute counts beyond
 * the limits. ReadXmlPiece classifies the piece at a position and gives its end, where the two
 * walkers read the next one while they count the depth. FindXmlLimitBreach covers a whole text,
 * FindXmlElementEnd a single element. No state is kept between calls.
 */
#include "Configuration/XmlLimits.h"

#include <algorithm>

namespace kestova
{

namespace
{

/// The position just past the first occurrence of the marker from position on; the end of the text if there is none.
std::size_t SkipPast(const std::string_view text, const std::size_t position, const std::string_view marker, bool &isFound)
{
    const std::size_t found(text.find(marker, position));
    isFound = (std::string_view::npos != found);
    return isFound ? found + marker.size() : text.size();
}

std::string AtLine(const std::string_view text, const std::size_t position, const unsigned int firstLine)
{
    return " at line " +
           std::to_string(firstLine + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

/// The breach that the piece at position makes, at the depth reached with it; empty when none.
std::string FindBreach(const std::string_view text, const std::size_t position, const XmlPiece &piece, const unsigned int depth,
                       const unsigned int maxDepth, const unsigned int maxAttributes, const unsigned int firstLine)
{
    if (piece.m_nAttributes > maxAttributes)
        return "an element has more than " + std::to_string(maxAttributes) + " attributes" + AtLine(text, position, firstLine);

    // An empty element does not raise the depth, so with a limit of 256 one inside 256 open
    // elements passes, while a 257th start tag is a breach.
    if ((XmlPiece::START_TAG == piece.m_kind) && (depth > maxDepth))
        return "elements nest more than " + std::to_string(maxDepth) + " deep" + AtLine(text, position, firstLine);

    return std::string();
}

} // namespace

// The position must lie inside the text. The end returned is always beyond it, which is what lets
// the callers' loops finish.
XmlPiece ReadXmlPiece(const std::string_view text, const std::size_t position)
{
    XmlPiece piece;

    if ('<' != text[position])
    {
        const std::size_t found(text.find('<', position));
        piece.m_isComplete = (std::string_view::npos != found);
        piece.m_end = piece.m_isComplete ? found : text.size();
        return piece;
    }

    piece.m_kind = XmlPiece::OTHER_MARKUP;

    // The longer openings are tested first, because a comment and a CDATA section also begin with
    // "<!".
    if (0 == text.compare(position, 4, "<!--"))
    {
        piece.m_end = SkipPast(text, position + 4, "-->", piece.m_isComplete);
    }
    else if (0 == text.compare(position, 9, "<![CDATA["))
    {
        piece.m_end = SkipPast(text, position + 9, "]]>", piece.m_isComplete);
    }
    else if (0 == text.compare(position, 2, "<?"))
    {
        piece.m_end = SkipPast(text, position + 2, "?>", piece.m_isComplete);
    }
    else if ((0 == text.compare(position, 2, "<!")) || (0 == text.compare(position, 2, "</")))
    {
        if ('/' == text[position + 1])
            piece.m_kind = XmlPiece::END_TAG;

        piece.m_end = SkipPast(text, position + 2, ">", piece.m_isComplete);
    }
    else
    {
        // A start tag, up to its '>': quoted attribute values may hold one, and each '=' outside them is an attribute.
        char quote('\0');
        std::size_t end(position + 1);

        // In <a b="x>y" c='1'/> the '>' between quotes is passed over, two '=' are counted, and
        // the '/' before the last '>' makes it an empty element.
        while ((end < text.size()) && (quote || ('>' != text[end])))
        {
            if (quote && (quote == text[end]))
            {
                quote = '\0';
            }
            else if (!quote && (('"' == text[end]) || ('\'' == text[end])))
            {
                quote = text[end];
            }
            else if (!quote && ('=' == text[end]))
            {
                ++piece.m_nAttributes;
            }

            ++end;
        }

        piece.m_isComplete = (end < text.size());
        // A tag cut off by the end of the text counts as a start tag, even when its last character
        // is '/'.
        piece.m_kind = (piece.m_isComplete && ('/' == text[end - 1])) ? XmlPiece::EMPTY_ELEMENT_TAG : XmlPiece::START_TAG;
        piece.m_end = std::min(end + 1, text.size());
    }

    return piece;
}

std::string FindXmlLimitBreach(const std::string_view text, const unsigned int maxDepth, const unsigned int maxAttributes)
{
    unsigned int depth(0);

    for (std::size_t position = 0; position < text.size();)
    {
        const XmlPiece piece(ReadXmlPiece(text, position));

        if (XmlPiece::START_TAG == piece.m_kind)
        {
            ++depth;
        }
        else if (XmlPiece::END_TAG == piece.m_kind)
        {
            // A stray end tag leaves the depth at 0; the unsigned count would otherwise wrap to a
            // huge value.
            depth = (depth > 0) ? depth - 1 : 0;
        }

        const std::string breach(FindBreach(text, position, piece, depth, maxDepth, maxAttributes, 1));

        if (!breach.empty())
            return breach;

        position = piece.m_end;
    }

    return std::string();
}

bool FindXmlElementEnd(const std::string_view text, const unsigned int outerDepth, const unsigned int firstLine,
                       std::size_t &elementEnd, std::string &breach)
{
    unsigned int depth(0);

    for (std::size_t position = 0; position < text.size();)
    {
        const XmlPiece piece(ReadXmlPiece(text, position));

        if (XmlPiece::START_TAG == piece.m_kind)
        {
            ++depth;
        }
        else if (XmlPiece::END_TAG == piece.m_kind)
        {
            // The text begins with a start tag and the walk returns once the depth is back at 0,
            // so an end tag reached here finds at least 1.
            --depth;
        }

        breach = FindBreach(text, position, piece, outerDepth + depth, MAX_XML_NESTING_DEPTH, MAX_XML_ATTRIBUTES, firstLine);

        // The breach stays empty when the text merely ends inside a piece, which lets the caller
        // tell that from a broken limit.
        if (!breach.empty() || !piece.m_isComplete)
            return false;

        // Also true after the first piece when that is an empty element: <a/> ends at 4.
        if (0 == depth)
        {
            elementEnd = piece.m_end;
            return true;
        }

        position = piece.m_end;
    }

    return false;
}

} // namespace kestova
