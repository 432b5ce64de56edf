#include "PhoenixJsonWriter.h"

#include "ColorPalette.h"
#include "TextEscaper.h"

#include <charconv>
#include <cmath>
#include <set>

namespace kestova
{

namespace
{

void AppendNumber(std::string &out, const double value)
{
    if (!std::isfinite(value))
    {
        out += '0';
        return;
    }

    char buffer[32];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(value)));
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

/// Collects the collections of one object type ("Hits", "Tracks"...), keeping their names unique within the type.
class CollectionSet
{
public:
    /// Starts a collection; returns the text to which its array elements are appended.
    std::string &Begin(const std::string &name)
    {
        std::string uniqueName(name);

        for (unsigned int n = 2; !m_names.insert(uniqueName).second; ++n)
            uniqueName = name + " (" + std::to_string(n) + ")";

        if (!m_text.empty())
            m_text += ",\n";

        AppendString(m_text, uniqueName);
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
        if (m_names.empty())
            return;

        out += ",\n\"";
        out += typeName;
        out += "\":{\n";
        out += m_text;
        out += "\n}";
    }

private:
    std::set<std::string> m_names;
    std::string m_text;
    bool m_isFirstInCollection = true;
};

void AppendHit(CollectionSet &hits, std::string &out, const DisplayList::Point &point, const std::string &color)
{
    hits.Separate();
    out += "{\"type\":\"Point\",\"pos\":";
    AppendPosition(out, point);
    out += ",\"color\":\"" + color + "\"}";
}

void AppendHits(CollectionSet &hits, const DisplayList &displayList)
{
    const std::vector<DisplayList::Element> &elements(displayList.GetElements());
    const bool isCollectionPerElement(displayList.HasElementColors() && (displayList.GetKind() != DisplayList::CALO_HITS));

    if (!isCollectionPerElement)
    {
        if (displayList.GetHits().empty() && (displayList.GetKind() != DisplayList::CALO_HITS))
            return;

        std::string &out(hits.Begin(displayList.GetName()));

        for (const DisplayList::Element &element : elements)
        {
            const std::string color(ColorPalette::ToHex(element.m_color));

            for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
                AppendHit(hits, out, displayList.GetHits()[i], color);
        }

        hits.End();
        return;
    }

    for (std::size_t index = 0; index < elements.size(); ++index)
    {
        const DisplayList::Element &element(elements[index]);
        std::string &out(hits.Begin(displayList.GetName() + " " + displayList.GetElementNoun() + " " + std::to_string(index)));
        const std::string color(ColorPalette::ToHex(element.m_color));

        for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
            AppendHit(hits, out, displayList.GetHits()[i], color);

        hits.End();
    }
}

void AppendCaloClusters(CollectionSet &caloClusters, const DisplayList &displayList)
{
    std::string &out(caloClusters.Begin(displayList.GetName()));

    for (const DisplayList::Element &element : displayList.GetElements())
    {
        double sumX(0.), sumY(0.), sumZ(0.);

        for (std::size_t i = element.m_firstHit; i < element.m_firstHit + element.m_nHits; ++i)
        {
            sumX += displayList.GetHits()[i].m_x;
            sumY += displayList.GetHits()[i].m_y;
            sumZ += displayList.GetHits()[i].m_z;
        }

        const double nHits(static_cast<double>(element.m_nHits));
        const double x(nHits > 0. ? sumX / nHits : 0.), y(nHits > 0. ? sumY / nHits : 0.), z(nHits > 0. ? sumZ / nHits : 0.);
        const double radius(std::sqrt(x * x + y * y));
        const double eta((radius > 0.) ? std::asinh(z / radius) : 0.);

        caloClusters.Separate();
        out += "{\"energy\":";
        AppendNumber(out, element.m_energy);
        out += ",\"phi\":";
        AppendNumber(out, std::atan2(y, x));
        out += ",\"eta\":";
        AppendNumber(out, eta);
        out += ",\"radius\":";
        AppendNumber(out, radius);
        out += ",\"z\":";
        AppendNumber(out, z);
        out += ",\"color\":\"" + ColorPalette::ToHex(element.m_color) + "\"}";
    }

    caloClusters.End();
}

void AppendTracks(CollectionSet &tracks, const DisplayList &displayList)
{
    if (displayList.GetSegments().empty() && (displayList.GetKind() != DisplayList::TRACKS) &&
        (displayList.GetKind() != DisplayList::MC_PARTICLES))
        return;

    std::string &out(tracks.Begin(displayList.GetName()));

    for (const DisplayList::Element &element : displayList.GetElements())
    {
        for (std::size_t i = element.m_firstSegment; i < element.m_firstSegment + element.m_nSegments; ++i)
        {
            tracks.Separate();
            out += "{\"pos\":[";
            AppendPosition(out, displayList.GetSegments()[i].m_start);
            out += ',';
            AppendPosition(out, displayList.GetSegments()[i].m_end);
            out += "],\"color\":\"" + ColorPalette::ToHex(element.m_color) + "\"}";
        }
    }

    tracks.End();
}

void AppendVertices(CollectionSet &vertices, const DisplayList &displayList)
{
    if (displayList.GetVertices().empty() && (displayList.GetKind() != DisplayList::VERTICES))
        return;

    std::string &out(vertices.Begin(displayList.GetName()));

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

std::string PhoenixJsonWriter::Render(const std::vector<DisplayList> &displayLists, const std::string &eventKey,
                                      const unsigned int eventNumber, const unsigned int runNumber)
{
    CollectionSet hits, caloClusters, tracks, vertices;

    for (const DisplayList &displayList : displayLists)
    {
        AppendHits(hits, displayList);

        if (displayList.GetKind() == DisplayList::CLUSTERS)
            AppendCaloClusters(caloClusters, displayList);

        AppendTracks(tracks, displayList);
        AppendVertices(vertices, displayList);
    }

    std::string out("{");
    AppendString(out, eventKey);
    out += ":{\"event number\":" + std::to_string(eventNumber) + ",\"run number\":" + std::to_string(runNumber);
    hits.AppendTo(out, "Hits");
    caloClusters.AppendTo(out, "CaloClusters");
    tracks.AppendTo(out, "Tracks");
    vertices.AppendTo(out, "Vertices");
    out += "}}\n";
    return out;
}

} // namespace kestova
