/*
 * Writes small tree files, merges them with KestovaMonitoringApi::MergeTreeFiles and reads the
 * result back or checks the error. The fixture's Save makes a slice whose values all follow from
 * the entry number n, so the expected merged columns can be worked out by hand. Its Merge puts the
 * scratch folder before each name and leaves the error text in m_error for the test to compare.
 * The tests cover slices with differing variables, a file with a user block, refused input and an
 * output path that cannot be created.
 */
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

class TreeFileMergerTest : public testing::Test
{
protected:
    /// Saves the tree "T" of the entries n given: "n" itself, "e" n energies (unless without), "d" n / 4 (if with).
    void Save(const std::string &name, const std::vector<int> &ns, const bool hasEnergies, const bool hasDoubles,
              const std::string &option = "RECREATE") const
    {
        // A new instance for each call, so a slice holds just the entries given here and nothing
        // from an earlier save.
        Kestova kestova;

        for (const int n : ns)
        {
            std::vector<float> energies;

            // For n = 2 the energies are 0.5 and 1.5. For n = 0 the vector is empty but still set,
            // so the entry has an "e" of length 0.
            for (int i = 0; i < n; ++i)
                energies.push_back(i + 0.5f);

            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "n", n);

            if (hasEnergies)
                KestovaMonitoringApi::SetTreeVariable(kestova, "T", "e", &energies);

            if (hasDoubles)
                KestovaMonitoringApi::SetTreeVariable(kestova, "T", "d", n / 4.);

            KestovaMonitoringApi::FillTree(kestova, "T");
        }

        KestovaMonitoringApi::SaveTree(kestova, "T", m_directory / name, option);
        KestovaMonitoringApi::Release(kestova);
    }

    // Returns the merger's own verdict. The slices are passed in the order of the names, which is
    // also the order of the merged entries.
    bool Merge(const std::vector<std::string> &names, const std::string &output)
    {
        std::vector<std::string> paths;

        for (const std::string &name : names)
            paths.push_back(m_directory / name);

        return KestovaMonitoringApi::MergeTreeFiles(paths, m_directory / output, m_error);
    }

    ScratchDirectory m_directory;
    std::string m_error;
};

} // namespace

TEST_F(TreeFileMergerTest, SlicesMergeIntoOneTreeWithTheVariablesOfEverySlice)
{
    // The second slice has no "e" and a "d" of its own; the third only another tree.
    this->Save("a.h5", {0, 1, 2}, true, false);
    this->Save("b.h5", {3, 4}, false, true);
    // Made by hand, because Save writes no tree but "T".
    Kestova kestova;
    KestovaMonitoringApi::SetTreeVariable(kestova, "U", "u", 7);
    KestovaMonitoringApi::FillTree(kestova, "U");
    KestovaMonitoringApi::SaveTree(kestova, "U", m_directory / "c.h5", "RECREATE");
    KestovaMonitoringApi::Release(kestova);
    ASSERT_TRUE(this->Merge({"a.h5", "b.h5", "c.h5"}, "merged.h5")) << m_error;

    const TreeFileReader merged(m_directory / "merged.h5");
    EXPECT_EQ((std::vector<std::string>{"T", "U"}), merged.GetTopLevelNames());
    EXPECT_EQ((std::vector<int>{7}), merged.ReadScalars<int>("U/u", H5T_NATIVE_INT32));
    EXPECT_EQ(5u, merged.GetNEntries("T"));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), merged.ReadScalars<int>("T/n", H5T_NATIVE_INT32));
    // Entries of a slice without "d" read as 0, here the first three; then come 3 / 4. and 4 / 4.
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0.75, 1}), merged.ReadScalars<double>("T/d", H5T_NATIVE_DOUBLE));
    // Entries of a slice without "e" read as empty vectors, just like the entry with n = 0.
    EXPECT_EQ((std::vector<std::vector<float>>{{}, {0.5f}, {0.5f, 1.5f}, {}, {}}),
              merged.ReadVectors<float>("T/e", H5T_NATIVE_FLOAT));
}

TEST_F(TreeFileMergerTest, ATreeFileWithAUserBlockIsRead)
{
    // A file that h5py made with a user block, which a save with "UPDATE" keeps.
    const std::string command("/usr/bin/python3 -c \"import h5py; h5py.File('" + (m_directory / "a.h5") +
                              "', 'w', userblock_size=512)['note'] = [1, 2]\"");
    // The 512 bytes of user block come first, so the HDF5 signature is at byte 512 and not at the
    // start of the file.
    ASSERT_EQ(0, std::system(command.c_str()));
    this->Save("a.h5", {1, 2}, true, true, "UPDATE");
    this->Save("b.h5", {3}, true, true);
    ASSERT_TRUE(this->Merge({"a.h5", "b.h5"}, "merged.h5")) << m_error;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), TreeFileReader(m_directory / "merged.h5").ReadScalars<int>("T/n", H5T_NATIVE_INT32));
}

TEST_F(TreeFileMergerTest, DamagedSlicesAndTypesThatDifferAreRefusedNamingTheFileAndNothingIsWritten)
{
    this->Save("a.h5", {0, 1, 2}, true, true);
    const std::string bytes(
        [&]
        {
            std::ifstream file(m_directory / "a.h5", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }());

    // Cut in half, its second half zeroed, its signature only: libhdf5's errors are errors, never "no entry".
    const std::vector<std::pair<std::string, std::string>> damaged{
        {"cut.h5", bytes.substr(0, bytes.size() / 2)},
        {"zeroed.h5", bytes.substr(0, bytes.size() / 2) + std::string(bytes.size() - bytes.size() / 2, '\0')},
        {"signature.h5", bytes.substr(0, 8)}};

    for (const auto &[name, content] : damaged)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the merge opens it.
        std::ofstream(m_directory / name, std::ios::binary) << content;
        // The intact a.h5 comes first, so the merger has already met a good slice when it reaches
        // the damaged one.
        EXPECT_FALSE(this->Merge({"a.h5", name}, "merged.h5")) << name;
        // Searching backwards from position 0 can match at the start alone, so the message has to
        // begin with the path of the damaged file.
        EXPECT_EQ(0u, m_error.rfind((m_directory / name) + ": ", 0)) << m_error;
        EXPECT_FALSE(std::filesystem::exists(m_directory / "merged.h5")) << name;
    }

    // "d" is a double in the first slice and an int here.
    Kestova kestova;
    // The type follows from the argument: 7 is an int, while Save gives "d" a double.
    KestovaMonitoringApi::SetTreeVariable(kestova, "T", "d", 7);
    KestovaMonitoringApi::FillTree(kestova, "T");
    KestovaMonitoringApi::SaveTree(kestova, "T", m_directory / "int.h5", "RECREATE");
    KestovaMonitoringApi::Release(kestova);
    EXPECT_FALSE(this->Merge({"a.h5", "int.h5"}, "merged.h5"));
    EXPECT_EQ((m_directory / "int.h5") + ": tree \"T\": variable \"d\" holds int, not double as in the slices before it",
              m_error);
    // Looks for "merged" anywhere in a file name, so that a temporary file named after the output
    // is found too. It runs after all four refusals.
    EXPECT_EQ(std::vector<std::string>{},
              [&]
              {
                  std::vector<std::string> leftOver;

                  for (const auto &entry : std::filesystem::directory_iterator(m_directory.GetPath()))
                      if (entry.path().filename().string().find("merged") != std::string::npos)
                          leftOver.push_back(entry.path().filename());

                  return leftOver;
              }());
}

TEST_F(TreeFileMergerTest, AMergedFileThatCannotBeMadeIsNamed)
{
    this->Save("a.h5", {0, 1}, true, true);
    std::ofstream(m_directory / "plain") << "a file, no folder";

    // One folder does not exist, the other is a plain file. The system's reason may differ between
    // them, so the check ends at "cannot be written: ".
    for (const std::string output : {"nowhere/merged.h5", "plain/merged.h5"})
    {
        EXPECT_FALSE(this->Merge({"a.h5"}, output));
        EXPECT_EQ(0u, m_error.rfind((m_directory / output) + ": cannot be written: ", 0)) << m_error;
    }
}
