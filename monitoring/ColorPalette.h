#pragma once

#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <cstdint>
#include <string>

namespace kestova
{

/// Colours of the event display as 0xRRGGBB values, and the rules by which the automatic colours pick them.
class ColorPalette
{
public:
    /// Whether elements of a list drawn in this colour get colours of their own (AUTO, AUTOID, AUTOITER, AUTOENERGY).
    static bool IsAutomatic(const Color color);

    /// The fixed colour; an automatic colour, or a value outside the enumeration, gives the colour of AUTO's first pick.
    static std::uint32_t GetFixedColor(const Color color);

    /// The colour of the n-th element of a list drawn with AUTO or AUTOITER: a cycle of colours easy to tell apart.
    static std::uint32_t GetIteratedColor(const unsigned int index);

    /// The colour of a particle code (PDG numbering) for AUTOID; unlisted codes get a stable pick from the cycle.
    static std::uint32_t GetParticleIdColor(const int particleId);

    /// The colour for AUTOENERGY: from blue at zero to red at the list's largest energy.
    static std::uint32_t GetEnergyColor(const float energy, const float maxEnergy);

    /// "#rrggbb".
    static std::string ToHex(const std::uint32_t rgb);
};

} // namespace kestova
