#pragma once

#include "DisplayList.h"

#include <string>
#include <vector>

namespace kestova
{

/// Writes the lists of one event in the JSON format of the Phoenix web event display, as Phoenix's own loader reads
/// it: hits as "Hits" collections (one per cluster or pfo when they have colours of their own, one per colour for calo
/// hits of colours of their own, "CurrentCaloHits #e6194b"), clusters as
/// "CaloClusters" boxes at the centroid of their hits, tracks, MC particles and pfo links as "Tracks", vertices as
/// "Vertices". Positions are in mm, energies in GeV. Collection names are unique within the event across all types:
/// the collection of a list's own kind bears the list's name ("CurrentClusterList" holds the clusters), the others
/// add what they hold ("CurrentClusterList hits", "CurrentPfoList pfo 3", "CurrentPfoList tracks").
class PhoenixJsonWriter
{
public:
    /// The event as one member of a Phoenix file's top-level object: "eventKey":{...}, without a separator.
    static std::string RenderEvent(const std::vector<DisplayList> &displayLists, const std::string &eventKey,
                                   const unsigned int eventNumber, const unsigned int runNumber);
};

} // namespace kestova
