#pragma once

#include <string>

namespace kestova
{

/// An exclusive lock on a file that is replaced by renaming, so that processes writing it take turns. The lock is held
/// on a hidden file beside it (".<name>.lock"), not on the file itself, whose inode the rename changes. The lock file is
/// removed on release; one left by a killed process holds no lock and is taken over.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    /// Waits until the lock on the file is free and takes it. False, with the reason, when the lock file cannot be made.
    bool Acquire(const std::string &filePath, std::string &error);

    /// Gives the lock up (also done by the destructor).
    void Release();

    /// The path of the lock file of a file.
    static std::string GetLockPath(const std::string &filePath);

private:
    std::string m_lockPath;
    int m_fd = -1;
};

} // namespace kestova
