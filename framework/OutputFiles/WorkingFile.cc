#include "OutputFiles/WorkingFile.h"

#include "OutputFiles/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    if (!m_isKept)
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

    // Where the owner cannot be given yet, the commit refuses; until then the file keeps this user's own.
    std::string ownerError;
    (void)GiveModeAndOwnerOfTarget(fd, targetPath, ownerError);
    close(fd);
    m_path = buffer.data();
    m_targetPath = targetPath;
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

    const int targetFd(open(m_path.c_str(), O_WRONLY | O_CLOEXEC));
    const bool isCopied((targetFd >= 0) ? CopyFileContents(sourceFd, targetFd, error)
                                        : (error = "cannot open the temporary file: " + ErrnoText(errno), false));
    const bool isClosed((targetFd < 0) || (0 == close(targetFd)));
    close(sourceFd);

    if (isCopied && !isClosed)
        error = "cannot copy the existing file beside it: " + ErrnoText(errno);

    if (!isCopied || !isClosed)
    {
        this->Remove();
        return false;
    }

    return true;
}

bool WorkingFile::CutBack(const long long size, std::string &error) const
{
    if ((size < 0) || (0 != truncate(m_path.c_str(), static_cast<off_t>(size))))
    {
        error = ErrnoText((size < 0) ? EINVAL : errno);
        return false;
    }

    return true;
}

bool WorkingFile::Flush(std::string &error) const
{
    const int fd(open(m_path.c_str(), O_RDONLY | O_CLOEXEC));

    if (fd < 0)
    {
        error = "cannot reopen the temporary file " + m_path + ": " + ErrnoText(errno);
        return false;
    }

    const bool isSynced(fsync(fd) == 0);
    const int syncErrno(errno);
    close(fd);

    if (!isSynced)
        error = "cannot flush the temporary file " + m_path + ": " + ErrnoText(syncErrno);

    return isSynced;
}

bool WorkingFile::Commit(const bool mayReplace, std::string &error)
{
    struct stat targetStat;

    if (!mayReplace && (stat(m_targetPath.c_str(), &targetStat) == 0))
    {
        error = "the file exists";
        return false;
    }

    if (!this->Flush(error))
        return false;

    const int fd(open(m_path.c_str(), O_RDONLY | O_CLOEXEC));

    if (fd < 0)
    {
        error = "cannot reopen the temporary file " + m_path + ": " + ErrnoText(errno);
        return false;
    }

    const bool isOwnerKept(GiveModeAndOwnerOfTarget(fd, m_targetPath, error));
    close(fd);

    if (!isOwnerKept)
        return false;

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
    OutputFile::SyncFolderOf(m_targetPath);
    return true;
}

void WorkingFile::Remove()
{
    if (!m_path.empty())
        std::remove(m_path.c_str());

    m_path.clear();
}

} // namespace kestova
