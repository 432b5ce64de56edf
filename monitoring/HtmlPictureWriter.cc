#include "HtmlPictureWriter.h"

#include "ColorPalette.h"
#include "TextEscaper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kestova
{

namespace
{

const float VIEW_SIZE(600.f);
const float PLOT_LEFT(60.f);
const float PLOT_RIGHT(580.f);
const float PLOT_TOP(20.f);
const float PLOT_BOTTOM(540.f);
const float HIT_RADIUS(4.f);
const float CROSS_HALF_SIZE(5.f);

// Far from the origin, a tick step can be below the precision of the tick values; the count bounds the loop then.
const unsigned int MAX_TICKS(20);

/// Which two coordinates a projection shows: horizontal first, vertical second.
enum class Projection
{
    XY,
    ZX
};

float Horizontal(const DisplayList::Point &point, const Projection projection)
{
    return (projection == Projection::XY) ? point.m_x : point.m_z;
}

float Vertical(const DisplayList::Point &point, const Projection projection)
{
    return (projection == Projection::XY) ? point.m_y : point.m_x;
}

bool IsFinite(const DisplayList::Point &point)
{
    return std::isfinite(point.m_x) && std::isfinite(point.m_y) && std::isfinite(point.m_z);
}

/// Maps world coordinates (mm) of one projection onto the plot area, with the same scale on both axes.
class ViewFrame
{
public:
    ViewFrame(const std::vector<DisplayList> &displayLists, const Projection projection)
    {
        float minH(std::numeric_limits<float>::max()), maxH(std::numeric_limits<float>::lowest());
        float minV(minH), maxV(maxH);

        const auto include(
            [&](const DisplayList::Point &point)
            {
                if (!IsFinite(point))
                    return;

                minH = std::min(minH, Horizontal(point, projection));
                maxH = std::max(maxH, Horizontal(point, projection));
                minV = std::min(minV, Vertical(point, projection));
                maxV = std::max(maxV, Vertical(point, projection));
            });

        for (const DisplayList &displayList : displayLists)
        {
            for (const DisplayList::Point &point : displayList.GetHits())
                include(point);

            for (const DisplayList::Segment &segment : displayList.GetSegments())
            {
                include(segment.m_start);
                include(segment.m_end);
            }

            for (const DisplayList::Point &point : displayList.GetVertices())
                include(point);
        }

        if (minH > maxH)
        {
            minH = minV = -1000.f;
            maxH = maxV = 1000.f;
        }

        const double range(std::max(std::max(double(maxH) - minH, double(maxV) - minV) * 1.1, 10.));
        m_centerH = 0.5 * (double(minH) + maxH);
        m_centerV = 0.5 * (double(minV) + maxV);
        m_scale = (PLOT_RIGHT - PLOT_LEFT) / range;
        m_halfRange = 0.5 * range;
    }

    double ToScreenX(const double h) const { return 0.5 * (PLOT_LEFT + PLOT_RIGHT) + (h - m_centerH) * m_scale; }
    double ToScreenY(const double v) const { return 0.5 * (PLOT_TOP + PLOT_BOTTOM) - (v - m_centerV) * m_scale; }
    double GetLowH() const { return m_centerH - m_halfRange; }
    double GetHighH() const { return m_centerH + m_halfRange; }
    double GetLowV() const { return m_centerV - m_halfRange; }
    double GetHighV() const { return m_centerV + m_halfRange; }

private:
    double m_centerH;
    double m_centerV;
    double m_scale;
    double m_halfRange;
};

void AppendNumber(std::string &out, const double value)
{
    char buffer[32];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 1));

    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
    else
        out += '0';
}

std::string FormatValue(const double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.4g", value);
    return std::string(buffer);
}

/// The tick spacing of 1, 2 or 5 times a power of ten that gives about six ticks over the range.
double TickSpacing(const double range)
{
    const double rough(range / 6.);
    const double power(std::pow(10., std::floor(std::log10(rough))));
    const double mantissa(rough / power);
    return power * ((mantissa < 1.5) ? 1. : (mantissa < 3.5) ? 2. : (mantissa < 7.5) ? 5. : 10.);
}

std::string ElementTitle(const DisplayList &displayList, const DisplayList::Element &element, const std::size_t index)
{
    std::string title(displayList.GetName() + ": " + displayList.GetElementNoun() + " " + std::to_string(index));

    if (element.m_hasParticleId && (displayList.GetKind() != DisplayList::CLUSTERS))
        title += " (PDG " + std::to_string(element.m_particleId) + ")";

    if (element.m_hasEnergy)
        title += ", E = " + FormatValue(element.m_energy) + " GeV";

    if (displayList.GetKind() == DisplayList::PFOS)
        title += ", " + std::to_string(element.m_nClusters) + " clusters";

    if ((displayList.GetKind() == DisplayList::CLUSTERS) || (displayList.GetKind() == DisplayList::PFOS))
        title += ", " + std::to_string(element.m_nCaloHits) + " hits";

    if ((displayList.GetKind() == DisplayList::CALO_HITS) || (displayList.GetKind() == DisplayList::VERTICES))
    {
        const DisplayList::Point &point((displayList.GetKind() == DisplayList::CALO_HITS)
                                            ? displayList.GetHits()[element.m_firstHit]
                                            : displayList.GetVertices()[element.m_firstVertex]);
        title += ", at (" + FormatValue(point.m_x) + ", " + FormatValue(point.m_y) + ", " + FormatValue(point.m_z) + ") mm";
    }

    return TextEscaper::ForXml(title);
}

/// Calls the function with each tick value of an axis from low to high, at most MAX_TICKS of them; a tick that would
/// not move past the one before (spacing lost to rounding far from the origin) ends the axis.
template <typename FUNCTION>
void ForEachTick(const double low, const double high, const FUNCTION &function)
{
    const double spacing(TickSpacing(high - low));
    const double first(std::ceil(low / spacing) * spacing);
    double previousTick(first);

    for (unsigned int nTicks = 0; nTicks < MAX_TICKS; ++nTicks)
    {
        const double tick(first + nTicks * spacing + 0.); // + 0. turns -0 into 0

        if ((tick > high) || ((nTicks > 0) && (tick <= previousTick)))
            break;

        previousTick = tick;
        function(tick);
    }
}

void AppendAxes(std::string &out, const ViewFrame &frame, const char *const hName, const char *const vName)
{
    out += "<rect class=\"plot\" x=\"";
    AppendNumber(out, PLOT_LEFT);
    out += "\" y=\"";
    AppendNumber(out, PLOT_TOP);
    out += "\" width=\"";
    AppendNumber(out, PLOT_RIGHT - PLOT_LEFT);
    out += "\" height=\"";
    AppendNumber(out, PLOT_BOTTOM - PLOT_TOP);
    out += "\"/>\n";

    ForEachTick(frame.GetLowH(), frame.GetHighH(), [&](const double tick) {
        const double x(frame.ToScreenX(tick));
        out += "<line class=\"grid\" x1=\"";
        AppendNumber(out, x);
        out += "\" y1=\"";
        AppendNumber(out, PLOT_TOP);
        out += "\" x2=\"";
        AppendNumber(out, x);
        out += "\" y2=\"";
        AppendNumber(out, PLOT_BOTTOM);
        out += "\"/><text class=\"tick\" text-anchor=\"middle\" x=\"";
        AppendNumber(out, x);
        out += "\" y=\"";
        AppendNumber(out, PLOT_BOTTOM + 16.f);
        out += "\">" + FormatValue(tick) + "</text>\n";
    });

    ForEachTick(frame.GetLowV(), frame.GetHighV(), [&](const double tick) {
        const double y(frame.ToScreenY(tick));
        out += "<line class=\"grid\" x1=\"";
        AppendNumber(out, PLOT_LEFT);
        out += "\" y1=\"";
        AppendNumber(out, y);
        out += "\" x2=\"";
        AppendNumber(out, PLOT_RIGHT);
        out += "\" y2=\"";
        AppendNumber(out, y);
        out += "\"/><text class=\"tick\" text-anchor=\"end\" x=\"";
        AppendNumber(out, PLOT_LEFT - 4.f);
        out += "\" y=\"";
        AppendNumber(out, y + 4.);
        out += "\">" + FormatValue(tick) + "</text>\n";
    });

    out += "<text class=\"axis\" text-anchor=\"middle\" x=\"";
    AppendNumber(out, 0.5f * (PLOT_LEFT + PLOT_RIGHT));
    out += "\" y=\"";
    AppendNumber(out, VIEW_SIZE - 8.f);
    out += "\">" + std::string(hName) + " [mm]</text>\n";
    out += "<text class=\"axis\" text-anchor=\"middle\" transform=\"translate(14 ";
    AppendNumber(out, 0.5f * (PLOT_TOP + PLOT_BOTTOM));
    out += ") rotate(-90)\">" + std::string(vName) + " [mm]</text>\n";
}

void AppendCircle(std::string &out, const DisplayList::Point &point, const ViewFrame &frame, const Projection projection,
                  const float radius)
{
    out += "cx=\"";
    AppendNumber(out, frame.ToScreenX(Horizontal(point, projection)));
    out += "\" cy=\"";
    AppendNumber(out, frame.ToScreenY(Vertical(point, projection)));
    out += "\" r=\"";
    AppendNumber(out, radius);
    out += '"';
}

void AppendElementMarks(std::string &out, const DisplayList &displayList, const DisplayList::Element &element,
                        const ViewFrame &frame, const Projection projection, const float radius)
{
    for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
    {
        const DisplayList::Point &point(displayList.GetHits()[i]);

        if (!IsFinite(point))
            continue;

        out += "<circle ";
        AppendCircle(out, point, frame, projection, radius);
        out += "/>";
    }

    for (std::size_t i = element.m_firstSegment; i < element.m_firstSegment + element.m_nSegments; ++i)
    {
        const DisplayList::Segment &segment(displayList.GetSegments()[i]);

        if (!IsFinite(segment.m_start) || !IsFinite(segment.m_end))
            continue;

        out += "<line x1=\"";
        AppendNumber(out, frame.ToScreenX(Horizontal(segment.m_start, projection)));
        out += "\" y1=\"";
        AppendNumber(out, frame.ToScreenY(Vertical(segment.m_start, projection)));
        out += "\" x2=\"";
        AppendNumber(out, frame.ToScreenX(Horizontal(segment.m_end, projection)));
        out += "\" y2=\"";
        AppendNumber(out, frame.ToScreenY(Vertical(segment.m_end, projection)));
        out += "\"/>";
    }

    for (std::size_t i = element.m_firstVertex; i < element.m_firstVertex + element.m_nVertices; ++i)
    {
        const DisplayList::Point &point(displayList.GetVertices()[i]);

        if (!IsFinite(point))
            continue;

        const double x(frame.ToScreenX(Horizontal(point, projection)));
        const double y(frame.ToScreenY(Vertical(point, projection)));
        out += "<path class=\"vertex\" d=\"M";
        AppendNumber(out, x - CROSS_HALF_SIZE);
        out += ' ';
        AppendNumber(out, y - CROSS_HALF_SIZE);
        out += 'L';
        AppendNumber(out, x + CROSS_HALF_SIZE);
        out += ' ';
        AppendNumber(out, y + CROSS_HALF_SIZE);
        out += 'M';
        AppendNumber(out, x - CROSS_HALF_SIZE);
        out += ' ';
        AppendNumber(out, y + CROSS_HALF_SIZE);
        out += 'L';
        AppendNumber(out, x + CROSS_HALF_SIZE);
        out += ' ';
        AppendNumber(out, y - CROSS_HALF_SIZE);
        out += "\"/>";
    }
}

/// The hover title of every element of every list, made once for both projections.
typedef std::vector<std::vector<std::string>> TitleTable;

void AppendView(std::string &out, const std::vector<DisplayList> &displayLists, const TitleTable &titles,
                const Projection projection)
{
    const ViewFrame frame(displayLists, projection);
    const char *const hName((projection == Projection::XY) ? "x" : "z");
    const char *const vName((projection == Projection::XY) ? "y" : "x");

    out += "<figure><figcaption>";
    out += (projection == Projection::XY) ? "x-y projection" : "z-x projection";
    out += "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"view\" width=\"600\" height=\"600\" "
           "viewBox=\"0 0 600 600\" data-projection=\"";
    out += (projection == Projection::XY) ? "xy" : "zx";
    out += "\">\n";
    AppendAxes(out, frame, hName, vName);

    // The same hit often stands in several lists (hits, their clusters, their pfos): each list drawn later marks it
    // smaller, so that the colours of the lists beneath stay visible as rings.
    unsigned int nListsWithHitsBefore(0);

    for (std::size_t listIndex = 0; listIndex < displayLists.size(); ++listIndex)
    {
        const DisplayList &displayList(displayLists[listIndex]);
        const float radius(HIT_RADIUS * std::max(0.4f, 1.f - 0.3f * static_cast<float>(nListsWithHitsBefore)));
        nListsWithHitsBefore += displayList.GetHits().empty() ? 0 : 1;
        out += "<g class=\"list\" data-list=\"" + TextEscaper::ForXml(displayList.GetName()) + "\">\n";
        const std::vector<DisplayList::Element> &elements(displayList.GetElements());

        for (std::size_t index = 0; index < elements.size(); ++index)
        {
            const DisplayList::Element &element(elements[index]);
            const std::string hex(ColorPalette::ToHex(element.m_color));
            const bool isSingleHit((element.m_nHits == 1) && (element.m_nSegments == 0) && (element.m_nVertices == 0));

            // A lone hit is its own element; anything else is a group whose title covers all its marks.
            if (isSingleHit && IsFinite(displayList.GetHits()[element.m_firstHit]))
            {
                out += "<circle class=\"element\" ";
                AppendCircle(out, displayList.GetHits()[element.m_firstHit], frame, projection, radius);
                out += " fill=\"" + hex + "\"><title>" + titles[listIndex][index] + "</title></circle>\n";
                continue;
            }

            out += "<g class=\"element\" fill=\"" + hex + "\" stroke=\"" + hex + "\"><title>";
            out += titles[listIndex][index];
            out += "</title>";
            AppendElementMarks(out, displayList, element, frame, projection, radius);
            out += "</g>\n";
        }

        out += "</g>\n";
    }

    out += "</svg></figure>\n";
}

void AppendLegend(std::string &out, const std::vector<DisplayList> &displayLists)
{
    if (displayLists.empty())
    {
        out += "<p class=\"legend\">No lists were handed over for display in this event.</p>\n";
        return;
    }

    out += "<ul class=\"legend\">\n";

    for (const DisplayList &displayList : displayLists)
    {
        out += "<li class=\"entry\"><span class=\"swatch";

        if (displayList.HasElementColors())
        {
            out += " auto\"></span>";
        }
        else
        {
            out += "\" style=\"background:" + ColorPalette::ToHex(ColorPalette::GetFixedColor(displayList.GetColor())) +
                   "\"></span>";
        }

        out += "<span class=\"name\">" + TextEscaper::ForXml(displayList.GetName()) + "</span> <span class=\"count\">" +
               std::to_string(displayList.GetNListElements()) + "</span> " + displayList.GetKindNoun();

        if (displayList.GetElements().size() != displayList.GetNListElements())
            out += " (" + std::to_string(displayList.GetElements().size()) + " shown)";

        if (displayList.HasElementColors())
            out += std::string(", a colour per ") + displayList.GetElementNoun();

        out += "</li>\n";
    }

    out += "</ul>\n";
}

const char *const PAGE_STYLE = "body{font-family:sans-serif;margin:16px;color:#222;background:#fff}"
                               "h1{font-size:20px;margin:0 0 8px}"
                               ".legend{list-style:none;padding:0;margin:0 0 12px}"
                               ".legend li{margin:2px 0}"
                               ".swatch{display:inline-block;width:12px;height:12px;margin-right:6px;"
                               "border:1px solid #444;vertical-align:middle}"
                               ".swatch.auto{background:linear-gradient(90deg,#e6194b,#3cb44b,#4363d8,#f58231)}"
                               ".name{font-weight:bold}"
                               ".views{display:flex;flex-wrap:wrap;gap:16px}"
                               "figure{margin:0}figcaption{font-weight:bold;margin-bottom:4px}"
                               "svg.view{background:#fff;border:1px solid #999}"
                               ".plot{fill:#fafafa;stroke:#666;stroke-width:1}"
                               ".grid{stroke:#e2e2e2;stroke-width:1}"
                               ".tick{font-size:11px;fill:#444}.axis{font-size:13px;fill:#222}"
                               "circle{stroke:#00000066;stroke-width:0.4}"
                               ".element line{stroke-width:1.5;fill:none}"
                               ".element path.vertex{stroke-width:2;fill:none}";

} // namespace

std::string HtmlPictureWriter::Render(const std::vector<DisplayList> &displayLists, const std::string &title)
{
    std::size_t nMarks(0);

    for (const DisplayList &displayList : displayLists)
        nMarks += displayList.GetHits().size() + displayList.GetSegments().size() + displayList.GetVertices().size();

    std::string out;
    out.reserve(4096 + 2 * 64 * nMarks);
    const std::string escapedTitle(TextEscaper::ForXml(title));

    out += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<title>" +
           escapedTitle + "</title>\n<style>";
    out += PAGE_STYLE;
    out += "</style>\n</head>\n<body>\n<h1>" + escapedTitle + "</h1>\n";
    AppendLegend(out, displayLists);
    out += "<div class=\"views\">\n";
    TitleTable titles(displayLists.size());

    for (std::size_t listIndex = 0; listIndex < displayLists.size(); ++listIndex)
    {
        const std::vector<DisplayList::Element> &elements(displayLists[listIndex].GetElements());
        titles[listIndex].reserve(elements.size());

        for (std::size_t index = 0; index < elements.size(); ++index)
            titles[listIndex].push_back(ElementTitle(displayLists[listIndex], elements[index], index));
    }

    AppendView(out, displayLists, titles, Projection::XY);
    AppendView(out, displayLists, titles, Projection::ZX);
    out += "</div>\n</body>\n</html>\n";
    return out;
}

} // namespace kestova
