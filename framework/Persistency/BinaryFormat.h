#pragma once

#include <cstddef>

namespace kestova
{

/// The marker that opens the record of each event in a binary event file, followed by the record's length in bytes
/// (8 bytes) and then the hit, track and MC particle counts and records.
constexpr char BINARY_EVENT_MARKER[4] = {'E', 'V', 'N', 'T'};
constexpr std::size_t BINARY_EVENT_HEADER_SIZE = 4 + 8;

/// The smallest records: a hit (its factory flag and standard fields), a track and an MC particle.
constexpr std::size_t BINARY_CALO_HIT_MIN_SIZE = 1 + 9 * 4 + 4 + 10 * 4 + 1 + 3 * 4 + 1 + 8;
constexpr std::size_t BINARY_TRACK_SIZE = 2 * 4 + 2 * 4 + 4 + 9 * 4 + 8;
constexpr std::size_t BINARY_MC_PARTICLE_SIZE = 4 + 9 * 4 + 4 + 8;

} // namespace kestova
