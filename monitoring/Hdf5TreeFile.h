#pragma once

#include "Tree.h"

#include <mutex>
#include <string>

namespace kestova
{

/// Saves trees to HDF5 files that h5py reads without help: the group "/<tree>" holds one dataset per variable,
/// chunked and extendible, a scalar variable as a one-dimensional array with one value per entry, a vector variable
/// as a variable-length dataset with one array per entry; the group's attribute "entries" gives the entry count.
/// The file is always written anew under a temporary name beside the target and renamed into place, so a failure or
/// a crash never leaves a damaged or half-written file.
class Hdf5TreeFile
{
public:
    enum Option
    {
        UPDATE,
        RECREATE,
        NEW
    };

    /// "UPDATE", "RECREATE" or "NEW"; false for anything else.
    static bool ParseOption(const std::string &optionText, Option &option);

    /// UPDATE: the existing file's other top-level objects are copied over and a tree of the same name is replaced
    /// (a file that does not exist is created; one that is not a readable HDF5 file is refused and left alone).
    /// RECREATE: the file holds only this tree afterwards. NEW: an existing file is refused and left alone.
    /// On failure error says why and the file is as it was.
    static bool Save(const Tree &tree, const std::string &fileName, const Option option, std::string &error);

    /// libhdf5 as Debian builds it is not safe for calls from several threads at once: every use of it holds this lock,
    /// so that it is used from one thread at a time.
    static std::mutex &GetLibraryMutex();
};

} // namespace kestova
