/*
 * Turns a Color, a list position, a particle code or an energy into a 0xRRGGBB number, from two
 * constant tables and no other state. A named colour is looked up directly in the first table. The
 * second is a cycle that also serves as the fallback, for a Color without an entry in the first
 * and for a particle code without a case of its own.
 */
#include "ColorPalette.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestova
{

namespace
{

// GetFixedColor indexes this table by the enumerator's integer value, so the entries must stay in
// the order of the Color enumeration; one inserted in the middle shifts those after it.
const std::uint32_t FIXED_COLORS[] = {
    0xFFFFFF, // WHITE
    0x000000, // BLACK
    0xFF0000, // RED
    0x00C000, // GREEN
    0x0000FF, // BLUE
    0xFF00FF, // MAGENTA
    0x00CCCC, // CYAN
    0x8000FF, // VIOLET
    0xFF0080, // PINK
    0xFF8000, // ORANGE
    0xE6D200, // YELLOW
    0x00D080, // SPRING
    0x008080, // TEAL
    0x0080FF, // AZURE
    0x808080, // GRAY
    0x8B0000, // DARKRED
    0x006400, // DARKGREEN
    0x00008B, // DARKBLUE
    0x8B008B, // DARKMAGENTA
    0x008B8B, // DARKCYAN
    0x4B0082, // DARKVIOLET
    0xC71585, // DARKPINK
    0xCC5500, // DARKORANGE
    0x9B870C, // DARKYELLOW
    0xFF6666, // LIGHTRED
    0x90EE90, // LIGHTGREEN
    0x87CEFA, // LIGHTBLUE
    0xFF99FF, // LIGHTMAGENTA
    0xA0FFFF, // LIGHTCYAN
    0xC8A2FF, // LIGHTVIOLET
    0xFFB6C1, // LIGHTPINK
    0xFFC080, // LIGHTORANGE
    0xFFFF99  // LIGHTYELLOW
};

// Well-separated colours for consecutive elements; neither white, black nor grey, so that each stands out.
const std::uint32_t ITERATED_COLORS[] = {0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231, 0x911EB4, 0x42D4F4,
                                         0xF032E6, 0xBFEF45, 0xFABED4, 0x469990, 0xDCBEFF, 0x9A6324,
                                         0xFFE119, 0x800000, 0xAAFFC3, 0x808000, 0xFFD8B1, 0x000075};

const unsigned int N_FIXED_COLORS(sizeof(FIXED_COLORS) / sizeof(FIXED_COLORS[0]));
const unsigned int N_ITERATED_COLORS(sizeof(ITERATED_COLORS) / sizeof(ITERATED_COLORS[0]));

} // namespace

bool ColorPalette::IsAutomatic(const Color color)
{
    return (color == AUTO) || (color == AUTOID) || (color == AUTOITER) || (color == AUTOENERGY);
}

std::uint32_t ColorPalette::GetFixedColor(const Color color)
{
    const int index(static_cast<int>(color));

    if ((index < 0) || (index >= static_cast<int>(N_FIXED_COLORS)))
        return ITERATED_COLORS[0];

    return FIXED_COLORS[index];
}

std::uint32_t ColorPalette::GetIteratedColor(const unsigned int index)
{
    return ITERATED_COLORS[index % N_ITERATED_COLORS];
}

std::uint32_t ColorPalette::GetParticleIdColor(const int particleId)
{
    // The sign is dropped, so 211 and -211 both give 0xE6194B. An unlisted code such as 3122 goes
    // to the cycle, where 3122 % 18 = 8 picks 0xFABED4.
    switch (std::abs(particleId))
    {
    case 22:
        return 0xE6C800; // photon
    case 11:
        return 0x00A0FF; // electron
    case 13:
        return 0x00B050; // muon
    case 211:
        return 0xE6194B; // charged pion
    case 321:
        return 0xF58231; // charged kaon
    case 2212:
        return 0x911EB4; // proton
    case 2112:
        return 0x808080; // neutron
    case 130:
    case 310:
        return 0x9A6324; // neutral kaons
    default:
        return GetIteratedColor(static_cast<unsigned int>(std::abs(particleId)));
    }
}

std::uint32_t ColorPalette::GetEnergyColor(const float energy, const float maxEnergy)
{
    float fraction((maxEnergy > 0.f) ? energy / maxEnergy : 0.f);

    // NaN would pass both range comparisons and reach lround, so isfinite catches it here; an
    // infinite ratio therefore also ends at blue, not red.
    if (!std::isfinite(fraction) || (fraction < 0.f))
        fraction = 0.f;

    if (fraction > 1.f)
        fraction = 1.f;

    // The clamped fraction keeps red within 0 to 255, so the unsigned blue cannot wrap. Green
    // peaks halfway: a fraction of 0.5 gives red 128, green 160 and blue 127, which is 0x80A07F.
    const std::uint32_t red(static_cast<std::uint32_t>(std::lround(255.f * fraction)));
    const std::uint32_t blue(255 - red);
    const std::uint32_t green(static_cast<std::uint32_t>(std::lround(160.f * (1.f - std::fabs(2.f * fraction - 1.f)))));
    return (red << 16) | (green << 8) | blue;
}

std::string ColorPalette::ToHex(const std::uint32_t rgb)
{
    // Holds '#', six digits and the terminating zero; the mask keeps higher bits from adding
    // digits that would not fit.
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "#%06x", static_cast<unsigned int>(rgb & 0xFFFFFF));
    return std::string(buffer);
}

} // namespace kestova
