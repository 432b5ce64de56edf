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

} // namespace

EventFileOutput::~EventFileOutput()
{
    if (m_pFileWriter)
    {
        m_pFileWriter.reset();

        if (!m_temporaryFileName.empty())
            std::remove(m_temporaryFileName.c_str());
    }
}

bool EventFileOutput::Open(const std::string &fileName, std::string &errorMessage)
{
    const std::filesystem::path target(fileName);
    std::error_code errorCode;
    const std::filesystem::file_status status(std::filesystem::status(target, errorCode));

    if (target.filename().empty() || std::filesystem::is_directory(status))
    {
        errorMessage = fileName + ": cannot be opened for writing (it is a folder)";
        return false;
    }

    m_fileName = fileName;
    m_temporaryFileName.clear();

    // A device or a pipe (/dev/null, a FIFO) is written as it stands: it cannot be replaced, and must not be.
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
    {
        const std::string pattern((target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string());
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd(mkstemp(buffer.data()));

        if (fd < 0)
        {
            errorMessage = fileName + ": cannot be opened for writing (" + std::strerror(errno) + ")";
            return false;
        }

        // The file keeps the permissions of the one it replaces, or gets those of a new file.
        struct stat targetStat;
        fchmod(fd, (0 == stat(fileName.c_str(), &targetStat)) ? (targetStat.st_mode & 07777) : GetNewFileMode());
        close(fd);
        m_temporaryFileName = buffer.data();
    }

    const std::string writtenFileName(m_temporaryFileName.empty() ? m_fileName : m_temporaryFileName);
    std::string extension(target.extension().string());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](const unsigned char c) { return std::tolower(c); });

    if (".xml" == extension)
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

    return true;
}

std::string EventFileOutput::GetLastErrorMessage() const
{
    const std::string message(m_pFileWriter ? m_pFileWriter->GetLastErrorMessage() : std::string());
    const std::string temporaryPrefix(m_temporaryFileName + ": ");

    if (!m_temporaryFileName.empty() && (0 == message.compare(0, temporaryPrefix.size(), temporaryPrefix)))
        return m_fileName + ": " + message.substr(temporaryPrefix.size());

    return message;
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

    const int fd(open(m_temporaryFileName.c_str(), O_RDONLY));
    const bool isSynced((fd >= 0) && (0 == fsync(fd)));

    if (fd >= 0)
        close(fd);

    if ((STATUS_CODE_SUCCESS != closeStatusCode) || !isSynced)
    {
        errorMessage = (STATUS_CODE_SUCCESS != closeStatusCode ? closeMessage : m_fileName + ": cannot be flushed to disk") +
                       "; the events written are in " + m_temporaryFileName;
        return false;
    }

    if (0 != std::rename(m_temporaryFileName.c_str(), m_fileName.c_str()))
    {
        errorMessage = m_fileName + ": cannot be put in place (" + std::strerror(errno) + "); the events written are in " +
                       m_temporaryFileName;
        return false;
    }

    return true;
}

} // namespace brellis_run
