#pragma once

#include "DisplayList.h"

#include <string>
#include <vector>

namespace kestova
{

/// Writes the lists of one event in the JSON format of the Phoenix web event display: hits as "Hits" collections
/// (one per cluster or pfo when they have colours of their own), clusters also as "CaloClusters", tracks, MC
/// particles and pfo links as "Tracks", vertices as "Vertices". Positions are in mm, energies in GeV.
class PhoenixJsonWriter
{
public:
    /// The file's text: one event under eventKey.
    static std::string Render(const std::vector<DisplayList> &displayLists, const std::string &eventKey,
                              const unsigned int eventNumber, const unsigned int runNumber);
};

} // namespace kestova
