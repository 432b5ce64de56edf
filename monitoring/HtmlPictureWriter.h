#pragma once

#include "DisplayList.h"

#include <string>
#include <vector>

namespace kestova
{

/// Draws the lists of one event as a self-contained HTML page: a legend with each list's name, colour and count (and
/// a switch to show or hide it), and two projections, x-y and z-x, drawn on canvases by the page's script from compact
/// data embedded in it (positions as little-endian 32-bit floats in base64, each distinct hit position once). The views
/// zoom and pan; hovering a mark tells what it is. The page is also well-formed XML, so that it can be checked with an
/// XML parser.
class HtmlPictureWriter
{
public:
    /// The page's text; title names the event.
    static std::string Render(const std::vector<DisplayList> &displayLists, const std::string &title);
};

} // namespace kestova
