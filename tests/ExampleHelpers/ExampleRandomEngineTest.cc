#include "ExampleHelpers/ExampleRandomEngine.h"

#include <gtest/gtest.h>

using namespace brellis;

TEST(ExampleRandomEngine, FirstOutputsFromTheDefaultSeed)
{
    ExampleRandomEngine engine;
    EXPECT_EQ(207482415u, engine.Step());
    EXPECT_EQ(1790989824u, engine.Step());
    EXPECT_EQ(2035175616u, engine.Step());
}

TEST(ExampleRandomEngine, FirstDrawsFromTheDefaultSeed)
{
    // Bit for bit, each figure written with the digits that single out its float: fl(x - 1) rounds 207482414 up to
    // 207482416 and 2035175615 down to 2035175552 before the division by 2^31.
    ExampleRandomEngine engine;
    EXPECT_EQ(0.096616529f, engine.DrawUniform());
    EXPECT_EQ(0.83399463f, engine.DrawUniform());
    EXPECT_EQ(0.94770247f, engine.DrawUniform());
    EXPECT_EQ(0.096616529f, ExampleRandomEngine(12345).DrawUniform());
}

TEST(ExampleRandomEngine, DrawReachesBothEndsOfTheInterval)
{
    EXPECT_EQ(0.f, ExampleRandomEngine::ToUniform(1u));
    EXPECT_LT(ExampleRandomEngine::ToUniform(2147483584u), 1.f);
    EXPECT_EQ(1.f, ExampleRandomEngine::ToUniform(2147483585u));
    EXPECT_EQ(1.f, ExampleRandomEngine::ToUniform(2147483646u));

    // 739806647 is -1/16807 modulo 2^31 - 1, so the next state is 2147483646, the largest.
    ExampleRandomEngine engine(739806647u);
    EXPECT_EQ(2147483646u, engine.Step());
    EXPECT_EQ(1.f, ExampleRandomEngine::ToUniform(engine.GetState()));
}

TEST(ExampleRandomEngine, SeedIsTakenModuloTheModulusAndNeverZero)
{
    EXPECT_EQ(1u, ExampleRandomEngine(0u).GetState());
    EXPECT_EQ(1u, ExampleRandomEngine(2147483647u).GetState());
    EXPECT_EQ(12345u, ExampleRandomEngine(2147483647u + 12345u).GetState());
    EXPECT_EQ(16807u, ExampleRandomEngine(0u).Step());
}

TEST(ExampleRandomEngine, EventSeedComesFromTheOwnSeedAndTheEventNumberOnly)
{
    ExampleRandomEngine engine(777u);
    engine.Step();
    engine.SeedForEvent(5);
    const std::uint32_t eventState(engine.GetState());
    engine.Step();
    engine.SeedForEvent(5);

    EXPECT_EQ(eventState, engine.GetState());
    EXPECT_EQ(ExampleRandomEngine::DeriveEventSeed(777u, 5), eventState);
    EXPECT_NE(ExampleRandomEngine::DeriveEventSeed(777u, 6), eventState);
    EXPECT_NE(ExampleRandomEngine::DeriveEventSeed(778u, 5), eventState);

    // The state is always a valid one, at the ends of the range of inputs too.
    for (const std::uint32_t seed : {0u, 1u, 12345u, 4294967295u})
    {
        for (const std::uint32_t eventNumber : {0u, 1u, 4294967295u})
        {
            const std::uint32_t state(ExampleRandomEngine::DeriveEventSeed(seed, eventNumber));
            EXPECT_GE(state, 1u);
            EXPECT_LE(state, 2147483646u);
        }
    }
}
