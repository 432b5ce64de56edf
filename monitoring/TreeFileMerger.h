#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestova
{

/// Merges the tree files of a run's slices into one file, streaming: the trees of the slices are listed first (so that
/// a variable whose type differs between slices is refused before anything is written), then each tree of the merged
/// file is written entry batch after entry batch as they are read from one slice after another, so that memory holds
/// one batch, whatever the size of the slices. One kestova-tree-file program reads, another writes (TreeFileProcess);
/// every failure of libhdf5 or of a program is an error naming the file.
class TreeFileMerger
{
public:
    /// Every tree of the slices, in the order first met, its entries slice after slice; a variable that a slice has not
    /// gets 0 or an empty vector for that slice's entries. The file is written under a working name beside fileName and
    /// takes that name only when complete; an existing file is refused. False, with one line naming the file at fault,
    /// or with "stopped" once isStopped (asked before each slice and batch, when given) answers true.
    static bool Merge(const std::vector<std::string> &sliceFileNames, const std::string &fileName, std::string &error,
                      const std::function<bool()> &isStopped = {});

    /// Entries per batch read and written.
    static constexpr std::size_t BATCH_ENTRIES = 65536;
};

} // namespace kestova
