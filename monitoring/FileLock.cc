#include "FileLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

FileLock::~FileLock()
{
    this->Release();
}

std::string FileLock::GetLockPath(const std::string &filePath)
{
    const std::filesystem::path path(filePath);
    return (path.parent_path() / ("." + path.filename().string() + ".lock")).string();
}

bool FileLock::Acquire(const std::string &filePath, std::string &error)
{
    this->Release();
    const std::string lockPath(GetLockPath(filePath));

    while (true)
    {
        // Read access is enough for the lock, and is what a lock file left behind by another user of the folder allows.
        const int fd(open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));

        if (fd < 0)
        {
            error = "cannot make the lock file " + lockPath + " beside it: " + std::strerror(errno);
            return false;
        }

        int result(0);

        while (((result = flock(fd, LOCK_EX)) != 0) && (EINTR == errno))
        {
        }

        if (0 != result)
        {
            error = "cannot lock " + lockPath + ": " + std::strerror(errno);
            close(fd);
            return false;
        }

        // The holder before us removes the lock file as it releases it: the lock is ours only if the name still
        // leads to the file we locked.
        struct stat lockedStat, namedStat;

        if ((0 == fstat(fd, &lockedStat)) && (0 == stat(lockPath.c_str(), &namedStat)) &&
            (lockedStat.st_dev == namedStat.st_dev) && (lockedStat.st_ino == namedStat.st_ino))
        {
            m_fd = fd;
            m_lockPath = lockPath;
            return true;
        }

        close(fd);
    }
}

void FileLock::Release()
{
    if (m_fd < 0)
        return;

    unlink(m_lockPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}

} // namespace kestova
