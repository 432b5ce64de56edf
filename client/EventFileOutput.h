#pragma once

#include "Persistency/FileWriter.h"

#include <memory>
#include <string>

namespace brellis_run
{

/// The --write-events file, written so that a run never leaves a damaged file under its name. The events go to a
/// hidden temporary file beside it (".NAME.tmp-XXXXXX"), each event whole and flushed as the writer does it; when the
/// run ends, whether every event succeeded or not, the file is completed, flushed to disk and renamed into place. A
/// run killed on the way (SIGKILL, a crash) so leaves an earlier file of that name as it was, and its own events, up to
/// the last complete one, in the temporary file. A target that exists and is no regular file (/dev/null, a FIFO) is
/// written directly: it could not be replaced, and must not be.
class EventFileOutput
{
public:
    EventFileOutput() = default;

    /// Removes the temporary file if the output was never committed.
    ~EventFileOutput();

    EventFileOutput(const EventFileOutput &) = delete;
    EventFileOutput &operator=(const EventFileOutput &) = delete;

    /// Starts the file: XML for a name ending in ".xml" (in any case), binary otherwise. False, with a message naming
    /// the file, when the temporary file cannot be made or opened.
    bool Open(const std::string &fileName, std::string &errorMessage);

    /// The writer of the events; Open must have succeeded.
    kestova::FileWriter &GetWriter() const { return *m_pFileWriter; }

    /// The writer's last message, naming the file by its own name rather than the temporary one.
    std::string GetLastErrorMessage() const;

    /// Completes the file and puts it in place of any file of that name. False, with a message, when completing or
    /// renaming fails; the events written are then left in the temporary file, which the message names.
    bool Commit(std::string &errorMessage);

private:
    std::string m_fileName;
    std::string m_temporaryFileName;
    std::unique_ptr<kestova::FileWriter> m_pFileWriter;
};

} // namespace brellis_run
