#include "OutputFiles/WorkingFile.h"

#include "OutputFiles/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

std::string ErrnoText(const int errorNumber)
{
    return std::string(std::strerror(errorNumber));
}

/// Takes a lock of the whole file that tells a later run whether its writer still lives: an open file description's
/// lock (fcntl), which lives as long as the file is open and, unlike flock, leaves libhdf5 the flock it takes of the
/// files it writes. A read lock is what a file opened only for reading can take, and what a writer's lock refuses.
bool LockWholeFile(const int fd, const short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return 0 == fcntl(fd, F_OFD_SETLK, &lock);
}

/// Gives the open working file the owner and permissions of the target as it is now, or those of a new file. False
/// when the owner cannot be given (only root can give a file away): replacing the file would then take it from them.
bool GiveModeAndOwnerOfTarget(const int fd, const std::string &targetPath, std::string &error)
{
    struct stat targetStat;
    const bool targetExists(stat(targetPath.c_str(), &targetStat) == 0);

    // The owner first, as changing it may clear the set-user and set-group bits of the mode.
    const bool isOwnerKept(!targetExists || ((targetStat.st_uid == geteuid()) && (targetStat.st_gid == getegid())) ||
                           (0 == fchown(fd, targetStat.st_uid, targetStat.st_gid)) || (targetStat.st_uid == geteuid()));
    const int ownerErrno(errno);
    fchmod(fd, targetExists ? (targetStat.st_mode & 07777) : OutputFile::GetNewFileMode());

    if (!isOwnerKept)
        error = "cannot give the replacement to the file's owner (uid " + std::to_string(targetStat.st_uid) +
                "): " + ErrnoText(ownerErrno);

    return isOwnerKept;
}

/// The path that opens the very file open at fd: its /proc/self/fd entry, or its name where /proc is not mounted.
std::string OpenPathOf(const int fd, const std::string &path)
{
    const std::string fdPath("/proc/self/fd/" + std::to_string(fd));
    struct stat fdStat, fileStat;
    return ((0 == stat(fdPath.c_str(), &fdStat)) && (0 == fstat(fd, &fileStat)) && (fdStat.st_ino == fileStat.st_ino)) ? fdPath
                                                                                                                      : path;
}

/// Copies the whole of one open file into another: shared blocks where the file system has them, else copy_file_range,
/// else reading and writing.
bool CopyFileContents(const int sourceFd, const int targetFd, std::string &error)
{
    if (0 == ioctl(targetFd, FICLONE, sourceFd))
        return true;

    bool isCopyRangeUsable(true);
    std::vector<char> buffer;

    while (true)
    {
        ssize_t nCopied(-1);

        if (isCopyRangeUsable)
        {
            nCopied = copy_file_range(sourceFd, nullptr, targetFd, nullptr, 1 << 30, 0);

            if ((nCopied < 0) && ((EXDEV == errno) || (ENOSYS == errno) || (EINVAL == errno) || (EOPNOTSUPP == errno)))
            {
                isCopyRangeUsable = false;
                continue;
            }
        }
        else
        {
            buffer.resize(1 << 20);
            const ssize_t nRead(read(sourceFd, buffer.data(), buffer.size()));
            nCopied = nRead;

            for (ssize_t nWritten = 0; (nRead > 0) && (nWritten < nRead);)
            {
                const ssize_t n(write(targetFd, buffer.data() + nWritten, static_cast<std::size_t>(nRead - nWritten)));

                if (n < 0)
                {
                    if (EINTR == errno)
                        continue;

                    nCopied = -1;
                    break;
                }

                nWritten += n;
            }
        }

        if (0 == nCopied)
            return true;

        if (nCopied < 0)
        {
            if (EINTR == errno)
                continue;

            error = "cannot copy the existing file beside it: " + ErrnoText(errno);
            return false;
        }
    }
}

} // namespace

WorkingFile::~WorkingFile()
{
    if (m_isKept)
        this->Close();
    else
        this->Remove();
}

bool WorkingFile::Create(const std::string &targetPath, std::string &error)
{
    this->Remove();
    const std::string pattern(OutputFile::GetHiddenNameBeside(targetPath, ".tmp-XXXXXX"));
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd(mkostemp(buffer.data(), O_CLOEXEC));

    if (fd < 0)
    {
        error = "cannot create a temporary file beside it: " + ErrnoText(errno);
        return false;
    }

    // Nobody else can hold the lock of a file just made; it says that its writer lives until the file is closed.
    (void)LockWholeFile(fd, F_WRLCK);

    // Where the owner cannot be given yet, the commit refuses; until then the file keeps this user's own.
    std::string ownerError;
    (void)GiveModeAndOwnerOfTarget(fd, targetPath, ownerError);
    m_fd = fd;
    m_path = buffer.data();
    m_targetPath = targetPath;
    m_openPath = OpenPathOf(fd, m_path);
    m_isKept = false;
    return true;
}

bool WorkingFile::CreateCopy(const std::string &targetPath, std::string &error)
{
    const int sourceFd(open(targetPath.c_str(), O_RDONLY | O_CLOEXEC));

    if (sourceFd < 0)
    {
        error = "cannot read the existing file: " + ErrnoText(errno);
        return false;
    }

    if (!this->Create(targetPath, error))
    {
        close(sourceFd);
        return false;
    }

    const bool isCopied(CopyFileContents(sourceFd, m_fd, error));
    close(sourceFd);

    if (!isCopied)
    {
        this->Remove();
        return false;
    }

    return true;
}

bool WorkingFile::Write(const std::string &content, std::string &error) const
{
    for (std::size_t nWritten = 0; nWritten < content.size();)
    {
        const ssize_t n(write(m_fd, content.data() + nWritten, content.size() - nWritten));

        if ((n < 0) && (EINTR == errno))
            continue;

        if (n <= 0)
        {
            error = "cannot write the temporary file " + m_path + ": " + ErrnoText((n < 0) ? errno : ENOSPC);
            return false;
        }

        nWritten += static_cast<std::size_t>(n);
    }

    return true;
}

bool WorkingFile::CutBack(const long long size, std::string &error) const
{
    if ((size < 0) || (0 != ftruncate(m_fd, static_cast<off_t>(size))))
    {
        error = ErrnoText((size < 0) ? EINVAL : errno);
        return false;
    }

    return true;
}

bool WorkingFile::Flush(std::string &error) const
{
    if (0 != fsync(m_fd))
    {
        error = "cannot flush the temporary file " + m_path + ": " + ErrnoText(errno);
        return false;
    }

    return true;
}

bool WorkingFile::GetStatus(struct stat &status) const
{
    return (m_fd >= 0) && (0 == fstat(m_fd, &status));
}

bool WorkingFile::Commit(const bool mayReplace, std::string &error)
{
    struct stat targetStat;

    if (!mayReplace && (stat(m_targetPath.c_str(), &targetStat) == 0))
    {
        error = "the file exists";
        return false;
    }

    if (!this->Flush(error) || !GiveModeAndOwnerOfTarget(m_fd, m_targetPath, error))
        return false;

    // What is put in place is the name: it must still lead to the file written, not to a link or a file put there since.
    struct stat writtenStat, namedStat;

    if ((0 != fstat(m_fd, &writtenStat)) || (0 != lstat(m_path.c_str(), &namedStat)) || !S_ISREG(namedStat.st_mode) ||
        (namedStat.st_nlink != 1) || (namedStat.st_dev != writtenStat.st_dev) || (namedStat.st_ino != writtenStat.st_ino))
    {
        error = "the temporary file " + m_path + " was replaced or linked to meanwhile; it is not put in place";
        return false;
    }

    if (!mayReplace)
    {
        // A hard link refuses to replace a file that appeared in the meantime; a rename would not.
        if (link(m_path.c_str(), m_targetPath.c_str()) == 0)
        {
            this->Remove();
            OutputFile::SyncFolderOf(m_targetPath);
            return true;
        }

        if ((errno == EEXIST) || (access(m_targetPath.c_str(), F_OK) == 0))
        {
            error = "the file exists";
            return false;
        }
    }

    if (std::rename(m_path.c_str(), m_targetPath.c_str()) != 0)
    {
        error = "cannot rename the temporary file " + m_path + " into place: " + ErrnoText(errno);
        return false;
    }

    m_path.clear();
    this->Close();
    OutputFile::SyncFolderOf(m_targetPath);
    return true;
}

void WorkingFile::Remove()
{
    if (!m_path.empty())
        std::remove(m_path.c_str());

    m_path.clear();
    this->Close();
}

void WorkingFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);

    m_fd = -1;
    m_openPath.clear();
}

void WorkingFile::RemoveStaleBeside(const std::string &targetPath)
{
    const std::filesystem::path target(targetPath);
    const std::string targetName(target.filename().string());
    RemoveStaleIn(target.parent_path().string(), [&targetName](const std::string &name) { return name == targetName; });
}

void WorkingFile::RemoveStaleIn(const std::string &folder, const std::function<bool(const std::string &targetName)> &isOwnTarget)
{
    const std::filesystem::path folderPath(folder.empty() ? "." : folder);
    const std::string infix(".tmp-");
    std::error_code errorCode;

    for (std::filesystem::directory_iterator entry(folderPath, errorCode), end; !errorCode && (entry != end);
         entry.increment(errorCode))
    {
        // ".NAME.tmp-" and mkostemp's six characters, the one dot kept for a hidden NAME (GetHiddenNameBeside).
        const std::string name(entry->path().filename().string());

        if ((name.size() < 1 + infix.size() + 6) || ('.' != name[0]) ||
            (0 != name.compare(name.size() - 6 - infix.size(), infix.size(), infix)))
            continue;

        const std::string hiddenName(name.substr(0, name.size() - 6 - infix.size()));

        if (!isOwnTarget(hiddenName.substr(1)) && !isOwnTarget(hiddenName))
            continue;

        const std::string path((folderPath / name).string());
        const int fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat openStat, namedStat;

        // A writer holds its working file locked while it lives.
        if ((fd >= 0) && (0 == fstat(fd, &openStat)) && S_ISREG(openStat.st_mode) && (1 == openStat.st_nlink) &&
            LockWholeFile(fd, F_RDLCK) && (0 == lstat(path.c_str(), &namedStat)) &&
            (namedStat.st_dev == openStat.st_dev) && (namedStat.st_ino == openStat.st_ino))
        {
            unlink(path.c_str());
        }

        if (fd >= 0)
            close(fd);
    }
}

} // namespace kestova
