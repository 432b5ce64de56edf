/*
 * Gathers the events of a run into one growing JSON object and puts complete versions of it at the
 * target path along the way. AddEvent opens the working file at the first event, appends the text
 * and calls CommitCopy once enough bytes are new; Finish closes the object and commits the working
 * file itself. Counters of bytes and events link these steps, and m_hasFailed blocks further
 * appends until Finish clears the state through Abandon.
 */
#include "PhoenixRunFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <sys/stat.h>

namespace kestova
{

namespace
{

const char *const FILE_START("{\n");
const char *const FILE_END("\n}\n");

} // namespace

PhoenixRunFile::~PhoenixRunFile()
{
    std::string error;

    if (!this->Finish(error))
        std::cerr << "KestovaMonitoringApi: cannot write the Phoenix file \"" << m_path << "\": " << error << std::endl;
}

bool PhoenixRunFile::AddEvent(const std::string &path, const std::string &eventText, std::string &error)
{
    // A failed Start leaves m_pWorkingFile null but sets m_hasFailed, so later events of the run
    // do not try to create the file again.
    if (!m_pWorkingFile && !m_hasFailed && !this->Start(path, error))
        return false;

    if (m_hasFailed)
    {
        error = "an earlier write of this run's file failed; the file holds the events before it";
        return false;
    }

    if (!this->Append((m_nEvents > 0) ? ",\n" : "", error) || !this->Append(eventText, error))
        return false;

    ++m_nEvents;
    // Moves only once the separator and the event are both appended, so that CommitWholeEvents can
    // cut off whatever a failed write left after this offset.
    m_nBytesWhole = m_nBytesWritten;

    // With events of 100 bytes the file holds 102, 204, 306 and 408 bytes after each of the first
    // four: copies are made at 102, 204 and 408, but not at 306, where 102 new bytes are fewer
    // than the 204 committed. After a failed copy m_nBytesCommitted is unchanged, so the next
    // event tries again.
    if (m_nBytesWritten - m_nBytesCommitted < m_nBytesCommitted)
        return true;

    return this->CommitCopy(error);
}

bool PhoenixRunFile::Finish(std::string &error)
{
    if (!m_pWorkingFile)
    {
        // A failed Start may have left m_hasFailed set; clearing it lets the next event start a
        // file.
        this->Abandon();
        return true;
    }

    // After a failed write (a full disk) the working file may end inside an event: it is cut back to the end of its
    // last whole event, which goes in place when that holds more events than the last complete file.
    if (m_hasFailed)
    {
        if (m_nEvents > m_nEventsInPlace)
            (void)this->CommitWholeEvents();

        this->Abandon();
        return true;
    }

    const bool isWritten(this->Append(FILE_END, error));
    // Buffered bytes may reach the file as late as this, so a full disk can show here first, and
    // Commit has to wait for the result.
    const bool isClosed(std::fclose(m_pWorkingFile) == 0);
    m_pWorkingFile = nullptr;

    if (isWritten && !isClosed)
        error = "cannot write the working file " + m_workingFile.GetPath() + ": " + std::strerror(errno);

    const bool isCommitted(isWritten && isClosed && this->Commit(m_workingFile, error));

    if (isCommitted)
    {
        m_nEventsInPlace = m_nEvents;
        ++m_nCommits;
    }

    this->Abandon();
    return isCommitted;
}

bool PhoenixRunFile::Start(const std::string &path, std::string &error)
{
    m_path = path;
    m_nEventsInPlace = 0;

    if (!m_workingFile.Create(path, error))
    {
        m_hasFailed = true;
        return false;
    }

    m_pWorkingFile = std::fopen(m_workingFile.GetOpenPath().c_str(), "w+b");

    if (!m_pWorkingFile)
    {
        error = "cannot open the working file " + m_workingFile.GetPath() + ": " + std::strerror(errno);
        m_workingFile.Remove();
        m_hasFailed = true;
        return false;
    }

    return this->Append(FILE_START, error);
}

bool PhoenixRunFile::Append(const std::string &text, std::string &error)
{
    if (std::fwrite(text.data(), 1, text.size(), m_pWorkingFile) != text.size())
    {
        error = "cannot write the working file " + m_workingFile.GetPath() + ": " + std::strerror(errno);
        m_hasFailed = true;
        return false;
    }

    m_nBytesWritten += text.size();
    return true;
}

bool PhoenixRunFile::CommitCopy(std::string &error)
{
    WorkingFile copy;

    // The copy is read through a second stream, which sees bytes still buffered in the first one
    // only after this flush.
    if ((std::fflush(m_pWorkingFile) != 0) || !copy.Create(m_path, error))
    {
        if (error.empty())
            error = "cannot write the working file " + m_workingFile.GetPath() + ": " + std::strerror(errno);

        return false;
    }

    std::FILE *const pSource(std::fopen(m_workingFile.GetOpenPath().c_str(), "rb"));
    std::FILE *const pCopy(std::fopen(copy.GetOpenPath().c_str(), "wb"));
    bool isCopied(pSource && pCopy);
    std::vector<char> buffer(1 << 20);

    while (isCopied)
    {
        const std::size_t nRead(std::fread(buffer.data(), 1, buffer.size(), pSource));
        isCopied = (std::fwrite(buffer.data(), 1, nRead, pCopy) == nRead);

        if (nRead < buffer.size())
        {
            isCopied = isCopied && !std::ferror(pSource);
            break;
        }
    }

    // The closing text goes into the copy alone; the working file stays open-ended for further
    // events.
    isCopied = isCopied && (std::fputs(FILE_END, pCopy) >= 0);
    const int copyErrno(errno);

    if (pSource)
        std::fclose(pSource);

    // fclose stands before isCopied so that the copy is closed even after a failed read or write,
    // and a failure to close counts too.
    isCopied = pCopy && (std::fclose(pCopy) == 0) && isCopied;

    if (!isCopied)
    {
        error = "cannot copy the events into " + copy.GetPath() + ": " + std::strerror(copyErrno);
        return false;
    }

    if (!this->Commit(copy, error))
        return false;

    m_nBytesCommitted = m_nBytesWritten;
    m_nEventsInPlace = m_nEvents;
    ++m_nCommits;
    return true;
}

bool PhoenixRunFile::CommitWholeEvents()
{
    // What the stream could not write is dropped with it; the events before it are whole in the file only if it reached
    // the end of the last of them.
    std::fclose(m_pWorkingFile);
    m_pWorkingFile = nullptr;
    struct stat status;
    std::string error;

    // If the whole events take 204 bytes but only 150 reached the file, the last of them is torn
    // and nothing is committed; a file of 250 bytes is cut to 204.
    if (!m_workingFile.GetStatus(status) || (static_cast<std::size_t>(status.st_size) < m_nBytesWhole) ||
        !m_workingFile.CutBack(static_cast<long long>(m_nBytesWhole), error))
        return false;

    std::FILE *const pFile(std::fopen(m_workingFile.GetOpenPath().c_str(), "r+b"));
    const bool isEnded(pFile && (0 == std::fseek(pFile, static_cast<long>(m_nBytesWhole), SEEK_SET)) &&
                       (std::fputs(FILE_END, pFile) >= 0));

    if (!pFile || (0 != std::fclose(pFile)) || !isEnded || !this->Commit(m_workingFile, error))
        return false;

    m_nEventsInPlace = m_nEvents;
    ++m_nCommits;
    return true;
}

bool PhoenixRunFile::Commit(WorkingFile &workingFile, std::string &error) const
{
    return m_committer ? m_committer(workingFile, error) : workingFile.Commit(true, error);
}

// Keeps m_path, m_nCommits and m_nEventsInPlace, whose getters still answer for the finished run.
void PhoenixRunFile::Abandon()
{
    if (m_pWorkingFile)
        std::fclose(m_pWorkingFile);

    m_pWorkingFile = nullptr;
    m_workingFile.Remove();
    m_nBytesWritten = 0;
    m_nBytesCommitted = 0;
    m_nBytesWhole = 0;
    m_nEvents = 0;
    m_hasFailed = false;
}

} // namespace kestova
