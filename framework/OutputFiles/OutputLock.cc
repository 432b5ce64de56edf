#include "OutputFiles/OutputLock.h"

#include "OutputFiles/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

/// The holder's text in a lock file, on one line; "another process" when it wrote none.
std::string ReadHolder(const int fd)
{
    char holder[256] = {0};
    const ssize_t nRead(pread(fd, holder, sizeof(holder) - 1, 0));
    std::string text((nRead > 0) ? std::string(holder, static_cast<std::size_t>(nRead)) : "another process");
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

} // namespace

OutputLock::~OutputLock()
{
    this->Release();
}

std::string OutputLock::GetLockPath(const std::string &filePath)
{
    return OutputFile::GetHiddenNameBeside(filePath, ".lock");
}

OutputLock::Outcome OutputLock::Acquire(const std::string &filePath, const Wait wait, std::string &detail)
{
    this->Release();
    const std::string lockPath(GetLockPath(filePath));

    while (true)
    {
        // A lock file left behind by another user of the folder may be readable only: it locks all the same.
        int fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));

        if ((fd < 0) && (EACCES == errno))
            fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
        {
            detail = std::strerror(errno);
            return FAILED;
        }

        int result(0);

        while (((result = flock(fd, (WAIT == wait) ? LOCK_EX : (LOCK_EX | LOCK_NB))) != 0) && (EINTR == errno))
        {
        }

        if ((0 != result) && (EWOULDBLOCK == errno) && (DO_NOT_WAIT == wait))
        {
            detail = ReadHolder(fd);
            close(fd);
            return HELD_ELSEWHERE;
        }

        if (0 != result)
        {
            detail = std::strerror(errno);
            close(fd);
            return FAILED;
        }

        // The holder before us removes the lock file as it releases it: the lock is ours only if the name still
        // leads to the file we locked.
        struct stat lockedStat, namedStat;

        if ((0 == fstat(fd, &lockedStat)) && (0 == stat(lockPath.c_str(), &namedStat)) &&
            (lockedStat.st_dev == namedStat.st_dev) && (lockedStat.st_ino == namedStat.st_ino))
        {
            char hostName[256] = {0};
            gethostname(hostName, sizeof(hostName) - 1);
            const std::string holder("process " + std::to_string(getpid()) + " on " + hostName + "\n");
            (void)!ftruncate(fd, 0);
            (void)!pwrite(fd, holder.data(), holder.size(), 0);
            m_fd = fd;
            m_lockPath = lockPath;
            return LOCKED;
        }

        close(fd);
    }
}

void OutputLock::Release()
{
    if (m_fd < 0)
        return;

    unlink(m_lockPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}

} // namespace kestova
