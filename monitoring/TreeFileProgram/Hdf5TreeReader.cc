/*
 * Finds the trees in an open HDF5 file and reads ranges of their entries into batches. A tree is
 * recognised by its shape: a hard-linked group with an "entries" attribute, whose links must all
 * lead to one-dimensional datasets of that length. The description obtained this way is what a
 * reader is constructed with. Its first read opens a column for each variable, so the file must
 * still be open then; later reads reuse the columns and the byte and length buffers. Failures come
 * back as false with a one-line reason.
 */
#include "Hdf5TreeReader.h"

#include <cstring>

namespace kestova
{

namespace
{

// Gives the names in increasing order, because the links are visited through the name index. The
// order of the trees in a file and of the variables in a tree comes from here.
bool GetLinkNames(const hid_t groupId, std::vector<std::string> &names, std::string &error)
{
    names.clear();
    H5G_info_t groupInfo;

    if (H5Gget_info(groupId, &groupInfo) < 0)
    {
        error = DescribeHdf5Failure("its links cannot be counted");
        return false;
    }

    for (hsize_t index = 0; index < groupInfo.nlinks; ++index)
    {
        // The first call has no buffer and only asks for the length, which excludes the
        // terminating null. For the name "T" it is 1, so the second call gets a buffer of 2 bytes
        // and the string is then cut back to 1.
        const ssize_t length(H5Lget_name_by_idx(groupId, ".", H5_INDEX_NAME, H5_ITER_INC, index, nullptr, 0, H5P_DEFAULT));
        std::string name((length >= 0) ? static_cast<std::size_t>(length) + 1 : 0, '\0');

        if ((length < 0) ||
            (H5Lget_name_by_idx(groupId, ".", H5_INDEX_NAME, H5_ITER_INC, index, name.data(), name.size(), H5P_DEFAULT) != length))
        {
            error = DescribeHdf5Failure("the name of its link " + std::to_string(index) + " cannot be read");
            return false;
        }

        name.resize(static_cast<std::size_t>(length));
        names.push_back(name);
    }

    return true;
}

/// The variable type of a dataset's element type: a 32-bit integer, a float, a double, or a variable-length array of one.
bool GetVariableType(const hid_t fileType, TreeVariable::Type &type)
{
    const bool isVector(H5T_VLEN == H5Tget_class(fileType));
    // H5Tget_super gives the element type of an array. A plain type is copied instead, so that the
    // handle has an identifier of its own to close in both cases.
    const Hdf5Handle baseType(isVector ? H5Tget_super(fileType) : H5Tcopy(fileType), H5Tclose);

    if (!baseType.IsValid())
        return false;

    const H5T_class_t baseClass(H5Tget_class(baseType.Get()));
    const std::size_t size(H5Tget_size(baseType.Get()));

    // Only class and size are compared; a different byte order in the file is no obstacle, since
    // H5Dread converts to the memory type.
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

bool DescribeVariable(const hid_t groupId, const std::string &name, const std::uint64_t nEntries, VariableDescription &variable,
                      std::string &error)
{
    const Hdf5Handle dataset(H5Dopen2(groupId, name.c_str(), H5P_DEFAULT), H5Dclose);

    if (!dataset.IsValid())
    {
        error = DescribeHdf5Failure("variable \"" + name + "\" cannot be opened as a dataset");
        return false;
    }

    const Hdf5Handle fileType(H5Dget_type(dataset.Get()), H5Tclose);
    const Hdf5Handle space(H5Dget_space(dataset.Get()), H5Sclose);
    hsize_t length(0);

    // The order matters: H5Sget_simple_extent_dims writes one value per dimension, and length has
    // room for one, so the number of dimensions must be known to be 1 first. A column of 99 values
    // in a tree of 100 entries is refused here.
    if (!fileType.IsValid() || !space.IsValid() || (1 != H5Sget_simple_extent_ndims(space.Get())) ||
        (H5Sget_simple_extent_dims(space.Get(), &length, nullptr) < 0) || (length != nEntries) ||
        !GetVariableType(fileType.Get(), variable.m_type))
    {
        H5Eclear2(H5E_DEFAULT);
        error = "variable \"" + name + "\" is not a column of " + std::to_string(nEntries) +
                " ints, floats or doubles, or arrays of them";
        return false;
    }

    variable.m_name = name;
    return true;
}

} // namespace

// A variable's dataset with what H5Dread needs besides it, kept open between reads so that each
// batch does not open it again.
struct Hdf5TreeReader::Column
{
    // The comparison with INT_VECTOR relies on the vector types coming after the scalar ones in
    // TreeVariable::Type. The scalar type is copied because H5Tclose must not be given one of
    // libhdf5's predefined types.
    Column(const hid_t groupId, const VariableDescription &variable) :
        m_variable(variable),
        m_dataset(H5Dopen2(groupId, variable.m_name.c_str(), H5P_DEFAULT), H5Dclose),
        m_fileSpace(m_dataset.IsValid() ? H5Dget_space(m_dataset.Get()) : -1, H5Sclose),
        m_memoryType(variable.m_type >= TreeVariable::INT_VECTOR ? H5Tvlen_create(GetNativeType(variable.m_type))
                                                                 : H5Tcopy(GetNativeType(variable.m_type)),
                     H5Tclose)
    {
    }

    bool IsValid() const { return m_dataset.IsValid() && m_fileSpace.IsValid() && m_memoryType.IsValid(); }

    // A reference, so the description must outlive the column.
    const VariableDescription &m_variable;
    // Must stay declared before m_fileSpace, whose initialiser uses it.
    Hdf5Handle m_dataset;
    Hdf5Handle m_fileSpace;
    Hdf5Handle m_memoryType;
};

// On success the caller owns fileId and has to close it. H5Fis_hdf5 answers 0 for a file of
// another format and a negative value when it cannot tell, and only the latter has a libhdf5
// reason to report.
bool Hdf5TreeReader::OpenFile(const std::string &path, hid_t &fileId, std::string &error)
{
    const htri_t isHdf5(H5Fis_hdf5(path.c_str()));

    if (0 == isHdf5)
    {
        error = "not an HDF5 file";
        return false;
    }

    fileId = (isHdf5 > 0) ? H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT) : -1;

    if (fileId < 0)
    {
        error = DescribeHdf5Failure("cannot be opened");
        return false;
    }

    return true;
}

// Trees are appended to what the vector already holds. One tree that cannot be described fails the
// whole listing, while an object that is no tree is passed over.
bool Hdf5TreeReader::ListTrees(const hid_t fileId, const Heartbeat &heartbeat, std::vector<TreeDescription> &trees,
                               std::string &error)
{
    std::vector<std::string> names;

    if (!GetLinkNames(fileId, names, error))
    {
        error = "the file's top level: " + error;
        return false;
    }

    for (const std::string &name : names)
    {
        bool isTree(false);
        TreeDescription tree;

        if (!DescribeTree(fileId, name, isTree, tree, error))
            return false;

        if (isTree)
            trees.push_back(std::move(tree));

        // Called for every link passed, tree or not, so a file with many other objects also shows
        // progress.
        heartbeat();
    }

    return true;
}

// Returning true with isTree false means that there is no such tree, which is not an error. After
// a false return, tree may be partly filled.
bool Hdf5TreeReader::DescribeTree(const hid_t fileId, const std::string &name, bool &isTree, TreeDescription &tree,
                                  std::string &error)
{
    isTree = false;
    const std::string what("tree \"" + name + "\": ");
    const htri_t exists(H5Lexists(fileId, name.c_str(), H5P_DEFAULT));
    H5L_info_t linkInfo;
    H5O_info_t objectInfo;

    if (exists < 0)
    {
        error = DescribeHdf5Failure(what + "its link cannot be read");
        return false;
    }

    // A soft or external link leads to no tree that this library wrote, nor does anything but a group.
    if (0 == exists)
        return true;

    if (H5Lget_info(fileId, name.c_str(), &linkInfo, H5P_DEFAULT) < 0)
    {
        error = DescribeHdf5Failure(what + "its link cannot be read");
        return false;
    }

    // This has to precede H5Oget_info_by_name, which follows links: a dangling soft link would
    // otherwise be reported as a failure instead of being passed over.
    if (H5L_TYPE_HARD != linkInfo.type)
        return true;

    if (H5Oget_info_by_name(fileId, name.c_str(), &objectInfo, H5P_DEFAULT) < 0)
    {
        error = DescribeHdf5Failure(what + "its object cannot be read");
        return false;
    }

    if (H5O_TYPE_GROUP != objectInfo.type)
        return true;

    const htri_t hasEntries(H5Aexists_by_name(fileId, name.c_str(), "entries", H5P_DEFAULT));

    // Zero means a group without the attribute, which is passed over; a negative value is a real
    // failure.
    if (hasEntries <= 0)
    {
        if (hasEntries < 0)
            error = DescribeHdf5Failure(what + "its attributes cannot be read");

        return 0 == hasEntries;
    }

    const Hdf5Handle group(H5Gopen2(fileId, name.c_str(), H5P_DEFAULT), H5Gclose);
    const Hdf5Handle attribute(group.IsValid() ? H5Aopen(group.Get(), "entries", H5P_DEFAULT) : -1, H5Aclose);
    tree.m_name = name;

    if (!attribute.IsValid() || (H5Aread(attribute.Get(), H5T_NATIVE_UINT64, &tree.m_nEntries) < 0))
    {
        error = DescribeHdf5Failure(what + "its entry count cannot be read");
        return false;
    }

    std::vector<std::string> variableNames;

    if (!GetLinkNames(group.Get(), variableNames, error))
    {
        error = what + error;
        return false;
    }

    tree.m_variables.resize(variableNames.size());

    for (std::size_t i = 0; i < variableNames.size(); ++i)
    {
        // From here on the group counts as a tree, so a link in it that is no proper column is an
        // error and is not skipped.
        if (!DescribeVariable(group.Get(), variableNames[i], tree.m_nEntries, tree.m_variables[i], error))
        {
            error = what + error;
            return false;
        }
    }

    isTree = true;
    return true;
}

Hdf5TreeReader::Hdf5TreeReader(const hid_t fileId, const TreeDescription &tree) : m_fileId(fileId), m_tree(tree) {}

// Defined here because destroying the column pointers needs the complete type Column.
Hdf5TreeReader::~Hdf5TreeReader() = default;

// The batch is assigned only after every variable has been read, so a failure leaves the caller's
// batch as it was.
bool Hdf5TreeReader::Read(const std::uint64_t first, const std::size_t nEntries, Tree &batch, std::string &error)
{
    const std::string what("tree \"" + m_tree.m_name + "\": ");

    // Columns are opened on the first call only. If one fails, the list is emptied, so that a
    // later call starts afresh instead of reading with some variables absent.
    if (m_columns.empty() && !m_tree.m_variables.empty())
    {
        const Hdf5Handle group(H5Gopen2(m_fileId, m_tree.m_name.c_str(), H5P_DEFAULT), H5Gclose);

        for (const VariableDescription &variable : m_tree.m_variables)
        {
            m_columns.push_back(std::make_unique<Column>(group.Get(), variable));

            if (!m_columns.back()->IsValid())
            {
                m_columns.clear();
                error = DescribeHdf5Failure(what + "variable \"" + variable.m_name + "\" cannot be opened");
                return false;
            }
        }
    }

    std::vector<TreeVariable> variables;
    const hsize_t start[1] = {static_cast<hsize_t>(first)}, count[1] = {static_cast<hsize_t>(nEntries)};
    const Hdf5Handle memorySpace(H5Screate_simple(1, count, nullptr), H5Sclose);

    for (const std::unique_ptr<Column> &pColumn : m_columns)
    {
        const VariableDescription &variable(pColumn->m_variable);
        const std::size_t valueSize(TreeFileProtocol::GetValueSize(variable.m_type));
        const bool isVector(variable.m_type >= TreeVariable::INT_VECTOR);
        const std::string failure(what + "variable \"" + variable.m_name + "\": entries " + std::to_string(first) + " to " +
                                  std::to_string(first + nEntries) + " cannot be read");
        variables.emplace_back(variable.m_name, variable.m_type, 0);

        // The variable has already been added, so an empty batch still carries all the tree's
        // variables, each without entries.
        if (0 == nEntries)
            continue;

        // H5S_SELECT_SET replaces the selection left in the kept file space by the previous read.
        // With first 20000 and nEntries 10000 it selects entries 20000 to 29999.
        if (!memorySpace.IsValid() ||
            (H5Sselect_hyperslab(pColumn->m_fileSpace.Get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0))
        {
            error = DescribeHdf5Failure(failure);
            return false;
        }

        if (!isVector)
        {
            m_valueBytes.resize(nEntries * valueSize);

            if (H5Dread(pColumn->m_dataset.Get(), pColumn->m_memoryType.Get(), memorySpace.Get(), pColumn->m_fileSpace.Get(),
                        H5P_DEFAULT, m_valueBytes.data()) < 0)
            {
                error = DescribeHdf5Failure(failure);
                return false;
            }

            variables.back().AppendEntries(nEntries, nullptr, m_valueBytes.data(), nEntries);
            continue;
        }

        // For arrays, libhdf5 fills in a length and a pointer per entry and allocates the values
        // itself.
        std::vector<hvl_t> buffer(nEntries, hvl_t{0, nullptr});

        if (H5Dread(pColumn->m_dataset.Get(), pColumn->m_memoryType.Get(), memorySpace.Get(), pColumn->m_fileSpace.Get(),
                    H5P_DEFAULT, buffer.data()) < 0)
        {
            error = DescribeHdf5Failure(failure);
            return false;
        }

        m_lengths.resize(nEntries);
        m_valueBytes.clear();
        bool isWhole(true);

        // Joins the arrays into one run of bytes. Lengths 2, 0 and 3 of 4-byte values give 20
        // bytes, which are passed on below as 5 values. An entry with a length but no pointer
        // stops the copying.
        for (std::size_t i = 0; i < nEntries; ++i)
        {
            m_lengths[i] = buffer[i].len;
            isWhole = isWhole && ((0 == buffer[i].len) || buffer[i].p);

            if (isWhole && (buffer[i].len > 0))
                m_valueBytes.insert(m_valueBytes.end(), static_cast<const char *>(buffer[i].p),
                                    static_cast<const char *>(buffer[i].p) + buffer[i].len * valueSize);
        }

        // Frees the arrays libhdf5 allocated. It comes after the copying, which reads them, and
        // before the check below, so that they are freed on that failure too.
        H5Dvlen_reclaim(pColumn->m_memoryType.Get(), memorySpace.Get(), H5P_DEFAULT, buffer.data());

        if (!isWhole)
        {
            error = failure + " (an array without values)";
            return false;
        }

        variables.back().AppendEntries(nEntries, m_lengths.data(), m_valueBytes.data(), m_valueBytes.size() / valueSize);
    }

    batch = Tree(m_tree.m_name, nEntries, std::move(variables));
    return true;
}

} // namespace kestova
