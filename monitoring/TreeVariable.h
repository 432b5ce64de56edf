#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova
{

/// One variable (column) of a tree: its values for every filled entry, and the value pending for the next entry.
/// Vector variables keep all entries' values in one flat array with entry offsets, so that filling costs no allocation
/// per entry once the arrays have grown.
class TreeVariable
{
public:
    enum Type
    {
        INT,
        FLOAT,
        DOUBLE,
        INT_VECTOR,
        FLOAT_VECTOR,
        DOUBLE_VECTOR
    };

    /// A variable first set after nEarlierEntries entries were filled: those entries get 0 or an empty vector.
    TreeVariable(const std::string &name, const Type type, const std::size_t nEarlierEntries);

    const std::string &GetName() const { return m_name; }
    Type GetType() const { return m_type; }
    bool IsVector() const { return m_type >= INT_VECTOR; }

    /// "int", "float", "double", "vector<int>", "vector<float>" or "vector<double>".
    static const char *GetTypeName(const Type type);

    /// Set the pending value; the caller makes sure that the value's type is the variable's. A second call before the
    /// next Fill replaces the first.
    void SetPending(const int value);
    void SetPending(const float value);
    void SetPending(const double value);
    void SetPending(const std::vector<int> &values);
    void SetPending(const std::vector<float> &values);
    void SetPending(const std::vector<double> &values);

    /// Appends the pending value as the next entry, or 0 or an empty vector when none was set, and clears it.
    void Fill();

    std::size_t GetNEntries() const;

    /// Appends nEntries entries at once, as that many Fill calls with those values would, for a reader that gets a
    /// batch of entries whole (no value may be pending): a scalar variable takes nEntries values, a vector variable
    /// nEntries lengths and then their values one after the other. The values are the bytes of the variable's base
    /// type (int32, float or double, in this machine's order) and need not be aligned; nValues counts them.
    void AppendEntries(const std::size_t nEntries, const std::uint64_t *const pLengths, const char *const pValueBytes,
                       const std::size_t nValues);

    /// The values of the filled entries: one per entry for scalars, all entries' elements one after the other for
    /// vectors. Only the array of the variable's base type is used.
    const std::vector<std::int32_t> &GetIntValues() const { return m_intValues; }
    const std::vector<float> &GetFloatValues() const { return m_floatValues; }
    const std::vector<double> &GetDoubleValues() const { return m_doubleValues; }

    /// For vector variables: entry i holds the elements [offsets[i], offsets[i + 1]) of the value array.
    const std::vector<std::uint64_t> &GetOffsets() const { return m_offsets; }

private:
    template <typename T>
    void SetPendingScalar(std::vector<T> &values, const T value);

    template <typename T, typename U>
    void SetPendingVector(std::vector<T> &values, const std::vector<U> &pendingValues);

    template <typename T>
    void FillValues(std::vector<T> &values);

    template <typename T>
    void AppendValues(std::vector<T> &values, const std::size_t nEntries, const std::uint64_t *const pLengths,
                      const char *const pValueBytes, const std::size_t nValues);

    std::string m_name;
    Type m_type;
    bool m_isPendingSet;
    std::size_t m_nEntries;
    std::vector<std::int32_t> m_intValues;
    std::vector<float> m_floatValues;
    std::vector<double> m_doubleValues;
    std::vector<std::uint64_t> m_offsets;
};

} // namespace kestova
