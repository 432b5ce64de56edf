#pragma once

#include <string>
#include <vector>

namespace kestova
{

/// The candidate that the name most likely misspells, for a "did you mean" in a message: the nearest by edit distance
/// (letters inserted, removed, changed or swapped with the next, case aside), when it is at most a quarter of the
/// name's length (and at least 1, at most 3) away; the first such candidate among equally near ones. Empty when none
/// is that near, also one that changes every letter of a short name, and for a candidate equal to the name. A name ending in "Algorithm", "Tool" or "Plugin" with no
/// candidate near is tried again without that ending, as a class name stands for its registered type.
std::string FindNearestName(const std::string &name, const std::vector<std::string> &candidates);

/// " (did you mean "NAME"?)" with the nearest candidate (FindNearestName) between the quotes, empty when there is none.
std::string DidYouMean(const std::string &name, const std::vector<std::string> &candidates, const std::string &quote = "\"",
                       const std::string &endQuote = "\"");

} // namespace kestova
