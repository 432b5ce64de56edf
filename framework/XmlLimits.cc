/*
 * Measures nesting depth and attribute counts in raw XML text in one forward pass, without
 * building a tree or recursing. The scan goes from one '<' to the next, skips markup that is not
 * an element, and tracks depth from start and end tags. Tag names are not compared, so it does not
 * check that the XML is well formed.
 */
#include "XmlLimits.h"

#include <algorithm>

namespace kestova
{

namespace
{

/// The position just past the first occurrence of the marker from position on; the end of the text if there is none.
std::size_t SkipPast(const std::string &text, const std::size_t position, const char *const pMarker, const std::size_t markerSize)
{
    // Markup that never ends gives the end of the text, where the next search for '<' finds
    // nothing and the scan stops.
    const std::size_t found(text.find(pMarker, position, markerSize));
    return (std::string::npos == found) ? text.size() : found + markerSize;
}

std::string AtLine(const std::string &text, const std::size_t position)
{
    return " at line " + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

} // namespace

std::string FindXmlLimitBreach(const std::string &text, const unsigned int maxDepth, const unsigned int maxAttributes)
{
    unsigned int depth(0);
    std::size_t position(0);

    while (std::string::npos != (position = text.find('<', position)))
    {
        const std::size_t tagStart(position);

        // Comments and CDATA come before the general "<!" case, which would stop at the first '>'
        // inside them.
        if (0 == text.compare(position, 4, "<!--"))
        {
            position = SkipPast(text, position + 4, "-->", 3);
        }
        else if (0 == text.compare(position, 9, "<![CDATA["))
        {
            position = SkipPast(text, position + 9, "]]>", 3);
        }
        else if (0 == text.compare(position, 2, "<?"))
        {
            position = SkipPast(text, position + 2, "?>", 2);
        }
        else if ((0 == text.compare(position, 2, "<!")) || (0 == text.compare(position, 2, "</")))
        {
            // Surplus end tags keep the depth at 0, as the unsigned count would wrap below it.
            if ('/' == text[position + 1])
                depth = (depth > 0) ? depth - 1 : 0;

            position = SkipPast(text, position + 2, ">", 1);
        }
        else
        {
            // A start tag, up to its '>': quoted attribute values may hold one, and each '=' outside them is an attribute.
            char quote('\0');
            unsigned int nAttributes(0);
            ++position;

            while ((position < text.size()) && (quote || ('>' != text[position])))
            {
                // Only the quote that opened a value closes it, so the apostrophe in "it's" does
                // not end it.
                if (quote && (quote == text[position]))
                {
                    quote = '\0';
                }
                else if (!quote && (('"' == text[position]) || ('\'' == text[position])))
                {
                    quote = text[position];
                }
                else if (!quote && ('=' == text[position]) && (++nAttributes > maxAttributes))
                {
                    return "an element has more than " + std::to_string(maxAttributes) + " attributes" + AtLine(text, tagStart);
                }

                ++position;
            }

            // A tag cut off by the end of the text counts as an open element.
            const bool isEmptyElement((position < text.size()) && ('/' == text[position - 1]));

            // With maxDepth 2, <a><b><c> is refused at c, but <a><b><c/> passes because an empty
            // element adds no depth.
            if (!isEmptyElement && (++depth > maxDepth))
                return "elements nest more than " + std::to_string(maxDepth) + " deep" + AtLine(text, tagStart);

            // Steps past the '>', but not beyond the end when the tag was cut off.
            position = std::min(position + 1, text.size());
        }
    }

    return std::string();
}

} // namespace kestova
