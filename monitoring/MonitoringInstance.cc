#include "MonitoringInstance.h"

namespace kestova
{

Tree &MonitoringInstance::GetTree(const std::string &treeName)
{
    return m_trees.try_emplace(treeName, treeName).first->second;
}

const Tree *MonitoringInstance::FindTree(const std::string &treeName) const
{
    const auto iter(m_trees.find(treeName));
    return (iter == m_trees.end()) ? nullptr : &iter->second;
}

} // namespace kestova
