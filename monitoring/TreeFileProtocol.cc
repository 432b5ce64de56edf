/*
 * Turns values into the frames exchanged over the socket and back again. FrameWriter appends
 * fields to one byte string behind a header whose length Finish fills in last, so Finish has to
 * come after every Add. On the receiving side, FrameBuffer gathers bytes (Reserve, then Added)
 * until Next can hand out a whole frame, and a FrameReader then takes the fields from its body in
 * the order they were added. FrameReader checks each length or count against the bytes left before
 * using it.
 */
#include "TreeFileProtocol.h"

#include <cstring>

namespace kestova
{

namespace TreeFileProtocol
{

// A vector variable's values lie end to end in the same kind of array as a scalar's, so both types
// of a base type share a case.
const char *GetValueBytes(const TreeVariable &variable)
{
    switch (variable.GetType())
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        return reinterpret_cast<const char *>(variable.GetIntValues().data());
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        return reinterpret_cast<const char *>(variable.GetFloatValues().data());
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        return reinterpret_cast<const char *>(variable.GetDoubleValues().data());
    }

    return nullptr;
}

// GetColumn divides by this size, so the 0 for an unknown type must not reach it; Get(Type)
// rejects such types first.
std::size_t GetValueSize(const TreeVariable::Type type)
{
    switch (type)
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        return sizeof(std::int32_t);
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        return sizeof(float);
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        return sizeof(double);
    }

    return 0;
}

FrameWriter::FrameWriter(const Kind kind) : m_bytes(HEADER_SIZE, '\0')
{
    m_bytes[0] = kind;
}

FrameWriter &FrameWriter::Add(const std::uint64_t value)
{
    m_bytes.append(reinterpret_cast<const char *>(&value), sizeof(value));
    return *this;
}

// The length goes first, so the text may hold any byte, even a zero.
FrameWriter &FrameWriter::Add(const std::string &text)
{
    this->Add(static_cast<std::uint64_t>(text.size()));
    m_bytes.append(text);
    return *this;
}

FrameWriter &FrameWriter::Add(const TreeDescription &tree)
{
    this->Add(tree.m_name).Add(tree.m_nEntries).Add(static_cast<std::uint64_t>(tree.m_variables.size()));

    for (const VariableDescription &variable : tree.m_variables)
        this->Add(variable.m_name).Add(static_cast<std::uint64_t>(variable.m_type));

    return *this;
}

// The caller keeps first + nEntries within the variable, as nothing here checks it. With offsets
// {0, 2, 2, 5}, first 1 and nEntries 2, firstValue is 2, nValues is 5 - 2 = 3 and the lengths sent
// are 0 and 3.
FrameWriter &FrameWriter::AddColumn(const TreeVariable &variable, const std::size_t first, const std::size_t nEntries)
{
    this->Add(static_cast<std::uint64_t>(variable.GetType())).Add(static_cast<std::uint64_t>(nEntries));
    std::uint64_t firstValue(first), nValues(nEntries);

    if (variable.IsVector())
    {
        const std::vector<std::uint64_t> &offsets(variable.GetOffsets());
        firstValue = offsets[first];
        nValues = offsets[first + nEntries] - firstValue;
        const std::size_t start(m_bytes.size());
        m_bytes.resize(start + nEntries * sizeof(std::uint64_t));
        // With no entries, start equals the size, an index std::string still permits, and the loop
        // writes nothing.
        char *pLength(&m_bytes[start]);

        for (std::size_t i = first; i < first + nEntries; ++i, pLength += sizeof(std::uint64_t))
        {
            const std::uint64_t length(offsets[i + 1] - offsets[i]);
            std::memcpy(pLength, &length, sizeof(length));
        }

        this->Add(nValues);
    }

    const std::size_t valueSize(GetValueSize(variable.GetType()));

    if (nValues > 0)
        m_bytes.append(GetValueBytes(variable) + firstValue * valueSize, nValues * valueSize);

    return *this;
}

// The reference is to the writer's own bytes, so it must not outlive the writer.
const std::string &FrameWriter::Finish()
{
    const std::uint64_t bodySize(m_bytes.size() - HEADER_SIZE);
    std::memcpy(&m_bytes[1], &bodySize, sizeof(bodySize));
    return m_bytes;
}

bool FrameReader::Get(std::uint64_t &value)
{
    // m_position never passes m_size, so the difference cannot wrap, whereas adding a received
    // length to the position could.
    if (m_size - m_position < sizeof(value))
        return false;

    std::memcpy(&value, m_pBody + m_position, sizeof(value));
    m_position += sizeof(value);
    return true;
}

bool FrameReader::Get(std::string &text)
{
    std::uint64_t length(0);

    if (!this->Get(length) || (m_size - m_position < length))
        return false;

    text.assign(m_pBody + m_position, static_cast<std::size_t>(length));
    m_position += static_cast<std::size_t>(length);
    return true;
}

bool FrameReader::Get(TreeVariable::Type &type)
{
    std::uint64_t value(0);

    // The range is tested before the cast, and relies on DOUBLE_VECTOR being the last type.
    if (!this->Get(value) || (value > TreeVariable::DOUBLE_VECTOR))
        return false;

    type = static_cast<TreeVariable::Type>(value);
    return true;
}

bool FrameReader::Get(TreeDescription &tree)
{
    std::uint64_t nVariables(0);

    if (!this->Get(tree.m_name) || !this->Get(tree.m_nEntries) || !this->Get(nVariables))
        return false;

    tree.m_variables.clear();

    // The count is not used to reserve memory: each variable takes at least 16 bytes of body, so
    // too large a count soon fails. The tree is then left partly filled.
    for (std::uint64_t i = 0; i < nVariables; ++i)
    {
        tree.m_variables.emplace_back();

        if (!this->Get(tree.m_variables.back().m_name) || !this->Get(tree.m_variables.back().m_type))
            return false;
    }

    return true;
}

// Nothing is added to columns unless the whole column passes its checks.
bool FrameReader::GetColumn(const std::string &name, std::vector<TreeVariable> &columns)
{
    TreeVariable::Type type(TreeVariable::INT);
    std::uint64_t nEntries(0), nValues(0);

    if (!this->Get(type) || !this->Get(nEntries))
        return false;

    // Relies on the vector types following all scalar types in the enum.
    const bool isVector(type >= TreeVariable::INT_VECTOR);
    std::vector<std::uint64_t> lengths;

    if (isVector)
    {
        // Dividing avoids overflow: 2^61 entries times 8 bytes would wrap to 0 and pass.
        if ((m_size - m_position) / sizeof(std::uint64_t) < nEntries)
            return false;

        lengths.resize(static_cast<std::size_t>(nEntries));

        if (nEntries > 0)
            std::memcpy(lengths.data(), m_pBody + m_position, lengths.size() * sizeof(std::uint64_t));

        m_position += lengths.size() * sizeof(std::uint64_t);
        std::uint64_t total(0);

        for (const std::uint64_t length : lengths)
        {
            // Keeps total at or below m_size, so neither the sum nor the difference can wrap; the
            // exact test in bytes comes below.
            if (length > m_size - total)
                return false;

            total += length;
        }

        if (!this->Get(nValues) || (nValues != total))
            return false;
    }
    else
    {
        nValues = nEntries;
    }

    const std::size_t valueSize(GetValueSize(type));

    if ((m_size - m_position) / valueSize < nValues)
        return false;

    columns.emplace_back(name, type, 0);
    columns.back().AppendEntries(static_cast<std::size_t>(nEntries), lengths.data(), m_pBody + m_position,
                                 static_cast<std::size_t>(nValues));
    m_position += static_cast<std::size_t>(nValues) * valueSize;
    return true;
}

// May move or reallocate the bytes, which invalidates a body handed out by Next.
char *FrameBuffer::Reserve(const std::size_t nBytes)
{
    if (m_start == m_end)
        m_start = m_end = 0;

    if (m_bytes.size() - m_end < nBytes)
    {
        // Bytes already taken make room before the buffer grows.
        if (m_start > 0)
        {
            // With m_start 100 and m_end 150, the 50 waiting bytes move to the front and m_end
            // becomes 50.
            std::memmove(m_bytes.data(), m_bytes.data() + m_start, m_end - m_start);
            m_end -= m_start;
            m_start = 0;
        }

        if (m_bytes.size() - m_end < nBytes)
            m_bytes.resize(m_end + nBytes);
    }

    return m_bytes.data() + m_end;
}

void FrameBuffer::Added(const std::size_t nBytes)
{
    m_end += nBytes;
}

bool FrameBuffer::Next(char &kind, const char *&pBody, std::size_t &bodySize)
{
    if (m_end - m_start < HEADER_SIZE)
        return false;

    std::uint64_t size(0);
    std::memcpy(&size, m_bytes.data() + m_start + 1, sizeof(size));

    // For a body of 1000 bytes with 200 bytes of the frame here, header included, 809 more are
    // reserved.
    if (m_end - m_start - HEADER_SIZE < size)
    {
        // The rest of a large frame goes in at once rather than piece by piece.
        if (m_bytes.size() - m_start - HEADER_SIZE < size)
            this->Reserve(static_cast<std::size_t>(size) + HEADER_SIZE - (m_end - m_start));

        return false;
    }

    kind = m_bytes[m_start];
    pBody = m_bytes.data() + m_start + HEADER_SIZE;
    bodySize = static_cast<std::size_t>(size);
    // Only the position moves on; the body's bytes stay in place for the caller until Reserve
    // reuses the space.
    m_start += HEADER_SIZE + bodySize;
    return true;
}

} // namespace TreeFileProtocol

} // namespace kestova
