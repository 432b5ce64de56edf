#pragma once

#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"
#include "Objects/CartesianVector.h"

#include <cmath>

namespace kestova
{

/// A validated optional value: unset until assigned, checked on every assignment, readable only once set.
/// A failed assignment throws STATUS_CODE_INVALID_PARAMETER and leaves any earlier value in place.
template <typename T>
class KestovaInputType
{
public:
    KestovaInputType() : m_pValue(nullptr), m_isInitialized(false) {}
    KestovaInputType(const KestovaInputType &) = delete;
    KestovaInputType &operator=(const KestovaInputType &) = delete;
    ~KestovaInputType() { delete m_pValue; }

    /// Stores a copy of a valid value, replacing any earlier one; throws STATUS_CODE_INVALID_PARAMETER otherwise.
    void Set(const T &t)
    {
        if (!this->IsValid(t))
            throw StatusCodeException(STATUS_CODE_INVALID_PARAMETER);

        // A value already held is replaced in place: a record refilled again and again (an event-file reader's)
        // allocates once per field, not once per assignment.
        if (m_pValue)
        {
            *m_pValue = t;
        }
        else
        {
            m_pValue = new T(t);
        }

        m_isInitialized = true;
    }

    bool operator=(const T &t)
    {
        this->Set(t);
        return m_isInitialized;
    }

    /// The stored value; throws STATUS_CODE_NOT_INITIALIZED while unset.
    const T &Get() const
    {
        if (!m_isInitialized)
            throw StatusCodeException(STATUS_CODE_NOT_INITIALIZED);

        return *m_pValue;
    }

    bool IsInitialized() const { return m_isInitialized; }

    /// Clears the value, so that the object reads as unset again.
    void Reset()
    {
        delete m_pValue;
        m_pValue = nullptr;
        m_isInitialized = false;
    }

    bool IsValid(const T &t) const;

private:
    T *m_pValue;
    bool m_isInitialized;
};

template <typename T>
inline bool KestovaInputType<T>::IsValid(const T &) const
{
    return true;
}

template <>
inline bool KestovaInputType<float>::IsValid(const float &t) const
{
    return std::isfinite(t);
}

template <>
inline bool KestovaInputType<CartesianVector>::IsValid(const CartesianVector &t) const
{
    return std::isfinite(t.GetX()) && std::isfinite(t.GetY()) && std::isfinite(t.GetZ());
}

typedef KestovaInputType<float> InputFloat;
typedef KestovaInputType<CartesianVector> InputCartesianVector;
typedef KestovaInputType<bool> InputBool;
typedef KestovaInputType<unsigned int> InputUInt;
typedef KestovaInputType<int> InputInt;
typedef KestovaInputType<HitType> InputHitType;
typedef KestovaInputType<HitRegion> InputHitRegion;
typedef KestovaInputType<CellGeometry> InputCellGeometry;
typedef KestovaInputType<VertexType> InputVertexType;
typedef KestovaInputType<VertexLabel> InputVertexLabel;
typedef KestovaInputType<const void *> InputAddress;
typedef KestovaInputType<const Track *> InputTrackAddress;

} // namespace kestova
