#include "ClientProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace brellis_test;

namespace
{

/// The shipped reclustering chain (two daughters inside their parent), with monitoring off and its engine seeded per
/// event, so that it may run on threads.
std::string ReclusteringChain()
{
    std::string text(ReadWholeFile(std::string(BRELLIS_SOURCE_DIR) + "/config/reconfigure-clusters.xml"));
    text = std::regex_replace(text, std::regex("<IsMonitoringEnabled>true"), "<IsMonitoringEnabled>false");
    return std::regex_replace(text, std::regex("<kestova>"), "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>");
}

/// A run of brellis-run in a folder of its own under the scratch folder: exit code and standard error.
std::pair<int, std::string> RunClient(const std::string &folder, const std::vector<std::string> &arguments)
{
    std::filesystem::create_directories(folder);
    ClientProcess process(arguments, folder);
    const int exitCode(process.Wait());
    return {exitCode, process.GetStderr()};
}

/// The lines of a timing file with their times masked; each time must be a number of seconds.
std::vector<std::string> MaskedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);

    for (std::string line; std::getline(stream, line);)
    {
        std::smatch match;

        if (lines.empty() || !std::regex_match(line, match, std::regex("(.*\t)([0-9]+\\.[0-9]{9})")))
        {
            lines.push_back(line);
            continue;
        }

        lines.push_back(match[1].str() + "?");
    }

    return lines;
}

} // namespace

TEST(Timing, TableAndFileGiveEachAlgorithmInsideItsParentPerEventAlsoWithThreads)
{
    const ScratchDirectory scratch;
    WriteWholeFile(scratch / "run.xml", ReclusteringChain());
    std::vector<std::string> tables, files;

    for (const std::string nThreads : {"1", "3"})
    {
        const std::string folder(scratch / ("threads-" + nThreads));
        const auto [exitCode, stderrText] = RunClient(folder, {"--config", "../run.xml", "--events", "6", "--timing", "--threads", nThreads});
        ASSERT_EQ(0, exitCode) << stderrText;
        EXPECT_NE(std::string::npos, SummaryOf(stderrText).find("brellis-run: wrote the timing file brellis-timing.tsv (6 events)\n"))
            << stderrText;
        tables.push_back(std::regex_replace(WithoutSummary(stderrText), std::regex(" +[0-9]+\\.[0-9]+%?"), " ?"));
        files.push_back(ReadWholeFile(folder + "/brellis-timing.tsv"));
    }

    // The table: one line per instance, the daughters under their parent, each with its calls over the run.
    const std::string table(tables.front());
    EXPECT_NE(std::string::npos, table.find("brellis-run: time per algorithm over 6 events")) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex("\n  ReconfigureClusters_1 +6 .*\n    ThreeClusterDaughter +12 .*\n"
                                                    "    TwoClusterDaughter +12 .*\n  DisplayLists_2 +6 ")))
        << table;
    EXPECT_TRUE(std::regex_search(table, std::regex("\n  whole events +6 \\? \\? \\? \\?\n$"))) << table;
    EXPECT_EQ(tables.front(), tables.back());

    // The file: a line per instance and event, in event order, the same lines with threads as without.
    const std::vector<std::string> lines(MaskedLines(files.front()));
    ASSERT_EQ(1u + 6 * 7, lines.size()) << files.front();
    EXPECT_EQ("event\talgorithm\ttype\tcalls\tseconds", lines[0]);
    EXPECT_EQ("0\tCreateAdditionalCaloHits_1\tCreateAdditionalCaloHits\t1\t?", lines[1]);
    EXPECT_EQ("0\tReconfigureClusters_1/ThreeClusterDaughter\tCreateClustersDaughter\t2\t?", lines[5]);
    EXPECT_EQ("5\tDisplayLists_2\tDisplayLists\t1\t?", lines.back());
    EXPECT_EQ(lines, MaskedLines(files.back()));
}

TEST(Timing, FileGoesIntoTheMonitoringFolderAndReplacesOnlyAnEarlierRunsTimingFile)
{
    const ScratchDirectory scratch;
    const std::string folder(scratch.GetPath());
    const std::vector<std::string> arguments{"--events", "2", "--timing"};
    const auto [firstExitCode, firstStderr] = RunClient(folder, arguments);
    ASSERT_EQ(0, firstExitCode) << firstStderr;
    EXPECT_NE(std::string::npos, firstStderr.find("brellis-run: wrote the timing file brellis-output/brellis-timing.tsv (2 events)\n"));
    EXPECT_EQ(1u + 2 * 8, MaskedLines(ReadWholeFile(folder + "/brellis-output/brellis-timing.tsv")).size());

    const auto [secondExitCode, secondStderr] = RunClient(folder, {"--events", "3", "--timing"});
    ASSERT_EQ(0, secondExitCode) << secondStderr;
    EXPECT_EQ(1u + 3 * 8, MaskedLines(ReadWholeFile(folder + "/brellis-output/brellis-timing.tsv")).size());

    // A file of that name that is no timing file is the user's: the run is refused before its first event.
    WriteWholeFile(folder + "/brellis-output/brellis-timing.tsv", "my notes\n");
    const auto [refusedExitCode, refusedStderr] = RunClient(folder, arguments);
    EXPECT_EQ(5, refusedExitCode);
    EXPECT_EQ("brellis-run: --timing: brellis-output/brellis-timing.tsv: cannot be replaced: it is not the timing file of an "
              "earlier run, and is left as it is (move it away, or run in another folder)\n",
              refusedStderr);
    EXPECT_EQ("my notes\n", ReadWholeFile(folder + "/brellis-output/brellis-timing.tsv"));
    EXPECT_EQ(0u, std::count_if(std::filesystem::directory_iterator(folder + "/brellis-output"), {},
                                [](const auto &entry) { return entry.path().filename().string().find(".tmp-") != std::string::npos; }));
}

TEST(Timing, ALaterRunIntoTheMonitoringFolderTakesAwayTheEarlierTimingFileOnlyWhileItIsUnchanged)
{
    const ScratchDirectory scratch;
    const std::string folder(scratch.GetPath()), timingFile(folder + "/brellis-output/brellis-timing.tsv");
    const auto run = [&](const std::vector<std::string> &arguments)
    {
        const auto [exitCode, stderrText] = RunClient(folder, arguments);
        EXPECT_EQ(0, exitCode) << stderrText;
    };

    // Named in the folder's record as the pictures are, so that a run without --timing does not leave it as its own.
    run({"--events", "2", "--timing"});
    EXPECT_NE(std::string::npos, ReadWholeFile(folder + "/brellis-output/.brellis-run-files").find(" brellis-timing.tsv\n"));
    run({"--events", "1"});
    EXPECT_FALSE(std::filesystem::exists(timingFile));
    EXPECT_TRUE(std::filesystem::exists(folder + "/brellis-output/event_0.html"));

    // Changed since, it is no longer that run's file, and stays.
    run({"--events", "2", "--timing"});
    WriteWholeFile(timingFile, ReadWholeFile(timingFile) + "my own line\n");
    const std::string changed(ReadWholeFile(timingFile));
    run({"--events", "1"});
    EXPECT_EQ(changed, ReadWholeFile(timingFile));

    // With monitoring off it goes where the job runs, and no record is made there.
    const std::string offFolder(scratch / "off");
    std::filesystem::create_directories(offFolder);
    WriteWholeFile(scratch / "off.xml", ReclusteringChain());
    const auto [exitCode, stderrText] = RunClient(offFolder, {"--config", "../off.xml", "--events", "1", "--timing"});
    EXPECT_EQ(0, exitCode) << stderrText;
    EXPECT_TRUE(std::filesystem::exists(offFolder + "/brellis-timing.tsv"));
    EXPECT_FALSE(std::filesystem::exists(offFolder + "/.brellis-run-files"));
}
