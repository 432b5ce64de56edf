/*
 * Puts TreeFileProcess through its work: a separate program lists, reads and writes HDF5 tree
 * files for the caller, so that a crash or a hang there comes back as an error. For reading, the
 * fixture saves a small tree through the monitoring API and the process hands its entries to a
 * consumer batch by batch. For writing, a file goes through CreateFile or UpdateFile, then
 * BeginTree, WriteEntries and EndTree or a single WriteTree, then CloseFile, and TreeFileReader
 * checks the result. The last tests watch the program itself: how its failures are told apart, and
 * which descriptors and process group it has.
 */
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "TreeFileProcess.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

// The build has to define BRELLIS_SOURCE_DIR as a string; the Python script and the crashing file
// are found below it.
const std::string TEST_SOURCE_DIR(std::string(BRELLIS_SOURCE_DIR) + "/tests/monitoring");
// For the tests that expect no stall. The test that provokes one passes 0.5 instead, so as not to
// wait this long.
const double STALL_SECONDS(10.);

/// What a listing says of a tree: "T 5: e vector<float>, n int".
std::string Describe(const TreeDescription &tree)
{
    // A tree without variables gives just "T 5:", with no space after the colon.
    std::string text(tree.m_name + " " + std::to_string(tree.m_nEntries) + ":");

    // The first variable is recognised by its address, so the loop has to go by reference: a copy
    // would never have the address of front(). On an empty list the body does not run, and front()
    // is not called.
    for (const VariableDescription &variable : tree.m_variables)
        text += std::string((&variable == &tree.m_variables.front()) ? " " : ", ") + variable.m_name + " " +
                TreeVariable::GetTypeName(variable.m_type);

    return text;
}

// Keeps the order of the listing, so a comparison with the expected texts checks the order of the
// trees too.
std::vector<std::string> Describe(const std::vector<TreeDescription> &trees)
{
    std::vector<std::string> texts;

    for (const TreeDescription &tree : trees)
        texts.push_back(Describe(tree));

    return texts;
}

/// A file whose one group "T" says it is a tree of 3 entries, holding the dataset given (made by makeDataset).
template <typename MAKE>
void WriteTreeWithDataset(const std::string &fileName, const MAKE &makeDataset)
{
    // H5F_ACC_TRUNC replaces whatever file an earlier case left at this name.
    const hid_t fileId(H5Fcreate(fileName.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    const hid_t groupId(H5Gcreate2(fileId, "T", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    const hid_t scalarSpace(H5Screate(H5S_SCALAR));
    const hid_t attributeId(H5Acreate2(groupId, "entries", H5T_STD_U64LE, scalarSpace, H5P_DEFAULT, H5P_DEFAULT));
    // The length that a column has to have: the cases below offer a dataset of 3 rows but two
    // dimensions, and one of 2 rows.
    const std::uint64_t nEntries(3);
    H5Awrite(attributeId, H5T_NATIVE_UINT64, &nEntries);
    // makeDataset has to close every identifier it opens. HDF5 keeps a file open as long as an
    // object in it is, so a forgotten one would leave the file unfinished when the program comes
    // to read it.
    makeDataset(groupId);
    H5Aclose(attributeId);
    H5Sclose(scalarSpace);
    H5Gclose(groupId);
    H5Fclose(fileId);
}

// The rank may be 1 or 2, as dims holds two lengths: rank 1 uses the first alone and gives a
// column, rank 2 gives length x 2 values.
void MakeDataset(const hid_t groupId, const int rank, const hsize_t length, const hid_t type)
{
    const hsize_t dims[2] = {length, 2};
    const hid_t spaceId(H5Screate_simple(rank, dims, nullptr));
    // No values are written. The files made with this are to be refused for the shape of "v",
    // before its contents matter.
    H5Dclose(H5Dcreate2(groupId, "v", type, spaceId, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Sclose(spaceId);
}

/// A file opened for the program to write, as the library opens its working files: made if missing, never through a
/// link. Closed when it goes.
class OpenFile
{
public:
    // There is no O_TRUNC, so an existing file keeps its contents, which UpdateFile depends on.
    // With O_NOFOLLOW the open fails if the last part of the name is a link, and O_CLOEXEC keeps a
    // program started later from inheriting the descriptor.
    explicit OpenFile(const std::string &fileName) :
        m_name(fileName), m_fd(open(fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644))
    {
        // A constructor cannot use the ASSERT macros, which return from the function; after a
        // failed open the test goes on with -1.
        EXPECT_GE(m_fd, 0) << fileName;
    }

    // A copy would close the same descriptor a second time, by when the number may belong to
    // another file.
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile() { close(m_fd); }

    // The descriptor is lent: this object still closes it, so the caller must not.
    int GetFd() const { return m_fd; }
    const std::string &GetName() const { return m_name; }

private:
    std::string m_name;
    int m_fd;
};

// googletest builds a new fixture for each test, so each has its own directory object and starts
// with an empty error.
class TreeFileProcessTest : public testing::Test
{
protected:
    /// Saves the tree "T" of five entries: "n" 0 to 4, "e" that many energies 0.5, 1.5..., "d" n / 4.
    void SaveFiveEntries(const std::string &fileName)
    {
        // Trees belong to their Kestova instance, so one of its own lets this be called repeatedly
        // in a test without entries piling up.
        Kestova kestova;

        for (int n = 0; n < 5; ++n)
        {
            // New for each entry, so that entry 0 has an empty vector and entry 3 has {0.5, 1.5,
            // 2.5}.
            std::vector<float> energies;

            for (int i = 0; i < n; ++i)
                energies.push_back(i + 0.5f);

            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "n", n);
            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "e", &energies);
            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "d", n / 4.);
            KestovaMonitoringApi::FillTree(kestova, "T");
        }

        // "RECREATE" replaces a file already there, which callers use to restore a file they have
        // damaged or to start a new pass.
        KestovaMonitoringApi::SaveTree(kestova, "T", fileName, "RECREATE");
        KestovaMonitoringApi::Release(kestova);
    }

    ScratchDirectory m_directory;
    // Shared by the calls of a test, so it has to be compared before the next call that may write
    // to it.
    std::string m_error;
};

} // namespace

TEST_F(TreeFileProcessTest, ListsTheTreesOfAnyHdf5FileAndReadsARangeOfEntriesInBatches)
{
    const std::string command("/usr/bin/python3 " + TEST_SOURCE_DIR + "/make_foreign_tree_files.py " + m_directory.GetPath());
    // Without the script's files the cases below mean nothing, so the test ends here if it fails.
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    const std::string fileName(m_directory / "trees.h5");
    this->SaveFiveEntries(fileName);

    // A user block, links of every kind and groups that are no trees are passed over; only trees are listed.
    TreeFileProcess process(STALL_SECONDS);
    // "trees.h5" is listed as d, e, n although its variables were set in the order n, e, d: the
    // listing goes by name.
    const std::vector<std::tuple<std::string, std::vector<std::string>>> cases{
        {"foreign.h5", {"T 1: old int"}}, {"nested.h5", {}}, {"trees.h5", {"T 5: d double, e vector<float>, n int"}}};

    for (const auto &[name, expected] : cases)
    {
        std::vector<TreeDescription> trees;
        // One process answers for all three files in turn, and for the reads that follow.
        EXPECT_TRUE(process.ListTrees(m_directory / name, trees, m_error)) << m_error;
        EXPECT_EQ(expected, Describe(trees)) << name;
    }

    // Entries 1 to 3, two at a time; a batch holds every variable, in the order of their names.
    std::vector<std::uint64_t> firsts;
    std::vector<int> counts;
    std::vector<float> energies;
    std::vector<std::uint64_t> offsets;
    std::vector<double> doubles;
    // Appends what each batch holds, so that the vectors show the whole range at the end, and
    // notes the entry at which each batch starts.
    const auto collect = [&](const Tree &batch, const std::uint64_t first, std::string &)
    {
        firsts.push_back(first);
        EXPECT_EQ(3u, batch.GetVariables().size());
        EXPECT_EQ("T", batch.GetName());
        // Taken by position: in the order of names, 0 is "d", 1 is "e" and 2 is "n".
        const TreeVariable &d(batch.GetVariables()[0]), &e(batch.GetVariables()[1]), &n(batch.GetVariables()[2]);
        EXPECT_EQ(batch.GetNEntries(), n.GetNEntries());
        doubles.insert(doubles.end(), d.GetDoubleValues().begin(), d.GetDoubleValues().end());
        energies.insert(energies.end(), e.GetFloatValues().begin(), e.GetFloatValues().end());
        offsets.insert(offsets.end(), e.GetOffsets().begin(), e.GetOffsets().end());
        counts.insert(counts.end(), n.GetIntValues().begin(), n.GetIntValues().end());
        // True asks for the next batch.
        return true;
    };

    // From entry 1, three entries, at most two a batch: the consumer is called for entries 1 and
    // 2, then for entry 3 alone.
    ASSERT_TRUE(process.ReadEntries(fileName, "T", 1, 3, 2, collect, m_error)) << m_error;
    EXPECT_EQ((std::vector<std::uint64_t>{1, 3}), firsts);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), counts);
    EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}), doubles);
    // Entry 1 gives {0.5}, entry 2 {0.5, 1.5} and entry 3 {0.5, 1.5, 2.5}.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 1.5f, 0.5f, 1.5f, 2.5f}), energies);
    // Offsets count from the start of their own batch and are one more than its entries: lengths 1
    // and 2 give 0, 1, 3, and the second batch, of length 3, begins again with 0, 3.
    EXPECT_EQ((std::vector<std::uint64_t>{0, 1, 3, 0, 3}), offsets);

    // Beyond the last entry there is nothing to read, which is no error; a consumer that fails stops the reading.
    firsts.clear();
    // The tree has entries 0 to 4, so 5 is the first number past its end. The emptied firsts shows
    // that the consumer was not called at all.
    EXPECT_TRUE(process.ReadEntries(fileName, "T", 5, 10, 2, collect, m_error)) << m_error;
    EXPECT_TRUE(firsts.empty());
    EXPECT_FALSE(process.ReadEntries(
        fileName, "T", 0, 5, 1,
        [](const Tree &, const std::uint64_t, std::string &error)
        {
            error = "enough";
            return false;
        },
        m_error));
    // The consumer's own text reaches the caller unchanged.
    EXPECT_EQ("enough", m_error);
    counts.clear();
    const auto collectOld = [&](const Tree &batch, const std::uint64_t, std::string &)
    {
        counts.insert(counts.end(), batch.GetVariables().front().GetIntValues().begin(),
                      batch.GetVariables().front().GetIntValues().end());
        return true;
    };
    EXPECT_TRUE(process.ReadEntries(m_directory / "foreign.h5", "T", 0, 1, 1, collectOld, m_error)) << m_error;
    EXPECT_EQ(std::vector<int>{7}, counts);
}

TEST_F(TreeFileProcessTest, EveryFailureOfLibhdf5IsAnErrorNamingWhatCannotBeRead)
{
    const std::string fileName(m_directory / "file.h5");
    // Every case makes its own state at the one shared name, and its function runs in the loop
    // below, not while this table is built.
    const std::vector<std::tuple<std::string, std::function<void()>, std::string>> cases{
        {"not HDF5", [&]() { WriteWholeFile(fileName, "detector notes\n"); }, "not an HDF5 file"},
        {"missing", [&]() { std::filesystem::remove(fileName); }, "cannot be opened ("},
        {"cut short",
         [&]()
         {
             // The first 3000 bytes still hold the HDF5 superblock, which records the full length
             // of the file. The file is therefore recognised as HDF5 and refused as truncated, not
             // as something else.
             this->SaveFiveEntries(fileName);
             WriteWholeFile(fileName, ReadWholeFile(fileName).substr(0, 3000));
         },
         "cannot be opened (truncated file"},
        {"a variable of two dimensions",
         [&]() { WriteTreeWithDataset(fileName, [](const hid_t groupId) { MakeDataset(groupId, 2, 3, H5T_STD_I32LE); }); },
         "tree \"T\": variable \"v\" is not a column of 3 ints, floats or doubles, or arrays of them"},
        {"a variable of other length",
         [&]() { WriteTreeWithDataset(fileName, [](const hid_t groupId) { MakeDataset(groupId, 1, 2, H5T_IEEE_F64LE); }); },
         "tree \"T\": variable \"v\" is not a column of 3"},
        {"a variable that is a group",
         [&]() { WriteTreeWithDataset(fileName, [](const hid_t groupId) { H5Gclose(H5Gcreate2(groupId, "v", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT)); }); },
         "tree \"T\": variable \"v\" cannot be opened as a dataset ("}};

    for (const auto &[description, make, message] : cases)
    {
        SCOPED_TRACE(description);
        make();
        // A new process for each case, so that GetFailure cannot answer with the failure of the
        // case before.
        TreeFileProcess process(STALL_SECONDS);
        std::vector<TreeDescription> trees;
        EXPECT_FALSE(process.ListTrees(fileName, trees, m_error));
        EXPECT_EQ(TreeFileProcess::REFUSED, process.GetFailure());
        // Position 0 means that the error begins with the message; an error without it gives npos
        // and fails as well.
        EXPECT_EQ(0u, m_error.find(message)) << m_error;
        EXPECT_EQ(std::string::npos, m_error.find('\n')) << m_error;
        // The consumer accepts everything, so the failure has to come from the file. The same
        // process is used again after its refusal and has to give the same reason.
        EXPECT_FALSE(process.ReadEntries(fileName, "T", 0, 3, 3, [](const Tree &, std::uint64_t, std::string &) { return true; },
                                         m_error));
        EXPECT_EQ(0u, m_error.find(message)) << m_error;
    }

    this->SaveFiveEntries(fileName);
    TreeFileProcess process(STALL_SECONDS);
    // Here the file is sound and only the name is wrong, which gets a message of its own.
    EXPECT_FALSE(process.ReadEntries(fileName, "U", 0, 3, 3, [](const Tree &, std::uint64_t, std::string &) { return true; },
                                     m_error));
    EXPECT_EQ("the file holds no tree \"U\"", m_error);
}

TEST_F(TreeFileProcessTest, WritesATreeFromBatchesOfEntriesAndReplacesItInAnExistingFile)
{
    const std::string fileName(m_directory / "merged.h5");
    // What BeginTree is told before any entry comes: the name, the number of entries and the type
    // of every variable. The batches have to add up to those 5 entries.
    const TreeDescription description{"T", 5, {{"n", TreeVariable::INT}, {"e", TreeVariable::FLOAT_VECTOR}, {"late", TreeVariable::DOUBLE}}};

    // Two batches as two slices would give them: the first without "late", which gets 0 there.
    std::vector<Tree> batches{Tree("T"), Tree("T")};
    std::string error;

    for (int n = 0; n < 5; ++n)
    {
        // Entries 0 to 2 go to the first batch, 3 and 4 to the second.
        Tree &batch(batches[n < 3 ? 0 : 1]);
        EXPECT_TRUE(batch.SetVariable("n", TreeVariable::INT, n, error));
        // Entry n holds n times the value 1.5 n: none for 0, {1.5} for 1, {3, 3} for 2.
        EXPECT_TRUE(batch.SetVariable("e", TreeVariable::FLOAT_VECTOR, std::vector<float>(n, n * 1.5f), error));

        if (n >= 3)
        {
            EXPECT_TRUE(batch.SetVariable("late", TreeVariable::DOUBLE, n * 0.25, error));
        }

        batch.Fill();
    }

    {
        // The block ends the process and closes both descriptors before the file is read back.
        TreeFileProcess process(STALL_SECONDS);
        const OpenFile file(fileName), shortFile(m_directory / "short.h5");
        // The steps have to come in this order, and && stops at the first that fails, so m_error
        // still tells of that one.
        EXPECT_TRUE(process.CreateFile(file.GetFd(), fileName, m_error) && process.BeginTree(description, m_error) &&
                    process.WriteEntries(batches[0], m_error) && process.WriteEntries(batches[1], m_error) &&
                    process.EndTree(m_error) && process.CloseFile(m_error))
            << m_error;

        // A tree that is given fewer or more entries than it said it has is refused.
        const TreeDescription two{"U", 2, {{"n", TreeVariable::INT}}};
        Tree three("U");

        for (int n = 0; n < 3; ++n)
        {
            EXPECT_TRUE(three.SetVariable("n", TreeVariable::INT, n, error));
            three.Fill();
        }

        // The same process takes a second file once the first is closed.
        EXPECT_TRUE(process.CreateFile(shortFile.GetFd(), shortFile.GetName(), m_error) && process.BeginTree(two, m_error))
            << m_error;
        // All three entries are refused together, not just the third: EndTree then counts 0 of 2,
        // not 2 of 2.
        EXPECT_FALSE(process.WriteEntries(three, m_error));
        EXPECT_EQ("variable \"n\" is given more entries than the tree's 2", m_error);
        EXPECT_FALSE(process.EndTree(m_error));
        EXPECT_EQ("variable \"n\" was given 0 of the tree's 2 entries", m_error);
    }

    // Reads with TreeFileReader and not through the process under test, so that a mistake made
    // alike in writing and reading would show.
    const auto check = [&](const std::string &name)
    {
        const TreeFileReader reader(name);
        EXPECT_EQ(5u, reader.GetNEntries("T"));
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), reader.ReadScalars<int>("T/n", H5T_NATIVE_INT));
        // Entries 0 to 2 come from the batch without "late" and read as 0; entries 3 and 4 give 3
        // x 0.25 and 4 x 0.25.
        EXPECT_EQ((std::vector<double>{0., 0., 0., 0.75, 1.}), reader.ReadScalars<double>("T/late", H5T_NATIVE_DOUBLE));
        EXPECT_EQ((std::vector<std::vector<float>>{{}, {1.5f}, {3.f, 3.f}, {4.5f, 4.5f, 4.5f}, {6.f, 6.f, 6.f, 6.f}}),
                  reader.ReadVectors<float>("T/e", H5T_NATIVE_FLOAT));
    };
    check(fileName);

    // Into the existing file: "T" again, whose earlier copy goes, and "U" beside it; both read back at the close.
    Tree other("U");
    EXPECT_TRUE(other.SetVariable("x", TreeVariable::INT_VECTOR, std::vector<int>{7, 8}, error));
    other.Fill();
    TreeFileProcess process(STALL_SECONDS);
    const OpenFile file(fileName);
    // UpdateFile takes the place of CreateFile. WriteTree writes a tree held whole in memory in
    // one call, without BeginTree and EndTree.
    EXPECT_TRUE(process.UpdateFile(file.GetFd(), fileName, m_error) && process.BeginTree(description, m_error) &&
                process.WriteEntries(batches[0], m_error) && process.WriteEntries(batches[1], m_error) &&
                process.EndTree(m_error) && process.WriteTree(other, m_error) && process.CloseFile(m_error))
        << m_error;
    check(fileName);
    EXPECT_EQ((std::vector<std::string>{"T", "U"}), TreeFileReader(fileName).GetTopLevelNames());
    EXPECT_EQ((std::vector<std::vector<int>>{{7, 8}}), TreeFileReader(fileName).ReadVectors<int>("U/x", H5T_NATIVE_INT));
}

TEST_F(TreeFileProcessTest, WritesTheFileOfItsDescriptorWhenALinkToAnotherFileTakesItsName)
{
    // Someone who may rename files in the folder swaps a link to another file of this user's in at the working file's
    // name after it was opened: the program still writes the file opened, and the link's target stays as it was.
    const std::string victimName(m_directory / "victim.h5"), workingName(m_directory / ".trees.h5.tmp-abcdef"),
        movedName(m_directory / "moved.h5");
    Tree tree("U");
    EXPECT_TRUE(tree.SetVariable("x", TreeVariable::INT, 7, m_error));
    tree.Fill();

    for (const bool isUpdate : {false, true})
    {
        SCOPED_TRACE(isUpdate ? "update" : "create");
        // Written anew in each pass, before its bytes are taken for the comparison.
        this->SaveFiveEntries(victimName);
        const std::string victimBytes(ReadWholeFile(victimName));
        std::filesystem::remove(movedName);

        if (isUpdate)
            std::filesystem::copy_file(victimName, workingName, std::filesystem::copy_options::overwrite_existing);

        // Has to come before the link is put in place, as O_NOFOLLOW would refuse the link. The
        // create pass makes an empty file here, the update pass opens the copy.
        const OpenFile file(workingName);
        // Renaming does not touch an open descriptor: it still refers to the same file, which is
        // now found at movedName.
        std::filesystem::rename(workingName, movedName);
        std::filesystem::create_symlink(victimName, workingName);

        TreeFileProcess process(STALL_SECONDS);
        // The name handed over is a link to the victim by now, so a program that opened its file
        // by name would change the victim.
        EXPECT_TRUE((isUpdate ? process.UpdateFile(file.GetFd(), workingName, m_error)
                              : process.CreateFile(file.GetFd(), workingName, m_error)) &&
                    process.WriteTree(tree, m_error) && process.CloseFile(m_error))
            << m_error;
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(victimBytes == ReadWholeFile(victimName)) << "the link's target was written";
        // The update pass started from a copy of the victim and keeps its "T"; the create pass has
        // "U" alone.
        EXPECT_EQ(isUpdate ? (std::vector<std::string>{"T", "U"}) : (std::vector<std::string>{"U"}),
                  TreeFileReader(movedName).GetTopLevelNames());
        EXPECT_EQ(std::vector<int>{7}, TreeFileReader(movedName).ReadScalars<int>("U/x", H5T_NATIVE_INT));
        // Removes the link, not its target. Left there, it would lead the next pass's copy_file
        // back to the victim.
        std::filesystem::remove(workingName);
    }
}

TEST_F(TreeFileProcessTest, CrashStallAndRefusalEndOnlyTheirRequest)
{
    const std::string fifoName(m_directory / "fifo.h5"), textName(m_directory / "notes.h5"), treeName(m_directory / "trees.h5");
    ASSERT_EQ(0, mkfifo(fifoName.c_str(), 0600));
    WriteWholeFile(textName, "detector notes, not a tree file\n");
    this->SaveFiveEntries(treeName);

    // Opening a FIFO that nobody writes blocks libhdf5 for ever.
    const std::vector<std::tuple<const char *, std::string, TreeFileProcess::Failure, std::string>> cases{
        {"refused", textName, TreeFileProcess::REFUSED, "not an HDF5 file"},
        {"crashing", TEST_SOURCE_DIR + "/files/crashing.h5", TreeFileProcess::CRASHED, "it crashed (Segmentation fault)"},
        {"stalling", fifoName, TreeFileProcess::TIMED_OUT, "it made no progress for 1 s and was stopped"}};

    for (const auto &[description, fileName, failure, message] : cases)
    {
        SCOPED_TRACE(description);
        // A limit of half a second is reported as "1 s" in the message expected above.
        TreeFileProcess process(0.5);
        std::vector<TreeDescription> trees;
        EXPECT_FALSE(process.ListTrees(fileName, trees, m_error));
        EXPECT_EQ(failure, process.GetFailure());
        EXPECT_EQ(message, m_error);

        // A refusal leaves the program at work; a crash or a stall ends it, and what follows is refused at once.
        const bool isListed(process.ListTrees(treeName, trees, m_error));
        // The second request, for a good file, tells the cases apart: it succeeds after REFUSED
        // and fails after CRASHED and TIMED_OUT.
        EXPECT_EQ(TreeFileProcess::REFUSED == failure, isListed) << m_error;
        EXPECT_EQ(isListed ? 1u : 0u, trees.size());
    }

    // The second argument names the program to start, and the scratch directory holds none of that
    // name. The failure is seen at the first request.
    TreeFileProcess missing(0.5, m_directory / "kestova-tree-file");
    std::vector<TreeDescription> trees;
    EXPECT_FALSE(missing.ListTrees(treeName, trees, m_error));
    EXPECT_EQ(TreeFileProcess::NOT_STARTED, missing.GetFailure());
    EXPECT_EQ("the tree-file program \"" + m_directory / "kestova-tree-file" + "\" cannot be started: No such file or directory",
              m_error);
}

TEST_F(TreeFileProcessTest, ProgramInheritsOnlyItsSocketAndStandardErrorAndHasAProcessGroupOfItsOwn)
{
    // A descriptor that this process leaves open across exec, as a library opening a file carelessly would.
    const int strayFd(open((m_directory / "stray.txt").c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_GE(strayFd, 0);
    const std::string fifoName(m_directory / "fifo.h5");
    ASSERT_EQ(0, mkfifo(fifoName.c_str(), 0600));

    // The program blocks opening the FIFO until it is opened for writing here.
    TreeFileProcess process(STALL_SECONDS);
    std::string listError;
    // ListTrees does not return while the program is blocked, so it needs a thread of its own.
    // listError belongs to that thread until the join.
    std::thread listing(
        [&]()
        {
            std::vector<TreeDescription> trees;
            process.ListTrees(fifoName, trees, listError);
        });

    pid_t programPid(-1);

    // Up to 500 looks, 10 ms apart, as the program takes a moment to start.
    for (int attempt = 0; (programPid < 0) && (attempt < 500); ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

        for (const auto &entry : std::filesystem::directory_iterator("/proc"))
        {
            const std::string status(ReadWholeFile(entry.path() / "status"));

            // Linux cuts the name in /proc to 15 characters, hence "kestova-tree-fi". A child that
            // has been forked but does not run the program yet still has this process's name and
            // is not taken. The newline after the parent's number keeps 12 from matching 123.
            if ((status.find("Name:\tkestova-tree-fi") == 0) &&
                (status.find("\nPPid:\t" + std::to_string(getpid()) + "\n") != std::string::npos))
                programPid = std::stoi(entry.path().filename().string());
        }
    }

    ASSERT_GT(programPid, 0);
    std::map<int, std::string> descriptors;
    std::vector<int> numbers;

    // The program is still waiting in its open of the FIFO, so the FIFO has no descriptor yet and
    // is not among these.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(programPid) + "/fd"))
    {
        numbers.push_back(std::stoi(entry.path().filename().string()));
        descriptors[numbers.back()] = std::filesystem::read_symlink(entry.path()).string();
    }

    // A directory is read in no particular order, and the comparison below needs the numbers
    // ascending.
    std::sort(numbers.begin(), numbers.end());

    // A group whose number is the program's own pid is led by it. Signals sent to this test's
    // group, such as an interrupt from the terminal, do not reach it.
    EXPECT_EQ(getpgid(programPid), programPid);
    EXPECT_NE(getpgrp(), programPid);
    // Opening the other end lets the program's open return. Closing it at once leaves the program
    // an empty stream, which is no HDF5 file, so the listing ends with an error.
    const int writer(open(fifoName.c_str(), O_WRONLY));
    close(writer);
    listing.join();
    // Open from before the program was started until now, so it would have shown among the numbers
    // had it been inherited.
    close(strayFd);

    EXPECT_NE("", listError);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), numbers) << testing::PrintToString(descriptors);
    EXPECT_EQ("/dev/null", descriptors[0]);
    EXPECT_EQ("/dev/null", descriptors[1]);
    // Linux shows a socket's link as "socket:" and a number that differs from run to run, so just
    // the beginning is compared.
    EXPECT_EQ(0u, descriptors[3].find("socket:")) << descriptors[3];
}
