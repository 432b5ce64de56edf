#pragma once

#include <cstdint>

namespace brellis
{

/// The minimal standard multiplicative linear congruential engine, x <- 16807 x mod (2^31 - 1), with its uniform draw
/// on [0, 1]. Each draw takes one step; the sequence depends on the seed alone, so two engines seeded alike agree.
///
/// An engine keeps the seed it was made with. SeedForEvent restarts it, for one event, from a state derived from that
/// seed and the event's number alone, so that the event's draws are the same whichever events came before it (in a
/// slice of a run, or in a run that shares its events among threads).
class ExampleRandomEngine
{
public:
    static constexpr std::uint32_t MODULUS = 2147483647u;
    static constexpr std::uint32_t MULTIPLIER = 16807u;
    static constexpr std::uint32_t DEFAULT_SEED = 12345u;

    explicit ExampleRandomEngine(const std::uint32_t seed = DEFAULT_SEED) : m_seed(seed) { this->Seed(seed); }

    /// The state of an event's engine: the 64-bit value seed * 2^32 + eventNumber goes through the SplitMix64 mixing
    /// function (add 0x9e3779b97f4a7c15; then z ^= z >> 30, z *= 0xbf58476d1ce4e5b9, z ^= z >> 27,
    /// z *= 0x94d049bb133111eb, z ^= z >> 31, all modulo 2^64), and the result h gives 1 + h mod (2^31 - 2), a state in
    /// [1, 2147483646]. Neighbouring events so start far apart in the sequence.
    static std::uint32_t DeriveEventSeed(const std::uint32_t seed, const std::uint32_t eventNumber)
    {
        std::uint64_t z((static_cast<std::uint64_t>(seed) << 32 | eventNumber) + 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<std::uint32_t>(1u + z % (MODULUS - 1u));
    }

    /// Restarts the engine for the event of that number (DeriveEventSeed of its own seed); its own seed stays.
    void SeedForEvent(const std::uint32_t eventNumber) { this->Seed(DeriveEventSeed(m_seed, eventNumber)); }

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
    std::uint32_t m_seed; ///< the seed the engine was made with
    std::uint32_t m_state;
};

} // namespace brellis
