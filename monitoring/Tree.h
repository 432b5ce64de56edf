#pragma once

#include "TreeVariable.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kestova
{

/// A named table of per-event entries: variables in the order of their first use, each holding one value per entry.
class Tree
{
public:
    explicit Tree(const std::string &name);

    /// A tree of nEntries entries made of variables filled elsewhere (a batch of entries read from a file), each of
    /// which must hold that many.
    Tree(const std::string &name, const std::size_t nEntries, std::vector<TreeVariable> &&variables);

    const std::string &GetName() const { return m_name; }

    /// Sets the variable's value for the pending entry, making the variable on first use. Refused, with the reason in
    /// error, when the variable exists with another type.
    template <typename T>
    bool SetVariable(const std::string &variableName, const TreeVariable::Type type, const T &value, std::string &error);

    /// Appends the pending entry; variables not set for it get 0 or an empty vector.
    void Fill();

    std::size_t GetNEntries() const { return m_nEntries; }
    const std::vector<TreeVariable> &GetVariables() const { return m_variables; }

private:
    std::string m_name;
    std::size_t m_nEntries;
    std::vector<TreeVariable> m_variables;
    std::unordered_map<std::string, std::size_t> m_variableIndices;
};

template <typename T>
bool Tree::SetVariable(const std::string &variableName, const TreeVariable::Type type, const T &value, std::string &error)
{
    const auto iter(m_variableIndices.find(variableName));
    std::size_t index(0);

    if (iter == m_variableIndices.end())
    {
        index = m_variables.size();
        m_variables.emplace_back(variableName, type, m_nEntries);
        m_variableIndices.emplace(variableName, index);
    }
    else
    {
        index = iter->second;

        if (m_variables[index].GetType() != type)
        {
            error = std::string("it holds ") + TreeVariable::GetTypeName(m_variables[index].GetType()) + ", not " +
                    TreeVariable::GetTypeName(type);
            return false;
        }
    }

    m_variables[index].SetPending(value);
    return true;
}

} // namespace kestova
