#pragma once

#include "OutputFiles/OutputLock.h"
#include "OutputFiles/WorkingFile.h"
#include "Persistency/FileWriter.h"

#include <memory>
#include <string>

namespace brellis_run
{

/// The --write-events file, written so that a run never leaves a damaged file under its name and never loses another
/// run's. The events go to a hidden temporary file beside it (".NAME.tmp-XXXXXX"), each event whole and flushed as the
/// writer does it; when the run ends, whether every event succeeded or not, the file is completed, flushed to disk and
/// renamed into place. An event whose writing failed (a full disk) is cut off again, so the file ends after the last
/// whole event; a run that wrote no whole event leaves an earlier file as it was. A run killed on the way (SIGKILL, a
/// crash) so leaves an earlier file of that name as it was, and its own events, up to the last complete one, in the
/// temporary file, which the next run writing that file removes.
///
/// A symbolic link is written through: its target is replaced and the link kept. The replacement keeps the mode and
/// owner of the file it replaces; a file this user may not write, that belongs to another user, that has other hard
/// links, that is neither empty nor an event file, or a loop of links, is refused. While the run writes, it holds an
/// exclusive lock (".NAME.lock" beside the file, never followed through a link), which a second run writing the same
/// file finds and is refused by. A target that exists and is no regular file (/dev/null, a FIFO) is written directly:
/// it could not be replaced, and must not be.
class EventFileOutput
{
public:
    EventFileOutput() = default;

    /// Removes the temporary file if the output was never committed, and releases the lock.
    ~EventFileOutput() = default;

    EventFileOutput(const EventFileOutput &) = delete;
    EventFileOutput &operator=(const EventFileOutput &) = delete;

    /// Starts the file: XML for a name ending in ".xml" (in any case), binary otherwise. False, with a message naming
    /// the file, when it may not be replaced, another run holds its lock, or the temporary file cannot be made.
    bool Open(const std::string &fileName, std::string &errorMessage);

    /// Writes the event; on failure nothing of it will stay in the file.
    kestova::StatusCode WriteEvent(const kestova::Kestova &kestova);

    /// The writer's last message, naming the file by its own name rather than the temporary one.
    std::string GetLastErrorMessage() const;

    /// Completes the file and puts it in place of any file of that name; when no whole event was written, an earlier
    /// file of that name is kept instead (IsEarlierFileKept). False, with a message, when completing or renaming fails;
    /// the events written are then left in the temporary file, which the message names.
    bool Commit(std::string &errorMessage);

    /// Whether the commit left an earlier file in place, as the run wrote no whole event to replace it with.
    bool IsEarlierFileKept() const { return m_isEarlierFileKept; }

private:
    /// Cuts the temporary file back to its last whole event after a failed write, and completes it.
    bool CutAfterLastWholeEvent(std::string &errorMessage) const;

    /// The path that the writer writes: the working file, or the target itself when it is written directly.
    const std::string &GetWrittenFileName() const;

    std::string m_fileName;       ///< as given
    std::string m_targetFileName; ///< the file replaced in the end: the given one, or the target of its links
    // Destroyed in this order: the writer closes its file before the working file goes, and the lock goes last.
    kestova::OutputLock m_lock;
    kestova::WorkingFile m_workingFile; ///< not created when the target is written directly
    std::unique_ptr<kestova::FileWriter> m_pFileWriter;
    bool m_isXml = false;
    bool m_hasWriteFailed = false;
    bool m_isReplacingAFile = false;
    bool m_isEarlierFileKept = false;
    unsigned int m_nWholeEvents = 0;
    long long m_wholeEventsSize = 0; ///< the size of the temporary file after its last whole event
};

} // namespace brellis_run
