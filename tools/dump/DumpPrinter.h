#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brellis_dump
{

/// One value of a dump, kept as it is: each printer writes it in its own form. A text is a view, so what it shows
/// must outlive the printer call that the value is handed to.
struct DumpValue
{
    enum Kind
    {
        NONE,     ///< no value: null in JSON, "-" in a table
        FLOAT,    ///< written as the shortest text that reads back to the float (0 in JSON where JSON has no number)
        DOUBLE,   ///< the same for a double
        INTEGER,  ///< a whole number
        UNSIGNED, ///< a whole number of 64 bits without sign
        BOOL,
        TEXT,
        VECTOR, ///< a position or direction of three floats: [x,y,z] in JSON, (x, y, z) in a table
        LIST    ///< numbers of one kind (INTEGER of 32 bits, FLOAT, DOUBLE): all in JSON, the first few in a table
    };

    static DumpValue None() { return DumpValue(NONE); }
    static DumpValue Float(const float value);
    static DumpValue Double(const double value);
    static DumpValue Integer(const long long value);
    static DumpValue Unsigned(const unsigned long long value);
    static DumpValue Bool(const bool value);
    static DumpValue Text(const std::string_view text);
    static DumpValue Vector(const float x, const float y, const float z);
    /// A view of nValues values, which must outlive the printer call as a text does.
    static DumpValue List(const std::int32_t *const pValues, const std::size_t nValues);
    static DumpValue List(const float *const pValues, const std::size_t nValues);
    static DumpValue List(const double *const pValues, const std::size_t nValues);

    Kind m_kind;
    double m_number = 0.;
    long long m_integer = 0;
    unsigned long long m_unsigned = 0;
    float m_vector[3] = {0.f, 0.f, 0.f};
    std::string_view m_text;
    Kind m_listKind = NONE; ///< the kind of a list's values
    const void *m_pListValues = nullptr;
    std::size_t m_nListValues = 0;

private:
    template <typename T>
    static DumpValue MakeList(const Kind listKind, const T *const pValues, const std::size_t nValues);

    explicit DumpValue(const Kind kind) : m_kind(kind) {}
};

/// The named values of one object, entry or summary, in the order they are shown. A value may be left out of the
/// readable table (isInTable false) and still be in the JSON. Names are views too. A record refilled after Clear
/// reuses its memory, so that a table of a million rows allocates nothing per row.
class DumpRecord
{
public:
    struct Field
    {
        std::string_view m_name;
        DumpValue m_value;
        bool m_isInTable;
    };

    DumpRecord &Add(const std::string_view name, const DumpValue &value, const bool isInTable = true);
    void Clear() { m_fields.clear(); }
    const std::vector<Field> &GetFields() const { return m_fields; }

private:
    std::vector<Field> m_fields;
};

/// Writes a dump as it is read, so that memory does not grow with the file: a file holds groups (the events of an
/// event file, the trees of a tree file), each with a summary and tables of its first objects or entries. Made for
/// the readable form or for JSON, one document on the stream.
class DumpPrinter
{
public:
    virtual ~DumpPrinter() = default;

    static std::unique_ptr<DumpPrinter> MakeTextPrinter(std::ostream &out);
    static std::unique_ptr<DumpPrinter> MakeJsonPrinter(std::ostream &out);

    /// The file's name, what it is ("binary event file"), its properties, and the JSON key of its groups ("events").
    virtual void BeginFile(const std::string &fileName, const std::string &kind, const DumpRecord &properties,
                           const std::string &groupsKey) = 0;

    /// A group, summed up in one line of text (its JSON form has the summary's values).
    virtual void BeginGroup(const std::string &summaryLine, const DumpRecord &summary) = 0;

    /// A table of the rows first to first + nRowsShown - 1 of nRows of one kind ("calo hits"), under its JSON key
    /// ("caloHits"); then each row, which must have the fields of the first, and the table's end.
    virtual void BeginTable(const std::string &noun, const std::string &jsonKey, const std::size_t first,
                            const std::size_t nRowsShown, const std::size_t nRows) = 0;
    virtual void Row(const DumpRecord &row) = 0;
    virtual void EndTable() = 0;

    virtual void EndGroup() = 0;

    /// The file's totals (of what was read before the failure, if any) in one line of text, and the failure that
    /// stopped the reading (empty when it read whole).
    virtual void EndFile(const std::string &totalsLine, const DumpRecord &totals, const std::string &failure) = 0;
};

/// "1 event", "3 events": the number and the noun that goes with it.
std::string Count(const unsigned long long n, const char *const singular, const char *const plural);

/// The text with what a terminal would act on made visible: bytes that are not UTF-8 become U+FFFD, control
/// characters \xNN, a backslash \\, so that a file's text can neither move the cursor nor hide what follows.
std::string ForTerminal(const std::string_view text);

} // namespace brellis_dump
