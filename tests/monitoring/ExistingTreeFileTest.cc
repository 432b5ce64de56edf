/*
 * Saves trees through KestovaMonitoringApi onto files that already exist, then checks what became
 * of the file, of its other contents and of the messages on stderr. The fixture fills one entry of
 * "T" before each test, and its Save returns the captured stderr, so an empty string stands for a
 * save without complaint. One test compares files made by h5py before and after three saves, one
 * feeds in unreadable or unsuitable files and expects the tree in a second file, and one saves
 * through a symbolic link. Saving must leave the tree in memory, because the same filled entry is
 * saved again and again.
 */
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

const std::string TEST_SOURCE_DIR(std::string(BRELLIS_SOURCE_DIR) + "/tests/monitoring");

/// Saves of one tree "T" with one entry onto files that are already there, made by h5py or damaged.
class ExistingTreeFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<float> energies{1.5f, 2.5f};
        KestovaMonitoringApi::SetTreeVariable(m_kestova, "T", "nClusters", 2);
        KestovaMonitoringApi::SetTreeVariable(m_kestova, "T", "clusterEnergies", &energies);
        // The entry is filled while energies is still in scope. The saves come after SetUp has
        // returned and must still write 1.5 and 2.5.
        KestovaMonitoringApi::FillTree(m_kestova, "T");
    }

    void TearDown() override { KestovaMonitoringApi::Release(m_kestova); }

    // Saves with "UPDATE" and gives back what the save wrote to stderr, so that a test can compare
    // the whole message.
    std::string Save(const std::string &treeName, const std::string &fileName)
    {
        testing::internal::CaptureStderr();
        KestovaMonitoringApi::SaveTree(m_kestova, treeName, fileName, "UPDATE");
        return testing::internal::GetCapturedStderr();
    }

    /// Writes foreign.h5 and nested.h5 (see make_foreign_tree_files.py) into the scratch folder.
    void MakeForeignFiles() const
    {
        const std::string command("/usr/bin/python3 " + TEST_SOURCE_DIR + "/make_foreign_tree_files.py " + m_directory.GetPath());
        // A failed ASSERT leaves this helper but not the test that called it; gtest allows ASSERT
        // here because the function returns void.
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    Kestova m_kestova;
    ScratchDirectory m_directory;
};

} // namespace

TEST_F(ExistingTreeFileTest, ForeignFileKeepsEverythingButTheSavedTrees)
{
    this->MakeForeignFiles();
    // "U" is filled once, ahead of the loop, and saved into both files. The reader expects a
    // single 0.25 each time.
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "U", "value", 0.25);
    KestovaMonitoringApi::FillTree(m_kestova, "U");

    for (const std::string name : {"foreign.h5", "nested.h5"})
    {
        SCOPED_TRACE(name);
        const std::string fileName(m_directory / name), before(m_directory / ("before-" + name));
        // The copy has to be taken before the first save, as it is what the check script compares
        // the saved file with.
        std::filesystem::copy_file(fileName, before);

        // The first save replaces foreign.h5's own "T", the second adds "U", the third replaces the first's "T".
        EXPECT_EQ("", this->Save("T", fileName));
        EXPECT_EQ("", this->Save("U", fileName));
        EXPECT_EQ("", this->Save("T", fileName));

        // The / binds tighter than the +, so the redirection is joined to the folder as part of
        // the file name: the shell sees "> folder/check.txt 2>&1". The second round overwrites the
        // first one's check.txt.
        const std::string command("/usr/bin/python3 " + TEST_SOURCE_DIR + "/check_kept_objects.py " + before + " " + fileName +
                                  " T U > " + m_directory / "check.txt 2>&1");
        EXPECT_EQ(0, std::system(command.c_str())) << ReadWholeFile(m_directory / "check.txt");

        const TreeFileReader reader(fileName);
        // "T" was saved twice, yet one entry is expected: the later save replaces the tree and
        // does not append to it.
        EXPECT_EQ(1u, reader.GetNEntries("T"));
        EXPECT_EQ((std::vector<std::vector<float>>{{1.5f, 2.5f}}),
                  reader.ReadVectors<float>("T/clusterEnergies", H5T_NATIVE_FLOAT));
        EXPECT_EQ(std::vector<double>{0.25}, reader.ReadScalars<double>("U/value", H5T_NATIVE_DOUBLE));
    }

    // The listing is exact, so a temporary or kept file left behind by any of the six saves would
    // fail here.
    EXPECT_EQ((std::vector<std::string>{"before-foreign.h5", "before-nested.h5", "check.txt", "foreign.h5", "nested.h5"}),
              m_directory.ListFiles());
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(m_kestova));
}

TEST_F(ExistingTreeFileTest, DamagedFileIsLeftAsItWasAndTheTreeIsKeptInANewFileBesideIt)
{
    this->MakeForeignFiles();
    const std::string foreign(ReadWholeFile(m_directory / "foreign.h5"));
    // Both files go once the bytes are in memory, because the loop below expects the folder to
    // hold its own two files and nothing else.
    std::filesystem::remove(m_directory / "foreign.h5");
    std::filesystem::remove(m_directory / "nested.h5");

    std::string badSuperblock(foreign);
    // HDF5 looks for its 8-byte signature at 0, 512 and so on, and the version number follows it.
    // Byte 520 is 512 + 8, hence the bad version number expected below.
    badSuperblock[520] = '\x07';

    // A file where a dataset has the tree's name.
    const std::string datasetFileName(m_directory / "dataset.h5");
    {
        const hid_t fileId(H5Fcreate(datasetFileName.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT));
        const hsize_t dims[1] = {3};
        const hid_t spaceId(H5Screate_simple(1, dims, nullptr));
        const hid_t datasetId(H5Dcreate2(fileId, "T", H5T_STD_I32LE, spaceId, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        // This covers the two ids before it as well, since a dataset cannot be created from an
        // invalid file or dataspace.
        ASSERT_GE(datasetId, 0);
        H5Dclose(datasetId);
        H5Sclose(spaceId);
        H5Fclose(fileId);
    }

    // Read after H5Fclose, because HDF5 may hold back data until the file is closed.
    const std::string datasetFile(ReadWholeFile(datasetFileName));
    std::filesystem::remove(datasetFileName);

    // Each case is a description, the bytes of the file and the start of the reason. The reason
    // may stop early, as "(truncated file" does, because it is matched as a prefix.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"not an HDF5 file", "detector notes, not a tree file\n", "the existing file is not an HDF5 file"},
        {"cut short", foreign.substr(0, 6000), "the existing file cannot be opened (truncated file"},
        {"damaged superblock", badSuperblock, "the existing file cannot be opened (bad superblock version number)"},
        // One byte of an object header, which makes libhdf5 crash in H5Fopen.
        {"damaged object header", ReadWholeFile(TEST_SOURCE_DIR + "/files/crashing.h5"),
         "libhdf5 reading the existing file failed: it crashed (Segmentation fault); the file is damaged or of a kind it "
         "cannot read"},
        {"dataset in the tree's place", datasetFile, "the existing file's \"T\" is not a tree (a dataset)"}};

    // The count of failed outputs runs on over all cases, as they share m_kestova: 1 after the
    // first case, 5 after the last.
    unsigned int nFailedOutputs(0);

    for (const auto &[description, bytes, reason] : cases)
    {
        SCOPED_TRACE(description);
        const std::string fileName(m_directory / "trees.h5"), keptFileName(m_directory / "trees.T.h5");
        WriteWholeFile(fileName, bytes);

        const std::string message(this->Save("T", fileName));
        const std::string start("KestovaMonitoringApi::SaveTree: tree \"T\" not saved to file \"" + fileName + "\": " + reason);
        const std::string end("; the file is left as it was; the tree is kept in \"" + keptFileName + "\" instead\n");
        EXPECT_EQ(0u, message.find(start)) << message;
        EXPECT_EQ(message.size() - end.size(), message.rfind(end)) << message;
        // One newline means one line per failure, also where libhdf5 crashed.
        EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
        EXPECT_EQ(++nFailedOutputs, KestovaMonitoringApi::GetNFailedOutputs(m_kestova));

        // Compared inside EXPECT_TRUE, so a failure does not print the binary contents.
        EXPECT_TRUE(bytes == ReadWholeFile(fileName));
        EXPECT_EQ((std::vector<std::string>{"trees.T.h5", "trees.h5"}), m_directory.ListFiles());
        EXPECT_EQ((std::vector<int>{2}), TreeFileReader(keptFileName).ReadScalars<int>("T/nClusters", H5T_NATIVE_INT));
        // Removed so that the next case has to make its own kept file; trees.h5 is simply
        // overwritten.
        std::filesystem::remove(keptFileName);
    }
}

TEST_F(ExistingTreeFileTest, LinkedFileIsWrittenThroughAndKeepsItsModeAndOwner)
{
    std::filesystem::create_directory(m_directory / "data");
    const std::string targetFileName(m_directory / "data/trees.h5"), linkFileName(m_directory / "trees.h5");
    EXPECT_EQ("", this->Save("T", targetFileName));
    // The target is relative, so it is resolved from the folder of the link. The test later checks
    // that this text is unchanged.
    std::filesystem::create_symlink("data/trees.h5", linkFileName);

    // Root can give the file to another user, and the save must give it back.
    const uid_t owner(0 == geteuid() ? 65534 : geteuid());
    ASSERT_EQ(0, chmod(targetFileName.c_str(), 0640));
    // A group of -1 leaves the group alone. Without root the owner is the current user, so the
    // call changes nothing and is allowed.
    ASSERT_EQ(0, chown(targetFileName.c_str(), owner, static_cast<gid_t>(-1)));

    KestovaMonitoringApi::SetTreeVariable(m_kestova, "U", "value", 0.25);
    KestovaMonitoringApi::FillTree(m_kestova, "U");
    EXPECT_EQ("", this->Save("U", linkFileName));

    EXPECT_TRUE(std::filesystem::is_symlink(linkFileName));
    EXPECT_EQ("data/trees.h5", std::filesystem::read_symlink(linkFileName).string());
    EXPECT_EQ((std::vector<std::string>{"T", "U"}), TreeFileReader(targetFileName).GetTopLevelNames());

    struct stat targetStat;
    // stat is called on the target itself, and the mask 07777 drops the file type bits from the
    // mode before it is compared with 0640.
    ASSERT_EQ(0, stat(targetFileName.c_str(), &targetStat));
    EXPECT_EQ(0640u, targetStat.st_mode & 07777);
    EXPECT_EQ(owner, targetStat.st_uid);
    EXPECT_EQ((std::vector<std::string>{"trees.h5"}), ScratchDirectory::ListFilesOf(m_directory / "data"));
}
