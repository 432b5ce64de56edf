#pragma once

#include "Tree.h"

#include <functional>
#include <mutex>
#include <string>

namespace kestova
{

/// Writes trees into HDF5 files that h5py reads without help: the group "/<tree>" holds one dataset per variable,
/// chunked and extendible, a scalar variable as a one-dimensional array with one value per entry, a vector variable
/// as a variable-length dataset with one array per entry; the group's attribute "entries" gives the entry count.
/// These functions run libhdf5 on the file they are given, which must be a private copy: TreeFileSaver runs them in a
/// child process on a temporary file and puts the result in place.
class Hdf5TreeFile
{
public:
    /// Called as the writing makes progress (after each batch of entries).
    using Heartbeat = std::function<void()>;

    /// Whether the name can name an HDF5 group or dataset of its own: not empty, not ".", no "/".
    static bool IsValidName(const std::string &name);

    /// Writes a file that holds the tree only (the path is created or truncated).
    static bool WriteNewFile(const Tree &tree, const std::string &path, const Heartbeat &heartbeat, std::string &error);

    /// Replaces the tree of the same name in an existing HDF5 file, written in place, or adds it: every other object
    /// of the file stays where and as it is (root attributes, user block, references, links). An object of that name
    /// that is not a tree (a group with the attribute "entries") is refused.
    static bool ReplaceTree(const Tree &tree, const std::string &path, const Heartbeat &heartbeat, std::string &error);

    /// libhdf5 as Debian builds it is not safe for calls from several threads at once: every save holds this lock, so
    /// that its child process is forked while no other thread of this process saves.
    static std::mutex &GetLibraryMutex();
};

} // namespace kestova
