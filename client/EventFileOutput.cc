#include "EventFileOutput.h"

#include "EventFiles.h"
#include "OutputStart.h"

#include "OutputFiles/OutputFile.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brellis_run
{

using namespace kestova;

namespace
{

long long GetFileSize(const WorkingFile &workingFile)
{
    struct stat fileStat;
    return workingFile.GetStatus(fileStat) ? static_cast<long long>(fileStat.st_size) : -1;
}

} // namespace

const std::string &EventFileOutput::GetWrittenFileName() const
{
    return m_workingFile.IsCreated() ? m_workingFile.GetOpenPath() : m_targetFileName;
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
    m_targetFileName = OutputFile::ResolveLinks(fileName);
    m_workingFile.Remove();
    struct stat targetStat;
    const bool targetExists(0 == stat(m_targetFileName.c_str(), &targetStat));

    // A device or a pipe (/dev/null, a FIFO) is written as it stands: it cannot be replaced, and must not be.
    if (!targetExists || S_ISREG(targetStat.st_mode))
    {
        const std::string problem(OutputFile::GetReplaceProblem(m_targetFileName));

        if (!problem.empty())
        {
            errorMessage = fileName + ": cannot be replaced: " + problem;
            return false;
        }

        // Whatever else is there may be someone's data: it is replaced only by a run of its own kind.
        if (targetExists && (targetStat.st_size > 0))
        {
            std::string readError;

            if (!OpenEventFileReader(m_targetFileName, readError))
            {
                errorMessage = fileName + ": cannot be replaced: it is neither empty nor an event file";
                return false;
            }
        }

        if (!StartOutput(m_fileName, m_targetFileName, m_lock, m_workingFile, errorMessage))
            return false;

        m_isReplacingAFile = targetExists;
    }

    const std::string &writtenFileName(this->GetWrittenFileName());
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
        m_workingFile.Remove();
        return false;
    }

    // The writer has flushed its header.
    m_wholeEventsSize = m_workingFile.IsCreated() ? GetFileSize(m_workingFile) : 0;
    return true;
}

StatusCode EventFileOutput::WriteEvent(const Kestova &kestova)
{
    const StatusCode statusCode(m_pFileWriter->WriteEvent(kestova));

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        m_hasWriteFailed = true;
    }
    else
    {
        ++m_nWholeEvents;
        m_wholeEventsSize = m_workingFile.IsCreated() ? GetFileSize(m_workingFile) : 0;
    }

    return statusCode;
}

std::string EventFileOutput::GetLastErrorMessage() const
{
    const std::string message(m_pFileWriter ? m_pFileWriter->GetLastErrorMessage() : std::string());
    const std::string writtenPrefix(this->GetWrittenFileName() + ": ");

    if (0 == message.compare(0, writtenPrefix.size(), writtenPrefix))
        return m_fileName + ": " + message.substr(writtenPrefix.size());

    return message;
}

bool EventFileOutput::CutAfterLastWholeEvent(std::string &errorMessage) const
{
    std::string reason;

    if (!m_workingFile.CutBack(m_wholeEventsSize, reason))
    {
        errorMessage = m_fileName + ": the event that failed cannot be cut off (" + reason + ")";
        return false;
    }

    if (!m_isXml)
        return true;

    // The XML root is closed as the writer closes it; where even that cannot be written, the file ends unclosed after
    // its last whole event, which the reader takes as a clean end.
    const std::string closingTag("</KestovaEventFile>\n");
    const int fd(open(m_workingFile.GetOpenPath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const bool isClosed((fd >= 0) &&
                        (static_cast<ssize_t>(closingTag.size()) == write(fd, closingTag.data(), closingTag.size())));

    if (fd >= 0)
        close(fd);

    if (!isClosed)
        (void)m_workingFile.CutBack(m_wholeEventsSize, reason);

    return true;
}

bool EventFileOutput::Commit(std::string &errorMessage)
{
    const StatusCode closeStatusCode(m_pFileWriter->Close());
    const std::string closeMessage(this->GetLastErrorMessage());
    m_pFileWriter.reset();

    if (!m_workingFile.IsCreated())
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

    // A run that wrote no whole event (it failed inside its first) has nothing to put in place of an earlier file.
    if (m_isReplacingAFile && (0 == m_nWholeEvents))
    {
        m_workingFile.Remove();
        m_isEarlierFileKept = true;
        return true;
    }

    const std::string workingFileName(m_workingFile.GetPath());
    std::string reason;

    if (!isComplete || !m_workingFile.Flush(reason))
    {
        m_workingFile.Keep();
        errorMessage = (isComplete ? m_fileName + ": cannot be flushed to disk" : errorMessage) + "; the events written are in " +
                       workingFileName;
        return false;
    }

    if (!m_workingFile.Commit(true, reason))
    {
        m_workingFile.Keep();
        errorMessage = m_fileName + ": cannot be put in place (" + reason + "); the events written are in " + workingFileName;
        return false;
    }

    return true;
}

} // namespace brellis_run
