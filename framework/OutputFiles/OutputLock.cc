#include "OutputFiles/OutputLock.h"

#include "OutputFiles/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

/// The holder's text in a lock file, on one line; "another process" when it wrote none. A holder writes its name just
/// after it takes the lock, so a run that meets the lock at that moment (two runs started together) waits a little for
/// the name.
std::string ReadHolder(const int fd)
{
    char holder[256] = {0};
    ssize_t nRead(0);

    for (int nTries = 0; ((nRead = pread(fd, holder, sizeof(holder) - 1, 0)) <= 0) && (nTries < 50); ++nTries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::string text((nRead > 0) ? std::string(holder, static_cast<std::size_t>(nRead)) : "another process");
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

/// Why a file met at a lock's name cannot serve as the lock, or empty.
std::string GetProblemOf(const struct stat &lockStat, const std::string &lockPath)
{
    if (S_ISLNK(lockStat.st_mode))
        return "its lock file " + lockPath + " is a symbolic link, which is not followed";

    if (!S_ISREG(lockStat.st_mode))
        return "its lock file " + lockPath + " is not a regular file";

    if (lockStat.st_nlink > 1)
        return "its lock file " + lockPath + " has other hard links, which the holder's name would be written into";

    return std::string();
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

std::string OutputLock::GetLockFileProblem(const std::string &filePath)
{
    const std::string lockPath(GetLockPath(filePath));
    struct stat lockStat;
    return (0 == lstat(lockPath.c_str(), &lockStat)) ? GetProblemOf(lockStat, lockPath) : std::string();
}

OutputLock::Outcome OutputLock::Acquire(const std::string &filePath, const double waitSeconds, std::string &detail)
{
    this->Release();
    const std::string lockPath(GetLockPath(filePath));
    const auto deadline(std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0., waitSeconds)));
    const int flags(O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    while (true)
    {
        // A lock file left behind by another user of the folder may be readable only: it locks all the same.
        int fd(open(lockPath.c_str(), O_RDWR | O_CREAT | flags, 0666));

        if ((fd < 0) && (EACCES == errno))
        {
            fd = open(lockPath.c_str(), O_RDONLY | flags);

            // No lock file to read, in a folder where none can be made: the folder's refusal is the reason.
            if ((fd < 0) && (ENOENT == errno))
                errno = EACCES;
        }

        if (fd < 0)
        {
            // With O_NOFOLLOW a link at the name gives ELOOP, and a folder there gives EISDIR: the name's own fault.
            const int openErrno(errno);
            struct stat lockStat;

            if ((0 == lstat(lockPath.c_str(), &lockStat)) &&
                !(detail = GetProblemOf(lockStat, lockPath)).empty())
                return REFUSED;

            detail = std::strerror(openErrno);
            return FAILED;
        }

        struct stat lockedStat;

        if (0 != fstat(fd, &lockedStat))
        {
            detail = std::strerror(errno);
            close(fd);
            return FAILED;
        }

        if (!(detail = GetProblemOf(lockedStat, lockPath)).empty())
        {
            close(fd);
            return REFUSED;
        }

        int result(0);

        while (((result = flock(fd, LOCK_EX | LOCK_NB)) != 0) && (EWOULDBLOCK == errno) &&
               (std::chrono::steady_clock::now() < deadline))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));

        if ((0 != result) && (EWOULDBLOCK == errno))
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
        struct stat namedStat;

        if ((0 == lstat(lockPath.c_str(), &namedStat)) && (lockedStat.st_dev == namedStat.st_dev) &&
            (lockedStat.st_ino == namedStat.st_ino))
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
