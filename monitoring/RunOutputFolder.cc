/*
 * Manages the folder a run writes into: it locks the folder, clears away what the previous run
 * left and keeps a record of the files written, so that files from elsewhere are not overwritten
 * or removed. Reserve checks a folder beforehand and keeps its lock; Start removes the recorded
 * files and begins a new record; WriteFile and CommitFile then add files, and EndRun closes the
 * record and lets the lock go. A file is known by its name together with its Identity, both in the
 * record on disk and in m_writtenFiles.
 */
#include "RunOutputFolder.h"

#include "OutputFiles/OutputFile.h"
#include "TextEscaper.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

/// Opens the record just put in place to append to it, not through a link put at its name since, and only as the
/// regular file of one link that was put there.
std::FILE *OpenRecordToAppend(const std::string &recordPath)
{
    // O_NONBLOCK keeps a FIFO at this name from blocking the open, and O_NOFOLLOW makes a symbolic
    // link fail. A second hard link is refused below, since appending would change the file under
    // its other name too.
    const int fd(open(recordPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat recordStat;

    if ((fd >= 0) && (0 == fstat(fd, &recordStat)) && S_ISREG(recordStat.st_mode) && (1 == recordStat.st_nlink))
    {
        if (std::FILE *const pFile = fdopen(fd, "ab"))
            return pFile;
    }
    else if (fd >= 0)
    {
        // When the file is merely of the wrong kind no call has failed, so errno is set here to
        // give Start a reason to print.
        errno = ELOOP;
    }

    if (fd >= 0)
        close(fd);

    return nullptr;
}

} // namespace

// The leading dot makes IsClientFileName refuse this name, so the record cannot be listed as a
// file of the run.
const char *const RunOutputFolder::RECORD_FILE_NAME(".brellis-run-files");
const char *const RunOutputFolder::INDEX_FILE_NAME("index.html");

bool RunOutputFolder::IsMonitoringFileName(const std::string &name)
{
    if ((name == INDEX_FILE_NAME) || (name == "phoenix-events.json"))
        return true;

    // The first character after the prefix that is neither a digit nor an underscore must be the
    // dot of the suffix. For "event_3_12.html", of 15 characters, it is at 10 = 15 - 5, so the
    // name matches; in "event_3a.html" it is at 7 instead of 8, and "event_.html" is too short.
    const std::string prefix("event_"), suffix(".html");
    return (name.size() > prefix.size() + suffix.size()) && (name.compare(0, prefix.size(), prefix) == 0) &&
           (name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) &&
           (name.find_first_not_of("0123456789_", prefix.size()) == name.size() - suffix.size());
}

bool RunOutputFolder::IsClientFileName(const std::string &name)
{
    // A slash could lead out of the folder, and a newline would split the record's line in two.
    return !name.empty() && ('.' != name[0]) && (std::string::npos == name.find_first_of("/\n")) &&
           !IsMonitoringFileName(name);
}

// A rename within the folder keeps these four values, so an identity read from a working file
// still holds once the file has its final name. Replacing the file or writing to it normally
// changes at least one of them.
RunOutputFolder::Identity RunOutputFolder::Identity::Of(const struct stat &status)
{
    Identity identity;
    identity.m_inode = static_cast<unsigned long long>(status.st_ino);
    identity.m_size = static_cast<unsigned long long>(status.st_size);
    identity.m_seconds = static_cast<unsigned long long>(status.st_mtim.tv_sec);
    identity.m_nanoseconds = static_cast<unsigned long long>(status.st_mtim.tv_nsec);
    return identity;
}

bool RunOutputFolder::Identity::operator==(const Identity &other) const
{
    return (m_inode == other.m_inode) && (m_size == other.m_size) && (m_seconds == other.m_seconds) &&
           (m_nanoseconds == other.m_nanoseconds);
}

RunOutputFolder::~RunOutputFolder()
{
    this->EndRun();
}

std::string RunOutputFolder::GetPath(const std::string &name) const
{
    return (std::filesystem::path(m_directory) / name).string();
}

// Checks the folder without removing any of its files. On success the lock stays held, and a later
// Start on the same folder goes on with it; the refusals after locking release it.
bool RunOutputFolder::Reserve(const std::string &directory, std::string &error)
{
    if (!this->Lock(directory, error))
        return false;

    // The run starts a record of its own in place of the earlier one, which keeps its owner: only root can give a new
    // record to another user, whose run's folder this is. Nor can a file be put in place of a folder.
    const std::string recordPath(this->GetPath(RECORD_FILE_NAME));
    struct stat recordStat;

    // lstat looks at the name itself: a symbolic link there is neither a folder nor a regular
    // file, so it raises no problem, whatever it points to.
    if (0 == lstat(recordPath.c_str(), &recordStat))
    {
        std::string problem;

        if (S_ISDIR(recordStat.st_mode))
            problem = "the name of its record " + recordPath + " holds a folder, which the run's record cannot replace";
        else if (S_ISREG(recordStat.st_mode) && (recordStat.st_uid != geteuid()) && (0 != geteuid()))
            problem = "its record " + recordPath + " of an earlier run belongs to another user (uid " +
                    std::to_string(recordStat.st_uid) + "), whose files a run of this user may not take away: give the run " +
                    "a folder of its own";

        if (!problem.empty())
        {
            error = problem;
            m_lock.Release();
            return false;
        }
    }

    // What the previous run wrote goes when this one starts; anything else of those names would be in the way.
    const std::multimap<std::string, Identity> previousFiles(this->ReadPreviousRecord());
    std::error_code errorCode;

    for (std::filesystem::directory_iterator entry(m_directory, errorCode), end; !errorCode && (entry != end);
         entry.increment(errorCode))
    {
        const std::string name(entry->path().filename().string());

        if (!IsMonitoringFileName(name))
            continue;

        const auto range(previousFiles.equal_range(name));
        const std::string path(this->GetPath(name));

        // A name may have several lines in the record, as the index is rewritten during a run, and
        // one that matches the file is enough. A name without lines gives an empty range and is
        // refused, as is a recorded file changed since.
        if (range.second == std::find_if(range.first, range.second, [&](const auto &file) { return IsStill(path, file.second); }))
        {
            error = "it holds " + path + ", which no earlier run wrote there (its record " + RECORD_FILE_NAME +
                    " does not name it as it is), and a run never writes over it: move it away, or give the run a folder "
                    "of its own";
            m_lock.Release();
            return false;
        }
    }

    return true;
}

bool RunOutputFolder::Lock(const std::string &directory, std::string &error)
{
    // The test of IsHeld is needed because m_directory is set below even when the lock is then not
    // obtained.
    if (m_lock.IsHeld() && (m_directory == (directory.empty() ? "." : directory)))
        return true;

    m_lock.Release();
    m_directory = directory.empty() ? "." : directory;
    std::string detail;

    switch (m_lock.Acquire(this->GetPath(RECORD_FILE_NAME), 0., detail))
    {
    case OutputLock::LOCKED:
        break;
    case OutputLock::HELD_ELSEWHERE:
        error = "another run is writing into it (its lock " + OutputLock::GetLockPath(this->GetPath(RECORD_FILE_NAME)) +
                " is held by " + detail + ")";
        return false;
    case OutputLock::REFUSED:
        error = detail;
        return false;
    default:
        error = "cannot make its lock " + OutputLock::GetLockPath(this->GetPath(RECORD_FILE_NAME)) + ": " + detail;
        return false;
    }

    return true;
}

bool RunOutputFolder::Start(const std::string &directory, std::string &error)
{
    // While a run is started, further calls do nothing, even for another directory; EndRun must
    // come first.
    if (m_isStarted)
        return true;

    // Set before the work, so that a failed start is reported once. Later calls return true, and
    // Record then refuses files because m_pRecordFile is null.
    m_isStarted = true;

    if (!this->Lock(directory, error))
        return false;

    // Must come before the new record is put in place, as the old one is the only list of what may
    // be removed.
    this->RemovePreviousRunFiles();
    WorkingFile::RemoveStaleIn(m_directory, [](const std::string &name)
                               { return IsMonitoringFileName(name) || (name == RECORD_FILE_NAME); });

    // A new record replaces the old one whole; the run's lines are then appended as its files are written.
    const std::string recordPath(this->GetPath(RECORD_FILE_NAME));

    if (!OutputFile::WriteAtomically(recordPath, "", error) || !(m_pRecordFile = OpenRecordToAppend(recordPath)))
    {
        // An empty error means that the record was written but could not be opened, so the reason
        // is in errno.
        if (error.empty())
            error = std::strerror(errno);

        error = "cannot start the record of the run's files " + recordPath + ": " + error;
        return false;
    }

    return true;
}

// Gives an empty map when there is no readable record, so that no file counts as written by an
// earlier run.
std::multimap<std::string, RunOutputFolder::Identity> RunOutputFolder::ReadPreviousRecord() const
{
    std::multimap<std::string, Identity> files;

    // Only a regular file at the name can be a record that a run wrote (a run puts a new one in place, never a link):
    // a FIFO there would wait for a writer for good, and a link to a device such as /dev/zero never ends.
    const int fd(open(this->GetPath(RECORD_FILE_NAME).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat recordStat;
    std::FILE *const pRecordFile(((fd >= 0) && (0 == fstat(fd, &recordStat)) && S_ISREG(recordStat.st_mode)) ? fdopen(fd, "rb")
                                                                                                            : nullptr);

    if (!pRecordFile)
    {
        if (fd >= 0)
            close(fd);

        return files;
    }

    std::string text;
    char buffer[1 << 16];

    for (std::size_t nRead = 0; (nRead = std::fread(buffer, 1, sizeof(buffer), pRecordFile)) > 0;)
        text.append(buffer, nRead);

    std::fclose(pRecordFile);
    std::istringstream record(text);
    std::string line;

    while (std::getline(record, line))
    {
        std::istringstream fields(line);
        Identity identity;
        std::string name;

        // A line such as "12 340 5 6 index.html" gives inode 12, size 340, the time 5 s and 6 ns,
        // and the name. Taking one space and then the rest of the line keeps spaces within names.
        // The names are checked again because RemovePreviousRunFiles deletes what they point to,
        // which must lie in the folder.
        if ((fields >> identity.m_inode >> identity.m_size >> identity.m_seconds >> identity.m_nanoseconds) &&
            (fields.get() == ' ') && std::getline(fields, name) && (IsMonitoringFileName(name) || IsClientFileName(name)))
            files.emplace(name, identity);
    }

    return files;
}

// A missing file and a symbolic link both give false, the link even if its target matches.
bool RunOutputFolder::IsStill(const std::string &path, const Identity &identity)
{
    struct stat status;
    return (lstat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode) && (Identity::Of(status) == identity);
}

void RunOutputFolder::RemovePreviousRunFiles() const
{
    for (const auto &[name, identity] : this->ReadPreviousRecord())
    {
        const std::string path(this->GetPath(name));

        // A file replaced or edited since it was recorded stays. Where a name has several lines,
        // those of older versions match nothing.
        if (IsStill(path, identity))
            std::remove(path.c_str());
    }
}

// Gives an empty text when the name is free or holds the version this run last put there, which
// lets the index be rewritten.
std::string RunOutputFolder::GetWriteProblem(const std::string &name) const
{
    const std::string path(this->GetPath(name));
    struct stat status;

    if (0 != lstat(path.c_str(), &status))
        return std::string();

    const auto iter(m_writtenFiles.find(name));

    if ((m_writtenFiles.end() != iter) && IsStill(path, iter->second))
        return std::string();

    return "it holds a file that this run did not write, which is never written over";
}

// Returns true only after fdatasync, so the line is handed to the disk before CommitFile puts the
// file in place.
bool RunOutputFolder::Record(const std::string &name, const struct stat &status, std::string &error)
{
    const Identity identity(Identity::Of(status));

    if (!m_pRecordFile ||
        (std::fprintf(m_pRecordFile, "%llu %llu %llu %llu %s\n", identity.m_inode, identity.m_size, identity.m_seconds,
                      identity.m_nanoseconds, name.c_str()) < 0) ||
        (0 != std::fflush(m_pRecordFile)) || (0 != fdatasync(fileno(m_pRecordFile))))
    {
        error = "cannot add it to the record of the run's files " + this->GetPath(RECORD_FILE_NAME) + ": " +
                (m_pRecordFile ? std::strerror(errno) : "the record could not be started");
        return false;
    }

    return true;
}

bool RunOutputFolder::WriteFile(const std::string &name, const std::string &content, std::string &error)
{
    WorkingFile workingFile;
    return workingFile.Create(this->GetPath(name), error) && workingFile.Write(content, error) &&
           this->CommitFile(name, workingFile, error);
}

bool RunOutputFolder::CommitFile(const std::string &name, WorkingFile &workingFile, std::string &error)
{
    struct stat status;

    // The assignment also clears an old error. Flushing comes before GetStatus so that the size
    // and time recorded are those of the finished content.
    if (!(error = this->GetWriteProblem(name)).empty() || !workingFile.Flush(error))
        return false;

    if (!workingFile.GetStatus(status))
    {
        error = "cannot read the temporary file " + workingFile.GetPath() + ": " + std::strerror(errno);
        return false;
    }

    // The record goes first: a crash between the two steps leaves a line that matches no file,
    // which does no harm. In the other order it could leave a file without a line, and the next
    // Reserve would refuse the folder.
    if (!this->Record(name, status, error) || !workingFile.Commit(true, error))
        return false;

    m_writtenFiles[name] = Identity::Of(status);
    return true;
}

// Records a file that the caller puts in place itself. The line counts in the next run only if the
// file then at that name has the identity read here, as after a rename of the working file.
// m_writtenFiles is left as it is.
bool RunOutputFolder::RecordFile(const std::string &name, const std::string &workingFileName, std::string &error)
{
    struct stat status;

    if (!IsClientFileName(name))
    {
        error = "\"" + name + "\" cannot be recorded as a file of the run in its folder";
        return false;
    }

    if (0 != stat(workingFileName.c_str(), &status))
    {
        error = "cannot read the file " + workingFileName + ": " + std::strerror(errno);
        return false;
    }

    if (!S_ISREG(status.st_mode))
    {
        error = "the file " + workingFileName + " is not a regular file";
        return false;
    }

    return this->Record(name, status, error);
}

void RunOutputFolder::AddIndexEntry(IndexEntry &&entry, const std::string &phoenixFileName)
{
    m_indexEntries.push_back(std::move(entry));
    const std::size_t n(m_indexEntries.size());
    std::string error;

    // True for n = 1, 2, 4, 8 and so on: 4 & 3 is 0, while 6 & 5 is 4. Rewriting the whole page at
    // these sizes keeps the rows written in total below twice the number of entries.
    if (((n & (n - 1)) == 0) && !this->WriteIndex(phoenixFileName, error))
        std::cerr << "KestovaMonitoringApi::ViewEvent: " << error << std::endl;
}

// Brings the page up to date with entries added since the last power of two. Without entries it
// writes no page and succeeds.
bool RunOutputFolder::WriteIndex(const std::string &phoenixFileName, std::string &error)
{
    if (m_indexEntries.empty())
        return true;

    std::string page(
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<title>Event displays of the run</title>\n<style>body{font-family:sans-serif;margin:16px;color:#222}"
        "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:3px 8px;text-align:left;"
        "vertical-align:top}td:first-child{white-space:nowrap}</style>\n</head>\n<body>\n<h1>Event displays of the run</h1>\n<p>" +
        std::to_string(m_indexEntries.size()) + " event views. Every event is also in the Phoenix file <a href=\"" +
        TextEscaper::ForXml(phoenixFileName) + "\">" + TextEscaper::ForXml(phoenixFileName) +
        "</a>, for the Phoenix web event display (drop the file on its page; its event selector offers each event)."
        "</p>\n<table>\n<tr><th>event</th><th>page</th><th>lists</th></tr>\n");

    for (const IndexEntry &entry : m_indexEntries)
    {
        page += "<tr><td>" + TextEscaper::ForXml(entry.m_title) + "</td><td><a href=\"" + TextEscaper::ForXml(entry.m_pageName) +
                "\">" + TextEscaper::ForXml(entry.m_pageName) + "</a></td><td>" + TextEscaper::ForXml(entry.m_lists) +
                "</td></tr>\n";
    }

    page += "</table>\n</body>\n</html>\n";

    if (!this->WriteFile(INDEX_FILE_NAME, page, error))
    {
        error = "cannot write the index \"" + this->GetPath(INDEX_FILE_NAME) + "\": " + error;
        return false;
    }

    return true;
}

// Does not write the index, so entries still missing from the page are dropped unless WriteIndex
// was called before. The lock goes last, once the record is closed and the state cleared; calling
// this again is harmless.
void RunOutputFolder::EndRun()
{
    if (m_pRecordFile)
        std::fclose(m_pRecordFile);

    m_pRecordFile = nullptr;
    m_isStarted = false;
    m_indexEntries.clear();
    m_writtenFiles.clear();
    m_lock.Release();
}

} // namespace kestova
