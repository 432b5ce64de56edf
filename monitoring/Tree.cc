/*
 * Fills every variable for each entry, keeping their entry counts equal.
 */
#include "Tree.h"

namespace kestova
{

Tree::Tree(const std::string &name) : m_name(name), m_nEntries(0) {}

void Tree::Fill()
{
    for (TreeVariable &variable : m_variables)
        variable.Fill();

    ++m_nEntries;
}

} // namespace kestova
