#pragma once

#include <string>

namespace kestova
{

/// An exclusive lock on an output file that is replaced by renaming, so that processes writing it take turns or are
/// refused. The lock is held on a hidden file beside it (".NAME.lock"), not on the file itself, whose inode the rename
/// changes; the holder writes into it who it is ("process 4711 on node12"). The lock file is removed on release; one
/// left by a killed process holds no lock and is taken over.
class OutputLock
{
public:
    enum Wait
    {
        DO_NOT_WAIT, ///< another holder is a refusal
        WAIT         ///< waits until the other holder releases it
    };

    enum Outcome
    {
        LOCKED,
        HELD_ELSEWHERE, ///< another process holds it (only with DO_NOT_WAIT); the detail names the holder
        FAILED          ///< the lock file cannot be made or locked; the detail says why
    };

    OutputLock() = default;
    ~OutputLock();

    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;

    /// Takes the lock of the file at the path. The detail is the holder's text for HELD_ELSEWHERE, the system's reason
    /// for FAILED.
    Outcome Acquire(const std::string &filePath, const Wait wait, std::string &detail);

    /// Gives the lock up (also done by the destructor).
    void Release();

    /// The path of the lock file of a file.
    static std::string GetLockPath(const std::string &filePath);

private:
    std::string m_lockPath;
    int m_fd = -1;
};

} // namespace kestova
