#include "EventFileOutput.h"

#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brellis_run
{

using namespace kestova;

namespace
{

/// The permissions that a new file gets from the process's umask.
mode_t GetNewFileMode()
{
    const mode_t mask(umask(022));
    umask(mask);
    return 0666 & ~mask;
}

/// The file that writing to the path writes: its symbolic links followed, link after link (at most 40, as the system
/// does), to a target that need not exist yet.
std::string ResolveLinks(const std::string &path)
{
    std::filesystem::path resolved(path);

    for (int nLinks = 0; nLinks < 40; ++nLinks)
    {
        std::error_code errorCode;

        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, errorCode)))
            break;

        const std::filesystem::path target(std::filesystem::read_symlink(resolved, errorCode));

        if (errorCode)
            break;

        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }

    return resolved.string();
}

/// Why this process may not replace the existing regular file, or empty when it may.
std::string GetReplaceProblem(const std::string &path, const struct stat &fileStat)
{
    if (0 != faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS))
        return std::string("this user may not write it (") + std::strerror(errno) + ")";

    if ((fileStat.st_uid != geteuid()) && (0 != geteuid()))
        return "it belongs to another user (uid " + std::to_string(fileStat.st_uid) +
               "), and a replacement written by this user would take it from them";

    return std::string();
}

long long GetFileSize(const std::string &path)
{
    struct stat fileStat;
    return (0 == stat(path.c_str(), &fileStat)) ? static_cast<long long>(fileStat.st_size) : -1;
}

} // namespace

EventFileOutput::~EventFileOutput()
{
    if (m_pFileWriter)
    {
        m_pFileWriter.reset();

        if (!m_temporaryFileName.empty())
            std::remove(m_temporaryFileName.c_str());
    }

    if (m_lockFd >= 0)
    {
        unlink(m_lockFileName.c_str());
        close(m_lockFd);
    }
}

bool EventFileOutput::Open(const std::string &fileName, std::string &errorMessage)
{
    const std::filesystem::path given(fileName);
    std::error_code errorCode;

    if (given.filename().empty() || std::filesystem::is_directory(std::filesystem::status(given, errorCode)))
    {
        errorMessage = fileName + ": cannot be opened for writing (it is a folder)";
        return false;
    }

    m_fileName = fileName;
    m_targetFileName = ResolveLinks(fileName);
    m_temporaryFileName.clear();
    struct stat targetStat;
    const bool targetExists(0 == stat(m_targetFileName.c_str(), &targetStat));

    // A device or a pipe (/dev/null, a FIFO) is written as it stands: it cannot be replaced, and must not be.
    if (!targetExists || S_ISREG(targetStat.st_mode))
    {
        const std::string problem(targetExists ? GetReplaceProblem(m_targetFileName, targetStat) : std::string());

        if (!problem.empty())
        {
            errorMessage = fileName + ": cannot be replaced: " + problem;
            return false;
        }

        if (!this->Lock(errorMessage))
            return false;

        const std::filesystem::path target(m_targetFileName);
        const std::string pattern((target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string());
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd(mkstemp(buffer.data()));

        if (fd < 0)
        {
            errorMessage = fileName + ": cannot be opened for writing (" + std::strerror(errno) + ")";
            return false;
        }

        // The file keeps the owner (where root can give it back) and permissions of the one it replaces, or gets those
        // of a new file.
        if (targetExists && ((targetStat.st_uid != geteuid()) || (targetStat.st_gid != getegid())))
            (void)!fchown(fd, targetStat.st_uid, targetStat.st_gid);

        fchmod(fd, targetExists ? (targetStat.st_mode & 07777) : GetNewFileMode());
        close(fd);
        m_temporaryFileName = buffer.data();
    }

    const std::string writtenFileName(m_temporaryFileName.empty() ? m_targetFileName : m_temporaryFileName);
    std::string extension(given.extension().string());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](const unsigned char c) { return std::tolower(c); });
    m_isXml = (".xml" == extension);

    if (m_isXml)
    {
        m_pFileWriter = std::make_unique<XmlFileWriter>(writtenFileName);
    }
    else
    {
        m_pFileWriter = std::make_unique<BinaryFileWriter>(writtenFileName);
    }

    if (STATUS_CODE_SUCCESS != m_pFileWriter->GetOpenStatus())
    {
        errorMessage = this->GetLastErrorMessage();
        m_pFileWriter.reset();

        if (!m_temporaryFileName.empty())
            std::remove(m_temporaryFileName.c_str());

        return false;
    }

    // The writer has flushed its header.
    m_wholeEventsSize = m_temporaryFileName.empty() ? 0 : GetFileSize(m_temporaryFileName);
    return true;
}

bool EventFileOutput::Lock(std::string &errorMessage)
{
    const std::filesystem::path target(m_targetFileName);
    m_lockFileName = (target.parent_path() / ("." + target.filename().string() + ".lock")).string();

    while (true)
    {
        // A lock file left behind by another user of the folder may be readable only: it locks all the same.
        int fd(open(m_lockFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));

        if ((fd < 0) && (EACCES == errno))
            fd = open(m_lockFileName.c_str(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
        {
            errorMessage = m_fileName + ": cannot be opened for writing (" + std::strerror(errno) + ")";
            return false;
        }

        if (0 != flock(fd, LOCK_EX | LOCK_NB))
        {
            char holder[256] = {0};
            const ssize_t nRead(pread(fd, holder, sizeof(holder) - 1, 0));
            close(fd);
            std::string holderText((nRead > 0) ? std::string(holder, static_cast<std::size_t>(nRead)) : "another process");
            holderText.erase(std::remove(holderText.begin(), holderText.end(), '\n'), holderText.end());
            errorMessage =
                m_fileName + ": another run is writing it (its lock " + m_lockFileName + " is held by " + holderText + ")";
            return false;
        }

        // The holder before us removes the lock file as it releases it: the lock is ours only if the name still leads
        // to the file we locked.
        struct stat lockedStat, namedStat;

        if ((0 == fstat(fd, &lockedStat)) && (0 == stat(m_lockFileName.c_str(), &namedStat)) &&
            (lockedStat.st_dev == namedStat.st_dev) && (lockedStat.st_ino == namedStat.st_ino))
        {
            char hostName[256] = {0};
            gethostname(hostName, sizeof(hostName) - 1);
            const std::string holder("process " + std::to_string(getpid()) + " on " + hostName + "\n");
            (void)!ftruncate(fd, 0);
            (void)!pwrite(fd, holder.data(), holder.size(), 0);
            m_lockFd = fd;
            return true;
        }

        close(fd);
    }
}

StatusCode EventFileOutput::WriteEvent(const Kestova &kestova)
{
    const StatusCode statusCode(m_pFileWriter->WriteEvent(kestova));

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        m_hasWriteFailed = true;
    }
    else if (!m_temporaryFileName.empty())
    {
        m_wholeEventsSize = GetFileSize(m_temporaryFileName);
    }

    return statusCode;
}

std::string EventFileOutput::GetLastErrorMessage() const
{
    const std::string message(m_pFileWriter ? m_pFileWriter->GetLastErrorMessage() : std::string());
    const std::string writtenPrefix((m_temporaryFileName.empty() ? m_targetFileName : m_temporaryFileName) + ": ");

    if (0 == message.compare(0, writtenPrefix.size(), writtenPrefix))
        return m_fileName + ": " + message.substr(writtenPrefix.size());

    return message;
}

bool EventFileOutput::CutAfterLastWholeEvent(std::string &errorMessage) const
{
    if ((m_wholeEventsSize < 0) || (0 != truncate(m_temporaryFileName.c_str(), static_cast<off_t>(m_wholeEventsSize))))
    {
        errorMessage = m_fileName + ": the event that failed cannot be cut off (" + std::strerror(errno) + ")";
        return false;
    }

    if (!m_isXml)
        return true;

    // The XML root is closed as the writer closes it; where even that cannot be written, the file ends unclosed after
    // its last whole event, which the reader takes as a clean end.
    const std::string closingTag("</KestovaEventFile>\n");
    const int fd(open(m_temporaryFileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const bool isClosed((fd >= 0) &&
                        (static_cast<ssize_t>(closingTag.size()) == write(fd, closingTag.data(), closingTag.size())));

    if (fd >= 0)
        close(fd);

    if (!isClosed)
        (void)!truncate(m_temporaryFileName.c_str(), static_cast<off_t>(m_wholeEventsSize));

    return true;
}

bool EventFileOutput::Commit(std::string &errorMessage)
{
    const StatusCode closeStatusCode(m_pFileWriter->Close());
    const std::string closeMessage(this->GetLastErrorMessage());
    m_pFileWriter.reset();

    if (m_temporaryFileName.empty())
    {
        errorMessage = closeMessage;
        return STATUS_CODE_SUCCESS == closeStatusCode;
    }

    // After a failed write the writer could not complete the file; it is cut back to its last whole event instead.
    bool isComplete(true);

    if (m_hasWriteFailed)
    {
        isComplete = this->CutAfterLastWholeEvent(errorMessage);
    }
    else if (STATUS_CODE_SUCCESS != closeStatusCode)
    {
        errorMessage = closeMessage;
        isComplete = false;
    }

    const int fd(isComplete ? open(m_temporaryFileName.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    const bool isSynced((fd >= 0) && (0 == fsync(fd)));

    if (fd >= 0)
        close(fd);

    if (!isComplete || !isSynced)
    {
        errorMessage = (isComplete ? m_fileName + ": cannot be flushed to disk" : errorMessage) + "; the events written are in " +
                       m_temporaryFileName;
        return false;
    }

    if (0 != std::rename(m_temporaryFileName.c_str(), m_targetFileName.c_str()))
    {
        errorMessage = m_fileName + ": cannot be put in place (" + std::strerror(errno) + "); the events written are in " +
                       m_temporaryFileName;
        return false;
    }

    return true;
}

} // namespace brellis_run
