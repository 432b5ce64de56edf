#pragma once

#include "Tree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestova
{

/// Reads back the trees of a file that Hdf5TreeFile wrote: every top-level group with an "entries" attribute, each of
/// its datasets a variable (a scalar or a variable-length array per entry).
class Hdf5TreeReader
{
public:
    /// Appends the entries of each tree in the file to the tree of that name in trees (made, at the end, if there is
    /// none), entry by entry as FillTree would, so that reading the files of a run's slices in slice order gives the
    /// trees of the whole run. The variables of a tree are read in the order of their names. False, with the reason
    /// in error, for a file that cannot be read as such a file or a variable whose type is not that of the tree's
    /// variable of the same name; trees may then hold part of the file.
    static bool AppendTrees(const std::string &fileName, std::vector<Tree> &trees, std::string &error);

    /// Reads the tree of that name from an open file into tree (which must be empty and of that name), without taking
    /// the library's lock: for a caller that holds it, such as a save checking what it wrote. False, with the reason
    /// in error, when the file holds no such tree or it cannot be read.
    static bool ReadTreeHoldingLock(const std::int64_t fileId, const std::string &treeName, Tree &tree, std::string &error);
};

} // namespace kestova
