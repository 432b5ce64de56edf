/*
 * Saves a tree in an HDF5 file as a group that carries an "entries" attribute and one dataset per
 * variable, with vector variables stored as variable-length elements. WriteNewFile starts from an
 * empty file, while ReplaceTree swaps the tree inside an existing one and then reads it back to
 * compare. Both go through WriteTree and WriteVariable, where Handle objects close the HDF5
 * identifiers on every return path. The file is closed explicitly after the tree's own identifiers
 * are gone, because only then does a failure to flush its data show. The error text is taken from
 * HDF5's error stack, whose printing is switched off meanwhile.
 */
#include "Hdf5TreeFile.h"

#include "Hdf5TreeReader.h"

#include <hdf5.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace kestova
{

namespace
{

const hsize_t SCALAR_CHUNK_SIZE(16384);
const hsize_t VECTOR_CHUNK_SIZE(4096);
// A multiple of both chunk sizes (4 scalar chunks or 16 vector chunks), so each batch starts on a
// chunk boundary and no full-sized chunk is split between two writes.
const std::size_t WRITE_BATCH_SIZE(65536);

/// An HDF5 identifier closed, with the function of its kind, when it goes out of scope.
class Handle
{
public:
    // Takes ownership of the identifier. A negative one, which is how HDF5 reports failure, is
    // accepted and never closed, so a call's result can be wrapped first and tested with IsValid
    // afterwards.
    Handle(const hid_t id, herr_t (*const pClose)(hid_t)) : m_id(id), m_pClose(pClose) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { this->Close(); }

    hid_t Get() const { return m_id; }
    bool IsValid() const { return m_id >= 0; }

    /// Closes now; false when closing failed (for a file: when its data could not be written out).
    bool Close()
    {
        if (m_id < 0)
            return true;

        const herr_t result(m_pClose(m_id));
        // Forgotten even when closing failed, so that the destructor does not close the same
        // identifier again.
        m_id = -1;
        return result >= 0;
    }

private:
    hid_t m_id;
    herr_t (*m_pClose)(hid_t);
};

/// Keeps HDF5 from printing its error stack while a save runs, so that a failure is told in one line of our own.
class ErrorStackSilencer
{
public:
    // Must be declared before the Handles of a function: destruction runs in reverse order, so
    // their closing calls are still silenced when they fail.
    ErrorStackSilencer()
    {
        H5Eget_auto2(H5E_DEFAULT, &m_pFunction, &m_pClientData);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }

    ~ErrorStackSilencer()
    {
        // Errors left by those last closing calls are discarded before the previous handler is put
        // back.
        H5Eclear2(H5E_DEFAULT);
        H5Eset_auto2(H5E_DEFAULT, m_pFunction, m_pClientData);
    }

private:
    H5E_auto2_t m_pFunction = nullptr;
    void *m_pClientData = nullptr;
};

// Callback for H5Ewalk2. Returning 0 keeps the walk going, but only the first non-empty
// description is kept, which is the innermost one as the walk goes upward from the deepest call.
herr_t KeepInnermostMessage(unsigned int, const H5E_error2_t *const pError, void *const pClientData)
{
    std::string &message(*static_cast<std::string *>(pClientData));

    if (message.empty() && pError->desc)
        message = pError->desc;

    return 0;
}

/// HDF5's description of a failure in one line. A failed system call is described over several lines with the time,
/// the file descriptor and buffer addresses; of that, what it was and the system's reason tell the user enough.
std::string OneLineDetail(const std::string &detail)
{
    const std::string reasonStart("error message = '");
    const std::size_t reasonPosition(detail.find(reasonStart));
    // The reason ends at the next quote; without the marker or that quote, the text falls through
    // to the whitespace clean-up below.
    const std::size_t reasonEnd((std::string::npos == reasonPosition) ? std::string::npos
                                                                      : detail.find('\'', reasonPosition + reasonStart.size()));

    if (std::string::npos != reasonEnd)
    {
        // "file write failed: time = ..., error message = 'No space left on device', ..." becomes
        // "file write failed: No space left on device". If there is no colon, find gives npos and
        // the minimum falls back to the start of the reason marker.
        const std::size_t whatEnd(detail.find(':'));
        return detail.substr(0, std::min(whatEnd, reasonPosition)) + ": " +
               detail.substr(reasonPosition + reasonStart.size(), reasonEnd - reasonPosition - reasonStart.size());
    }

    std::string oneLine;

    for (const char c : detail)
    {
        // The cast matters because isspace is undefined for negative char values, which bytes
        // outside ASCII can have.
        const bool isSpace(std::isspace(static_cast<unsigned char>(c)));

        // A run of whitespace becomes one space, and leading whitespace is dropped because oneLine
        // is still empty; a trailing space is removed after the loop.
        if (!isSpace || (!oneLine.empty() && (' ' != oneLine.back())))
            oneLine += isSpace ? ' ' : c;
    }

    while (!oneLine.empty() && (' ' == oneLine.back()))
        oneLine.pop_back();

    return oneLine;
}

/// What failed and, where HDF5 says more, why, in one line.
std::string Failure(const std::string &what)
{
    // Most HDF5 calls clear the error stack as they start, so this must run before any further
    // call, including the closing of Handles on return. When the stack holds nothing, the plain
    // text of what failed is returned.
    std::string detail;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, KeepInnermostMessage, &detail);
    H5Eclear2(H5E_DEFAULT);
    detail = OneLineDetail(detail);
    return detail.empty() ? what : what + " (" + detail + ")";
}

// Gives the element type for scalars and vectors alike. The identifier belongs to the library and
// must not be closed, which is why WriteVariable makes its own type from it with H5Tcopy or
// H5Tvlen_create.
hid_t GetMemoryType(const TreeVariable::Type type)
{
    switch (type)
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        return H5T_NATIVE_INT32;
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        return H5T_NATIVE_FLOAT;
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        return H5T_NATIVE_DOUBLE;
    }

    return H5T_NATIVE_INT32;
}

// The types on disk have a fixed size and little-endian order whatever the machine; HDF5 converts
// from the memory type during H5Dwrite. The cases must stay in step with GetMemoryType and
// GetValueData.
hid_t GetFileType(const TreeVariable::Type type)
{
    switch (type)
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        return H5T_STD_I32LE;
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        return H5T_IEEE_F32LE;
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        return H5T_IEEE_F64LE;
    }

    return H5T_STD_I32LE;
}

// Returns the start of the variable's flat value array, which the variable keeps owning. The
// element size lets the caller step through it in bytes without knowing the type; for vectors it
// is the size of one value, not of one entry.
const void *GetValueData(const TreeVariable &variable, std::size_t &elementSize)
{
    switch (variable.GetType())
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        elementSize = sizeof(std::int32_t);
        return variable.GetIntValues().data();
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        elementSize = sizeof(float);
        return variable.GetFloatValues().data();
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        elementSize = sizeof(double);
        return variable.GetDoubleValues().data();
    }

    elementSize = 0;
    return nullptr;
}

bool WriteVariable(const hid_t groupId, const TreeVariable &variable, const std::size_t nEntries,
                   const Hdf5TreeFile::Heartbeat &heartbeat, std::string &error)
{
    const bool isVector(variable.IsVector());
    Handle memoryType(isVector ? H5Tvlen_create(GetMemoryType(variable.GetType())) : H5Tcopy(GetMemoryType(variable.GetType())),
                      H5Tclose);
    Handle fileType(isVector ? H5Tvlen_create(GetFileType(variable.GetType())) : H5Tcopy(GetFileType(variable.GetType())),
                    H5Tclose);

    const hsize_t dims[1] = {static_cast<hsize_t>(nEntries)};
    // An unlimited dimension is allowed only with a chunked layout, so the chunk size set below is
    // required, not just a matter of speed.
    const hsize_t maxDims[1] = {H5S_UNLIMITED};
    Handle fileSpace(H5Screate_simple(1, dims, maxDims), H5Sclose);
    Handle creationProperties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);

    if (!memoryType.IsValid() || !fileType.IsValid() || !fileSpace.IsValid() || !creationProperties.IsValid())
    {
        error = Failure("cannot describe variable \"" + variable.GetName() + "\"");
        return false;
    }

    // A small dataset gets a chunk no larger than itself: 100 scalar entries give 100, while 20000
    // give 16384. The lower bound of 1 serves an empty variable, since HDF5 refuses a chunk of
    // size zero.
    const hsize_t chunk[1] = {std::max<hsize_t>(1, std::min<hsize_t>(dims[0], isVector ? VECTOR_CHUNK_SIZE : SCALAR_CHUNK_SIZE))};

    // No modification times: the same entries give the same bytes, whenever they are saved.
    if ((H5Pset_chunk(creationProperties.Get(), 1, chunk) < 0) || (H5Pset_obj_track_times(creationProperties.Get(), 0) < 0))
    {
        error = Failure("cannot set the chunks of variable \"" + variable.GetName() + "\"");
        return false;
    }

    Handle dataset(H5Dcreate2(groupId, variable.GetName().c_str(), fileType.Get(), fileSpace.Get(), H5P_DEFAULT,
                              creationProperties.Get(), H5P_DEFAULT),
                   H5Dclose);

    if (!dataset.IsValid())
    {
        error = Failure("cannot create the dataset of variable \"" + variable.GetName() + "\"");
        return false;
    }

    std::size_t elementSize(0);
    const char *const pValues(static_cast<const char *>(GetValueData(variable, elementSize)));
    std::vector<hvl_t> vlenBuffer;

    // 150000 entries are written as 65536, 65536 and 18928. With no entries the loop is skipped
    // and the dataset stays empty.
    for (std::size_t start = 0; start < nEntries; start += WRITE_BATCH_SIZE)
    {
        const std::size_t count(std::min(WRITE_BATCH_SIZE, nEntries - start));
        const hsize_t fileStart[1] = {static_cast<hsize_t>(start)};
        const hsize_t fileCount[1] = {static_cast<hsize_t>(count)};
        Handle memorySpace(H5Screate_simple(1, fileCount, nullptr), H5Sclose);

        // The selection replaces the one of the previous batch and covers as many entries as
        // memorySpace holds, which H5Dwrite requires.
        if (!memorySpace.IsValid() ||
            (H5Sselect_hyperslab(fileSpace.Get(), H5S_SELECT_SET, fileStart, nullptr, fileCount, nullptr) < 0))
        {
            error = Failure("cannot select entries of variable \"" + variable.GetName() + "\"");
            return false;
        }

        const void *pBuffer(nullptr);

        if (isVector)
        {
            // Each hvl_t points into the flat value array; HDF5 only reads through it.
            const std::vector<std::uint64_t> &offsets(variable.GetOffsets());
            vlenBuffer.resize(count);

            for (std::size_t i = 0; i < count; ++i)
            {
                // Entry i spans offsets[i] up to offsets[i + 1], so there must be one more offset
                // than entries. Offsets 0, 3, 3, 5 give lengths 3, 0 and 2; the last entry of
                // 32-bit integers then starts at byte 12, and the empty one gets a null pointer.
                const std::uint64_t begin(offsets[start + i]), end(offsets[start + i + 1]);
                vlenBuffer[i].len = static_cast<std::size_t>(end - begin);
                vlenBuffer[i].p = (end > begin) ? const_cast<char *>(pValues + begin * elementSize) : nullptr;
            }

            pBuffer = vlenBuffer.data();
        }
        else
        {
            pBuffer = pValues + start * elementSize;
        }

        if (H5Dwrite(dataset.Get(), memoryType.Get(), memorySpace.Get(), fileSpace.Get(), H5P_DEFAULT, pBuffer) < 0)
        {
            error = Failure("cannot write variable \"" + variable.GetName() + "\"");
            return false;
        }

        // Called after each batch, so that a long variable still gives regular signs of progress.
        heartbeat();
    }

    // Closed by hand because the destructor would drop the result, and a failure to write out
    // buffered data may show only here.
    if (!dataset.Close())
    {
        error = Failure("cannot finish variable \"" + variable.GetName() + "\"");
        return false;
    }

    return true;
}

bool WriteTree(const hid_t fileId, const Tree &tree, const Hdf5TreeFile::Heartbeat &heartbeat, std::string &error)
{
    Handle groupProperties(H5Pcreate(H5P_GROUP_CREATE), H5Pclose);
    // If the properties cannot be made or set, -1 stands in for the group, so that one IsValid
    // test covers all three calls.
    Handle group((groupProperties.IsValid() && (H5Pset_obj_track_times(groupProperties.Get(), 0) >= 0))
                     ? H5Gcreate2(fileId, tree.GetName().c_str(), H5P_DEFAULT, groupProperties.Get(), H5P_DEFAULT)
                     : -1,
                 H5Gclose);

    if (!group.IsValid())
    {
        error = Failure("cannot create the group of the tree");
        return false;
    }

    const std::uint64_t nEntries(tree.GetNEntries());
    Handle attributeSpace(H5Screate(H5S_SCALAR), H5Sclose);
    // This attribute is also the mark by which DescribeForeignObject knows a tree, so renaming it
    // would make ReplaceTree refuse files saved before.
    Handle attribute(H5Acreate2(group.Get(), "entries", H5T_STD_U64LE, attributeSpace.Get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);

    if (!attribute.IsValid() || (H5Awrite(attribute.Get(), H5T_NATIVE_UINT64, &nEntries) < 0))
    {
        error = Failure("cannot write the entry count of the tree");
        return false;
    }

    for (const TreeVariable &variable : tree.GetVariables())
    {
        if (!WriteVariable(group.Get(), variable, tree.GetNEntries(), heartbeat, error))
            return false;
    }

    return true;
}

/// What the existing object of the tree's name is, when it is not a tree this library wrote (a group with the
/// attribute "entries"); empty when it is one.
std::string DescribeForeignObject(const hid_t fileId, const std::string &name)
{
    H5L_info_t linkInfo;

    if (H5Lget_info(fileId, name.c_str(), &linkInfo, H5P_DEFAULT) < 0)
        return Failure("it cannot be read");

    // The link itself is checked first, because the object queries below follow soft links and
    // would describe the target instead.
    if (H5L_TYPE_HARD != linkInfo.type)
        return (H5L_TYPE_SOFT == linkInfo.type) ? "a soft link" : "an external or user-defined link";

    H5O_info_t objectInfo;

    if (H5Oget_info_by_name(fileId, name.c_str(), &objectInfo, H5P_DEFAULT) < 0)
        return Failure("it cannot be read");

    if (H5O_TYPE_GROUP != objectInfo.type)
        return (H5O_TYPE_DATASET == objectInfo.type) ? "a dataset" : "a named datatype";

    const htri_t hasEntries(H5Aexists_by_name(fileId, name.c_str(), "entries", H5P_DEFAULT));

    if (hasEntries < 0)
        return Failure("it cannot be read");

    return (hasEntries > 0) ? std::string() : "a group without the attribute \"entries\"";
}

// Call this only once the identifiers of the file's groups and datasets are closed: by default
// HDF5 keeps a file open while any remain, and a failed flush would then go unnoticed here.
// WriteTree's Handles are gone when it returns.
bool CloseFile(Handle &file, const std::string &what, std::string &error)
{
    if (!file.Close())
    {
        error = Failure("cannot finish " + what);
        return false;
    }

    return true;
}

/// Whether the tree as written into a file that was already there reads back as it is: libhdf5 can accept writing into a
/// damaged file and leave a tree that cannot be read, which must not count as saved.
bool ReadsBack(const Tree &tree, const std::string &path, std::string &error)
{
    // Opened afresh, so it must follow CloseFile.
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    Tree readTree(tree.GetName());
    std::string readError;

    if (!file.IsValid() || !Hdf5TreeReader::ReadTreeHoldingLock(file.Get(), tree.GetName(), readTree, readError))
    {
        error = "the tree written into the existing file does not read back" +
                (readError.empty() ? std::string() : " (" + readError + ")");
        return false;
    }

    const auto isSameVariable = [](const TreeVariable &lhs, const TreeVariable &rhs)
    {
        return (lhs.GetName() == rhs.GetName()) && (lhs.GetType() == rhs.GetType()) &&
               (lhs.GetIntValues() == rhs.GetIntValues()) && (lhs.GetFloatValues() == rhs.GetFloatValues()) &&
               (lhs.GetDoubleValues() == rhs.GetDoubleValues()) && (lhs.GetOffsets() == rhs.GetOffsets());
    };

    // Variables are matched by content in any order, since the reader need not return them in the
    // order they were added; the equal counts rule out an extra variable in the file.
    bool isSame((readTree.GetNEntries() == tree.GetNEntries()) && (readTree.GetVariables().size() == tree.GetVariables().size()));

    for (const TreeVariable &variable : tree.GetVariables())
    {
        const std::vector<TreeVariable> &readVariables(readTree.GetVariables());
        isSame = isSame && std::any_of(readVariables.begin(), readVariables.end(),
                                       [&](const TreeVariable &readVariable) { return isSameVariable(variable, readVariable); });
    }

    if (!isSame)
        error = "the tree written into the existing file reads back with other values";

    return isSame;
}

} // namespace

// HDF5 takes "/" as a path separator and "." as the current group, so such names would not lead to
// a single group directly under the root.
bool Hdf5TreeFile::IsValidName(const std::string &name)
{
    return !name.empty() && (name != ".") && (name.find('/') == std::string::npos);
}

// One mutex for the whole process, made on the first call. WriteNewFile and ReplaceTree do not
// lock it themselves.
std::mutex &Hdf5TreeFile::GetLibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool Hdf5TreeFile::WriteNewFile(const Tree &tree, const std::string &path, const Heartbeat &heartbeat, std::string &error)
{
    const ErrorStackSilencer errorStackSilencer;
    // H5F_ACC_TRUNC empties any file already at the path.
    Handle file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);

    if (!file.IsValid())
    {
        error = Failure("cannot create the file");
        return false;
    }

    return WriteTree(file.Get(), tree, heartbeat, error) && CloseFile(file, "the file", error);
}

// Works on the file at the path directly: once the old tree is deleted, a false return no longer
// means unchanged content.
bool Hdf5TreeFile::ReplaceTree(const Tree &tree, const std::string &path, const Heartbeat &heartbeat, std::string &error)
{
    const ErrorStackSilencer errorStackSilencer;

    // Zero means another format and a negative value that the test failed, as for a file that
    // cannot be opened; both are refused.
    if (H5Fis_hdf5(path.c_str()) <= 0)
    {
        error = "the existing file is not an HDF5 file";
        return false;
    }

    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);

    if (!file.IsValid())
    {
        error = Failure("the existing file cannot be opened");
        return false;
    }

    heartbeat();
    const std::string &name(tree.GetName());
    const htri_t exists(H5Lexists(file.Get(), name.c_str(), H5P_DEFAULT));

    if (exists < 0)
    {
        error = Failure("the existing file cannot be read");
        return false;
    }

    if (exists > 0)
    {
        const std::string foreignObject(DescribeForeignObject(file.Get(), name));

        // Only a tree may be replaced; a dataset, link or plain group of the same name is left as
        // it is.
        if (!foreignObject.empty())
        {
            error = "the existing file's \"" + name + "\" is not a tree (" + foreignObject + ")";
            return false;
        }

        // The old link has to go first, because H5Gcreate2 fails on a name that exists. Other
        // objects in the file are not touched.
        if (H5Ldelete(file.Get(), name.c_str(), H5P_DEFAULT) < 0)
        {
            error = Failure("the existing tree cannot be removed from the file");
            return false;
        }

        heartbeat();
    }

    // The order counts: each step runs only if the one before succeeded, and the read-back needs
    // the file closed.
    return WriteTree(file.Get(), tree, heartbeat, error) && CloseFile(file, "the existing file", error) &&
           ReadsBack(tree, path, error);
}

} // namespace kestova
