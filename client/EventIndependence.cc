#include "EventIndependence.h"

#include "Api/KestovaApi.h"

namespace brellis_run
{

using namespace kestova;

bool CheckEventsCanBeSplit(const Kestova &kestova, const std::string &configFileName, const std::string &splitOption,
                           std::string &errorMessage)
{
    // The framework notes each algorithm and tool that it makes, at any depth, whose type may carry state from event to
    // event; per-event seeding is what lets such state be split, so with it every one may be.
    const std::vector<EventToEventStateHolder> &holders(KestovaApi::GetEventToEventStateHolders(kestova));

    if (holders.empty() || kestova.GetSettings()->ShouldSeedRandomEnginesPerEvent())
        return true;

    const EventToEventStateHolder &holder(holders.front());
    const std::string seedSetting("<SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>");
    errorMessage = configFileName + ": " + holder.m_element + ": ";

    if (EventToEventState::RANDOM_ENGINES == holder.m_state)
    {
        errorMessage += "its random engine runs on from event to event, so with " + splitOption +
                        " its draws would not be those of the whole run; set " + seedSetting +
                        " in the run configuration to seed each event's draws from its number";
    }
    else
    {
        errorMessage += "the registration of type \"" + holder.m_type +
                        "\" does not declare what it carries from event to event, so it is taken to carry a random "
                        "engine, whose draws with " +
                        splitOption +
                        " would not be those of the whole run; declare it "
                        "when registering the type (docs/first-algorithm.md), or set " +
                        seedSetting + " in the run configuration if its engines restart for each event from its number";
    }

    return false;
}

} // namespace brellis_run
