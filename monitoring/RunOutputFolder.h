#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kestova
{

/// The monitoring folder as one run sees it: what the run wrote there, so that a later run into the same folder can
/// take away the earlier run's files before it writes its own, and the index page of the run's events.
///
/// The record is the hidden file RECORD_FILE_NAME in the folder: one line per file written, "<inode> <size> <mtime
/// seconds> <mtime nanoseconds> <name>". When a run starts writing into the folder, each file that the record of the
/// previous run names is removed if it is still that file (the same inode, size and time of change), still a regular
/// file, and one of the monitoring library's own kinds (event_*.html, index.html, phoenix-events.json); nothing else is
/// ever removed, also not a file that the user put in place of one of them. The record then starts afresh.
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

    /// Starts the run in the folder, once: removes the previous run's files and starts the record. False, with the
    /// reason, when the record cannot be started (the run's files are written all the same, but not recorded).
    bool Start(const std::string &directory, std::string &error);

    bool IsStarted() const { return m_isStarted; }

    /// Records a file of the run, by its name in the folder.
    void Record(const std::string &name);

    /// Adds an event view to the index; the index page is written when the number of views reaches a power of two and
    /// at the end of the run (WriteIndex), so that rewriting it costs no more than twice its final size.
    void AddIndexEntry(IndexEntry &&entry, const std::string &phoenixFileName);

    /// Writes the index page "index.html"; false with the reason when it cannot be written.
    bool WriteIndex(const std::string &phoenixFileName, std::string &error);

    /// Forgets the run, so that a later view starts a new one.
    void EndRun();

    const std::string &GetDirectory() const { return m_directory; }
    std::size_t GetNIndexEntries() const { return m_indexEntries.size(); }

    static const char *const RECORD_FILE_NAME;
    static const char *const INDEX_FILE_NAME;

private:
    void RemovePreviousRunFiles() const;

    bool m_isStarted = false;
    std::string m_directory;
    std::FILE *m_pRecordFile = nullptr;
    std::vector<IndexEntry> m_indexEntries;
};

} // namespace kestova
