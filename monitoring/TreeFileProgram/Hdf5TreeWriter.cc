/*
 * Writes trees into an HDF5 file held by a descriptor, one group per tree and one dataset per
 * variable. A file is taken first, then each tree is begun, given its values piece by piece and
 * ended before the next one, and the file is closed last. A variable's dataset is opened by its
 * first piece and closed once its entry count is reached. For an existing file the values are also
 * hashed on their way in, and closing reads the trees back in batches and compares the hashes.
 */
#include "Hdf5TreeWriter.h"

#include "Hdf5TreeReader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

// Both chunk sizes count entries, not bytes; a smaller tree gets a chunk of its own entry count
// instead.
const hsize_t SCALAR_CHUNK_SIZE(16384);
const hsize_t VECTOR_CHUNK_SIZE(4096);
// The most entries handed to libhdf5 in one write, and the most read back at once.
const std::size_t WRITE_BATCH_SIZE(65536);

/// A hash of a variable's entries, the same however they come cut into pieces: of each entry its length (for vectors)
/// and its values' bytes, one after the other, taken eight bytes at a time.
class EntryHash
{
public:
    void Add(const TreeVariable &variable)
    {
        // The hash runs over bytes, not numbers: a NaN matches itself when its bits come back
        // unchanged, while 0.0 and -0.0 differ.
        const std::size_t valueSize(TreeFileProtocol::GetValueSize(variable.GetType()));
        const char *const pValues(TreeFileProtocol::GetValueBytes(variable));

        if (!variable.IsVector())
        {
            this->AddBytes(pValues, variable.GetNEntries() * valueSize);
            return;
        }

        const std::vector<std::uint64_t> &offsets(variable.GetOffsets());

        for (std::size_t i = 0; i < variable.GetNEntries(); ++i)
        {
            // There is one offset more than there are entries, so offsets[i + 1] exists for the
            // last one. Hashing the length keeps the entry borders apart: {1, 2}, {3} and {1}, {2,
            // 3} hold the same values but give different hashes.
            const std::uint64_t length(offsets[i + 1] - offsets[i]);
            this->AddBytes(reinterpret_cast<const char *>(&length), sizeof(length));
            this->AddBytes(pValues + offsets[i] * valueSize, length * valueSize);
        }
    }

    // Up to seven bytes can still wait in m_carry without having reached m_hash, so the carry and
    // the byte count must match too.
    bool operator==(const EntryHash &other) const
    {
        return (m_hash == other.m_hash) && (m_carry == other.m_carry) && (m_nBytes == other.m_nBytes);
    }

private:
    // The hash is rotated by 27 bits (27 + 37 = 64) between two multiplications, so the result
    // depends on the order of the words as well as on their values.
    void AddWord(const std::uint64_t word)
    {
        m_hash ^= word * 0x9e3779b97f4a7c15ull;
        m_hash = ((m_hash << 27) | (m_hash >> 37)) * 0xc2b2ae3d27d4eb4full;
    }

    void AddByte(const char byte)
    {
        // The first byte goes into the lowest bits, as memcpy places it on a little-endian
        // machine, so a word gathered here equals the same word copied whole in AddBytes. The
        // count is raised in the same statement, and the test below sees the new value.
        m_carry |= std::uint64_t(static_cast<unsigned char>(byte)) << (8 * (m_nBytes++ % 8));

        if (0 == m_nBytes % 8)
        {
            this->AddWord(m_carry);
            m_carry = 0;
        }
    }

    // Fills a word left unfinished by the previous call, then takes whole words, then leaves the
    // rest in the carry. Three ints followed by one int give 8 bytes as a word, 4 in the carry,
    // then 4 that complete it: the same two words as four ints at once.
    void AddBytes(const char *pBytes, std::size_t nBytes)
    {
        for (; (nBytes > 0) && (0 != m_nBytes % 8); ++pBytes, --nBytes)
            this->AddByte(*pBytes);

        for (; nBytes >= 8; pBytes += 8, nBytes -= 8, m_nBytes += 8)
        {
            std::uint64_t word(0);
            std::memcpy(&word, pBytes, sizeof(word));
            this->AddWord(word);
        }

        for (; nBytes > 0; ++pBytes, --nBytes)
            this->AddByte(*pBytes);
    }

    // Must not be zero: zero words would leave a zero hash at zero, however many were added.
    std::uint64_t m_hash = 0x243f6a8885a308d3ull;
    std::uint64_t m_carry = 0;
    std::uint64_t m_nBytes = 0;
};

// The type stored in the file, with fixed size and byte order, so the file does not depend on the
// machine that writes it. Memory uses the native type, and libhdf5 converts between the two in
// H5Dwrite.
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

/// What the existing object of the tree's name is, when it is not a tree this library wrote (a group with the
/// attribute "entries"); empty when it is one.
std::string DescribeForeignObject(const hid_t fileId, const std::string &name)
{
    H5L_info_t linkInfo;

    // Looks at the link itself, not at what it leads to, so a soft link is recognised even when
    // its target is missing.
    if (H5Lget_info(fileId, name.c_str(), &linkInfo, H5P_DEFAULT) < 0)
        return DescribeHdf5Failure("it cannot be read");

    // Has to come before the queries by name below, which follow links and would describe the
    // target instead.
    if (H5L_TYPE_HARD != linkInfo.type)
        return (H5L_TYPE_SOFT == linkInfo.type) ? "a soft link" : "an external or user-defined link";

    H5O_info_t objectInfo;

    if (H5Oget_info_by_name(fileId, name.c_str(), &objectInfo, H5P_DEFAULT) < 0)
        return DescribeHdf5Failure("it cannot be read");

    if (H5O_TYPE_GROUP != objectInfo.type)
        return (H5O_TYPE_DATASET == objectInfo.type) ? "a dataset" : "a named datatype";

    const htri_t hasEntries(H5Aexists_by_name(fileId, name.c_str(), "entries", H5P_DEFAULT));

    if (hasEntries < 0)
        return DescribeHdf5Failure("it cannot be read");

    return (hasEntries > 0) ? std::string() : "a group without the attribute \"entries\"";
}

} // namespace

/// One variable's dataset while it is written.
struct OpenVariable
{
    // Relies on the vector types standing after the scalar ones in TreeVariable::Type. H5Tcopy
    // gives each handle a type of its own to close, since the predefined types may not be closed.
    // The handles are not checked here; StartVariable does that before using them.
    explicit OpenVariable(const VariableDescription &variable, const hsize_t nEntries) :
        m_isVector(variable.m_type >= TreeVariable::INT_VECTOR),
        m_memoryType(m_isVector ? H5Tvlen_create(GetNativeType(variable.m_type)) : H5Tcopy(GetNativeType(variable.m_type)),
                     H5Tclose),
        m_fileType(m_isVector ? H5Tvlen_create(GetFileType(variable.m_type)) : H5Tcopy(GetFileType(variable.m_type)), H5Tclose),
        m_fileSpace(H5Screate_simple(1, &nEntries, &UNLIMITED), H5Sclose),
        m_creationProperties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose),
        m_dataset(-1, H5Dclose)
    {
    }

    // A named constant because H5Screate_simple takes the maximum size by pointer.
    static constexpr hsize_t UNLIMITED = H5S_UNLIMITED;

    // Declared first because the initialisers of both types read it.
    bool m_isVector;
    Hdf5Handle m_memoryType;
    Hdf5Handle m_fileType;
    Hdf5Handle m_fileSpace;
    Hdf5Handle m_creationProperties;
    Hdf5Handle m_dataset;
    // Also the position in the dataset where the next piece starts.
    std::uint64_t m_nWritten = 0;
    EntryHash m_hash;
    // Set when the last entry is written; EndTree refuses a tree with a variable that lacks it.
    bool m_isDone = false;
};

// Owns the handles of the tree being written, so dropping it closes them on every path. Members
// are destroyed in reverse order: the datasets close before the attribute, and the attribute
// before the group.
struct Hdf5TreeWriter::OpenTree
{
    OpenTree(const TreeDescription &tree, const bool isHashed) :
        m_tree(tree),
        m_isHashed(isHashed),
        m_groupProperties(H5Pcreate(H5P_GROUP_CREATE), H5Pclose),
        m_group(-1, H5Gclose),
        m_attributeSpace(-1, H5Sclose),
        m_attribute(-1, H5Aclose),
        m_variables(tree.m_variables.size())
    {
    }

    bool StartVariable(const std::size_t index, std::string &error);
    bool Write(const std::size_t index, const TreeVariable &values, std::string &error);

    // A copy, so the caller's description need not outlive BeginTree.
    TreeDescription m_tree;
    bool m_isHashed; ///< the entries are hashed, to be compared with those read back
    Hdf5Handle m_groupProperties;
    Hdf5Handle m_group;
    Hdf5Handle m_attributeSpace;
    Hdf5Handle m_attribute;
    // One slot per variable, in the order of the description; a slot is null until StartVariable
    // fills it.
    std::vector<std::unique_ptr<OpenVariable>> m_variables;
    // Kept between batches so that its memory is reused.
    std::vector<hvl_t> m_vlenBuffer;
};

// What ReadsBack expects to find. The hashes are kept by name because the reader lists variables
// in name order, which may differ from the order they were written in. In a new file they stay at
// their initial value, since nothing is hashed.
struct Hdf5TreeWriter::WrittenTree
{
    TreeDescription m_tree;
    std::map<std::string, EntryHash> m_hashes;
};

bool Hdf5TreeWriter::OpenTree::StartVariable(const std::size_t index, std::string &error)
{
    const VariableDescription &variable(m_tree.m_variables[index]);
    m_variables[index] = std::make_unique<OpenVariable>(variable, static_cast<hsize_t>(m_tree.m_nEntries));
    OpenVariable &open(*m_variables[index]);

    if (!open.m_memoryType.IsValid() || !open.m_fileType.IsValid() || !open.m_fileSpace.IsValid() ||
        !open.m_creationProperties.IsValid())
    {
        error = DescribeHdf5Failure("cannot describe variable \"" + variable.m_name + "\"");
        return false;
    }

    // An extendible dataset must be chunked, and a chunk must hold at least one entry. Scalar
    // variables of 100 entries get a chunk of 100, those of 1000000 entries one of 16384, and
    // those of an empty tree one of 1.
    const hsize_t chunk[1] = {std::max<hsize_t>(
        1, std::min<hsize_t>(m_tree.m_nEntries, open.m_isVector ? VECTOR_CHUNK_SIZE : SCALAR_CHUNK_SIZE))};

    // No modification times: the same entries give the same bytes, whenever they are saved.
    if ((H5Pset_chunk(open.m_creationProperties.Get(), 1, chunk) < 0) ||
        (H5Pset_obj_track_times(open.m_creationProperties.Get(), 0) < 0))
    {
        error = DescribeHdf5Failure("cannot set the chunks of variable \"" + variable.m_name + "\"");
        return false;
    }

    open.m_dataset.Reset(H5Dcreate2(m_group.Get(), variable.m_name.c_str(), open.m_fileType.Get(), open.m_fileSpace.Get(),
                                           H5P_DEFAULT, open.m_creationProperties.Get(), H5P_DEFAULT));

    if (!open.m_dataset.IsValid())
    {
        error = DescribeHdf5Failure("cannot create the dataset of variable \"" + variable.m_name + "\"");
        return false;
    }

    return true;
}

// Appends values to an already started variable. The caller has checked type and count, so the
// pieces neither overrun the dataset nor need converting to another variable type.
bool Hdf5TreeWriter::OpenTree::Write(const std::size_t index, const TreeVariable &values, std::string &error)
{
    const VariableDescription &variable(m_tree.m_variables[index]);
    OpenVariable &open(*m_variables[index]);
    const std::size_t nEntries(values.GetNEntries());
    const std::size_t valueSize(TreeFileProtocol::GetValueSize(variable.m_type));
    const char *const pValues(TreeFileProtocol::GetValueBytes(values));

    for (std::size_t start = 0; start < nEntries; start += WRITE_BATCH_SIZE)
    {
        const std::size_t count(std::min(WRITE_BATCH_SIZE, nEntries - start));
        // start counts within this piece and m_nWritten over earlier ones. With 200000 entries
        // written and 100000 given, the first batch covers 65536 entries from 200000 and the
        // second 34464 from 265536.
        const hsize_t fileStart[1] = {static_cast<hsize_t>(open.m_nWritten + start)};
        const hsize_t fileCount[1] = {static_cast<hsize_t>(count)};
        const Hdf5Handle memorySpace(H5Screate_simple(1, fileCount, nullptr), H5Sclose);

        // H5S_SELECT_SET replaces the selection of the previous batch, which allows one file space
        // to serve the whole variable.
        if (!memorySpace.IsValid() ||
            (H5Sselect_hyperslab(open.m_fileSpace.Get(), H5S_SELECT_SET, fileStart, nullptr, fileCount, nullptr) < 0))
        {
            error = DescribeHdf5Failure("cannot select entries of variable \"" + variable.m_name + "\"");
            return false;
        }

        // Right for scalars, which have one value per entry; for vectors it is replaced below, as
        // their values are found through the offsets.
        const void *pBuffer(pValues + start * valueSize);

        if (open.m_isVector)
        {
            // Each hvl_t points into the flat value array; libhdf5 only reads through it.
            const std::vector<std::uint64_t> &offsets(values.GetOffsets());
            m_vlenBuffer.resize(count);

            for (std::size_t i = 0; i < count; ++i)
            {
                // Offsets count values from the start of the whole piece, not of the batch. For
                // floats with offsets {0, 2, 2, 5}, entry 0 has 2 values at byte 0, entry 1 has
                // length 0 and a null pointer, and entry 2 has 3 values at byte 8.
                const std::uint64_t begin(offsets[start + i]), end(offsets[start + i + 1]);
                m_vlenBuffer[i].len = static_cast<std::size_t>(end - begin);
                m_vlenBuffer[i].p = (end > begin) ? const_cast<char *>(pValues + begin * valueSize) : nullptr;
            }

            pBuffer = m_vlenBuffer.data();
        }

        if (H5Dwrite(open.m_dataset.Get(), open.m_memoryType.Get(), memorySpace.Get(), open.m_fileSpace.Get(), H5P_DEFAULT,
                     pBuffer) < 0)
        {
            error = DescribeHdf5Failure("cannot write variable \"" + variable.m_name + "\"");
            return false;
        }
    }

    // Moved on only after all batches, since fileStart adds start to it inside the loop.
    open.m_nWritten += nEntries;

    if (m_isHashed)
        open.m_hash.Add(values);

    // Also true straight away for a tree without entries, where the loop above does nothing.
    if (open.m_nWritten == m_tree.m_nEntries)
    {
        open.m_isDone = true;

        // Closed explicitly, not left to the destructor, because data still buffered may be
        // written now and a failure has to reach the caller.
        if (!open.m_dataset.Close())
        {
            error = DescribeHdf5Failure("cannot finish variable \"" + variable.m_name + "\"");
            return false;
        }
    }

    return true;
}

Hdf5TreeWriter::Hdf5TreeWriter() : m_fd(-1), m_isUpdate(false) {}

// The order matters: the tree's handles go before the file they belong to, and the descriptor goes
// last because m_path may lead through it.
Hdf5TreeWriter::~Hdf5TreeWriter()
{
    m_pTree.reset();
    m_pFile.reset();
    this->ReleaseFile();
}

bool Hdf5TreeWriter::TakeFile(const int fd, const std::string &name, std::string &error)
{
    if (m_pFile)
    {
        // The descriptor belongs to the writer from the call on, even when it is refused, so the
        // caller must not close it.
        close(fd);
        error = "a file is already open";
        return false;
    }

    this->ReleaseFile();

    // libhdf5 opens files by name only. The descriptor's /proc entry leads to the very file the library made, where
    // the name could by now be a link that someone who may rename files in the folder put there.
    const std::string fdPath("/proc/self/fd/" + std::to_string(fd));
    struct stat fdStat, fileStat;
    // The /proc path counts as usable only if it leads to the same device and inode as the
    // descriptor.
    const bool isProcUsable((0 == stat(fdPath.c_str(), &fdStat)) && (0 == fstat(fd, &fileStat)) &&
                            (fdStat.st_dev == fileStat.st_dev) && (fdStat.st_ino == fileStat.st_ino));
    m_fd = fd;
    m_path = isProcUsable ? fdPath : name;
    // Otherwise CloseFile would look for trees of an earlier file in this one.
    m_writtenTrees.clear();
    return true;
}

void Hdf5TreeWriter::ReleaseFile()
{
    if (m_fd >= 0)
        close(m_fd);

    // Marks the descriptor as released, so that a second call does nothing and cannot close a
    // number the system has since given to another file.
    m_fd = -1;
}

bool Hdf5TreeWriter::CreateFile(const int fd, const std::string &name, std::string &error)
{
    if (!this->TakeFile(fd, name, error))
        return false;

    m_pFile = std::make_unique<Hdf5Handle>(H5Fcreate(m_path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);
    m_isUpdate = false;

    if (!m_pFile->IsValid())
    {
        // A non-null m_pFile means that a file is open, so an invalid handle must not stay behind;
        // it would make TakeFile refuse the next file.
        m_pFile.reset();
        this->ReleaseFile();
        error = DescribeHdf5Failure("cannot create the file");
        return false;
    }

    return true;
}

bool Hdf5TreeWriter::UpdateFile(const int fd, const std::string &name, const Heartbeat &heartbeat, std::string &error)
{
    if (!this->TakeFile(fd, name, error))
        return false;

    // Zero means another format and a negative result a failed check; both are refused. The error
    // stack is cleared because the message does not use it.
    if (H5Fis_hdf5(m_path.c_str()) <= 0)
    {
        H5Eclear2(H5E_DEFAULT);
        this->ReleaseFile();
        error = "the existing file is not an HDF5 file";
        return false;
    }

    m_pFile = std::make_unique<Hdf5Handle>(H5Fopen(m_path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
    m_isUpdate = true;

    if (!m_pFile->IsValid())
    {
        m_pFile.reset();
        this->ReleaseFile();
        error = DescribeHdf5Failure("the existing file cannot be opened");
        return false;
    }

    heartbeat();
    return true;
}

bool Hdf5TreeWriter::BeginTree(const TreeDescription &tree, const Heartbeat &heartbeat, std::string &error)
{
    if (!m_pFile || m_pTree)
    {
        error = m_pFile ? "a tree is already being written" : "no file is open";
        return false;
    }

    const hid_t fileId(m_pFile->Get());
    const std::string &name(tree.m_name);

    // A new file starts empty, so only an existing one can hold an earlier object of this name.
    if (m_isUpdate)
    {
        const htri_t exists(H5Lexists(fileId, name.c_str(), H5P_DEFAULT));

        if (exists < 0)
        {
            error = DescribeHdf5Failure("the existing file cannot be read");
            return false;
        }

        if (exists > 0)
        {
            const std::string foreignObject(DescribeForeignObject(fileId, name));

            if (!foreignObject.empty())
            {
                error = "the existing file's \"" + name + "\" is not a tree (" + foreignObject + ")";
                return false;
            }

            // Removes the link, not necessarily the group: a group that has another hard link
            // stays reachable through that one.
            if (H5Ldelete(fileId, name.c_str(), H5P_DEFAULT) < 0)
            {
                error = DescribeHdf5Failure("the existing tree cannot be removed from the file");
                return false;
            }

            heartbeat();
        }
    }

    // Held locally until group and attribute are complete. On a failure its handles close and
    // m_pTree stays null, so no half-started tree is taken for one being written.
    auto pTree(std::make_unique<OpenTree>(tree, m_isUpdate));

    // If the property list is unusable the group stays invalid, and the one check below covers
    // both cases.
    if (pTree->m_groupProperties.IsValid() && (H5Pset_obj_track_times(pTree->m_groupProperties.Get(), 0) >= 0))
        pTree->m_group.Reset(H5Gcreate2(fileId, name.c_str(), H5P_DEFAULT, pTree->m_groupProperties.Get(), H5P_DEFAULT));

    if (!pTree->m_group.IsValid())
    {
        error = DescribeHdf5Failure("cannot create the group of the tree");
        return false;
    }

    const std::uint64_t nEntries(tree.m_nEntries);
    pTree->m_attributeSpace.Reset(H5Screate(H5S_SCALAR));
    pTree->m_attribute.Reset(
        H5Acreate2(pTree->m_group.Get(), "entries", H5T_STD_U64LE, pTree->m_attributeSpace.Get(), H5P_DEFAULT, H5P_DEFAULT));

    if (!pTree->m_attribute.IsValid() || (H5Awrite(pTree->m_attribute.Get(), H5T_NATIVE_UINT64, &nEntries) < 0))
    {
        error = DescribeHdf5Failure("cannot write the entry count of the tree");
        return false;
    }

    m_pTree = std::move(pTree);
    return true;
}

bool Hdf5TreeWriter::WriteValues(const std::size_t variableIndex, const TreeVariable &values, std::string &error)
{
    if (!m_pTree || (variableIndex >= m_pTree->m_variables.size()))
    {
        error = m_pTree ? "the tree has no variable " + std::to_string(variableIndex) : "no tree is being written";
        return false;
    }

    const VariableDescription &variable(m_pTree->m_tree.m_variables[variableIndex]);
    // Null until the variable gets its first values.
    const std::unique_ptr<OpenVariable> &pOpen(m_pTree->m_variables[variableIndex]);

    if (values.GetType() != variable.m_type)
    {
        error = "variable \"" + variable.m_name + "\" holds " + TreeVariable::GetTypeName(variable.m_type) + ", not " +
                TreeVariable::GetTypeName(values.GetType());
        return false;
    }

    // Checked before the dataset is touched: with 10 entries in the tree and 7 written, a piece of
    // 4 is refused whole and nothing of it is stored.
    if ((pOpen ? pOpen->m_nWritten : 0) + values.GetNEntries() > m_pTree->m_tree.m_nEntries)
    {
        error = "variable \"" + variable.m_name + "\" is given more entries than the tree's " +
                std::to_string(m_pTree->m_tree.m_nEntries);
        return false;
    }

    // Only the first piece starts the variable; if that fails, Write is not reached.
    return (pOpen || m_pTree->StartVariable(variableIndex, error)) && m_pTree->Write(variableIndex, values, error);
}

bool Hdf5TreeWriter::EndTree(std::string &error)
{
    if (!m_pTree)
    {
        error = "no tree is being written";
        return false;
    }

    // Takes the tree out of the writer, so whether this succeeds or fails its handles close on
    // return and another tree can be begun.
    const std::unique_ptr<OpenTree> pTree(std::move(m_pTree));
    WrittenTree written{pTree->m_tree, {}};

    for (std::size_t index = 0; index < pTree->m_variables.size(); ++index)
    {
        const VariableDescription &variable(pTree->m_tree.m_variables[index]);

        // A variable of a tree without entries is given no values; its empty dataset is made here.
        if (!pTree->m_variables[index] &&
            (!pTree->StartVariable(index, error) || !pTree->Write(index, TreeVariable(variable.m_name, variable.m_type, 0), error)))
            return false;

        const OpenVariable &open(*pTree->m_variables[index]);

        // Catches variables that were cut short as well as those never given values: in a tree
        // with 10 entries, the empty write above leaves such a variable at 0 of 10.
        if (!open.m_isDone)
        {
            error = "variable \"" + variable.m_name + "\" was given " + std::to_string(open.m_nWritten) + " of the tree's " +
                    std::to_string(pTree->m_tree.m_nEntries) + " entries";
            return false;
        }

        written.m_hashes[variable.m_name] = open.m_hash;
    }

    m_writtenTrees.push_back(std::move(written));
    return true;
}

bool Hdf5TreeWriter::CloseFile(const Heartbeat &heartbeat, std::string &error)
{
    if (!m_pFile || m_pTree)
    {
        error = m_pFile ? "a tree is still being written" : "no file is open";
        return false;
    }

    // From here on the writer counts as having no open file, whatever the result.
    const std::unique_ptr<Hdf5Handle> pFile(std::move(m_pFile));

    if (!pFile->Close())
    {
        this->ReleaseFile();
        error = DescribeHdf5Failure(m_isUpdate ? "cannot finish the existing file" : "cannot finish the file");
        return false;
    }

    heartbeat();
    // The descriptor must stay open until the reading is over, because m_path may be its /proc
    // entry. A new file is not read back.
    const bool isSaved(!m_isUpdate || this->ReadsBack(heartbeat, error));
    this->ReleaseFile();
    return isSaved;
}

bool Hdf5TreeWriter::ReadsBack(const Heartbeat &heartbeat, std::string &error) const
{
    // libhdf5 can accept writing into a damaged file and leave a tree that cannot be read, which must not count as saved.
    const Hdf5Handle file(H5Fopen(m_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    const std::string failure("the tree written into the existing file does not read back");

    if (!file.IsValid())
    {
        error = DescribeHdf5Failure(failure);
        return false;
    }

    for (const WrittenTree &written : m_writtenTrees)
    {
        bool isTree(false);
        TreeDescription tree;
        std::string readError;

        if (!Hdf5TreeReader::DescribeTree(file.Get(), written.m_tree.m_name, isTree, tree, readError) || !isTree)
        {
            error = failure + " (" + (isTree ? readError : "tree \"" + written.m_tree.m_name + "\" is not in the file") + ")";
            return false;
        }

        std::map<std::string, EntryHash> hashes;
        // Looks variables up by name, as the two lists may be ordered differently; a type that
        // differs counts as a difference just like a missing name.
        const auto isSameVariable = [&](const VariableDescription &variable)
        {
            const auto iter(std::find_if(written.m_tree.m_variables.begin(), written.m_tree.m_variables.end(),
                                         [&](const VariableDescription &other) { return other.m_name == variable.m_name; }));
            return (written.m_tree.m_variables.end() != iter) && (iter->m_type == variable.m_type);
        };

        bool isSame((tree.m_nEntries == written.m_tree.m_nEntries) &&
                    (tree.m_variables.size() == written.m_tree.m_variables.size()) &&
                    std::all_of(tree.m_variables.begin(), tree.m_variables.end(), isSameVariable));

        // Gives every variable a hash before any reading, so that a tree without entries, for
        // which the loop below never runs, still compares equal to what was written.
        for (const VariableDescription &variable : tree.m_variables)
            hashes[variable.m_name] = EntryHash();

        Hdf5TreeReader reader(file.Get(), tree);

        // Skipped when the descriptions already differ. For 100000 entries it reads 65536 and then
        // 34464.
        for (std::uint64_t first = 0; isSame && (first < tree.m_nEntries); first += WRITE_BATCH_SIZE)
        {
            Tree batch(tree.m_name);

            if (!reader.Read(first, static_cast<std::size_t>(std::min<std::uint64_t>(WRITE_BATCH_SIZE, tree.m_nEntries - first)),
                             batch, readError))
            {
                error = failure + " (" + readError + ")";
                return false;
            }

            // These batches need not match the pieces given to WriteValues; EntryHash gives the
            // same result however the entries are cut.
            for (const TreeVariable &variable : batch.GetVariables())
                hashes[variable.GetName()].Add(variable);

            heartbeat();
        }

        if (!isSame || (hashes != written.m_hashes))
        {
            error = "the tree written into the existing file reads back with other values";
            return false;
        }
    }

    return true;
}

} // namespace kestova
