/*
 * Prints dumped records to a stream, either as aligned tables for a terminal or as one JSON
 * document. The caller packs values into DumpValue, adds them to a DumpRecord as named fields, and
 * drives a DumpPrinter through nested calls: file, group, table, rows, then the matching ends.
 * Both printers gather row text in a string and write it out in blocks. They share the code that
 * walks lists and vectors, and differ in how a number or a text is written.
 */
#include "DumpPrinter.h"

#include "TextEscaper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace brellis_dump
{

using kestova::TextEscaper;

namespace
{

/// The rows of a table whose cells size its columns; a later row wider than them pushes the columns after it along.
const std::size_t N_ROWS_SIZING_COLUMNS(100);

/// The values of a list shown in a table cell, before "...".
const std::size_t N_LIST_VALUES_SHOWN(4);

/// What a printer gathers before it writes to its stream.
const std::size_t OUTPUT_BLOCK_SIZE(1 << 16);

/// Whether the text is printable ASCII without a quote or a backslash, which every form shows as it is.
bool IsPlainText(const std::string_view text)
{
    // The test holds whether char is signed or not: byte 0xC3 is either negative, so below 0x20,
    // or 195, so above 0x7E. Empty text is plain.
    return std::all_of(text.begin(), text.end(),
                       [](const char c) { return (c >= 0x20) && (c < 0x7F) && (c != '"') && (c != '\\'); });
}

template <typename T>
void AppendShortest(std::string &out, const T value)
{
    char buffer[32];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), value));
    out.append(buffer, result.ptr);
}

/// Six significant digits, as a table shows a number.
void AppendSixDigits(std::string &out, const double value)
{
    // The general format with precision 6 works like printf's %g: 1234567 becomes 1.23457e+06.
    char buffer[32];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6));
    out.append(buffer, result.ptr);
}

void AppendJsonString(std::string &out, const std::string_view text)
{
    out += '"';

    // Plain text skips the temporary string that the escaper needs.
    if (IsPlainText(text))
        out += text;
    else
        out += TextEscaper::ForJson(std::string(text));

    out += '"';
}

/// A number as JSON has it. JSON has no form for a value that is not finite, so that one is the string that Python's
/// float() and JavaScript's Number() read back as it ("NaN", "Infinity", "-Infinity"), never a number it is not.
template <typename T>
void AppendJsonNumber(std::string &out, const T value)
{
    // Integers from a list come here too; isfinite() takes them as doubles, so they go on to
    // AppendShortest with their own type.
    if (std::isfinite(value))
        AppendShortest(out, value);
    else if (std::isnan(value))
        out += "\"NaN\"";
    else
        out += (value > 0) ? "\"Infinity\"" : "\"-Infinity\"";
}

/// Appends each value of a list or a vector (up to nShown of them) with the separator between, as append writes it.
template <typename APPEND>
void AppendListValues(std::string &out, const DumpValue &list, const std::size_t nShown, const char *const separator,
                      const APPEND &append)
{
    // A vector keeps its three values inside the DumpValue, while a list has just a pointer to
    // values held elsewhere.
    const bool isVector(DumpValue::VECTOR == list.m_kind);

    for (std::size_t i = 0; i < std::min(nShown, isVector ? 3 : list.m_nListValues); ++i)
    {
        if (i > 0)
            out += separator;

        // The casts must match the types given to MakeList. The last branch takes what is neither
        // INTEGER nor FLOAT as double, so a new kind of list needs a branch of its own.
        if (isVector)
            append(out, list.m_vector[i]);
        else if (DumpValue::INTEGER == list.m_listKind)
            append(out, static_cast<const std::int32_t *>(list.m_pListValues)[i]);
        else if (DumpValue::FLOAT == list.m_listKind)
            append(out, static_cast<const float *>(list.m_pListValues)[i]);
        else
            append(out, static_cast<const double *>(list.m_pListValues)[i]);
    }
}

// Writes a value in full, with no limit on list length and no rounding, as machines are to read
// it.
void AppendJson(std::string &out, const DumpValue &value)
{
    switch (value.m_kind)
    {
    case DumpValue::NONE:
        out += "null";
        break;
    case DumpValue::FLOAT:
        // The float was widened for storage; narrowing it again gives the digits of the float, 0.1
        // and not 0.10000000149011612.
        AppendJsonNumber(out, static_cast<float>(value.m_number));
        break;
    case DumpValue::DOUBLE:
        AppendJsonNumber(out, value.m_number);
        break;
    case DumpValue::INTEGER:
        AppendShortest(out, value.m_integer);
        break;
    case DumpValue::UNSIGNED:
        AppendShortest(out, value.m_unsigned);
        break;
    case DumpValue::BOOL:
        out += (0 != value.m_integer) ? "true" : "false";
        break;
    case DumpValue::TEXT:
        AppendJsonString(out, value.m_text);
        break;
    case DumpValue::VECTOR:
    case DumpValue::LIST:
        out += '[';
        // SIZE_MAX sets no limit: the smaller of it and the real length is that length, 3 for a
        // vector.
        AppendListValues(out, value, SIZE_MAX, ",", [](std::string &text, const auto number) { AppendJsonNumber(text, number); });
        out += ']';
        break;
    }
}

// Writes a value for a table cell, shortened for the eye: numbers that are not integers get six
// digits and long lists are cut.
void AppendText(std::string &out, const DumpValue &value)
{
    switch (value.m_kind)
    {
    case DumpValue::NONE:
        out += '-';
        break;
    case DumpValue::FLOAT:
    case DumpValue::DOUBLE:
        AppendSixDigits(out, value.m_number);
        break;
    case DumpValue::INTEGER:
        AppendShortest(out, value.m_integer);
        break;
    case DumpValue::UNSIGNED:
        AppendShortest(out, value.m_unsigned);
        break;
    case DumpValue::BOOL:
        out += (0 != value.m_integer) ? "true" : "false";
        break;
    case DumpValue::TEXT:
        // Text with a quote also takes the slower way, though ForTerminal leaves the quote as it
        // is.
        if (IsPlainText(value.m_text))
            out += value.m_text;
        else
            out += ForTerminal(value.m_text);
        break;
    case DumpValue::VECTOR:
        out += '(';
        // The lambda must compile for integer and double lists as well, but a vector reaches just
        // the m_vector branch, so no double is narrowed here.
        AppendListValues(out, value, 3, ", ", [](std::string &text, const float number) { AppendSixDigits(text, number); });
        out += ')';
        break;
    case DumpValue::LIST:
        out += '[';
        AppendListValues(out, value, N_LIST_VALUES_SHOWN, ", ",
                         [](std::string &text, const auto number)
                         {
                             // Integers are written whole, as six digits would turn 1234567 into
                             // 1.23457e+06.
                             if constexpr (std::is_integral_v<decltype(number)>)
                                 AppendShortest(text, number);
                             else
                                 AppendSixDigits(text, number);
                         });

        // Six values 1 to 6 give "[1, 2, 3, 4, ... 6 values]"; a list of exactly four has no such
        // tail.
        if (value.m_nListValues > N_LIST_VALUES_SHOWN)
            out += ", ... " + std::to_string(value.m_nListValues) + " values";

        out += ']';
        break;
    }
}

/// The characters of UTF-8 text (its bytes that do not continue a character).
std::size_t DisplayWidth(const std::string &text)
{
    // Bytes of the form 10xxxxxx continue a character, so the two bytes C3 A9 count as one.
    // Padding by bytes would shift the columns after such text.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](const char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Prints tables with aligned columns. Titles, summaries and totals go straight to the stream,
// while table lines pass through m_heldLines and m_text; EndTable therefore has to empty both, or
// a later summary would overtake the rows.
class TextPrinter : public DumpPrinter
{
public:
    explicit TextPrinter(std::ostream &out) : m_out(out) {}

    void BeginFile(const std::string &fileName, const std::string &kind, const DumpRecord &, const std::string &) override
    {
        m_out << ForTerminal(fileName) << ": " << kind << "\n";
    }

    void BeginGroup(const std::string &summaryLine, const DumpRecord &) override { m_out << summaryLine << "\n"; }

    void BeginTable(const std::string &noun, const std::string &, const std::size_t first, const std::size_t nRowsShown,
                    const std::size_t nRows) override
    {
        // Both being empty is how Row knows the first row of a table, so they are cleared
        // together.
        m_heldLines.clear();
        m_widths.clear();
        m_nextRow = first;

        // With first 5 and 5 rows shown of 40 this reads "5 to 9 of 40". The condition also keeps
        // the subtraction from wrapping when no row is shown from 0.
        if (nRowsShown > 0)
            m_out << "  " << noun << " " << first << " to " << (first + nRowsShown - 1) << " of " << nRows << ":\n";
    }

    void Row(const DumpRecord &row) override
    {
        // The field names of the first row make the header, so later rows should have the same
        // table fields in the same order. Once the held lines are printed m_widths is not empty,
        // which keeps the header from being made again.
        if (m_heldLines.empty() && m_widths.empty())
        {
            m_heldLines.emplace_back(1, "#");

            for (const DumpRecord::Field &field : row.GetFields())
            {
                if (field.m_isInTable)
                    m_heldLines.back().emplace_back(ForTerminal(field.m_name));
            }
        }

        // The first cell is the row's index in the whole table, counted on from the first one
        // shown.
        std::size_t nCells(0);
        AppendShortest(this->NewCell(nCells), m_nextRow++);

        for (const DumpRecord::Field &field : row.GetFields())
        {
            if (field.m_isInTable)
                AppendText(this->NewCell(nCells), field.m_value);
        }

        // Drops cells left over from an earlier, longer row.
        m_cells.resize(nCells);

        // Widths exist once the columns are sized; from then on a row is printed without being
        // held.
        if (!m_widths.empty())
        {
            this->PrintLine(m_cells);
            return;
        }

        m_heldLines.push_back(m_cells);

        // The header is one of the held lines, so the limit of 100 is passed, and the columns are
        // sized, at the 100th row.
        if (m_heldLines.size() > N_ROWS_SIZING_COLUMNS)
            this->PrintHeldLines();
    }

    void EndTable() override
    {
        // A table below the limit is sized and printed here. For a longer one, or one without
        // rows, nothing is held and this does nothing.
        this->PrintHeldLines();
        this->WriteOut();
    }

    void EndGroup() override {}

    // The failure text is not printed here; just the JSON form carries it.
    void EndFile(const std::string &totalsLine, const DumpRecord &, const std::string &) override
    {
        m_out << totalsLine << "\n";
        m_out.flush();
    }

private:
    /// Sizes the columns to the lines held (the header and the first rows) and prints them; the rows after them are
    /// printed as they come, in columns of those widths, so that a table of a million rows is never held.
    void PrintHeldLines()
    {
        for (const std::vector<std::string> &line : m_heldLines)
        {
            // Lines may differ in their number of cells, so the widths grow to the longest line.
            m_widths.resize(std::max(m_widths.size(), line.size()), 0);

            for (std::size_t column = 0; column < line.size(); ++column)
                m_widths[column] = std::max(m_widths[column], DisplayWidth(line[column]));
        }

        for (const std::vector<std::string> &line : m_heldLines)
            this->PrintLine(line);

        m_heldLines.clear();
    }

    void PrintLine(const std::vector<std::string> &line)
    {
        m_text += "    ";

        for (std::size_t column = 0; column < line.size(); ++column)
        {
            m_text += line[column];

            // The last cell gets no padding, so lines do not end in spaces.
            if (column + 1 == line.size())
                break;

            const std::size_t width(DisplayWidth(line[column]));
            // Two spaces part the columns. In a column of width 5 a cell of 2 characters gets 3 +
            // 2 spaces; one of 7 gets just the 2, as does a cell past the sized columns. The
            // comparison keeps the unsigned difference from wrapping.
            m_text.append(((column < m_widths.size()) && (width < m_widths[column]) ? m_widths[column] - width : 0) + 2, ' ');
        }

        m_text += '\n';

        if (m_text.size() > OUTPUT_BLOCK_SIZE)
            this->WriteOut();
    }

    /// The next cell of the row, empty; the cells keep their memory from row to row.
    std::string &NewCell(std::size_t &nCells)
    {
        if (nCells == m_cells.size())
            m_cells.emplace_back();

        m_cells[nCells].clear();
        // The reference holds until the next call, which may grow the vector and move the cells,
        // so a cell is filled before another is asked for.
        return m_cells[nCells++];
    }

    void WriteOut()
    {
        m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }

    // Held by reference: the stream must outlive the printer.
    std::ostream &m_out;
    std::vector<std::vector<std::string>> m_heldLines; ///< the header and the first rows of a table, until it is sized
    std::vector<std::size_t> m_widths;                 ///< the widths of its columns, once sized
    std::vector<std::string> m_cells;                  ///< the cells of the row being printed
    std::size_t m_nextRow = 0;
    std::string m_text; ///< what is still to be written out
};

// Writes one JSON object for the file, with an array of groups, each an object with its summary
// fields and an array per table. Begin calls open brackets that the matching End calls close, and
// nothing checks the nesting, so the document is well formed only if the caller makes the calls in
// order and ends with EndFile. All text goes through m_text, which keeps it in sequence.
class JsonPrinter : public DumpPrinter
{
public:
    explicit JsonPrinter(std::ostream &out) : m_out(out) {}

    void BeginFile(const std::string &fileName, const std::string &kind, const DumpRecord &properties,
                   const std::string &groupsKey) override
    {
        m_text += "{\"file\":";
        AppendJsonString(m_text, fileName);
        m_text += ",\"kind\":";
        AppendJsonString(m_text, kind);
        this->AppendFields(properties, true);
        // The key is written as it stands, so it must need no escaping; the same goes for the key
        // of a table.
        m_text += ",\"" + groupsKey + "\":[";
        m_isFirstGroup = true;
    }

    void BeginGroup(const std::string &, const DumpRecord &summary) override
    {
        m_text += m_isFirstGroup ? "\n{" : ",\n{";
        m_isFirstGroup = false;
        // The summary fields open the object, so the first has no comma before it.
        this->AppendFields(summary, false);
    }

    void BeginTable(const std::string &, const std::string &jsonKey, const std::size_t first, const std::size_t,
                    const std::size_t) override
    {
        // The comma counts on a summary with at least one field before it.
        m_text += ",\"" + jsonKey + "\":[";
        m_nextRow = first;
        m_isFirstRow = true;
    }

    void Row(const DumpRecord &row) override
    {
        m_text += m_isFirstRow ? "{\"index\":" : ",{\"index\":";
        m_isFirstRow = false;
        AppendShortest(m_text, m_nextRow++);
        this->AppendFields(row, true);
        m_text += '}';

        // A long table is written out in blocks, not kept until its group ends.
        if (m_text.size() > OUTPUT_BLOCK_SIZE)
            this->WriteOut();
    }

    void EndTable() override { m_text += ']'; }

    void EndGroup() override
    {
        m_text += '}';
        this->WriteOut();
    }

    void EndFile(const std::string &, const DumpRecord &totals, const std::string &failure) override
    {
        m_text += "\n]";
        this->AppendFields(totals, true);
        // The key "error" is present in either case, null after a clean read, so a reader can test
        // it without asking whether it exists.
        m_text += ",\"error\":";

        if (failure.empty())
            m_text += "null";
        else
            AppendJsonString(m_text, failure);

        m_text += "}\n";
        this->WriteOut();
        m_out.flush();
    }

private:
    // Appends every field, including those with m_isInTable false, which the text tables leave
    // out. The flag says whether something precedes the first field in the object; after one field
    // it is true, so the others get their commas.
    void AppendFields(const DumpRecord &record, bool isAfterOthers)
    {
        for (const DumpRecord::Field &field : record.GetFields())
        {
            m_text += isAfterOthers ? "," : "";
            AppendJsonString(m_text, field.m_name);
            m_text += ':';
            AppendJson(m_text, field.m_value);
            isAfterOthers = true;
        }
    }

    void WriteOut()
    {
        m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }

    std::ostream &m_out;
    std::string m_text; ///< what is still to be written out
    bool m_isFirstGroup = true;
    bool m_isFirstRow = true;
    std::size_t m_nextRow = 0;
};

} // namespace

// The kind keeps the fact that the number was a float, which AppendJson needs to choose its
// digits.
DumpValue DumpValue::Float(const float value)
{
    DumpValue dumpValue(FLOAT);
    dumpValue.m_number = value;
    return dumpValue;
}

DumpValue DumpValue::Double(const double value)
{
    DumpValue dumpValue(DOUBLE);
    dumpValue.m_number = value;
    return dumpValue;
}

DumpValue DumpValue::Integer(const long long value)
{
    DumpValue dumpValue(INTEGER);
    dumpValue.m_integer = value;
    return dumpValue;
}

DumpValue DumpValue::Unsigned(const unsigned long long value)
{
    DumpValue dumpValue(UNSIGNED);
    dumpValue.m_unsigned = value;
    return dumpValue;
}

DumpValue DumpValue::Bool(const bool value)
{
    DumpValue dumpValue(BOOL);
    // A bool has no member of its own; it is kept in m_integer as 0 or 1.
    dumpValue.m_integer = value ? 1 : 0;
    return dumpValue;
}

DumpValue DumpValue::Text(const std::string_view text)
{
    DumpValue dumpValue(TEXT);
    dumpValue.m_text = text;
    return dumpValue;
}

DumpValue DumpValue::Vector(const float x, const float y, const float z)
{
    DumpValue dumpValue(VECTOR);
    dumpValue.m_vector[0] = x;
    dumpValue.m_vector[1] = y;
    dumpValue.m_vector[2] = z;
    return dumpValue;
}

// Stores the pointer and not the values, so the array must stay alive and unchanged until the
// value is printed. listKind has to name the type T, as AppendListValues casts the pointer back by
// it.
template <typename T>
DumpValue DumpValue::MakeList(const Kind listKind, const T *const pValues, const std::size_t nValues)
{
    DumpValue dumpValue(LIST);
    dumpValue.m_listKind = listKind;
    dumpValue.m_pListValues = pValues;
    dumpValue.m_nListValues = nValues;
    return dumpValue;
}

// The three overloads are where a type is paired with its kind, so a caller cannot mismatch them.
DumpValue DumpValue::List(const std::int32_t *const pValues, const std::size_t nValues)
{
    return MakeList(INTEGER, pValues, nValues);
}

DumpValue DumpValue::List(const float *const pValues, const std::size_t nValues)
{
    return MakeList(FLOAT, pValues, nValues);
}

DumpValue DumpValue::List(const double *const pValues, const std::size_t nValues)
{
    return MakeList(DOUBLE, pValues, nValues);
}

// The order of the calls is the order of the table columns and of the JSON keys. Returning the
// record lets calls be chained.
DumpRecord &DumpRecord::Add(const std::string_view name, const DumpValue &value, const bool isInTable)
{
    m_fields.push_back(Field{name, value, isInTable});
    return *this;
}

// The printer keeps a reference to the stream, which must therefore outlive it; so does the JSON
// one.
std::unique_ptr<DumpPrinter> DumpPrinter::MakeTextPrinter(std::ostream &out)
{
    return std::make_unique<TextPrinter>(out);
}

std::unique_ptr<DumpPrinter> DumpPrinter::MakeJsonPrinter(std::ostream &out)
{
    return std::make_unique<JsonPrinter>(out);
}

// Only 1 takes the singular: 0 gives the plural, as in "0 hits".
std::string Count(const unsigned long long n, const char *const singular, const char *const plural)
{
    return std::to_string(n) + " " + ((1 == n) ? singular : plural);
}

// Makes text fit to show on one line of a terminal: control characters, line breaks and tabs among
// them, become \x and two hex digits, so the terminal does not act on them. An escape character
// (0x1B) shows as \x1b.
std::string ForTerminal(const std::string_view text)
{
    static const char *const HEX_DIGITS("0123456789abcdef");
    // Made valid first, so that a C2 byte below is the start of a two-byte character and the test
    // of the next byte needs just its upper bound.
    const std::string valid(TextEscaper::ToValidUtf8(std::string(text)));
    std::string shown;
    shown.reserve(valid.size());

    for (std::size_t i = 0; i < valid.size(); ++i)
    {
        const unsigned char c(static_cast<unsigned char>(valid[i]));

        // C1 controls (U+0080 to U+009F) are the two bytes C2 80 to C2 9F in UTF-8.
        const bool isC1Control((0xC2 == c) && (i + 1 < valid.size()) && (static_cast<unsigned char>(valid[i + 1]) < 0xA0));

        if ((c < 0x20) || (0x7F == c) || isC1Control)
        {
            // For a C1 control the second byte equals the code point, and the increment steps over
            // it: C2 9B shows as \x9b.
            const unsigned char code(isC1Control ? static_cast<unsigned char>(valid[++i]) : c);
            shown += "\\x";
            shown += HEX_DIGITS[code >> 4];
            shown += HEX_DIGITS[code & 0xF];
        }
        else if ('\\' == c)
        {
            // Doubled, so that a backslash in the text is not mistaken for the start of an escape
            // made here.
            shown += "\\\\";
        }
        else
        {
            // Other characters of several bytes pass through here byte by byte, unchanged.
            shown += static_cast<char>(c);
        }
    }

    return shown;
}

} // namespace brellis_dump
