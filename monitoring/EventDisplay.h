#pragma once

#include "DisplayList.h"

#include <string>
#include <vector>

namespace kestova
{

/// The display of one framework instance: the lists handed over since the last view, and the writing of each view
/// as an HTML picture and a Phoenix JSON file named after the event.
class EventDisplay
{
public:
    /// Adds a list handed over during the event of that number. Lists still pending from an earlier event (whose
    /// algorithm failed before its view) are dropped first, so that no picture shows another event's lists.
    void AddList(DisplayList &&displayList, const unsigned int eventNumber);

    const std::vector<DisplayList> &GetPendingLists() const { return m_pendingLists; }

    /// Writes "event_<n>.html" and "event_<n>.json" into the folder (made if missing), then forgets the pending lists.
    /// A second view of the same event number gets "event_<n>_2", and so on, so that no view overwrites another.
    /// Failures are told on standard error, one line per file.
    void View(const std::string &directory, const unsigned int eventNumber);

private:
    std::vector<DisplayList> m_pendingLists;
    unsigned int m_pendingEventNumber = 0;
    bool m_hasViewed = false;
    unsigned int m_lastEventNumber = 0;
    unsigned int m_nViewsOfLastEvent = 0;
};

} // namespace kestova
