/*
 * Runs operations at once or queues them while deferring, and keeps the trees and the record of
 * saved files that those operations build up. A commit replays the queue in order on a target
 * instance, which may be this one.
 */
#include "MonitoringInstance.h"

#include <algorithm>

namespace kestova
{

namespace
{

std::string CountEntries(const std::size_t nEntries)
{
    return std::to_string(nEntries) + ((nEntries == 1) ? " entry" : " entries");
}

} // namespace

void MonitoringInstance::Perform(Operation &&operation)
{
    if (m_isDeferring)
    {
        m_deferred.push_back(std::move(operation));
    }
    else
    {
        operation(*this);
    }
}

void MonitoringInstance::CommitDeferred(MonitoringInstance &target)
{
    // Taken out first: the target may be this instance.
    std::vector<Operation> operations;
    // The swap also leaves the queue empty, so a second commit repeats nothing.
    operations.swap(m_deferred);

    for (const Operation &operation : operations)
        operation(target);
}

Tree &MonitoringInstance::GetTree(const std::string &treeName)
{
    // The first argument is the key, the second builds the Tree with its name. An existing tree is
    // returned untouched.
    return m_trees.try_emplace(treeName, treeName).first->second;
}

const Tree *MonitoringInstance::FindTree(const std::string &treeName) const
{
    const auto iter(m_trees.find(treeName));
    return (iter == m_trees.end()) ? nullptr : &iter->second;
}

void MonitoringInstance::AddSavedTree(const std::string &fileName, const std::string &treeName, const std::size_t nEntries)
{
    // A file name is listed once, in order of its first save, while each save adds a summary line:
    // two trees in one file give one name and two lines.
    if (m_savedTreeFileNames.end() == std::find(m_savedTreeFileNames.begin(), m_savedTreeFileNames.end(), fileName))
        m_savedTreeFileNames.push_back(fileName);

    m_savedTrees.push_back("the tree file " + fileName + " (tree " + treeName + ", " + CountEntries(nEntries) + ")");
}

void MonitoringInstance::AddKeptTree(const std::string &keptFileName, const std::string &fileName,
                                     const std::string &treeName, const std::size_t nEntries)
{
    // Goes into the summary only; the kept file is not added to the names of saved tree files.
    m_savedTrees.push_back("the tree file " + keptFileName + " (tree " + treeName + ", " + CountEntries(nEntries) +
                           "), kept beside " + fileName + ", which could not take it");
}

std::vector<std::string> MonitoringInstance::GetOutputSummary() const
{
    std::vector<std::string> lines(m_eventDisplay.GetOutputSummary());
    lines.insert(lines.end(), m_savedTrees.begin(), m_savedTrees.end());
    return lines;
}

} // namespace kestova
