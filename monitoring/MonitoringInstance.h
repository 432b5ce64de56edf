#pragma once

#include "EventDisplay.h"
#include "Tree.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestova
{

/// What the monitoring library holds for one framework instance: its event display and its trees by name, and, while
/// the instance defers its outputs, what content asked for since they were last committed.
class MonitoringInstance
{
public:
    /// An operation on the outputs of an instance: the deferring one's own, or those it commits to.
    typedef std::function<void(MonitoringInstance &)> Operation;

    /// Does the operation on this instance's outputs, or keeps it for the next commit while the instance defers.
    void Perform(Operation &&operation);

    void StartDeferring() { m_isDeferring = true; }

    /// Does the kept operations, in the order asked, on the target's outputs (which may be this instance's own), and
    /// forgets them.
    void CommitDeferred(MonitoringInstance &target);
    void DiscardDeferred() { m_deferred.clear(); }

    EventDisplay &GetEventDisplay() { return m_eventDisplay; }

    /// The tree of that name, made empty on first use.
    Tree &GetTree(const std::string &treeName);

    /// The tree of that name, or null if none was made.
    const Tree *FindTree(const std::string &treeName) const;

    /// Tells that a tree was saved to a file, for the summary of the run.
    void AddSavedTree(const std::string &fileName, const std::string &treeName, const std::size_t nEntries);

    /// Notes a tree that its file refused and that was kept in a new file beside it, for the summary.
    void AddKeptTree(const std::string &keptFileName, const std::string &fileName, const std::string &treeName,
                     const std::size_t nEntries);

    /// What the instance wrote, one line per kind of file (EventDisplay::GetOutputSummary) and per tree saved.
    std::vector<std::string> GetOutputSummary() const;

    /// The files that trees were saved to, each once, in the order first saved.
    const std::vector<std::string> &GetSavedTreeFileNames() const { return m_savedTreeFileNames; }

    /// Counts files (pictures, tree files) that could not be written.
    void AddFailedOutputs(const unsigned int nFailedOutputs) { m_nFailedOutputs += nFailedOutputs; }
    unsigned int GetNFailedOutputs() const { return m_nFailedOutputs; }

private:
    EventDisplay m_eventDisplay;
    std::map<std::string, Tree> m_trees;
    unsigned int m_nFailedOutputs = 0;
    bool m_isDeferring = false;
    std::vector<Operation> m_deferred; ///< written by the thread that drives the instance only
    std::vector<std::string> m_savedTrees;
    std::vector<std::string> m_savedTreeFileNames;
};

} // namespace kestova
