/*
 * Checks the arithmetic of CartesianVector, including the order in which squares are added, which
 * shows in single-precision rounding.
 */
#include "Objects/CartesianVector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestova;

TEST(CartesianVector, MagnitudeSquaredOfThreeFourTwelveIs169)
{
    // 9 + 16 + 144 = 169, with no rounding at any step.
    EXPECT_EQ(169.f, CartesianVector(3.f, 4.f, 12.f).GetMagnitudeSquared());
    EXPECT_EQ(0.f, CartesianVector(0.f, 0.f, 0.f).GetMagnitudeSquared());
}

TEST(CartesianVector, MagnitudeSquaredAddsXAndYBeforeZInSinglePrecision)
{
    // 1 + 2^-24 rounds back to 1 in single precision; adding another 2^-24 then changes nothing, whereas y * y + z * z
    // first would give 1 + 2^-23.
    const float small(std::ldexp(1.f, -12));
    EXPECT_EQ(1.f, CartesianVector(1.f, small, small).GetMagnitudeSquared());
    // Here the two small squares meet first: 2^-24 + 2^-24 = 2^-23, which is large enough to
    // survive being added to 1.
    EXPECT_EQ(1.f + std::ldexp(1.f, -23), CartesianVector(small, small, 1.f).GetMagnitudeSquared());
}

TEST(CartesianVector, SumAndDifferenceAreComponentWise)
{
    // Multiples of one half, so the sums and differences are exact.
    const CartesianVector a(1.f, -2.f, 3.5f), b(0.5f, 4.f, -1.f);
    EXPECT_EQ(CartesianVector(1.5f, 2.f, 2.5f), a + b);
    EXPECT_EQ(CartesianVector(0.5f, -6.f, 4.5f), a - b);
    EXPECT_EQ(CartesianVector(-0.5f, 6.f, -4.5f), b - a);

    const CartesianVector copy(a);
    EXPECT_EQ(1.f, copy.GetX());
    EXPECT_EQ(-2.f, copy.GetY());
    EXPECT_EQ(3.5f, copy.GetZ());
}
