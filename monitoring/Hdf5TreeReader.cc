/*
 * Turns each top-level group that has a readable "entries" attribute back into a Tree by replaying
 * its columns entry by entry. AppendTrees takes the library mutex, silences HDF5's error printing
 * and passes each link name to AppendTree, while ReadTreeHoldingLock enters at that same point
 * with a file its caller already has open. AppendTree loads the datasets whole through ReadColumn,
 * then alternates Column::SetEntry calls with one Fill per entry. Failures travel up as false plus
 * an error text to which AppendTree adds the tree's name.
 */
#include "Hdf5TreeReader.h"

#include "Hdf5TreeFile.h"

#include <hdf5.h>

#include <algorithm>
#include <mutex>

namespace kestova
{

namespace
{

/// Closes an HDF5 object when it goes.
class Hdf5Object
{
public:
    // A negative id, HDF5's failure value, may be passed in: the object then counts as invalid and
    // closes nothing. The close function must fit the kind of id, since HDF5 has a separate one
    // for groups, types, spaces and so on.
    Hdf5Object(const hid_t id, herr_t (*const pClose)(hid_t)) : m_id(id), m_pClose(pClose) {}
    // A copy would close the same id a second time.
    Hdf5Object(const Hdf5Object &) = delete;
    Hdf5Object &operator=(const Hdf5Object &) = delete;

    ~Hdf5Object()
    {
        if (m_id >= 0)
            m_pClose(m_id);
    }

    hid_t Get() const { return m_id; }
    bool IsValid() const { return m_id >= 0; }

private:
    const hid_t m_id;
    herr_t (*const m_pClose)(hid_t);
};

/// One variable's values for every entry of a tree in the file.
struct Column
{
    // One of the six vectors below is filled, the one that m_type selects; the others stay empty.
    std::string m_name;
    TreeVariable::Type m_type = TreeVariable::INT;
    std::vector<int> m_ints;
    std::vector<float> m_floats;
    std::vector<double> m_doubles;
    std::vector<std::vector<int>> m_intVectors;
    std::vector<std::vector<float>> m_floatVectors;
    std::vector<std::vector<double>> m_doubleVectors;

    // iEntry must be below the entry count the column was read with, as nothing checks it here.
    // The default case stands for DOUBLE_VECTOR, the one type without a case of its own.
    bool SetEntry(Tree &tree, const std::size_t iEntry, std::string &error) const
    {
        switch (m_type)
        {
        case TreeVariable::INT:
            return tree.SetVariable(m_name, m_type, m_ints[iEntry], error);
        case TreeVariable::FLOAT:
            return tree.SetVariable(m_name, m_type, m_floats[iEntry], error);
        case TreeVariable::DOUBLE:
            return tree.SetVariable(m_name, m_type, m_doubles[iEntry], error);
        case TreeVariable::INT_VECTOR:
            return tree.SetVariable(m_name, m_type, m_intVectors[iEntry], error);
        case TreeVariable::FLOAT_VECTOR:
            return tree.SetVariable(m_name, m_type, m_floatVectors[iEntry], error);
        default:
            return tree.SetVariable(m_name, m_type, m_doubleVectors[iEntry], error);
        }
    }
};

// Lists the links in increasing order of name, which fixes the order in which trees and variables
// are met, whatever order they were created in.
std::vector<std::string> GetLinkNames(const hid_t groupId)
{
    std::vector<std::string> names;
    H5G_info_t groupInfo;

    if (H5Gget_info(groupId, &groupInfo) < 0)
        return names;

    for (hsize_t index = 0; index < groupInfo.nlinks; ++index)
    {
        // With a null buffer the call just reports the name's length, without the terminating
        // zero. For "energy" it gives 6, so the buffer gets 7 characters and is cut back to 6
        // after the second call.
        const ssize_t length(H5Lget_name_by_idx(groupId, ".", H5_INDEX_NAME, H5_ITER_INC, index, nullptr, 0, H5P_DEFAULT));

        if (length < 0)
            continue;

        std::string name(static_cast<std::size_t>(length) + 1, '\0');
        H5Lget_name_by_idx(groupId, ".", H5_INDEX_NAME, H5_ITER_INC, index, name.data(), name.size(), H5P_DEFAULT);
        name.resize(static_cast<std::size_t>(length));
        names.push_back(name);
    }

    return names;
}

/// The variable type of a dataset's element type: a 32-bit integer, a float, a double, or a variable-length array of one.
bool GetVariableType(const hid_t fileType, TreeVariable::Type &type)
{
    const bool isVector(H5T_VLEN == H5Tget_class(fileType));
    // A scalar type is copied so that both branches give a new id to close; fileType itself still
    // belongs to the caller, who closes it.
    const Hdf5Object baseType(isVector ? H5Tget_super(fileType) : H5Tcopy(fileType), H5Tclose);

    if (!baseType.IsValid())
        return false;

    const H5T_class_t baseClass(H5Tget_class(baseType.Get()));
    const std::size_t size(H5Tget_size(baseType.Get()));

    if ((H5T_INTEGER == baseClass) && (4 == size))
        type = isVector ? TreeVariable::INT_VECTOR : TreeVariable::INT;
    else if ((H5T_FLOAT == baseClass) && (4 == size))
        type = isVector ? TreeVariable::FLOAT_VECTOR : TreeVariable::FLOAT;
    else if ((H5T_FLOAT == baseClass) && (8 == size))
        type = isVector ? TreeVariable::DOUBLE_VECTOR : TreeVariable::DOUBLE;
    else
        return false;

    return true;
}

template <typename T>
bool ReadScalars(const hid_t datasetId, const hid_t memoryType, const std::size_t nEntries, std::vector<T> &values)
{
    // Zero entries need no read: the empty vector is already the result. The memory type must
    // match T, because HDF5 converts from the file's type to it and writes straight into the
    // vector.
    values.resize(nEntries);
    return (0 == nEntries) || (H5Dread(datasetId, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0);
}

template <typename T>
bool ReadVectors(const hid_t datasetId, const hid_t baseType, const std::size_t nEntries, std::vector<std::vector<T>> &values)
{
    values.clear();

    if (0 == nEntries)
        return true;

    // The memory type is rebuilt from the native base type, so elements stored in another byte
    // order arrive as the T that the copy below expects.
    const Hdf5Object memoryType(H5Tvlen_create(baseType), H5Tclose);
    const Hdf5Object space(H5Dget_space(datasetId), H5Sclose);
    std::vector<hvl_t> buffer(nEntries);

    if (!memoryType.IsValid() || !space.IsValid() ||
        (H5Dread(datasetId, memoryType.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.data()) < 0))
        return false;

    // H5Dread allocates one array per entry and leaves its pointer and element count in the hvl_t;
    // an entry with len 3 becomes a vector of three values, one with len 0 an empty vector.
    for (const hvl_t &entry : buffer)
        values.emplace_back(static_cast<const T *>(entry.p), static_cast<const T *>(entry.p) + entry.len);

    // Frees the arrays that the library allocated, so it has to come after the copies. It finds
    // them through the same memory type and space that the read used.
    H5Dvlen_reclaim(memoryType.Get(), space.Get(), H5P_DEFAULT, buffer.data());
    return true;
}

bool ReadColumn(const hid_t groupId, const std::string &name, const std::size_t nEntries, Column &column, std::string &error)
{
    const Hdf5Object dataset(H5Dopen2(groupId, name.c_str(), H5P_DEFAULT), H5Dclose);
    const Hdf5Object fileType(dataset.IsValid() ? H5Dget_type(dataset.Get()) : -1, H5Tclose);
    const Hdf5Object space(dataset.IsValid() ? H5Dget_space(dataset.Get()) : -1, H5Sclose);
    hsize_t length(0);

    // The order of the tests matters: the extent call writes one length per dimension, so the rank
    // must be known to be 1 before it gets the address of a single variable. The length must equal
    // the entry count because SetEntry later indexes the column by entry. An invalid dataset ends
    // here too, since its type and space were then set to -1.
    if (!fileType.IsValid() || !space.IsValid() || (1 != H5Sget_simple_extent_ndims(space.Get())) ||
        (H5Sget_simple_extent_dims(space.Get(), &length, nullptr) < 0) || (length != nEntries) ||
        !GetVariableType(fileType.Get(), column.m_type))
    {
        error = "variable \"" + name + "\" is not a column of " + std::to_string(nEntries) +
                " ints, floats or doubles, or arrays of them";
        return false;
    }

    column.m_name = name;
    const hid_t datasetId(dataset.Get());
    bool isRead(false);

    switch (column.m_type)
    {
    case TreeVariable::INT:
        isRead = ReadScalars(datasetId, H5T_NATIVE_INT32, nEntries, column.m_ints);
        break;
    case TreeVariable::FLOAT:
        isRead = ReadScalars(datasetId, H5T_NATIVE_FLOAT, nEntries, column.m_floats);
        break;
    case TreeVariable::DOUBLE:
        isRead = ReadScalars(datasetId, H5T_NATIVE_DOUBLE, nEntries, column.m_doubles);
        break;
    case TreeVariable::INT_VECTOR:
        isRead = ReadVectors(datasetId, H5T_NATIVE_INT32, nEntries, column.m_intVectors);
        break;
    case TreeVariable::FLOAT_VECTOR:
        isRead = ReadVectors(datasetId, H5T_NATIVE_FLOAT, nEntries, column.m_floatVectors);
        break;
    default:
        isRead = ReadVectors(datasetId, H5T_NATIVE_DOUBLE, nEntries, column.m_doubleVectors);
        break;
    }

    if (!isRead)
        error = "variable \"" + name + "\" cannot be read";

    return isRead;
}

bool AppendTree(const hid_t fileId, const std::string &treeName, std::vector<Tree> &trees, std::string &error)
{
    // Opening fails for a link that is not a group, such as a dataset at the top level. The
    // attribute is then set to -1 as well, and the object is passed over like a group without
    // "entries".
    const Hdf5Object group(H5Gopen2(fileId, treeName.c_str(), H5P_DEFAULT), H5Gclose);
    const Hdf5Object attribute(group.IsValid() ? H5Aopen(group.Get(), "entries", H5P_DEFAULT) : -1, H5Aclose);
    std::uint64_t nEntries(0);

    // Other objects in the file are not trees; they were never part of the run's output.
    if (!attribute.IsValid())
        return true;

    if (H5Aread(attribute.Get(), H5T_NATIVE_UINT64, &nEntries) < 0)
    {
        error = "tree \"" + treeName + "\": its entry count cannot be read";
        return false;
    }

    // The columns are complete before trees is touched, so an unreadable variable adds nothing of
    // this tree.
    std::vector<Column> columns;

    for (const std::string &name : GetLinkNames(group.Get()))
    {
        columns.emplace_back();

        if (!ReadColumn(group.Get(), name, static_cast<std::size_t>(nEntries), columns.back(), error))
        {
            error = "tree \"" + treeName + "\": " + error;
            return false;
        }
    }

    auto iter(std::find_if(trees.begin(), trees.end(), [&](const Tree &tree) { return tree.GetName() == treeName; }));

    // The tree is made even when the entry count is 0; it then has no variables, as SetVariable is
    // first called in the loop below. The insertion may move the vector's contents, which is why
    // iter is taken from its result.
    if (trees.end() == iter)
        iter = trees.insert(trees.end(), Tree(treeName));

    for (std::size_t iEntry = 0; iEntry < nEntries; ++iEntry)
    {
        for (const Column &column : columns)
        {
            if (!column.SetEntry(*iter, iEntry, error))
            {
                error = "tree \"" + treeName + "\": variable \"" + column.m_name + "\": " + error;
                return false;
            }
        }

        // Fill closes the entry, so it must follow the values of all columns for iEntry and come
        // before those of the next one.
        iter->Fill();
    }

    return true;
}

} // namespace

bool Hdf5TreeReader::ReadTreeHoldingLock(const std::int64_t fileId, const std::string &treeName, Tree &tree, std::string &error)
{
    // A local list lets AppendTree start from a new Tree. If it succeeds and the list is still
    // empty, the name was missing or belonged to something other than a tree, which is an error
    // here although AppendTrees skips it. The caller's tree is assigned on success alone.
    std::vector<Tree> trees;

    if (!AppendTree(static_cast<hid_t>(fileId), treeName, trees, error))
        return false;

    if (trees.empty())
    {
        error = "tree \"" + treeName + "\" is not in the file";
        return false;
    }

    tree = std::move(trees.front());
    return true;
}

bool Hdf5TreeReader::AppendTrees(const std::string &fileName, std::vector<Tree> &trees, std::string &error)
{
    // Held until the return, so the exchange of the error handler below is covered as well as the
    // reading.
    const std::lock_guard<std::mutex> lock(Hdf5TreeFile::GetLibraryMutex());

    // HDF5 would print its error stack for a file that is not one of its own.
    H5E_auto2_t pFunction(nullptr);
    void *pClientData(nullptr);
    H5Eget_auto2(H5E_DEFAULT, &pFunction, &pClientData);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    bool isRead(false);
    {
        // The block ends the file's life before the handler is put back, so errors from closing it
        // are silent too. H5Fis_hdf5 gives 0 for another format and a negative value on failure;
        // neither is opened.
        const Hdf5Object file(H5Fis_hdf5(fileName.c_str()) > 0 ? H5Fopen(fileName.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT) : -1,
                              H5Fclose);

        if (!file.IsValid())
        {
            error = "not a readable HDF5 file";
        }
        else
        {
            isRead = true;

            for (const std::string &name : GetLinkNames(file.Get()))
            {
                // The first failure ends the loop; trees appended from earlier names stay in the
                // vector.
                if (!(isRead = AppendTree(file.Get(), name, trees, error)))
                    break;
            }
        }
    }
    // Drops what expected failures, such as a missing "entries" attribute, left on the error
    // stack, then gives the process its former handler back.
    H5Eclear2(H5E_DEFAULT);
    H5Eset_auto2(H5E_DEFAULT, pFunction, pClientData);
    return isRead;
}

} // namespace kestova
