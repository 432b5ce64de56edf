/*
 * Stores one column of a tree in flat arrays. A setter writes the next entry's value behind the
 * filled ones, and Fill then makes it an entry; AppendEntries skips the pending stage and copies a
 * whole batch of bytes. The type given at construction picks the one value array in use. For
 * vector variables the last offset marks where the filled values end, and the setters, Fill and
 * AppendEntries cut back to it or build on it.
 */
#include "TreeVariable.h"

#include <cstring>

namespace kestova
{

// The pending value sits behind the filled entries in the value array: one element for a scalar, the vector's
// elements for a vector variable. Fill then only has to move the boundary.

TreeVariable::TreeVariable(const std::string &name, const Type type, const std::size_t nEarlierEntries) :
    m_name(name), m_type(type), m_isPendingSet(false), m_nEntries(nEarlierEntries)
{
    switch (m_type)
    {
    case INT:
        m_intValues.assign(nEarlierEntries, 0);
        break;
    case FLOAT:
        m_floatValues.assign(nEarlierEntries, 0.f);
        break;
    case DOUBLE:
        m_doubleValues.assign(nEarlierEntries, 0.);
        break;
    case INT_VECTOR:
    case FLOAT_VECTOR:
    case DOUBLE_VECTOR:
        // One offset more than entries, all 0: three earlier entries give {0, 0, 0, 0}, three
        // empty ranges. Even with no earlier entry one offset stands, so m_offsets.back() is valid
        // from the start.
        m_offsets.assign(nEarlierEntries + 1, 0);
        break;
    }
}

const char *TreeVariable::GetTypeName(const Type type)
{
    switch (type)
    {
    case INT:
        return "int";
    case FLOAT:
        return "float";
    case DOUBLE:
        return "double";
    case INT_VECTOR:
        return "vector<int>";
    case FLOAT_VECTOR:
        return "vector<float>";
    case DOUBLE_VECTOR:
        return "vector<double>";
    }

    return "unknown";
}

template <typename T>
void TreeVariable::SetPendingScalar(std::vector<T> &values, const T value)
{
    // With {5, 7} filled and 9 pending, setting 4 gives {5, 7, 4}. A push here would leave two
    // values for one entry and shift the later ones.
    if (m_isPendingSet)
    {
        values.back() = value;
    }
    else
    {
        values.push_back(value);
    }

    m_isPendingSet = true;
}

template <typename T, typename U>
void TreeVariable::SetPendingVector(std::vector<T> &values, const std::vector<U> &pendingValues)
{
    // Drops an earlier pending vector: with offsets {0, 2} and values {1, 2, 8, 9}, setting {3}
    // cuts to {1, 2} and then gives {1, 2, 3}. A scalar variable has no offsets, so this must not
    // be reached for one.
    values.resize(m_offsets.back());
    values.insert(values.end(), pendingValues.begin(), pendingValues.end());
    m_isPendingSet = true;
}

void TreeVariable::SetPending(const int value)
{
    this->SetPendingScalar<std::int32_t>(m_intValues, value);
}

void TreeVariable::SetPending(const float value)
{
    this->SetPendingScalar(m_floatValues, value);
}

void TreeVariable::SetPending(const double value)
{
    this->SetPendingScalar(m_doubleValues, value);
}

void TreeVariable::SetPending(const std::vector<int> &values)
{
    this->SetPendingVector(m_intValues, values);
}

void TreeVariable::SetPending(const std::vector<float> &values)
{
    this->SetPendingVector(m_floatValues, values);
}

void TreeVariable::SetPending(const std::vector<double> &values)
{
    this->SetPendingVector(m_doubleValues, values);
}

template <typename T>
void TreeVariable::FillValues(std::vector<T> &values)
{
    if (this->IsVector())
    {
        if (!m_isPendingSet)
            values.resize(m_offsets.back());

        // Without a pending value the last offset is repeated, which makes the entry empty.
        m_offsets.push_back(values.size());
    }
    else if (!m_isPendingSet)
    {
        values.push_back(T(0));
    }
}

void TreeVariable::Fill()
{
    switch (m_type)
    {
    case INT:
    case INT_VECTOR:
        this->FillValues(m_intValues);
        break;
    case FLOAT:
    case FLOAT_VECTOR:
        this->FillValues(m_floatValues);
        break;
    case DOUBLE:
    case DOUBLE_VECTOR:
        this->FillValues(m_doubleValues);
        break;
    }

    // Cleared only now, as FillValues reads the flag.
    m_isPendingSet = false;
    ++m_nEntries;
}

std::size_t TreeVariable::GetNEntries() const
{
    return m_nEntries;
}

template <typename T>
void TreeVariable::AppendValues(std::vector<T> &values, const std::size_t nEntries, const std::uint64_t *const pLengths,
                                const char *const pValueBytes, const std::size_t nValues)
{
    if (this->IsVector())
    {
        values.resize(m_offsets.back());
        m_offsets.reserve(m_offsets.size() + nEntries);

        // Lengths become running ends: offsets {0, 2} and lengths {3, 0, 1} give {0, 2, 5, 5, 6}.
        // The caller's nValues has to be 4 here, the sum of the lengths, for offsets and values to
        // agree.
        for (std::size_t i = 0; i < nEntries; ++i)
            m_offsets.push_back(m_offsets.back() + pLengths[i]);
    }

    const std::size_t nEarlierValues(values.size());
    values.resize(nEarlierValues + nValues);

    // Copying bytes allows an unaligned source. With no values the pointers may be null, which
    // memcpy does not accept even for a size of 0.
    if (nValues > 0)
        std::memcpy(values.data() + nEarlierValues, pValueBytes, nValues * sizeof(T));
}

void TreeVariable::AppendEntries(const std::size_t nEntries, const std::uint64_t *const pLengths, const char *const pValueBytes,
                                 const std::size_t nValues)
{
    switch (m_type)
    {
    case INT:
    case INT_VECTOR:
        this->AppendValues(m_intValues, nEntries, pLengths, pValueBytes, nValues);
        break;
    case FLOAT:
    case FLOAT_VECTOR:
        this->AppendValues(m_floatValues, nEntries, pLengths, pValueBytes, nValues);
        break;
    case DOUBLE:
    case DOUBLE_VECTOR:
        this->AppendValues(m_doubleValues, nEntries, pLengths, pValueBytes, nValues);
        break;
    }

    m_nEntries += nEntries;
}

} // namespace kestova
