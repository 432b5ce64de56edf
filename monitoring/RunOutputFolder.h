#pragma once

#include "OutputFiles/OutputLock.h"
#include "OutputFiles/WorkingFile.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace kestova
{

/// The monitoring folder as one run sees it: what the run wrote there, so that a later run into the same folder can
/// take away the earlier run's files before it writes its own, and the index page of the run's events.
///
/// The record is the hidden file RECORD_FILE_NAME in the folder: one line per file written, "<inode> <size> <mtime
/// seconds> <mtime nanoseconds> <name>", written (and flushed to disk) before the file takes its name, so that a run
/// killed at any point leaves no file of its own that the record does not name. When a run starts writing into the
/// folder, each file that the record of the previous run names is removed if it is still that file (the same inode,
/// size and time of change), still a regular file, and one of the monitoring library's own kinds (event_*.html,
/// index.html, phoenix-events.json) or a file that a client recorded (RecordFile: brellis-run's timing file), and so
/// are the working files that killed runs left (".NAME.tmp-XXXXXX" of the library's names, whose writer is gone);
/// nothing else is ever removed. The record then starts afresh.
///
/// A file of those names that the run did not write (the user's own, or one put in place of an earlier run's) is never
/// written over: a write onto one is refused, and Reserve, for a client that checks before its run, refuses a folder
/// that holds one. The run holds the folder's lock
/// (".brellis-run-files.lock") from Reserve or Start to EndRun, so that a second run into the folder is refused rather
/// than take away the first one's files while it writes them.
class RunOutputFolder
{
public:
    /// One event view of the index: its title, its page and its lists.
    struct IndexEntry
    {
        std::string m_title;
        std::string m_pageName;
        std::string m_lists;
    };

    RunOutputFolder() = default;
    ~RunOutputFolder();

    RunOutputFolder(const RunOutputFolder &) = delete;
    RunOutputFolder &operator=(const RunOutputFolder &) = delete;

    /// Claims the folder for a run before the run writes there: takes its lock, and checks that each file of the
    /// library's names in it is one that the previous run's record names (so that Start removes it). False, with the
    /// reason (naming the lock's holder, or the first file in the way), and nothing held.
    bool Reserve(const std::string &directory, std::string &error);

    /// Starts the run in the folder, once: locks it if not yet locked, removes the previous run's files and the
    /// working files of killed runs, and starts the record. False, with the reason; the run then writes nothing there
    /// (IsUsable).
    bool Start(const std::string &directory, std::string &error);

    bool IsStarted() const { return m_isStarted; }

    /// Whether the run may write into the folder: it started there, holding the lock and a record.
    bool IsUsable() const { return m_isStarted && m_pRecordFile; }

    /// Writes a file of the run whole, by its name in the folder: recorded, then put in place. Refused when the name
    /// holds a file that this run did not write.
    bool WriteFile(const std::string &name, const std::string &content, std::string &error);

    /// Puts a working file in place as the run's file of that name, with WriteFile's checks and record.
    bool CommitFile(const std::string &name, WorkingFile &workingFile, std::string &error);

    /// Names a file that a client writes into the folder itself (its name there, a plain name that is not hidden and
    /// not one of this library's) in the record, from the file that will take that name (workingFileName, complete),
    /// so that the next run takes it away as it takes the library's own files: only while it is still that file.
    bool RecordFile(const std::string &name, const std::string &workingFileName, std::string &error);

    /// Adds an event view to the index; the index page is written when the number of views reaches a power of two and
    /// at the end of the run (WriteIndex), so that rewriting it costs no more than twice its final size.
    void AddIndexEntry(IndexEntry &&entry, const std::string &phoenixFileName);

    /// Writes the index page "index.html"; false with the reason when it cannot be written.
    bool WriteIndex(const std::string &phoenixFileName, std::string &error);

    /// Forgets the run and gives the folder up, so that a later view starts a new one.
    void EndRun();

    const std::string &GetDirectory() const { return m_directory; }
    std::size_t GetNIndexEntries() const { return m_indexEntries.size(); }

    /// Whether the name is one of those that the monitoring library writes into its folder.
    static bool IsMonitoringFileName(const std::string &name);

    /// Whether a client's file of that name can be recorded (and taken away by the next run): a name in the folder
    /// itself, not hidden, and none of the library's own names, whose files only the library writes.
    static bool IsClientFileName(const std::string &name);

    static const char *const RECORD_FILE_NAME;
    static const char *const INDEX_FILE_NAME;

private:
    /// A file as the record knows it.
    struct Identity
    {
        unsigned long long m_inode = 0, m_size = 0, m_seconds = 0, m_nanoseconds = 0;

        static Identity Of(const struct stat &status);
        bool operator==(const Identity &other) const;
    };

    std::string GetPath(const std::string &name) const;

    /// Takes the folder's lock, unless this run holds it; false, with the reason (naming the holder).
    bool Lock(const std::string &directory, std::string &error);

    /// The files, by name, that the previous run's record names.
    std::multimap<std::string, Identity> ReadPreviousRecord() const;

    /// Whether the file at the path is a regular file of the identity.
    static bool IsStill(const std::string &path, const Identity &identity);

    /// Why the name may not be written: it holds a file that this run did not write. Empty when it may.
    std::string GetWriteProblem(const std::string &name) const;

    /// Appends the line of a file to the record and flushes it to disk.
    bool Record(const std::string &name, const struct stat &status, std::string &error);

    void RemovePreviousRunFiles() const;

    bool m_isStarted = false;
    std::string m_directory;
    OutputLock m_lock;
    std::FILE *m_pRecordFile = nullptr;
    std::map<std::string, Identity> m_writtenFiles;
    std::vector<IndexEntry> m_indexEntries;
};

} // namespace kestova
