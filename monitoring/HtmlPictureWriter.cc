/*
 * Turns the display lists of one event into a page in two passes over the same vector. Render
 * first builds the JSON data through AppendList, which sends the hits through one PointTable
 * shared by the lists and stores numbers as base64 columns made by BinaryBuffer. It then writes
 * the markup, where AppendLegend walks the lists in the same order, so that an entry's data-list
 * number is the list's place in the data. The point table goes into the data after the lists,
 * because writing them is what fills it.
 */
#include "HtmlPictureWriter.h"

#include "ColorPalette.h"
#include "EventPageScript.h"
#include "TextEscaper.h"

#include <cstring>
#include <unordered_map>

namespace kestova
{

namespace
{

// PointTable::Key relies on this size as well: it copies 4 bytes of each coordinate.
static_assert(sizeof(float) == 4, "the page reads positions as 32-bit floats");

/// Bytes of values in little-endian order, as the page's typed arrays read them.
class BinaryBuffer
{
public:
    template <typename T>
    void Append(const T value)
    {
        // The buffer has no type marks, so sizes and offsets are counted in 4-byte values; another
        // width would shift what follows it. Callers cast to a 32-bit type first where the source
        // is wider.
        static_assert(sizeof(T) == 4, "the page reads 32-bit values");
        std::uint32_t bits(0);
        std::memcpy(&bits, &value, sizeof(bits));

        // Shifting takes the low byte first whatever the byte order of the host. 1.0f has the bits
        // 0x3F800000 and is stored as 00 00 80 3F.
        for (unsigned int byte = 0; byte < 4; ++byte)
            m_bytes.push_back(static_cast<char>((bits >> (8 * byte)) & 0xFF));
    }

    // Overload resolution prefers this to the template for a point. It adds three values in the
    // order x, y, z, which holds for the point table, segments and vertices alike.
    void Append(const DisplayList::Point &point)
    {
        this->Append(point.m_x);
        this->Append(point.m_y);
        this->Append(point.m_z);
    }

    void Reserve(const std::size_t nValues) { m_bytes.reserve(4 * nValues); }
    std::size_t GetSizeInValues() const { return m_bytes.size() / 4; }

    /// The bytes in base64, as a JSON string.
    void AppendBase64String(std::string &out) const
    {
        static const char *const DIGITS("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        out += '"';
        // An upper bound: 12 bytes reserve 4 * 5 + 2 = 22 characters, of which 16 digits and 2
        // quotes are used.
        out.reserve(out.size() + 4 * (m_bytes.size() / 3 + 1) + 2);
        std::size_t i(0);

        // Written as i + 2 < size, because size - 2 would wrap round to a huge number for a buffer
        // of fewer than two bytes.
        for (; i + 2 < m_bytes.size(); i += 3)
        {
            // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended,
            // which would set the bits of its neighbours in the triple.
            const std::uint32_t triple((static_cast<unsigned char>(m_bytes[i]) << 16) |
                                       (static_cast<unsigned char>(m_bytes[i + 1]) << 8) |
                                       static_cast<unsigned char>(m_bytes[i + 2]));
            out += DIGITS[(triple >> 18) & 63];
            out += DIGITS[(triple >> 12) & 63];
            out += DIGITS[(triple >> 6) & 63];
            out += DIGITS[triple & 63];
        }

        // One or two bytes are left when the size is no multiple of 3. One value (4 bytes) leaves
        // one byte, giving two digits and "=="; two values (8 bytes) leave two, giving three
        // digits and "="; three values (12 bytes) leave none.
        if (i < m_bytes.size())
        {
            const bool hasSecond(i + 1 < m_bytes.size());
            const std::uint32_t triple((static_cast<unsigned char>(m_bytes[i]) << 16) |
                                       (hasSecond ? (static_cast<unsigned char>(m_bytes[i + 1]) << 8) : 0));
            out += DIGITS[(triple >> 18) & 63];
            out += DIGITS[(triple >> 12) & 63];
            out += hasSecond ? DIGITS[(triple >> 6) & 63] : '=';
            out += '=';
        }

        out += '"';
    }

private:
    std::string m_bytes;
};

/// Each distinct hit position once: the same hit stands in several lists (hits, their clusters, their pfos).
class PointTable
{
public:
    explicit PointTable(const std::size_t nPointsExpected) { m_indices.reserve(nPointsExpected); }

    std::uint32_t GetIndex(const DisplayList::Point &point)
    {
        // The map's size is read before the insertion, so a new point gets the number of distinct
        // points before it: 0, 1, 2 and so on. For a known point emplace changes nothing and
        // returns the entry with its first index.
        const auto inserted(m_indices.emplace(Key(point), static_cast<std::uint32_t>(m_indices.size())));

        // Appending on insertion alone keeps index i and the i-th triple of m_points together; the
        // page has no other link between them.
        if (inserted.second)
            m_points.Append(point);

        return inserted.first->second;
    }

    std::size_t GetSize() const { return m_indices.size(); }
    const BinaryBuffer &GetBuffer() const { return m_points; }

private:
    // Compares positions by their bits rather than as floats. A NaN coordinate thus equals itself
    // and is stored once, while 0.0 and -0.0 count as two positions.
    struct Key
    {
        explicit Key(const DisplayList::Point &point)
        {
            std::memcpy(&m_x, &point.m_x, 4);
            std::memcpy(&m_y, &point.m_y, 4);
            std::memcpy(&m_z, &point.m_z, 4);
        }

        bool operator==(const Key &other) const { return (m_x == other.m_x) && (m_y == other.m_y) && (m_z == other.m_z); }

        std::uint32_t m_x, m_y, m_z;
    };

    struct KeyHash
    {
        std::size_t operator()(const Key &key) const
        {
            // x and y fill the two halves of the 64 bits and z is spread over them by a
            // multiplication. The last shift folds the high half into the low one, so that a table
            // using the low bits, or a 32-bit size_t, still depends on the whole key.
            std::uint64_t hash((static_cast<std::uint64_t>(key.m_x) << 32) ^ key.m_y);
            hash = (hash ^ (hash >> 29) ^ (static_cast<std::uint64_t>(key.m_z) * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
            return static_cast<std::size_t>(hash ^ (hash >> 32));
        }
    };

    std::unordered_map<Key, std::uint32_t, KeyHash> m_indices;
    BinaryBuffer m_points;
};

void AppendJsonString(std::string &out, const std::string &text)
{
    out += '"';
    out += TextEscaper::ForJson(text);
    out += '"';
}

// The field starts with its comma, so it can be used only after another member of the same JSON
// object.
void AppendField(std::string &out, const char *const key, const BinaryBuffer &buffer)
{
    out += ",\"";
    out += key;
    out += "\":";
    buffer.AppendBase64String(out);
}

/// One list of the page's data: what it is, the indices of its hits into the point table (omitted when they are the
/// table's first points in order), per element its values and the ranges of its marks, its segments and vertices.
void AppendList(std::string &out, const DisplayList &displayList, PointTable &pointTable)
{
    const std::vector<DisplayList::Element> &elements(displayList.GetElements());
    const DisplayList::Kind kind(displayList.GetKind());
    const bool isCaloHitList(kind == DisplayList::CALO_HITS);

    out += "{\"name\":";
    AppendJsonString(out, displayList.GetName());
    // These members are written for every list. The nouns go in without escaping, so they must
    // hold no quote or backslash. "nHits" is needed because the "hits" column may be left out, and
    // "auto" tells that the elements bring their own colours.
    out += ",\"kind\":\"" + std::string(displayList.GetKindNoun()) + "\",\"noun\":\"" + displayList.GetElementNoun() +
           "\",\"color\":\"" + ColorPalette::ToHex(ColorPalette::GetFixedColor(displayList.GetColor())) +
           "\",\"auto\":" + (displayList.HasElementColors() ? "true" : "false") +
           ",\"nElements\":" + std::to_string(elements.size()) + ",\"nHits\":" + std::to_string(displayList.GetHits().size());

    BinaryBuffer hitIndices;
    hitIndices.Reserve(displayList.GetHits().size());
    bool isIdentity(true);

    for (const DisplayList::Point &point : displayList.GetHits())
    {
        const std::uint32_t index(pointTable.GetIndex(point));
        // Compared before the append, when the buffer's size is still this hit's position.
        // Distinct hits A, B, C in the first list get 0, 1, 2 and the column is omitted; a second
        // list B, C gets 1, 2 and is written. A repeated hit (0, 0) also breaks the identity, and
        // a list without hits keeps it.
        isIdentity = isIdentity && (index == hitIndices.GetSizeInValues());
        hitIndices.Append(index);
    }

    if (!isIdentity)
        AppendField(out, "hits", hitIndices);

    BinaryBuffer energies, particleIds, nCaloHits, nClusters, colors, clusterColors, ranges;
    // Whether a column exists is decided once, from the first element, so that it holds either one
    // value per element or is absent; value i belongs to element i. A list without elements gets
    // neither energies nor particle ids.
    const bool hasEnergies(!elements.empty() && elements.front().m_hasEnergy);
    const bool hasParticleIds(!elements.empty() && elements.front().m_hasParticleId && (kind != DisplayList::CLUSTERS));
    const bool isClusterLike((kind == DisplayList::CLUSTERS) || (kind == DisplayList::PFOS));

    for (std::size_t index = 0; index < elements.size(); ++index)
    {
        const DisplayList::Element &element(elements[index]);

        if (hasEnergies)
            energies.Append(element.m_energy);

        if (hasParticleIds)
            particleIds.Append(static_cast<std::int32_t>(element.m_particleId));

        if (isClusterLike)
        {
            nCaloHits.Append(static_cast<std::uint32_t>(element.m_nCaloHits));
            // The palette colour by position gives a cluster or pfo a colour of its own even where
            // the list is drawn in one fixed colour.
            clusterColors.Append(displayList.HasElementColors()
                                     ? element.m_color
                                     : ColorPalette::GetIteratedColor(static_cast<unsigned int>(index)));
        }

        if (kind == DisplayList::PFOS)
            nClusters.Append(static_cast<std::uint32_t>(element.m_nClusters));

        if (displayList.HasElementColors())
            colors.Append(element.m_color);

        // A hit list's elements are its hits, one each: their ranges go without saying.
        if (!isCaloHitList)
        {
            // Six values per element: first and count for hits, then segments, then vertices. The
            // ranges of element 2 therefore start at value 12. The order must stay as the page's
            // script reads it.
            for (const std::size_t value : {element.m_firstHit, element.m_nHits, element.m_firstSegment, element.m_nSegments,
                                            element.m_firstVertex, element.m_nVertices})
                ranges.Append(static_cast<std::uint32_t>(value));
        }
    }

    if (hasEnergies)
        AppendField(out, "energies", energies);

    if (hasParticleIds)
        AppendField(out, "particleIds", particleIds);

    if (isClusterLike)
    {
        AppendField(out, "nCaloHits", nCaloHits);
        AppendField(out, "clusterColors", clusterColors);
    }

    if (kind == DisplayList::PFOS)
        AppendField(out, "nClusters", nClusters);

    if (displayList.HasElementColors())
        AppendField(out, "colors", colors);

    if (!isCaloHitList)
        AppendField(out, "ranges", ranges);

    BinaryBuffer segments, vertices;

    for (const DisplayList::Segment &segment : displayList.GetSegments())
    {
        // Segments take six floats each and vertices three, as plain coordinates that bypass the
        // point table. Both are written in list order, since the elements' ranges refer to
        // positions in that order.
        segments.Append(segment.m_start);
        segments.Append(segment.m_end);
    }

    for (const DisplayList::Point &point : displayList.GetVertices())
        vertices.Append(point);

    AppendField(out, "segments", segments);
    AppendField(out, "vertices", vertices);
    out += '}';
}

void AppendLegend(std::string &out, const std::vector<DisplayList> &displayLists)
{
    if (displayLists.empty())
    {
        out += "<p class=\"legend\">No lists were handed over for display in this event.</p>\n";
        return;
    }

    out += "<p class=\"legend-hint\">Click a list below to switch it off and on; hovering a view names the nearest "
           "element of each list shown.</p>\n<ul class=\"legend\">\n";

    for (std::size_t listIndex = 0; listIndex < displayLists.size(); ++listIndex)
    {
        const DisplayList &displayList(displayLists[listIndex]);
        // The class attribute is left open here; both branches below close it, one after adding
        // "auto", the other before its style attribute.
        out += "<li class=\"entry\" data-list=\"" + std::to_string(listIndex) +
               "\"><input type=\"checkbox\" checked=\"checked\" title=\"show or hide this list\"/><span class=\"swatch";

        if (displayList.HasElementColors())
        {
            out += " auto\"></span>";
        }
        else
        {
            out += "\" style=\"background:" + ColorPalette::ToHex(ColorPalette::GetFixedColor(displayList.GetColor())) +
                   "\"></span>";
        }

        // The name is escaped for XML here, whereas AppendList escapes the same name for JSON.
        out += "<span class=\"name\">" + TextEscaper::ForXml(displayList.GetName()) + "</span> <span class=\"count\">" +
               std::to_string(displayList.GetNListElements()) + "</span> " + displayList.GetKindNoun();

        // The count is that of the list itself, and the note appears when a different number of
        // elements is drawn: 120 in the list with 100 drawn reads "120" and "(100 shown)".
        if (displayList.GetElements().size() != displayList.GetNListElements())
            out += " (" + std::to_string(displayList.GetElements().size()) + " shown)";

        if (displayList.HasElementColors())
            out += std::string(", a colour per ") + displayList.GetElementNoun();

        out += "</li>\n";
    }

    out += "</ul>\n";
}

// Stands in the style element without a CDATA section, so it must stay free of '<' and '&' for the
// page to remain well-formed XML. Its selectors match the classes and ids written by AppendLegend
// and Render.
const char *const PAGE_STYLE = "body{font-family:sans-serif;margin:16px;color:#222;background:#fff}"
                               "h1{font-size:20px;margin:0 0 8px}"
                               ".legend{list-style:none;padding:0;margin:0 0 8px}.legend-hint{margin:0 0 4px;font-size:14px;color:#444}"
                               ".legend li{margin:2px 0;cursor:pointer;user-select:none}"
                               ".legend li.hidden{color:#999}"
                               ".swatch{display:inline-block;width:12px;height:12px;margin:0 6px 0 4px;"
                               "border:1px solid #444;vertical-align:middle}"
                               ".swatch.auto{background:linear-gradient(90deg,#e6194b,#3cb44b,#4363d8,#f58231)}"
                               ".name{font-weight:bold}"
                               ".controls{margin:0 0 12px;font-size:14px}.controls .hint{color:#666;margin-left:12px}"
                               ".views{display:flex;flex-wrap:wrap;gap:16px}"
                               "figure{margin:0}figcaption{font-weight:bold;margin-bottom:4px}"
                               "canvas.view{border:1px solid #999;cursor:crosshair}"
                               "#tooltip{position:fixed;pointer-events:none;background:#fffff0;border:1px solid #888;"
                               "padding:3px 6px;font-size:12px;white-space:pre}";

} // namespace

std::string HtmlPictureWriter::Render(const std::vector<DisplayList> &displayLists, const std::string &title)
{
    std::size_t nHits(0);

    for (const DisplayList &displayList : displayLists)
        nHits += displayList.GetHits().size();

    std::string data;
    // Per hit, a new position of 12 bytes takes 16 base64 characters and a 4-byte index a little
    // over 5, so 24 covers both. It is only a reservation; the string grows if elements need more.
    data.reserve(1024 + 24 * nHits);
    PointTable pointTable(nHits);
    data += "{\"lists\":[";

    for (std::size_t listIndex = 0; listIndex < displayLists.size(); ++listIndex)
    {
        data += (listIndex > 0) ? ",\n" : "\n";
        AppendList(data, displayLists[listIndex], pointTable);
    }

    // Must follow the loop: the table is complete only when the last list has been through it.
    data += "],\n\"nPoints\":" + std::to_string(pointTable.GetSize());
    AppendField(data, "points", pointTable.GetBuffer());
    data += "}";

    const std::string escapedTitle(TextEscaper::ForXml(title));
    std::string out;
    out.reserve(data.size() + 32768);
    out += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<title>" +
           escapedTitle + "</title>\n<style>";
    out += PAGE_STYLE;
    out += "</style>\n</head>\n<body>\n<h1>" + escapedTitle + "</h1>\n";
    AppendLegend(out, displayLists);
    // Attributes are spelled out, as in checked="checked", because XML does not allow an attribute
    // without a value.
    out += "<div class=\"controls\"><label><input type=\"checkbox\" id=\"colour-per-cluster\" checked=\"checked\"/> hits "
           "coloured per cluster and pfo</label> <button id=\"reset-views\" type=\"button\">reset zoom</button><span "
           "class=\"hint\">wheel: zoom, drag: pan, double click: whole event, hover: details</span></div>\n<div class=\"views\">\n";

    for (const char *const projection : {"xy", "zx"})
    {
        // The first letter decides the caption: "xy" gives x-y and "zx" gives z-x. The short form
        // goes into data-projection.
        out += "<figure><figcaption>" + std::string(projection[0] == 'x' ? "x-y" : "z-x") +
               " projection</figcaption><canvas class=\"view\" width=\"600\" height=\"600\" data-projection=\"" + projection +
               "\"></canvas></figure>\n";
    }

    // JSON holds no '<' or '&' (names are escaped), so the data is safe inside a script element and in XML.
    out += "</div>\n<div id=\"tooltip\" hidden=\"hidden\"></div>\n<script type=\"application/json\" id=\"event-data\">";
    out += data;
    // To an HTML parser the CDATA marks are text behind a JavaScript comment; to an XML parser
    // they open a section in which the script may use '<' and '&'. The script must therefore not
    // contain "]]>" or a closing script tag.
    out += "</script>\n<script>//<![CDATA[\n";
    out += EVENT_PAGE_SCRIPT;
    out += "\n//]]></script>\n</body>\n</html>\n";
    return out;
}

} // namespace kestova
