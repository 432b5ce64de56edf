#include "PhoenixJsonWriter.h"

#include "ColorPalette.h"
#include "TextEscaper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

namespace kestova
{

namespace
{

// A cluster box is never drawn smaller than this (mm), so that a cluster of one hit stays visible.
const double MIN_CLUSTER_BOX_SIZE(10.);

/// Writes the value as the shortest text that reads back to it; a value that is not finite (JSON has no such
/// numbers) is written as 0. The check is made on the value that is written, so a double beyond the float range
/// never becomes "inf" on its way to a float.
template <typename T>
void AppendNumber(std::string &out, const T value)
{
    if (!std::isfinite(value))
    {
        out += '0';
        return;
    }

    char buffer[32];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), value));
    out.append(buffer, result.ptr);
}

void AppendString(std::string &out, const std::string &text)
{
    out += '"';
    out += TextEscaper::ForJson(text);
    out += '"';
}

void AppendPosition(std::string &out, const DisplayList::Point &point)
{
    out += '[';
    AppendNumber(out, point.m_x);
    out += ',';
    AppendNumber(out, point.m_y);
    out += ',';
    AppendNumber(out, point.m_z);
    out += ']';
}

/// Hit and track colours are read by Phoenix with parseInt, which takes "0xrrggbb" (but not "#rrggbb").
std::string ParsedColor(const std::uint32_t rgb)
{
    std::string hex(ColorPalette::ToHex(rgb));
    hex.replace(0, 1, "0x");
    return hex;
}

/// Names already given to collections of the event, whatever their type.
class CollectionNames
{
public:
    /// The name, or with " (2)", " (3)"... the first form of it not yet given.
    std::string MakeUnique(const std::string &name)
    {
        std::string uniqueName(name);

        for (unsigned int n = 2; !m_names.insert(uniqueName).second; ++n)
            uniqueName = name + " (" + std::to_string(n) + ")";

        return uniqueName;
    }

private:
    std::set<std::string> m_names;
};

/// Collects the collections of one object type ("Hits", "Tracks"...).
class CollectionSet
{
public:
    explicit CollectionSet(CollectionNames &names) : m_names(names) {}

    /// Starts a collection; returns the text to which its array elements are appended.
    std::string &Begin(const std::string &name)
    {
        if (!m_text.empty())
            m_text += ",\n";

        AppendString(m_text, m_names.MakeUnique(name));
        m_text += ":[";
        m_isFirstInCollection = true;
        return m_text;
    }

    /// Separates array elements of the current collection.
    void Separate()
    {
        if (!m_isFirstInCollection)
            m_text += ',';

        m_isFirstInCollection = false;
    }

    void End() { m_text += ']'; }

    /// Appends ,"typeName":{...} when the type has collections.
    void AppendTo(std::string &out, const char *const typeName) const
    {
        if (m_text.empty())
            return;

        out += ",\n\"";
        out += typeName;
        out += "\":{\n";
        out += m_text;
        out += "\n}";
    }

private:
    CollectionNames &m_names;
    std::string m_text;
    bool m_isFirstInCollection = true;
};

void AppendHits(CollectionSet &hits, const DisplayList &displayList, const std::size_t first, const std::size_t n,
                const std::uint32_t rgb, std::string &out)
{
    const std::string color(ParsedColor(rgb));

    for (std::size_t i = first; i < first + n; ++i)
    {
        hits.Separate();
        out += "{\"type\":\"Point\",\"pos\":";
        AppendPosition(out, displayList.GetHits()[i]);
        out += ",\"color\":\"" + color + "\"}";
    }
}

/// Calo hits of colours of their own, one collection per colour (in the order in which the colours first come), named
/// after the list and the colour: Phoenix draws a whole collection in the colour of its first hit, and the colours of
/// a list are few (a cycle, particle kinds, or steps of energy), where a collection per hit would not scale.
void AppendCaloHitsByColor(CollectionSet &hits, const DisplayList &displayList)
{
    const std::vector<DisplayList::Element> &elements(displayList.GetElements());
    std::vector<std::uint32_t> colors;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> elementsByColor;

    for (std::size_t index = 0; index < elements.size(); ++index)
    {
        std::vector<std::size_t> &colorElements(elementsByColor[elements[index].m_color]);

        if (colorElements.empty())
            colors.push_back(elements[index].m_color);

        colorElements.push_back(index);
    }

    for (const std::uint32_t rgb : colors)
    {
        std::string &out(hits.Begin(displayList.GetName() + " " + ColorPalette::ToHex(rgb)));

        for (const std::size_t index : elementsByColor[rgb])
            AppendHits(hits, displayList, elements[index].m_firstHit, elements[index].m_nHits, rgb, out);

        hits.End();
    }
}

void AppendHitCollections(CollectionSet &hits, const DisplayList &displayList)
{
    const std::vector<DisplayList::Element> &elements(displayList.GetElements());
    const bool isCaloHitList(displayList.GetKind() == DisplayList::CALO_HITS);

    if (displayList.HasElementColors() && isCaloHitList && !elements.empty())
    {
        AppendCaloHitsByColor(hits, displayList);
        return;
    }

    // Phoenix draws a whole collection in the colour of its first hit, so the clusters or pfos of colours of their own
    // each get a collection; an element without hits (a track, a pfo of tracks only) gets none.
    if (displayList.HasElementColors() && !isCaloHitList)
    {
        for (std::size_t index = 0; index < elements.size(); ++index)
        {
            const DisplayList::Element &element(elements[index]);

            if (0 == element.m_nHits)
                continue;

            std::string &out(
                hits.Begin(displayList.GetName() + " " + displayList.GetElementNoun() + " " + std::to_string(index)));
            AppendHits(hits, displayList, element.m_firstHit, element.m_nHits, element.m_color, out);
            hits.End();
        }

        return;
    }

    if (displayList.GetHits().empty() && !isCaloHitList)
        return;

    std::string &out(hits.Begin(isCaloHitList ? displayList.GetName() : displayList.GetName() + " hits"));

    for (const DisplayList::Element &element : elements)
        AppendHits(hits, displayList, element.m_firstHit, element.m_nHits, element.m_color, out);

    hits.End();
}

/// A cluster as Phoenix places it: a box at spherical radius, theta and phi of the centroid of its hits, turned to
/// face the origin, long enough and wide enough to hold its hits. No "z" is given: Phoenix would scale the position by
/// z / |z| and so mirror the box through the origin where z is negative.
void AppendCaloCluster(std::string &out, const DisplayList &displayList, const DisplayList::Element &element)
{
    const std::vector<DisplayList::Point> &points(displayList.GetHits());
    double sumX(0.), sumY(0.), sumZ(0.);

    for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
    {
        sumX += points[i].m_x;
        sumY += points[i].m_y;
        sumZ += points[i].m_z;
    }

    const double nHits(std::max<double>(1., static_cast<double>(element.m_nHits)));
    const double x(sumX / nHits), y(sumY / nHits), z(sumZ / nHits);
    const double transverse(std::hypot(x, y)), radius(std::hypot(transverse, z));

    // The box's long side points along the centroid's direction (the z axis for a centroid at the origin).
    const double ux((radius > 0.) ? x / radius : 0.), uy((radius > 0.) ? y / radius : 0.), uz((radius > 0.) ? z / radius : 1.);
    double maxLongitudinal(0.), maxTransverse(0.);

    for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
    {
        const double dx(points[i].m_x - x), dy(points[i].m_y - y), dz(points[i].m_z - z);
        const double longitudinal(dx * ux + dy * uy + dz * uz);
        const double squaredDistance(dx * dx + dy * dy + dz * dz);
        maxLongitudinal = std::max(maxLongitudinal, std::fabs(longitudinal));
        maxTransverse = std::max(maxTransverse, std::sqrt(std::max(0., squaredDistance - longitudinal * longitudinal)));
    }

    // The polar angle places the box; eta, which Phoenix's cuts read, is infinite on the beam axis and kept finite.
    const double theta(std::atan2(transverse, z));
    const double eta(std::clamp(-std::log(std::tan(0.5 * theta)), -1.e6, 1.e6));

    out += "{\"energy\":";
    AppendNumber(out, element.m_energy);
    out += ",\"phi\":";
    AppendNumber(out, std::atan2(y, x));
    out += ",\"eta\":";
    AppendNumber(out, std::isnan(eta) ? 0. : eta);
    out += ",\"theta\":";
    AppendNumber(out, theta);
    out += ",\"radius\":";
    AppendNumber(out, radius);
    out += ",\"side\":";
    AppendNumber(out, std::max(MIN_CLUSTER_BOX_SIZE, 2. * maxTransverse));
    out += ",\"length\":";
    AppendNumber(out, std::max(MIN_CLUSTER_BOX_SIZE, 2. * maxLongitudinal));
    out += ",\"color\":\"" + ColorPalette::ToHex(element.m_color) + "\"}";
}

void AppendCaloClusters(CollectionSet &caloClusters, const DisplayList &displayList)
{
    std::string &out(caloClusters.Begin(displayList.GetName()));

    for (const DisplayList::Element &element : displayList.GetElements())
    {
        caloClusters.Separate();
        AppendCaloCluster(out, displayList, element);
    }

    caloClusters.End();
}

void AppendTracks(CollectionSet &tracks, const DisplayList &displayList)
{
    const bool isTrackList((displayList.GetKind() == DisplayList::TRACKS) ||
                           (displayList.GetKind() == DisplayList::MC_PARTICLES));

    if (displayList.GetSegments().empty() && !isTrackList)
        return;

    std::string &out(tracks.Begin(isTrackList ? displayList.GetName() : displayList.GetName() + " tracks"));

    for (const DisplayList::Element &element : displayList.GetElements())
    {
        const std::string color(ParsedColor(element.m_color));

        for (std::size_t i = element.m_firstSegment; i < element.m_firstSegment + element.m_nSegments; ++i)
        {
            tracks.Separate();
            out += "{\"pos\":[";
            AppendPosition(out, displayList.GetSegments()[i].m_start);
            out += ',';
            AppendPosition(out, displayList.GetSegments()[i].m_end);
            out += "],\"color\":\"" + color + "\"}";
        }
    }

    tracks.End();
}

void AppendVertices(CollectionSet &vertices, const DisplayList &displayList)
{
    const bool isVertexList(displayList.GetKind() == DisplayList::VERTICES);

    if (displayList.GetVertices().empty() && !isVertexList)
        return;

    std::string &out(vertices.Begin(isVertexList ? displayList.GetName() : displayList.GetName() + " vertices"));

    for (const DisplayList::Element &element : displayList.GetElements())
    {
        for (std::size_t i = element.m_firstVertex; i < element.m_firstVertex + element.m_nVertices; ++i)
        {
            const DisplayList::Point &point(displayList.GetVertices()[i]);
            vertices.Separate();
            out += "{\"x\":";
            AppendNumber(out, point.m_x);
            out += ",\"y\":";
            AppendNumber(out, point.m_y);
            out += ",\"z\":";
            AppendNumber(out, point.m_z);
            out += ",\"color\":\"" + ColorPalette::ToHex(element.m_color) + "\"}";
        }
    }

    vertices.End();
}

} // namespace

std::string PhoenixJsonWriter::RenderEvent(const std::vector<DisplayList> &displayLists, const std::string &eventKey,
                                           const unsigned int eventNumber, const unsigned int runNumber)
{
    CollectionNames names;
    CollectionSet hits(names), caloClusters(names), tracks(names), vertices(names);

    for (const DisplayList &displayList : displayLists)
    {
        if (displayList.GetKind() == DisplayList::CLUSTERS)
            AppendCaloClusters(caloClusters, displayList);

        AppendHitCollections(hits, displayList);
        AppendTracks(tracks, displayList);
        AppendVertices(vertices, displayList);
    }

    // Phoenix reads "event number" as missing when it is 0, but takes "eventNumber" as it is.
    std::string out;
    AppendString(out, eventKey);
    out += ":{\"runNumber\":" + std::to_string(runNumber) + ",\"eventNumber\":" + std::to_string(eventNumber);
    hits.AppendTo(out, "Hits");
    caloClusters.AppendTo(out, "CaloClusters");
    tracks.AppendTo(out, "Tracks");
    vertices.AppendTo(out, "Vertices");
    out += "}";
    return out;
}

} // namespace kestova
