#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

namespace kestova
{

/// A file written beside its target under a hidden name (".NAME.tmp-XXXXXX", in the target's folder so that the rename
/// stays within one file system) and put in place of the target whole, so that a crash never leaves a damaged file
/// under the target's name. From its creation on it has the permissions and owner of the file it will replace (or
/// those of a new file), so that a working file left by a killed run is no easier to read than the file itself.
///
/// The working file is made anew (never through a link), stays open while the object lives, and is written through
/// that open file (GetOpenPath), so that nothing put at its name meanwhile is written; the commit puts it in place only
/// while its name still leads to that very file. It is locked for as long as it is open (a lock of the open file
/// description, fcntl), which tells a later run whether its writer is gone (RemoveStaleBeside).
///
/// The working file is removed when the object goes, unless it was committed or kept (Keep).
class WorkingFile
{
public:
    WorkingFile() = default;
    ~WorkingFile();

    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    /// Makes a new, empty working file beside the target. False, with the reason, when it cannot be made.
    bool Create(const std::string &targetPath, std::string &error);

    /// Makes a working file beside the target holding a copy of the target's bytes (shared with it where the file
    /// system can, as on btrfs or XFS). False, with the reason, and nothing left behind, when it cannot be made.
    bool CreateCopy(const std::string &targetPath, std::string &error);

    /// Appends the content to the working file, written through the file this object made.
    bool Write(const std::string &content, std::string &error) const;

    /// Cuts the working file back to its first size bytes (the end of what is whole in it).
    bool CutBack(const long long size, std::string &error) const;

    /// Flushes the working file to disk.
    bool Flush(std::string &error) const;

    /// Flushes the working file, gives it the permissions and owner of the file it replaces (or the usual ones for a
    /// new file), puts it in place of the target and syncs the folder. Without mayReplace an existing target is refused
    /// ("the file exists") and left alone, also one that appears meanwhile. On failure the working file stays until the
    /// object goes (or is kept with Keep).
    bool Commit(const bool mayReplace, std::string &error);

    /// Leaves the working file on disk when the object goes (it holds what a failed commit could not put in place).
    void Keep() { m_isKept = true; }

    /// Removes the working file now.
    void Remove();

    bool IsCreated() const { return !m_path.empty(); }
    const std::string &GetPath() const { return m_path; }

    /// A path that opens the very file this object made, whatever is put at its name meanwhile (/proc/self/fd/N, or
    /// the name itself where /proc is not mounted).
    const std::string &GetOpenPath() const { return m_openPath; }

    /// The descriptor of the open working file, for a process that writes it (handed over, it writes this very file
    /// whatever is put at its name meanwhile); -1 when none is open. It stays this object's.
    int GetDescriptor() const { return m_fd; }

    /// The inode, size and time of change of the working file as it is now (what it will have in place).
    bool GetStatus(struct stat &status) const;

    /// Removes the working files beside the target (".NAME.tmp-XXXXXX") that an earlier writer left, gone without
    /// committing or removing them (killed): only regular files of one link that no live writer holds locked.
    static void RemoveStaleBeside(const std::string &targetPath);

    /// The same for the working files in the folder of every target whose name (in the folder) isOwnTarget accepts.
    static void RemoveStaleIn(const std::string &folder, const std::function<bool(const std::string &targetName)> &isOwnTarget);

private:
    /// Closes the file, which ends its lock, and leaves it where it is.
    void Close();

    std::string m_path;
    std::string m_openPath;
    int m_fd = -1;
    std::string m_targetPath;
    bool m_isKept = false;
};

} // namespace kestova
