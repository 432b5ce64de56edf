#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brellis_tools
{

/// Merges the output files of the slices of a run (brellis-run --skip K --events N over consecutive K) into the file
/// that the whole run would have written: tree files (HDF5) through the monitoring library, event files (binary or
/// XML) event by event through the framework's readers and writers.
class SliceMerger
{
public:
    enum FileKind
    {
        TREE_FILE,
        EVENT_FILE,
        UNKNOWN_FILE,
        MISSING_FILE
    };

    /// What kind of output the file is, told by its first bytes (a tree file's after its user block, if it has one).
    static FileKind GetFileKind(const std::string &fileName);

    /// Writes the events of the slice files, in the order given, to a new event file: XML for a name ending in ".xml",
    /// binary otherwise, the same bytes as the whole run's file of that kind. The file takes its name only when
    /// complete; an existing file of that name is refused. False, with a message naming the file, on any failure, and
    /// with "stopped" once isStopped (asked before each event) answers true; no file is left then either.
    static bool MergeEventFiles(const std::vector<std::string> &sliceFileNames, const std::string &fileName, std::string &error,
                                const std::function<bool()> &isStopped);
};

} // namespace brellis_tools
