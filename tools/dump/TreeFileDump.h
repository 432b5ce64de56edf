#pragma once

#include "DumpOptions.h"
#include "DumpPrinter.h"

#include <string>

namespace brellis_dump
{

/// Dumps a tree file (HDF5) without libhdf5 in this process: the monitoring library's program kestova-tree-file lists
/// the file's trees and streams their entries, so that a damaged file can crash or stall only that program. Each tree
/// gets its number of entries and its variables with their types, and a table of the entries that the options choose.
class TreeFileDump
{
public:
    /// Dumps options.m_fileName. False with one line naming the file when it cannot be read as a tree file, or a tree's
    /// entries stop being readable: what was read before has been printed, and the printer told of the failure.
    static bool Dump(const DumpOptions &options, DumpPrinter &printer, std::string &failure);
};

} // namespace brellis_dump
