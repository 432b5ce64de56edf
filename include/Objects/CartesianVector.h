/*
 * Bundles three floats into one value with component-wise sum and difference, exact comparison and
 * text output. There are no setters, so a vector changes only by assignment of a whole one. There
 * is no default constructor either, so a class holding a vector must initialise it explicitly.
 */
#pragma once

#include <ostream>

namespace kestova
{

/// A position or direction in millimetres, single precision; a value type.
class CartesianVector
{
public:
    CartesianVector(const float x, const float y, const float z) : m_x(x), m_y(y), m_z(z) {}
    CartesianVector(const CartesianVector &rhs) = default;
    CartesianVector &operator=(const CartesianVector &rhs) = default;

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetZ() const { return m_z; }

    /// (x * x + y * y) + z * z, in single precision and in that order.
    float GetMagnitudeSquared() const { return ((m_x * m_x) + (m_y * m_y)) + (m_z * m_z); }

    // Exact, without tolerance: 0 equals -0, and a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const CartesianVector &rhs) const { return (m_x == rhs.m_x) && (m_y == rhs.m_y) && (m_z == rhs.m_z); }
    bool operator!=(const CartesianVector &rhs) const { return !(*this == rhs); }

private:
    float m_x;
    float m_y;
    float m_z;
};

inline CartesianVector operator+(const CartesianVector &lhs, const CartesianVector &rhs)
{
    return CartesianVector(lhs.GetX() + rhs.GetX(), lhs.GetY() + rhs.GetY(), lhs.GetZ() + rhs.GetZ());
}

inline CartesianVector operator-(const CartesianVector &lhs, const CartesianVector &rhs)
{
    return CartesianVector(lhs.GetX() - rhs.GetX(), lhs.GetY() - rhs.GetY(), lhs.GetZ() - rhs.GetZ());
}

// At a stream's default six significant digits, 1234.567 prints as 1234.57.
inline std::ostream &operator<<(std::ostream &stream, const CartesianVector &vector)
{
    return stream << "(" << vector.GetX() << ", " << vector.GetY() << ", " << vector.GetZ() << ")";
}

} // namespace kestova
