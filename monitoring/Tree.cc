/*
 * Builds a tree's table of entries: Fill appends each variable's pending value before it counts
 * the entry, so every column stays as long as m_nEntries says.
 */
#include "Tree.h"

namespace kestova
{

Tree::Tree(const std::string &name) : m_name(name), m_nEntries(0) {}

Tree::Tree(const std::string &name, const std::size_t nEntries, std::vector<TreeVariable> &&variables) :
    m_name(name), m_nEntries(nEntries), m_variables(std::move(variables))
{
    for (std::size_t index = 0; index < m_variables.size(); ++index)
        m_variableIndices.emplace(m_variables[index].GetName(), index);
}

void Tree::Fill()
{
    for (TreeVariable &variable : m_variables)
        variable.Fill();

    ++m_nEntries;
}

} // namespace kestova
