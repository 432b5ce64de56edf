/*
 * Checks how trees filled through KestovaMonitoringApi end up in HDF5 files under the options
 * "NEW", "RECREATE" and "UPDATE". A test sets variables, closes each entry with FillTree and
 * saves; the fixture's Save returns what was printed to standard error, where an empty string
 * stands for success. TreeFileReader then reads the file back, and the directory listing shows
 * whether anything else was left behind. A tree stays in its Kestova instance after a save and
 * goes on growing until Release, which several expected values depend on.
 */
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Holds the instance that owns the trees and the directory for the files, both new for each test.
class TreeFileTest : public testing::Test
{
protected:
    // Also runs after the test that has released the instance itself, so a second Release has to
    // be accepted.
    void TearDown() override { KestovaMonitoringApi::Release(m_kestova); }

    /// Fills one entry per count: "nClusters" and a vector of that many energies 1, 2, 3...
    void FillClusterEntries(const std::string &treeName, const std::vector<int> &counts)
    {
        // Adds to the tree of that name if it exists already: {2} and later {4} make a tree of two
        // entries. A count of 0 still sets the vector, as an empty one.
        for (const int count : counts)
        {
            std::vector<float> energies;

            for (int i = 0; i < count; ++i)
                energies.push_back(static_cast<float>(i + 1));

            KestovaMonitoringApi::SetTreeVariable(m_kestova, treeName, "nClusters", count);
            KestovaMonitoringApi::SetTreeVariable(m_kestova, treeName, "clusterEnergies", &energies);
            KestovaMonitoringApi::FillTree(m_kestova, treeName);
        }
    }

    // googletest allows one capture of standard error at a time, so this must not be called while
    // a test captures by itself.
    std::string Save(const std::string &treeName, const std::string &fileName, const std::string &option)
    {
        testing::internal::CaptureStderr();
        KestovaMonitoringApi::SaveTree(m_kestova, treeName, fileName, option);
        return testing::internal::GetCapturedStderr();
    }

    Kestova m_kestova;
    ScratchDirectory m_directory;
};

} // namespace

TEST_F(TreeFileTest, ThreeEventsGiveOneEntryEachWithTheCountAndTheEnergyVector)
{
    this->FillClusterEntries("clusterTree", {2, 0, 5});
    const std::string fileName(m_directory / "trees.h5");
    EXPECT_EQ("", this->Save("clusterTree", fileName, "UPDATE"));

    const TreeFileReader reader(fileName);
    EXPECT_EQ(std::vector<std::string>{"clusterTree"}, reader.GetTopLevelNames());
    EXPECT_EQ(3u, reader.GetNEntries("clusterTree"));
    EXPECT_EQ((std::vector<int>{2, 0, 5}), reader.ReadScalars<int>("clusterTree/nClusters", H5T_NATIVE_INT));
    // The entry with count 0 has to keep its place as an empty vector, or the third would move up
    // to second.
    const std::vector<std::vector<float>> expectedEnergies{{1.f, 2.f}, {}, {1.f, 2.f, 3.f, 4.f, 5.f}};
    EXPECT_EQ(expectedEnergies, reader.ReadVectors<float>("clusterTree/clusterEnergies", H5T_NATIVE_FLOAT));
    EXPECT_TRUE(reader.IsChunkedAndExtendible("clusterTree/nClusters"));
    EXPECT_TRUE(reader.IsChunkedAndExtendible("clusterTree/clusterEnergies"));
    // Also shows that no working file is left beside the result.
    EXPECT_EQ(std::vector<std::string>{"trees.h5"}, m_directory.ListFiles());

    // No modification times, so that the same entries saved at another time give the same bytes.
    const hid_t fileId(H5Fopen(fileName.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));

    for (const char *const pPath : {"clusterTree", "clusterTree/nClusters", "clusterTree/clusterEnergies"})
    {
        H5O_info_t objectInfo;
        ASSERT_GE(H5Oget_info_by_name(fileId, pPath, &objectInfo, H5P_DEFAULT), 0) << pPath;
        // Times are not negative, so a sum of zero means that all four are zero.
        EXPECT_EQ(0, objectInfo.atime + objectInfo.mtime + objectInfo.ctime + objectInfo.btime) << pPath;
    }

    H5Fclose(fileId);
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(m_kestova));
}

TEST_F(TreeFileTest, VariablesNotSetForAnEntryAreWrittenAsZeroOrEmpty)
{
    const std::vector<double> doubles{1., 2.};
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "i", 5);
    // Set again before the entry is filled: the later value counts, so entry 0 gets 1 and not 5.
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "i", 1);
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "dv", &doubles);
    KestovaMonitoringApi::FillTree(m_kestova, "t");

    // A variable that first appears in entry 1 gets 0 for entry 0. "i" and "dv" are not set here
    // and do not carry over from the entry before.
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "d", 2.5);
    KestovaMonitoringApi::FillTree(m_kestova, "t");

    const std::vector<int> ints{7};
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "iv", &ints);
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "f", 1.5f);
    KestovaMonitoringApi::FillTree(m_kestova, "t");

    const std::string fileName(m_directory / "t.h5");
    EXPECT_EQ("", this->Save("t", fileName, "RECREATE"));

    const TreeFileReader reader(fileName);
    // Were values carried over from one entry to the next, this would read 1, 1, 1.
    EXPECT_EQ((std::vector<int>{1, 0, 0}), reader.ReadScalars<int>("t/i", H5T_NATIVE_INT));
    EXPECT_EQ((std::vector<std::vector<double>>{{1., 2.}, {}, {}}), reader.ReadVectors<double>("t/dv", H5T_NATIVE_DOUBLE));
    EXPECT_EQ((std::vector<double>{0., 2.5, 0.}), reader.ReadScalars<double>("t/d", H5T_NATIVE_DOUBLE));
    EXPECT_EQ((std::vector<std::vector<int>>{{}, {}, {7}}), reader.ReadVectors<int>("t/iv", H5T_NATIVE_INT));
    EXPECT_EQ((std::vector<float>{0.f, 0.f, 1.5f}), reader.ReadScalars<float>("t/f", H5T_NATIVE_FLOAT));
}

TEST_F(TreeFileTest, VariableKeepsTheTypeOfItsFirstUse)
{
    // This first value makes "x" an int for good.
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "x", 3);
    testing::internal::CaptureStderr();
    // Refused with a message, and the 3 already set for the open entry stays, as the file shows at
    // the end.
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "t", "x", 4.5f);
    const std::string message(testing::internal::GetCapturedStderr());
    KestovaMonitoringApi::FillTree(m_kestova, "t");

    EXPECT_NE(std::string::npos, message.find("\"x\"")) << message;
    EXPECT_NE(std::string::npos, message.find("it holds int, not float")) << message;

    const std::string fileName(m_directory / "t.h5");
    EXPECT_EQ("", this->Save("t", fileName, "NEW"));
    EXPECT_EQ(std::vector<int>{3}, TreeFileReader(fileName).ReadScalars<int>("t/x", H5T_NATIVE_INT));
}

TEST_F(TreeFileTest, UpdateReplacesTheTreeOfTheSameNameAndKeepsTheOthers)
{
    const std::string fileName(m_directory / "trees.h5");
    this->FillClusterEntries("first", {2, 0, 5});
    EXPECT_EQ("", this->Save("first", fileName, "UPDATE"));
    this->FillClusterEntries("second", {1});
    EXPECT_EQ("", this->Save("second", fileName, "UPDATE"));

    {
        const TreeFileReader reader(fileName);
        EXPECT_EQ((std::vector<std::string>{"first", "second"}), reader.GetTopLevelNames());
        EXPECT_EQ((std::vector<int>{2, 0, 5}), reader.ReadScalars<int>("first/nClusters", H5T_NATIVE_INT));
    }

    this->FillClusterEntries("first", {3});
    EXPECT_EQ("", this->Save("first", fileName, "UPDATE"));

    const TreeFileReader reader(fileName);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), reader.GetTopLevelNames());
    // The tree in memory still had its three entries when the fourth was added, so the save writes
    // all four in place of the old copy. Adding to the copy in the file would have given 2, 0, 5,
    // 2, 0, 5, 3.
    EXPECT_EQ((std::vector<int>{2, 0, 5, 3}), reader.ReadScalars<int>("first/nClusters", H5T_NATIVE_INT));
    EXPECT_EQ((std::vector<std::vector<float>>{{1.f}}), reader.ReadVectors<float>("second/clusterEnergies", H5T_NATIVE_FLOAT));
    EXPECT_EQ(std::vector<std::string>{"trees.h5"}, m_directory.ListFiles());
}

TEST_F(TreeFileTest, UpdateKeepsValuesThatAreNotANumber)
{
    // The tree saved into an existing file is read back before it replaces the file: a NaN reads back as itself.
    const std::string fileName(m_directory / "trees.h5");
    const double notANumber(std::numeric_limits<double>::quiet_NaN());
    const std::vector<float> energies{1.f, std::numeric_limits<float>::quiet_NaN()};
    this->FillClusterEntries("first", {1});
    // Makes the existing file that the second save has to update; saving into a missing file would
    // not take that path.
    EXPECT_EQ("", this->Save("first", fileName, "UPDATE"));
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "second", "mass", notANumber);
    KestovaMonitoringApi::SetTreeVariable(m_kestova, "second", "energies", &energies);
    KestovaMonitoringApi::FillTree(m_kestova, "second");
    EXPECT_EQ("", this->Save("second", fileName, "UPDATE"));

    const TreeFileReader reader(fileName);
    // NaN is not equal to itself, so EXPECT_EQ could not be used; at() throws if the entry is
    // missing.
    EXPECT_TRUE(std::isnan(reader.ReadScalars<double>("second/mass", H5T_NATIVE_DOUBLE).at(0)));
    EXPECT_TRUE(std::isnan(reader.ReadVectors<float>("second/energies", H5T_NATIVE_FLOAT).at(0).at(1)));
    EXPECT_EQ(std::vector<std::string>{"trees.h5"}, m_directory.ListFiles());
}

TEST_F(TreeFileTest, RecreateLeavesOnlyTheSavedTree)
{
    const std::string fileName(m_directory / "trees.h5");
    this->FillClusterEntries("first", {2});
    this->FillClusterEntries("second", {1});
    EXPECT_EQ("", this->Save("first", fileName, "UPDATE"));
    // "first" is still in memory and in the file, and yet is gone afterwards: "RECREATE" writes
    // the named tree alone.
    EXPECT_EQ("", this->Save("second", fileName, "RECREATE"));

    EXPECT_EQ(std::vector<std::string>{"second"}, TreeFileReader(fileName).GetTopLevelNames());
}

TEST_F(TreeFileTest, NewWritesAMissingFileAndRefusesAnExistingOneKeepingTheTreeBesideIt)
{
    const std::string fileName(m_directory / "trees.h5");
    this->FillClusterEntries("first", {2});
    EXPECT_EQ("", this->Save("first", fileName, "NEW"));
    // The whole contents, so that any change by the refused save shows, not just one to the
    // values.
    const std::string before(ReadWholeFile(fileName));

    this->FillClusterEntries("first", {4});
    const std::string message(this->Save("first", fileName, "NEW"));

    EXPECT_NE(std::string::npos, message.find(fileName)) << message;
    // The name beside it has the tree's name before the extension: "trees.h5" and the tree "first"
    // give "trees.first.h5".
    EXPECT_NE(std::string::npos, message.find("the tree is kept in \"" + m_directory / "trees.first.h5" + "\" instead"))
        << message;
    EXPECT_EQ(before, ReadWholeFile(fileName));
    // Both entries are there: the tree had 2 from the first save and got 4 after it.
    EXPECT_EQ((std::vector<int>{2, 4}),
              TreeFileReader(m_directory / "trees.first.h5").ReadScalars<int>("first/nClusters", H5T_NATIVE_INT));
    EXPECT_EQ((std::vector<std::string>{"trees.first.h5", "trees.h5"}), m_directory.ListFiles());
    // Counts as failed although the tree was kept, since the file asked for was not written.
    EXPECT_EQ(1u, KestovaMonitoringApi::GetNFailedOutputs(m_kestova));
}

TEST_F(TreeFileTest, RefusedSaveIsOneLineNamingTheFileAndWritesNothing)
{
    // One refused save: what it is given, and a part of the message that names the reason.
    struct Case
    {
        const char *m_description;
        std::string m_treeName;
        std::string m_fileName;
        std::string m_option;
        std::string m_reason;
    };

    this->FillClusterEntries("tree", {1});
    // A name with a slash is accepted while filling and is refused at the save, as a slash
    // separates groups in an HDF5 path.
    this->FillClusterEntries("bad/name", {1});

    const std::vector<Case> cases{
        {"unknown option", "tree", m_directory / "a.h5", "update", "unknown file option \"update\""},
        {"unknown tree", "other", m_directory / "a.h5", "UPDATE", "no tree of that name"},
        {"missing folder", "tree", m_directory / "missing/a.h5", "UPDATE", "No such file or directory"},
        {"tree name with a slash", "bad/name", m_directory / "a.h5", "UPDATE", "cannot name an HDF5 group"}};

    for (const Case &refusal : cases)
    {
        const std::string message(this->Save(refusal.m_treeName, refusal.m_fileName, refusal.m_option));

        // One newline means one line, whatever the length of the reason.
        EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << refusal.m_description << ": " << message;
        EXPECT_NE(std::string::npos, message.find("\"" + refusal.m_fileName + "\"")) << refusal.m_description << ": " << message;
        EXPECT_NE(std::string::npos, message.find(refusal.m_reason)) << refusal.m_description << ": " << message;
        // Looked at after each case, so a file left by one is not blamed on the next.
        EXPECT_EQ(std::vector<std::string>{}, m_directory.ListFiles()) << refusal.m_description;
    }

    // Every file left unwritten counts; the tree that never existed is no file.
    EXPECT_EQ(cases.size() - 1, KestovaMonitoringApi::GetNFailedOutputs(m_kestova));
}

TEST_F(TreeFileTest, SaveThatFailsWhileWritingIsOneLine)
{
    // 2000 ints and 10000 floats of 4 bytes each are 48000 bytes, far beyond the limit of 4096 set
    // below.
    this->FillClusterEntries("tree", std::vector<int>(2000, 5));
    const std::string fileName(m_directory / "trees.h5");
    int fromChild[2];
    ASSERT_EQ(0, pipe(fromChild));

    // The file-size limit makes HDF5's writes fail with EFBIG, whose message HDF5 spreads over two lines. The child
    // leaves without the exit handlers, where HDF5 would still try to close what it could not finish.
    const pid_t pid(fork());
    ASSERT_GE(pid, 0);

    if (0 == pid)
    {
        // By default this signal ends the process that exceeds the limit. Ignored, it lets the
        // write return EFBIG, which is the failure wanted here.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSizeLimit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
        // Runs in the child, as the limit applies to the process that sets it and would otherwise
        // hold for the tests that follow. The message goes back through the pipe.
        const std::string message(this->Save("tree", fileName, "RECREATE"));
        (void)!write(fromChild[1], message.data(), message.size());
        // Without this the child would go on as a second copy of the test program.
        _exit(0);
    }

    // As long as the parent holds a writing end too, read never reports the end of the data and
    // the loop below would not finish.
    close(fromChild[1]);
    std::string message;
    char buffer[4096];

    // Reads to the end before waiting for the child: a child blocked on a full pipe would never
    // exit.
    for (ssize_t nRead; (nRead = read(fromChild[0], buffer, sizeof(buffer))) > 0;)
        message.append(buffer, static_cast<std::size_t>(nRead));

    close(fromChild[0]);
    int status(0);
    ASSERT_EQ(pid, waitpid(pid, &status, 0));

    EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
    // back() must not be called on an empty string, hence the stand-by character, which fails the
    // comparison.
    EXPECT_EQ('\n', message.empty() ? '\0' : message.back()) << message;
    EXPECT_NE(std::string::npos, message.find("File too large")) << message;
    // A save that breaks off leaves no partial file at the requested name.
    EXPECT_FALSE(std::filesystem::exists(fileName));
}

TEST_F(TreeFileTest, LargeTreeIsWrittenCompletelyAcrossWriteBatches)
{
    const int nEntries(150000);
    std::vector<float> values;

    for (int entry = 0; entry < nEntries; ++entry)
    {
        // Entry 6 holds {6, 6} and every fourth entry is empty, so a shift by one entry or one
        // value shows. A float holds whole numbers of this size exactly.
        values.assign(static_cast<std::size_t>(entry % 4), static_cast<float>(entry));
        KestovaMonitoringApi::SetTreeVariable(m_kestova, "big", "entry", entry);
        KestovaMonitoringApi::SetTreeVariable(m_kestova, "big", "values", &values);
        KestovaMonitoringApi::FillTree(m_kestova, "big");
    }

    const std::string fileName(m_directory / "big.h5");
    EXPECT_EQ("", this->Save("big", fileName, "RECREATE"));

    const TreeFileReader reader(fileName);
    const std::vector<int> entries(reader.ReadScalars<int>("big/entry", H5T_NATIVE_INT));
    const std::vector<std::vector<float>> vectors(reader.ReadVectors<float>("big/values", H5T_NATIVE_FLOAT));
    // These end the test on a short read, as the loop below uses the entry numbers as indices.
    ASSERT_EQ(static_cast<std::size_t>(nEntries), entries.size());
    ASSERT_EQ(static_cast<std::size_t>(nEntries), vectors.size());

    // The first and last entries and those on either side of the multiples of 65536. 65535 has
    // three values, 65536 none and 65537 one, so vectors put together wrongly there do not match.
    for (const int entry : {0, 65535, 65536, 65537, 131071, 131072, nEntries - 1})
    {
        EXPECT_EQ(entry, entries[entry]);
        EXPECT_EQ(std::vector<float>(static_cast<std::size_t>(entry % 4), static_cast<float>(entry)), vectors[entry]) << entry;
    }
}

TEST_F(TreeFileTest, TreesBelongToTheirFrameworkInstanceUntilReleased)
{
    // Uses the same tree and variable names as the fixture's instance, so that any sharing between
    // the two would mix their entries.
    Kestova otherKestova;
    this->FillClusterEntries("tree", {1, 2});
    KestovaMonitoringApi::SetTreeVariable(otherKestova, "tree", "nClusters", 9);
    KestovaMonitoringApi::FillTree(otherKestova, "tree");

    const std::string fileName(m_directory / "mine.h5"), otherFileName(m_directory / "other.h5");
    EXPECT_EQ("", this->Save("tree", fileName, "NEW"));
    KestovaMonitoringApi::SaveTree(otherKestova, "tree", otherFileName, "NEW");
    // The fixture's TearDown releases m_kestova alone; this instance has to be released here.
    KestovaMonitoringApi::Release(otherKestova);

    EXPECT_EQ((std::vector<int>{1, 2}), TreeFileReader(fileName).ReadScalars<int>("tree/nClusters", H5T_NATIVE_INT));
    EXPECT_EQ(std::vector<int>{9}, TreeFileReader(otherFileName).ReadScalars<int>("tree/nClusters", H5T_NATIVE_INT));

    // From here on the tree is unknown, and saving it gives the same message as a name that was
    // never used.
    KestovaMonitoringApi::Release(m_kestova);
    EXPECT_NE(std::string::npos, this->Save("tree", m_directory / "again.h5", "NEW").find("no tree of that name"));
}
