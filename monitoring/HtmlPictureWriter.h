#pragma once

#include "DisplayList.h"

#include <string>
#include <vector>

namespace kestova
{

/// Draws the lists of one event as a self-contained HTML page holding two SVG projections (x-y and z-x), a legend
/// with each list's name, colour and count, and a hover title on every drawn element. The page is also well-formed
/// XML, so that it can be checked with an XML parser.
class HtmlPictureWriter
{
public:
    /// The page's text; title names the event.
    static std::string Render(const std::vector<DisplayList> &displayLists, const std::string &title);
};

} // namespace kestova
