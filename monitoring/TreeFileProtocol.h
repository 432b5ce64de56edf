#pragma once

#include "TreeVariable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestova
{

/// A variable of a tree in a file: its name and type.
struct VariableDescription
{
    std::string m_name;
    TreeVariable::Type m_type = TreeVariable::INT;
};

/// A tree in a file: its name, its entry count and its variables (as listed from a file, in the order of their names).
struct TreeDescription
{
    std::string m_name;
    std::uint64_t m_nEntries = 0;
    std::vector<VariableDescription> m_variables;
};

/// The messages between the monitoring library (TreeFileProcess) and its program kestova-tree-file, the one process
/// that runs libhdf5. Each message is a frame: a byte for its kind, eight for the length of its body, then the body.
/// Numbers are 64-bit and values raw, in this machine's order, as both ends are one build on one machine. Every
/// request is answered by DONE or FAILED, before which the program may send HEARTBEATs (and, to READ_ENTRIES, BATCHes).
/// A file to be written travels as a descriptor (SCM_RIGHTS) sent with the first byte of its CREATE_FILE or UPDATE_FILE
/// frame: the program writes the very file that the library opened, never a file found by its name.
namespace TreeFileProtocol
{

enum Kind : char
{
    CREATE_FILE = 'N',  ///< path, and the file's descriptor: a new file (what the file holds is cut away)
    UPDATE_FILE = 'U',  ///< path, and the file's descriptor: an HDF5 file, whose trees of the names written are replaced
    BEGIN_TREE = 'B',   ///< tree name, entry count, variable count, then each variable's name and type
    VALUES = 'V',       ///< variable index, column: the variable's next entries
    END_TREE = 'E',     ///< every variable has had all its entries
    CLOSE_FILE = 'C',   ///< the file is closed; an updated file's trees are read back
    LIST_TREES = 'L',   ///< path; DONE holds the tree count, then each tree's name, entries and variables
    READ_ENTRIES = 'R', ///< path, tree name, first entry, most entries, entries per batch
    HEARTBEAT = '.',    ///< the work goes on
    DONE = '+',
    FAILED = '-', ///< the reason, one line
    BATCH = 'b'   ///< first entry, entry count, variable count, then each variable's name and column
};

/// The bytes of a frame's kind and length.
const std::size_t HEADER_SIZE(9);

/// Builds one frame.
class FrameWriter
{
public:
    explicit FrameWriter(const Kind kind);

    FrameWriter &Add(const std::uint64_t value);
    FrameWriter &Add(const std::string &text);
    FrameWriter &Add(const TreeDescription &tree);

    /// Entries [first, first + nEntries) of the variable: its type, the count, for a vector variable each entry's
    /// length and the number of values, then the values.
    FrameWriter &AddColumn(const TreeVariable &variable, const std::size_t first, const std::size_t nEntries);

    /// The whole frame, its length set.
    const std::string &Finish();

private:
    std::string m_bytes;
};

/// Reads the body of one frame; every Get is false once the body does not hold what is asked for.
class FrameReader
{
public:
    FrameReader(const char *const pBody, const std::size_t size) : m_pBody(pBody), m_size(size) {}

    bool Get(std::uint64_t &value);
    bool Get(std::string &text);
    bool Get(TreeVariable::Type &type);
    bool Get(TreeDescription &tree);

    /// Reads a column (AddColumn) into a new variable of that name at the end of columns.
    bool GetColumn(const std::string &name, std::vector<TreeVariable> &columns);

    bool IsAtEnd() const { return m_position == m_size; }

private:
    const char *m_pBody;
    std::size_t m_size;
    std::size_t m_position = 0;
};

/// Bytes received and not yet taken as frames.
class FrameBuffer
{
public:
    /// Where up to nBytes more bytes go, to be confirmed by Added.
    char *Reserve(const std::size_t nBytes);
    void Added(const std::size_t nBytes);

    /// Takes the next whole frame, if one is there: its kind and body (valid until the next call of any kind).
    bool Next(char &kind, const char *&pBody, std::size_t &bodySize);

    bool IsEmpty() const { return m_start == m_end; }

private:
    std::vector<char> m_bytes;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

/// The size of a value of the variable's base type.
std::size_t GetValueSize(const TreeVariable::Type type);

/// The first byte of the variable's values (of its base type).
const char *GetValueBytes(const TreeVariable &variable);

} // namespace TreeFileProtocol

} // namespace kestova
