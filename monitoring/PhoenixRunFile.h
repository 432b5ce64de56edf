#pragma once

#include "OutputFiles/WorkingFile.h"

#include <cstdio>
#include <functional>
#include <string>

namespace kestova
{

/// All the events of a run in one Phoenix file, so that Phoenix's event selector offers every one of them.
///
/// The events are appended to a hidden working file beside the target (".NAME.tmp-XXXXXX"). The target itself is only
/// ever replaced whole, through a temporary file and a rename: by a complete copy of the events so far whenever they
/// have doubled in size since the last copy (so after the first, second, fourth... event of a run of similar events),
/// and by the working file itself when the run ends, cut back to its last whole event after a failed write. A run
/// killed on the way leaves the last complete file, never a damaged one, and its working file; the copies add up to at
/// most about twice the size of the finished file.
class PhoenixRunFile
{
public:
    /// Puts a working file in place as the run's file, or says why not (the event display records it first).
    using Committer = std::function<bool(WorkingFile &workingFile, std::string &error)>;

    /// The committer puts each complete file in place; without one, the working file is simply committed.
    explicit PhoenixRunFile(Committer committer = Committer()) : m_committer(std::move(committer)) {}

    /// Finishes the file if it was not finished; a failure then goes to standard error.
    ~PhoenixRunFile();

    PhoenixRunFile(const PhoenixRunFile &) = delete;
    PhoenixRunFile &operator=(const PhoenixRunFile &) = delete;

    /// Adds one event, "key":{...}, to the file at the path (the path of the first event holds for the run). False,
    /// with the reason, when the file cannot be written; the events added before go in place at Finish.
    bool AddEvent(const std::string &path, const std::string &eventText, std::string &error);

    /// Puts the complete file in place and forgets the run; a later event starts a new file. True when there was
    /// nothing to finish.
    bool Finish(std::string &error);

    /// The path of the run's file, empty before the first event of the first run.
    const std::string &GetPath() const { return m_path; }

    /// How often the file has been put in place, by a copy or at the end.
    unsigned int GetNCommits() const { return m_nCommits; }

    /// The events of the run in the file that is in place (after Finish too, until the next run starts).
    unsigned int GetNEventsInPlace() const { return m_nEventsInPlace; }

private:
    bool Start(const std::string &path, std::string &error);
    bool Append(const std::string &text, std::string &error);
    bool CommitCopy(std::string &error);

    /// After a failed write, puts the working file in place cut back to its last whole event; false when it cannot.
    bool CommitWholeEvents();
    bool Commit(WorkingFile &workingFile, std::string &error) const;
    void Abandon();

    Committer m_committer;
    std::string m_path;
    WorkingFile m_workingFile;
    std::FILE *m_pWorkingFile = nullptr;
    std::size_t m_nBytesWritten = 0;
    std::size_t m_nBytesCommitted = 0;
    std::size_t m_nBytesWhole = 0; ///< the end of the last whole event in the working file
    unsigned int m_nEvents = 0;
    unsigned int m_nCommits = 0;
    unsigned int m_nEventsInPlace = 0;
    bool m_hasFailed = false;
};

} // namespace kestova
