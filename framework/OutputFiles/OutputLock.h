#pragma once

#include <string>

namespace kestova
{

/// An exclusive lock on an output file that is replaced by renaming, so that processes writing it take turns or are
/// refused. The lock is held on a hidden file beside it (".NAME.lock"), not on the file itself, whose inode the rename
/// changes; the holder writes into it who it is ("process 4711 on node12"). The lock file is removed on release; one
/// left by a killed process holds no lock and is taken over.
///
/// The lock file is opened without following a symbolic link and used only when it is a regular file of one link:
/// writing the holder into whatever a link (or a second hard link) put there leads to would overwrite a file anywhere
/// this user may write, and a FIFO there would hang the open.
class OutputLock
{
public:
    enum Outcome
    {
        LOCKED,
        HELD_ELSEWHERE, ///< another process held it for the whole wait; the detail names the holder
        REFUSED,        ///< the lock file is a link, not a regular file, or has other hard links; the detail says which
        FAILED          ///< the lock file cannot be made or locked; the detail is the system's reason
    };

    OutputLock() = default;
    ~OutputLock();

    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;

    /// Takes the lock of the file at the path, waiting up to waitSeconds (none at 0) while another process holds it.
    Outcome Acquire(const std::string &filePath, const double waitSeconds, std::string &detail);

    /// Gives the lock up (also done by the destructor).
    void Release();

    bool IsHeld() const { return m_fd >= 0; }

    /// The path of the lock file of a file.
    static std::string GetLockPath(const std::string &filePath);

    /// Why the existing lock file of a file could never be taken (it is a link, not a regular file, or has other hard
    /// links), or empty: for checking an output before a run, long before its lock is taken.
    static std::string GetLockFileProblem(const std::string &filePath);

private:
    std::string m_lockPath;
    int m_fd = -1;
};

} // namespace kestova
