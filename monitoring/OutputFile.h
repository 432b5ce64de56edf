#pragma once

#include <string>

namespace kestova
{

/// Writing files so that a crash never leaves a damaged one: the content goes into a temporary file in the target's
/// folder, which is flushed to disk and then renamed onto the target in one step.
class OutputFile
{
public:
    /// Makes a new, empty temporary file in the target's folder and gives its path.
    static bool CreateTemporaryBeside(const std::string &targetPath, std::string &temporaryPath, std::string &error);

    /// Makes a temporary file in the target's folder holding a copy of the target's bytes (shared with it where the
    /// file system can, as on btrfs or XFS); the temporary file is removed on failure.
    static bool CopyToTemporaryBeside(const std::string &targetPath, std::string &temporaryPath, std::string &error);

    /// The file that writing to the path writes: a symbolic link is followed, link after link, to its final target,
    /// which need not exist yet. Replacing that file keeps the links.
    static std::string ResolveLinks(const std::string &path);

    /// Why this process may not replace the existing file, or empty when it may: the file must be a regular file that
    /// this user may write, and one that belongs to another user can be replaced only where the replacement can be
    /// given to that user (by root).
    static std::string GetReplaceProblem(const std::string &path);

    /// Flushes the temporary file, gives it the permissions and owner of the file it replaces (or the usual ones for a
    /// new file) and renames it onto the target. Without mayReplace an existing target is refused and left alone. The temporary
    /// file is removed on failure.
    static bool Commit(const std::string &temporaryPath, const std::string &targetPath, const bool mayReplace,
                       std::string &error);

    /// Writes the whole content to the target through a temporary file.
    static bool WriteAtomically(const std::string &targetPath, const std::string &content, std::string &error);

    /// Creates the folder and its parents if missing.
    static bool CreateDirectories(const std::string &directory, std::string &error);
};

} // namespace kestova
