#pragma once

#include <string>

namespace kestova
{

/// What the algorithms or algorithm tools of a registered type carry from one event to the next that changes what a
/// later event gives, as their registration declares it. A run may share its events among instances (brellis-run
/// --threads) or start at a later event (--skip) only when no algorithm or tool it made carries such state, or when
/// what they carry is random engines and the run seeds them per event (<SeedRandomEnginesPerEvent>true
/// </SeedRandomEnginesPerEvent>); docs/design.md, "State from event to event".
enum class EventToEventState
{
    NONE,           ///< nothing: an event's results depend on that event (and the settings) alone
    RANDOM_ENGINES, ///< random engines that run on from event to event, and restart for each event from its number
                    ///< when the run seeds them per event (KestovaSettings::ShouldSeedRandomEnginesPerEvent)
    UNDECLARED      ///< a registration that says nothing: taken as RANDOM_ENGINES, since it may hold an engine
};

/// An algorithm or algorithm tool made from the run configuration whose type may carry state from event to event.
struct EventToEventStateHolder
{
    std::string m_element;     ///< the element that made it, as configuration errors name it: line 4: <algorithm type="X">
    std::string m_type;        ///< its registered type
    EventToEventState m_state; ///< what its type declared: RANDOM_ENGINES or UNDECLARED
};

} // namespace kestova
