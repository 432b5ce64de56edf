#pragma once

#include <string>

#include <sys/stat.h>

namespace kestova
{

/// What every output file of a run (event files, pictures, the Phoenix file, the run record, tree files) is checked and
/// named by before it is written: the file that writing a path writes, whether this process may replace it, the mode
/// a new file gets, and the hidden names beside it (".NAME.lock", ".NAME.tmp-XXXXXX"). WorkingFile writes and commits
/// such a file, OutputLock locks it.
class OutputFile
{
public:
    /// The file that writing to the path writes: a symbolic link is followed, link after link, to its final target,
    /// which need not exist yet. Replacing that file keeps the links.
    static std::string ResolveLinks(const std::string &path);

    /// Why this process may not replace the existing file, or empty when it may (or when there is no file): the file
    /// must be a regular file of one link (a replacement would part it from its other hard links) that this user may
    /// write, and one that belongs to another user can be replaced only where the replacement can be given to that user
    /// (by root). A path that is still a link once resolved (a loop of links) is refused too.
    static std::string GetReplaceProblem(const std::string &path);

    /// The hidden name beside the file that ends with the suffix: "DIR/NAME" and ".lock" give "DIR/.NAME.lock"; a name
    /// that is hidden already keeps its one dot ("DIR/.NAME" gives "DIR/.NAME.lock").
    static std::string GetHiddenNameBeside(const std::string &path, const std::string &suffix);

    /// The permissions that a new file gets from the process's umask.
    static mode_t GetNewFileMode();

    /// Flushes the folder of the path to disk, so that a rename or link into it is itself durable; failing to sync a
    /// folder does not make the file any less complete.
    static void SyncFolderOf(const std::string &path);

    /// Writes the whole content to the target through a working file beside it (WorkingFile), replacing any file
    /// there.
    static bool WriteAtomically(const std::string &targetPath, const std::string &content, std::string &error);

    /// Creates the folder and its parents if missing.
    static bool CreateDirectories(const std::string &directory, std::string &error);
};

} // namespace kestova
