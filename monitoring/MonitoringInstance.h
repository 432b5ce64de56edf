#pragma once

#include "EventDisplay.h"
#include "Tree.h"

#include <map>
#include <string>

namespace kestova
{

/// What the monitoring library holds for one framework instance: its event display and its trees by name.
class MonitoringInstance
{
public:
    EventDisplay &GetEventDisplay() { return m_eventDisplay; }

    /// The tree of that name, made empty on first use.
    Tree &GetTree(const std::string &treeName);

    /// The tree of that name, or null if none was made.
    const Tree *FindTree(const std::string &treeName) const;

private:
    EventDisplay m_eventDisplay;
    std::map<std::string, Tree> m_trees;
};

} // namespace kestova
