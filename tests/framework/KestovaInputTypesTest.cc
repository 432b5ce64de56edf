/*
 * Checks what the input types accept, what they keep and what they throw. An assignment either
 * stores the value and gives a result that tests as true, or throws a StatusCodeException and
 * leaves the earlier state alone. CodeThrownBySet turns that exception into a plain status code,
 * so that refusals can be compared like any other result, and Counted reveals how many copies an
 * input type holds on to.
 */
#include "Kestova/KestovaInputTypes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestova;

namespace
{

/// A value that counts the live copies of itself, to see what an input type keeps.
struct Counted
{
    explicit Counted(const int value) : m_value(value) { ++m_nAlive; }
    Counted(const Counted &other) : m_value(other.m_value) { ++m_nAlive; }
    // Assignment makes no new object, so the count rightly stays as it is; only the constructors
    // and the destructor change it.
    Counted &operator=(const Counted &other) = default;
    ~Counted() { --m_nAlive; }

    int m_value;
    // Shared by all instances, so a test that compares it with a fixed number needs every earlier
    // Counted to be gone.
    static int m_nAlive;
};

int Counted::m_nAlive(0);

// Gives STATUS_CODE_SUCCESS when the assignment does not throw. Exceptions other than
// StatusCodeException pass through and fail the test.
template <typename INPUT, typename T>
StatusCode CodeThrownBySet(INPUT &input, const T &t)
{
    try
    {
        input = t;
    }
    catch (const StatusCodeException &exception)
    {
        return exception.GetStatusCode();
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace

TEST(KestovaInputTypes, FloatRefusesNanAndInfinitiesAndAcceptsTheFiniteExtremes)
{
    const float nan(std::numeric_limits<float>::quiet_NaN()), infinity(std::numeric_limits<float>::infinity());

    for (const float refused : {nan, infinity, -infinity})
    {
        InputFloat input;
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, CodeThrownBySet(input, refused)) << refused;
        EXPECT_FALSE(input.IsInitialized());
        // IsValid answers the same question without throwing.
        EXPECT_FALSE(input.IsValid(refused));
    }

    // lowest() is the most negative float, whereas min() would be the smallest positive normal
    // one. denorm_min() shows that subnormal values count as finite too.
    for (const float accepted :
         {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), std::numeric_limits<float>::denorm_min(), 0.f})
    {
        InputFloat input;
        EXPECT_TRUE(input = accepted);
        EXPECT_EQ(accepted, input.Get());
    }
}

TEST(KestovaInputTypes, VectorRefusesAnyNonFiniteComponent)
{
    const float nan(std::numeric_limits<float>::quiet_NaN()), infinity(std::numeric_limits<float>::infinity());
    const std::vector<CartesianVector> refused{CartesianVector(infinity, 0.f, 0.f), CartesianVector(0.f, -infinity, 0.f),
                                               CartesianVector(0.f, 0.f, infinity), CartesianVector(nan, 0.f, 0.f),
                                               CartesianVector(0.f, 0.f, nan)};

    for (const CartesianVector &vector : refused)
    {
        InputCartesianVector input;
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, CodeThrownBySet(input, vector)) << vector;
        EXPECT_FALSE(input.IsInitialized());
    }

    InputCartesianVector input;
    // The square of this y component overflows a float, so a validity check based on the squared
    // length would wrongly refuse the vector. Each component has to be judged by itself.
    input = CartesianVector(1.f, std::numeric_limits<float>::max(), -3.f);
    EXPECT_EQ(CartesianVector(1.f, std::numeric_limits<float>::max(), -3.f), input.Get());
}

TEST(KestovaInputTypes, FailedAssignmentKeepsTheEarlierValue)
{
    InputFloat input;
    input = 2.5f;
    EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, CodeThrownBySet(input, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(input.IsInitialized());
    EXPECT_EQ(2.5f, input.Get());
    input = 3.f;
    EXPECT_EQ(3.f, input.Get());
}

TEST(KestovaInputTypes, ReadingAnUnsetValueThrowsNotInitialized)
{
    const InputUInt layer;
    EXPECT_FALSE(layer.IsInitialized());

    try
    {
        (void)layer.Get();
        FAIL() << "an unset value was read";
    }
    catch (const StatusCodeException &exception)
    {
        EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, exception.GetStatusCode());
    }
}

TEST(KestovaInputTypes, AssigningTwiceKeepsOnlyTheSecondValueAndDestructionFreesIt)
{
    {
        KestovaInputType<Counted> input;
        input = Counted(1);
        input = Counted(2);
        // Each temporary dies at the end of its statement, so the one object still alive is the
        // stored copy of Counted(2); the copy of Counted(1) went when it was replaced.
        EXPECT_EQ(2, input.Get().m_value);
        EXPECT_EQ(1, Counted::m_nAlive);
    }

    EXPECT_EQ(0, Counted::m_nAlive);
}

TEST(KestovaInputTypes, OtherTypesAcceptEveryValue)
{
    // Values that no enumerator names, yet within each enumeration's range of values.
    InputHitType hitType;
    // If the enumeration has no fixed underlying type, a cast outside its range of values is
    // undefined, so 15 must stay within that range when enumerators change.
    EXPECT_TRUE(hitType = static_cast<HitType>(15));
    EXPECT_EQ(15, static_cast<int>(hitType.Get()));

    InputHitRegion hitRegion;
    EXPECT_TRUE(hitRegion = static_cast<HitRegion>(3));
    EXPECT_EQ(3, static_cast<int>(hitRegion.Get()));

    InputAddress address;
    // The cast gives the null the type of an address. A null address is a value like any other and
    // counts as set.
    EXPECT_TRUE(address = static_cast<const void *>(nullptr));
    EXPECT_EQ(nullptr, address.Get());

    InputUInt count;
    EXPECT_TRUE(count = std::numeric_limits<unsigned int>::max());

    InputInt charge;
    EXPECT_TRUE(charge = std::numeric_limits<int>::min());

    InputBool flag;
    // The result is true although the stored value is false: it tells that the assignment worked,
    // not what was assigned.
    EXPECT_TRUE(flag = false);
    EXPECT_FALSE(flag.Get());
}
