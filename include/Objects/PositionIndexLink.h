#pragma once

#include <cstdint>

namespace kestova
{

/// The framework's record of where a cluster or vertex sits in the position index of the list that holds it (see
/// ProximitySearch); content never reads it.
struct PositionIndexLink
{
    void *m_pListIndex = nullptr; ///< the index of the list holding the object, null while it is in no list
    std::uint32_t m_cell = 0;     ///< the index's cell holding the object's entry
    std::uint32_t m_slot = 0;     ///< the entry's place in that cell
    std::uint64_t m_orderKey = 0; ///< grows along the list, so that equal distances go to the earlier object
};

} // namespace kestova
