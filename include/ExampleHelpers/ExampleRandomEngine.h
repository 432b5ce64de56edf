#pragma once

#include <cstdint>

namespace brellis
{

/// The minimal standard multiplicative linear congruential engine, x <- 16807 x mod (2^31 - 1), with its uniform draw
/// on [0, 1]. Each draw takes one step; the sequence depends on the seed alone, so two engines seeded alike agree.
class ExampleRandomEngine
{
public:
    static constexpr std::uint32_t MODULUS = 2147483647u;
    static constexpr std::uint32_t MULTIPLIER = 16807u;
    static constexpr std::uint32_t DEFAULT_SEED = 12345u;

    explicit ExampleRandomEngine(const std::uint32_t seed = DEFAULT_SEED) { this->Seed(seed); }

    /// The state becomes seed mod (2^31 - 1), or 1 where that is 0.
    void Seed(const std::uint32_t seed)
    {
        m_state = seed % MODULUS;

        if (0 == m_state)
            m_state = 1;
    }

    /// Advances the engine by one step and returns the new state, in [1, 2147483646].
    std::uint32_t Step()
    {
        m_state = static_cast<std::uint32_t>((static_cast<std::uint64_t>(MULTIPLIER) * m_state) % MODULUS);
        return m_state;
    }

    /// One step turned into a uniform draw on [0, 1]; see ToUniform.
    float DrawUniform() { return ToUniform(this->Step()); }

    /// fl(x - 1) / 2^31 in single precision, fl rounding to the nearest float, ties to even. Both ends are reached:
    /// every x with x - 1 >= 2147483584 gives exactly 1.0, since those integers round up to 2^31.
    static float ToUniform(const std::uint32_t x) { return static_cast<float>(x - 1u) / 2147483648.f; }

    std::uint32_t GetState() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace brellis
