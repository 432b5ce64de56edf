// brellis-dump of tree files, run as the program itself on files that the monitoring library saved, compared with what
// h5py reads from them, and on cut, damaged and foreign files.

#include "DumpRun.h"
#include "ScratchDirectory.h"

#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <regex>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// "Hits": seven entries of a variable of each type, the vectors of entry e e long; "Scalars": one entry.
void WriteTreeFile(const std::string &fileName)
{
    const Kestova kestova;

    for (int entry = 0; entry < 7; ++entry)
    {
        // The length equals the entry number, so entry 0 holds empty vectors and entry 6 the
        // longest, with six values.
        const std::vector<int> indices(static_cast<std::size_t>(entry), entry);
        const std::vector<float> energies(static_cast<std::size_t>(entry), 0.1f * static_cast<float>(entry));
        const std::vector<double> times(static_cast<std::size_t>(entry), 1e-9 * entry);
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "nHits", 3 * entry);
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "energy", 0.25f * static_cast<float>(entry));
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "time", 1.e-3 / 3. * entry);
        // Vectors go in by address and live only to the end of this iteration, so the fill has to
        // come within it.
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "indices", &indices);
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "energies", &energies);
        KestovaMonitoringApi::SetTreeVariable(kestova, "Hits", "times", &times);
        KestovaMonitoringApi::FillTree(kestova, "Hits");
    }

    KestovaMonitoringApi::SetTreeVariable(kestova, "Scalars", "x", 1.5f);
    KestovaMonitoringApi::FillTree(kestova, "Scalars");
    KestovaMonitoringApi::SaveTree(kestova, "Hits", fileName, "RECREATE");
    // UPDATE adds the second tree beside the first. With RECREATE here too, the file would be
    // started again and Hits would be missing from the dump.
    KestovaMonitoringApi::SaveTree(kestova, "Scalars", fileName, "UPDATE");
    // A failure here does not return, so the instance is still released below.
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(kestova));
    KestovaMonitoringApi::Release(kestova);
}

} // namespace

TEST(TreeFileDump, ShowsEachTreesVariablesAndTheChosenEntries)
{
    const ScratchDirectory directory;
    const std::string fileName(directory / "trees.h5");
    ASSERT_NO_FATAL_FAILURE(WriteTreeFile(fileName));

    // Skipping 4 and showing 2 picks entries 4 and 5 of Hits: one vector short enough to be
    // printed whole and one that is shortened. Scalars has just entry 0, so the same choice leaves
    // it nothing to show.
    const DumpRun run(RunDump(directory, {fileName, "--skip", "4", "--entries", "2"}));
    EXPECT_EQ(0, run.m_exitCode);
    EXPECT_EQ("", run.m_stderr);
    const std::vector<std::string> lines(Lines(run.m_stdout));
    // The count is the file line, 13 lines for Hits (title, six variables and two entries, with a
    // range line and a column header over both tables), 4 for Scalars and the closing sum. It must
    // hold before the fixed indices below are used.
    ASSERT_EQ(19u, lines.size()) << run.m_stdout;
    EXPECT_EQ(fileName + ": tree file", lines[0]);
    EXPECT_EQ("tree Hits: 7 entries, 6 variables", lines[1]);
    EXPECT_EQ("  variables 0 to 5 of 6:", lines[2]);
    // Variables are listed by name, not in the order they were set: nHits was set first but comes
    // fourth, and energies precedes energy because i sorts before y.
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(" +0 +energies +vector<float>"))) << lines[4];
    EXPECT_TRUE(std::regex_match(lines[9], std::regex(" +5 +times +vector<double>"))) << lines[9];
    EXPECT_EQ("  entries 4 to 5 of 7:", lines[10]);
    EXPECT_TRUE(std::regex_match(lines[11], std::regex(" +# +energies +energy +indices +nHits +time +times"))) << lines[11];
    // Entry 4 gives 0.1 * 4 = 0.4 four times, 0.25 * 4 = 1, 3 * 4 = 12 and 0.001 / 3 * 4, printed
    // to six significant digits as 0.00133333.
    EXPECT_TRUE(std::regex_match(lines[12], std::regex(" +4 +\\[0.4, 0.4, 0.4, 0.4\\] +1 +\\[4, 4, 4, 4\\] +12 +0.00133333 +"
                                                       "\\[4e-09, 4e-09, 4e-09, 4e-09\\]")))
        << lines[12];
    // Four values are the most seen in full: the five of entry 5 are cut after the fourth and
    // followed by their number.
    EXPECT_TRUE(std::regex_match(lines[13], std::regex(" +5 +\\[0.5, 0.5, 0.5, 0.5, \\.\\.\\. 5 values\\] +1.25 .*")))
        << lines[13];
    EXPECT_EQ("tree Scalars: 1 entry, 1 variable", lines[14]);
    // It has no entry from entry 4 on, so no table of entries.
    EXPECT_TRUE(std::regex_match(lines[17], std::regex(" +0 +x +float"))) << lines[17];
    // The sum counts what the file holds, not what was shown: 7 + 1 = 8, although only two entries
    // were printed.
    EXPECT_EQ(fileName + ": 2 trees, 8 entries in all", lines.back());
}

TEST(TreeFileDump, JsonHoldsWhatH5pyReadsFromTheFile)
{
    const ScratchDirectory directory;
    const std::string fileName(directory / "trees.h5");
    ASSERT_NO_FATAL_FAILURE(WriteTreeFile(fileName));

    // Asking for all entries brings in entry 0, whose vectors are empty, so the comparison covers
    // those as well.
    const DumpRun run(RunDump(directory, {fileName, "--json", "--entries", "all"}));
    EXPECT_EQ(0, run.m_exitCode);
    WriteWholeFile(directory / "dump.json", run.m_stdout);

    // The script gets the tree file and the dump as two paths, which is why the output is first
    // written to disk. Its exit code is the verdict, and its own output is shown when that is not
    // 0.
    ClientProcess check({std::string(BRELLIS_SOURCE_DIR) + "/tests/dump/check_tree_dump.py", fileName, directory / "dump.json"},
                        directory.GetPath(), ClientProcess::NO_TERMINAL, 0, -1, "/usr/bin/python3");
    EXPECT_EQ(0, check.Wait()) << check.GetStdout() << check.GetStderr();
}

TEST(TreeFileDump, ValuesThatAreNotFiniteAndNamesThatHoldControlCharactersComeOutAsTheyAre)
{
    const ScratchDirectory directory;
    const std::string fileName(directory / "odd.h5");
    const float nan(std::numeric_limits<float>::quiet_NaN()), infinity(std::numeric_limits<float>::infinity());
    const std::vector<float> energies{nan, infinity, -infinity};
    {
        // The instance lives in a block of its own, so it is gone before the dump opens the file.
        const Kestova kestova;

        for (const float value : energies)
        {
            // The name carries the terminal sequence that clears the screen. The hex escape ends
            // at the bracket, which is no hex digit, so the byte is 0x1b.
            KestovaMonitoringApi::SetTreeVariable(kestova, "Odd", "energy\x1b[2J", value);
            // Negating swaps the infinities, so the double column also gets a NaN and both signs,
            // in the order NaN, -infinity, infinity.
            KestovaMonitoringApi::SetTreeVariable(kestova, "Odd", "time", static_cast<double>(-value));
            KestovaMonitoringApi::SetTreeVariable(kestova, "Odd", "energies", &energies);
            KestovaMonitoringApi::FillTree(kestova, "Odd");
        }

        KestovaMonitoringApi::SaveTree(kestova, "Odd", fileName, "RECREATE");
        ASSERT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(kestova));
        KestovaMonitoringApi::Release(kestova);
    }

    // JSON has no number for them, and 0 would be a value they are not.
    const DumpRun json(RunDump(directory, {fileName, "--json", "--entries", "all"}));
    EXPECT_EQ(0, json.m_exitCode);
    // The three values come out as quoted strings, in the order of the vector and with no spaces
    // between them.
    EXPECT_NE(std::string::npos, json.m_stdout.find("\"energies\":[\"NaN\",\"Infinity\",\"-Infinity\"]")) << json.m_stdout;
    WriteWholeFile(directory / "dump.json", json.m_stdout);
    ClientProcess check({std::string(BRELLIS_SOURCE_DIR) + "/tests/dump/check_tree_dump.py", fileName, directory / "dump.json"},
                        directory.GetPath(), ClientProcess::NO_TERMINAL, 0, -1, "/usr/bin/python3");
    EXPECT_EQ(0, check.Wait()) << check.GetStdout() << check.GetStderr();

    // A name from the file never acts on the terminal, in the table's header as in the list of variables.
    const DumpRun table(RunDump(directory, {fileName}));
    EXPECT_EQ(0, table.m_exitCode);
    EXPECT_EQ(std::string::npos, table.m_stdout.find('\x1b')) << table.m_stdout;
    // The escape byte is spelt out as four visible characters. The spaces on both sides show that
    // the name stands in a column of its own, with nothing more added to it.
    EXPECT_NE(std::string::npos, table.m_stdout.find("  energy\\x1b[2J  ")) << table.m_stdout;
}

TEST(TreeFileDump, DamagedOrForeignFileIsOneLineNamingItAndExitCode4)
{
    const ScratchDirectory directory;
    const std::string wholeFileName(directory / "trees.h5");
    ASSERT_NO_FATAL_FAILURE(WriteTreeFile(wholeFileName));
    // The intact bytes are kept in memory, so that the cuts below can be made from them again and
    // again.
    const std::string whole(ReadWholeFile(wholeFileName));

    // Each file and what its line must say after its name.
    const std::vector<std::pair<std::string, std::string>> cases{
        {std::string(BRELLIS_SOURCE_DIR) + "/tests/monitoring/files/crashing.h5", ": kestova-tree-file, reading it, crashed ("},
        {directory / "text.h5", ": neither an event file (binary or XML) nor a readable tree file (HDF5): "},
        {directory / "empty.h5", ": neither an event file (binary or XML) nor a readable tree file (HDF5): "},
        {directory / "cut.h5", ": neither an event file (binary or XML) nor a readable tree file (HDF5): "}};
    // The table above holds only paths, so these three files can be written after it, as long as
    // that is before the loop runs.
    WriteWholeFile(directory / "text.h5", "nHits = 3\n");
    WriteWholeFile(directory / "empty.h5", "");
    WriteWholeFile(directory / "cut.h5", whole.substr(0, whole.size() / 2));

    for (const auto &[fileName, message] : cases)
    {
        // The table and the JSON form must fail alike. The option is joined to its value by an
        // equals sign here, while other runs pass the two as separate arguments.
        for (const char *const form : {"--entries=all", "--json"})
        {
            SCOPED_TRACE(fileName + " " + form);
            const DumpRun run(RunDump(directory, {fileName, form}));
            EXPECT_EQ(4, run.m_exitCode);
            // Nothing may reach the standard output before the failure is known, or a reader of
            // the JSON would get a broken piece of it.
            EXPECT_EQ("", run.m_stdout);
            const std::vector<std::string> lines(Lines(run.m_stderr));
            ASSERT_EQ(1u, lines.size()) << run.m_stderr;
            // Finding the text at position 0 means that the line starts with it. What follows,
            // such as the details after the open bracket, is left free.
            EXPECT_EQ(0u, lines[0].find("brellis-dump: " + fileName + message)) << lines[0];
        }
    }

    // Whatever a cut leaves, the dump ends with a code of its own.
    for (std::size_t size = whole.size(); size > 0; size -= std::min(size, 1 + whole.size() / 17))
    {
        // The step is a little over a seventeenth of the file, so there are at most 17 runs, the
        // first on the whole file. With 1700 bytes the step is 101 and the sizes go 1700, 1599 and
        // so on to 84. There the step is limited to 84, so the unsigned size ends at 0 instead of
        // wrapping round.
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        WriteWholeFile(directory / "cut.h5", whole.substr(0, size));
        const int exitCode(RunDump(directory, {directory / "cut.h5", "--json", "--entries", "all"}).m_exitCode);
        EXPECT_TRUE((0 == exitCode) || (4 == exitCode)) << exitCode;
    }

    // The tree-file fuzz target's seed files: foreign and damaged HDF5 files, and one that is no HDF5 file.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(BRELLIS_SOURCE_DIR) + "/fuzz/corpus/ExistingTreeFileFuzzer"))
    {
        // The folder is read in no fixed order, so the trace names the file at fault. A missing
        // folder throws from the iterator rather than passing with no files.
        SCOPED_TRACE(entry.path().string());
        const int exitCode(RunDump(directory, {entry.path().string(), "--json", "--entries", "all"}).m_exitCode);
        EXPECT_TRUE((0 == exitCode) || (4 == exitCode)) << exitCode;
    }

    // The file is intact, so the refusal comes from the option alone. That gives code 2, apart
    // from the 4 of an unreadable file.
    const DumpRun events(RunDump(directory, {wholeFileName, "--events", "2"}));
    EXPECT_EQ(2, events.m_exitCode);
    EXPECT_EQ(0u, events.m_stderr.find("brellis-dump: --events chooses the events of an event file; ")) << events.m_stderr;

    // The reading's time limit, as a tree save's.
    setenv("KESTOVA_TREE_SAVE_TIMEOUT", "abc", 1);
    const DumpRun timeout(RunDump(directory, {wholeFileName}));
    // The variable is removed right after the run and before the checks, so that later tests in
    // this process do not inherit it.
    unsetenv("KESTOVA_TREE_SAVE_TIMEOUT");
    EXPECT_EQ(2, timeout.m_exitCode);
    EXPECT_EQ(0u, timeout.m_stderr.find("brellis-dump: KESTOVA_TREE_SAVE_TIMEOUT=\"abc\" is not a number of seconds"))
        << timeout.m_stderr;
    EXPECT_EQ(1u, Lines(timeout.m_stderr).size()) << timeout.m_stderr;
}
