#pragma once

#include "Hdf5Handle.h"
#include "Tree.h"
#include "TreeFileProtocol.h"

#include <memory>
#include <string>
#include <vector>

namespace kestova
{

/// Reads the trees of an HDF5 file: every top-level group with the attribute "entries" (the entry count), each of its
/// datasets a variable, a one-dimensional column of that many 32-bit ints, floats or doubles or variable-length arrays
/// of them. Every failure of libhdf5 is an error; only objects that are no such group are passed over.
class Hdf5TreeReader
{
public:
    /// Opens a file for reading; false, with error saying why, when it is not an HDF5 file or cannot be opened.
    static bool OpenFile(const std::string &path, hid_t &fileId, std::string &error);

    /// The file's trees, in the order of their names, each with its variables in the order of theirs.
    static bool ListTrees(const hid_t fileId, const Heartbeat &heartbeat, std::vector<TreeDescription> &trees,
                          std::string &error);

    /// The tree of that name; isTree is false when the file's object of that name is no tree or there is none.
    static bool DescribeTree(const hid_t fileId, const std::string &name, bool &isTree, TreeDescription &tree,
                             std::string &error);

    /// Reads the entries of one tree, a batch at a time.
    Hdf5TreeReader(const hid_t fileId, const TreeDescription &tree);
    ~Hdf5TreeReader();

    /// Entries [first, first + nEntries) into batch, a tree of the tree's name holding them with every variable.
    bool Read(const std::uint64_t first, const std::size_t nEntries, Tree &batch, std::string &error);

private:
    struct Column;

    hid_t m_fileId;
    const TreeDescription &m_tree;
    std::vector<std::unique_ptr<Column>> m_columns;
    std::vector<char> m_valueBytes;
    std::vector<std::uint64_t> m_lengths;
};

} // namespace kestova
