#pragma once

#include "Tree.h"

#include <string>

namespace kestova
{

/// Saves a tree to its file so that nothing already on disk is lost or damaged, whatever the file holds:
/// - saves onto one file take turns, across processes (OutputLock), each waiting for another at most the stall time;
/// - the file is never written in place: "UPDATE" copies it beside itself, replaces the one tree in the copy and
///   renames the copy over it, so every other byte of it is kept and a failure leaves it as it was;
/// - libhdf5 runs in a program of its own with a time limit (TreeFileProcess), so a damaged file that crashes it or
///   makes it loop ends only that program;
/// - a symbolic link is written through, and the file keeps its mode and owner; a file this user may not write, or
///   could not give back to its owner, is refused;
/// - a tree that cannot go into its file is kept in a new file beside it, which the error names.
class TreeFileSaver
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

    /// UPDATE: the tree of the same name is replaced and everything else kept (a missing file is created; one that is
    /// not a readable HDF5 file is refused). RECREATE: the file holds only this tree afterwards. NEW: an existing file
    /// is refused. False, with error saying why (and where the tree was kept instead, named by keptFileName, which is
    /// empty when it could be kept nowhere), when the file is not saved; the file is then as it was.
    static bool Save(const Tree &tree, const std::string &fileName, const Option option, std::string &keptFileName,
                     std::string &error);

    /// Whether the name can name an HDF5 group or dataset of its own: not empty, not ".", no "/".
    static bool IsValidName(const std::string &name);

    /// Why a tree could not be saved to the file at all, found before anything is written: an existing file that is
    /// not a regular file of one link, that this user may not write or that belongs to another user, a loop of links,
    /// or a lock file beside it that could never be taken. Empty when none.
    static std::string GetFileProblem(const std::string &fileName);

    /// The seconds a save may go without progress before its HDF5 work is stopped, which also bound the wait for
    /// another process's save onto the same file: the environment's KESTOVA_TREE_SAVE_TIMEOUT, 30 when it is not set.
    /// False, with the problem, for a value that is not a number above 0 and below 10^6 (seconds is then 30).
    static bool ReadStallSeconds(double &seconds, std::string &problem);

    /// ReadStallSeconds' seconds; a bad value is told once on standard error.
    static double GetStallSeconds();
};

} // namespace kestova
