/*
 * Starts brellis-run and brellis-merge-slices as child processes in scratch folders, interrupts
 * them with signals and checks what they leave behind. A test writes its configuration, starts the
 * program, waits for a sign of progress (or a short while, where there is none to see), sends the
 * signal and collects the exit code. Only then are standard error, the event file and the tree
 * file compared with each other, since a run that is still going would change them between two
 * reads.
 */
#include "ClientProcess.h"
#include "EventFileCount.h"
#include "FrameworkHarness.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include "Persistency/BinaryFileReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <tuple>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Each event gains hits and clusters, prints a line, draws a picture and adds an entry to the tree "T" of trees.h5.
const std::string LONG_RUN_CONFIGURATION(
    "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>pictures</MonitoringOutputDirectory>"
    "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>20</NCaloHitsToMake>"
    "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
    "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>8</MaxClusterHitDistance><OutputListName>Clusters</OutputListName>"
    "</algorithm><algorithm type=\"DisplayLists\"><DisplayCurrentClusters>true</DisplayCurrentClusters></algorithm>"
    "<algorithm type=\"WriteTree\"><FileName>trees.h5</FileName><TreeName>T</TreeName></algorithm></kestova>\n");

// So many events that only a signal ends the run within a test. The file names are relative, so
// they land in the folder given to ClientProcess.
const std::vector<std::string> LONG_RUN{"--config", "run.xml", "--events", "999999999", "--write-events", "events.bin"};

/// The number of events in a Phoenix file, which must parse and hold "Event 0", "Event 1"... in order; -1 otherwise.
int CountPhoenixEvents(const std::string &fileName)
{
    // With exceptions switched off, a malformed file gives a discarded value, which is no object
    // and so counts as -1. The ordered type keeps the order of the file; the plain one would sort
    // "Event 10" before "Event 2" and break the check below.
    const nlohmann::ordered_json phoenix(nlohmann::ordered_json::parse(ReadWholeFile(fileName), nullptr, false));

    if (!phoenix.is_object())
        return -1;

    int nEvents(0);

    for (const auto &event : phoenix.items())
    {
        // The name is compared with the count before it is incremented: "Event 0", "Event 1" gives
        // 2, while "Event 0", "Event 2" gives -1 at the second key. An empty object gives 0.
        if (event.key() != "Event " + std::to_string(nEvents++))
            return -1;
    }

    return nEvents;
}

} // namespace

TEST(Interruption, SigintOrSigtermEndsTheRunAfterTheCurrentEventWithTreesAndEventFileComplete)
{
    // A run that handles the signal exits with 128 plus its number: 128 + 2 = 130 for SIGINT, 128
    // + 15 = 143 for SIGTERM.
    for (const auto &[signalNumber, exitCode] : {std::make_pair(SIGINT, 130), std::make_pair(SIGTERM, 143)})
    {
        SCOPED_TRACE(signalNumber);
        const ScratchDirectory folder;
        WriteWholeFile(folder / "run.xml", LONG_RUN_CONFIGURATION);

        ClientProcess client(LONG_RUN, folder.GetPath());
        // The first line of output shows that the run is under way; a signal sent straight after
        // the start could arrive before there is any event to finish.
        ASSERT_TRUE(client.WaitFor("\n")) << client.GetStderr();
        client.Signal(signalNumber);
        EXPECT_EQ(exitCode, client.Wait()) << client.GetStderr();
        EXPECT_EQ("", WithoutSummary(client.GetStderr()));

        // Every event that ran is in the tree and in the event file, which was put in place whole.
        const std::uint64_t nEntries(TreeFileReader(folder / "trees.h5").GetNEntries("T"));
        // Without this bound the equalities below would also hold for a run that stopped with
        // nothing written, as 0 equals 0.
        EXPECT_GE(nEntries, 1u);
        EXPECT_EQ(static_cast<int>(nEntries), CountEvents(folder / "events.bin"));
        EXPECT_EQ(static_cast<int>(nEntries), CountPhoenixEvents(folder / "pictures/phoenix-events.json"));
        const std::string summary(SummaryOf(client.GetStderr()));
        const std::string signalLine(std::string("brellis-run: ") + ((SIGINT == signalNumber) ? "SIGINT" : "SIGTERM") +
                                     " stopped the run after " + std::to_string(nEntries) +
                                     ((nEntries == 1) ? " event\n" : " events\n"));
        // Compares the end of the summary with the expected line. The minimum keeps the
        // subtraction from wrapping round when the summary is the shorter one: the whole summary
        // is then compared, and the test fails with a readable difference rather than an
        // exception.
        EXPECT_EQ(signalLine, summary.substr(summary.size() - std::min(summary.size(), signalLine.size()))) << summary;
        // The listing includes hidden names, so an exact match also shows that no lock or working
        // file stayed behind.
        EXPECT_EQ((std::vector<std::string>{"events.bin", "pictures", "run.xml", "stderr", "stdout", "trees.h5"}),
                  folder.ListFiles());
    }
}

TEST(Interruption, ASliceStoppedBySigtermSaysSoInItsRecordsAndIsNotMerged)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml",
                   std::regex_replace(LONG_RUN_CONFIGURATION, std::regex("<kestova>"),
                                      "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>"));
    std::vector<std::string> arguments(LONG_RUN);
    // Skipping 0 events leaves out nothing, but makes the run a slice, which puts a ".slice"
    // record beside each output file.
    arguments.insert(arguments.end(), {"--skip", "0"});
    ClientProcess client(arguments, folder.GetPath());
    ASSERT_TRUE(client.WaitFor("\n")) << client.GetStderr();
    client.Signal(SIGTERM);
    EXPECT_EQ(143, client.Wait()) << client.GetStderr();

    // Used as a whole line between two newlines, so that a count of 7 is not found in "events 17"
    // or "events 70".
    const std::string events(std::to_string(CountEvents(folder / "events.bin")));

    for (const std::string record : {"events.bin.slice", "trees.h5.slice"})
    {
        const std::string text(ReadWholeFile(folder / record));
        EXPECT_NE(std::string::npos, text.find("\nevents " + events + "\n")) << text;
        EXPECT_NE(std::string::npos, text.find("\noutcome stopped by SIGTERM\n")) << text;
    }

    // The shell changes folder first, so the merge finds its inputs and leaves merge-stderr there.
    // A failed cd gives a nonzero status too, hence the check of the message as well as of the
    // status.
    const std::string command("cd " + folder.GetPath() + " && " + BRELLIS_BINARY_DIR +
                              "/tools/brellis-merge-slices merged.bin events.bin 2>merge-stderr");
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_NE(std::string::npos,
              ReadWholeFile(folder / "merge-stderr").find("events.bin: its run did not complete (stopped by SIGTERM"));
}

TEST(Interruption, SigkillLeavesTheEarlierTreeAndEventFilesAsTheyWere)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml", LONG_RUN_CONFIGURATION);
    {
        // Runs to its end and is gone at the end of this scope, so its two events are settled
        // before their bytes are copied and the long run starts.
        ClientProcess earlierRun({"--config", "run.xml", "--events", "2", "--write-events", "events.bin"}, folder.GetPath());
        ASSERT_EQ(0, earlierRun.Wait()) << earlierRun.GetStderr();
    }

    const std::string earlierEvents(ReadWholeFile(folder / "events.bin")), earlierTrees(ReadWholeFile(folder / "trees.h5"));

    // Killed once this run has replaced the earlier run's Phoenix file of 2 events by its own of 4 or more (a complete
    // copy is made whenever the events have doubled), most likely while it is writing the next.
    ClientProcess client(LONG_RUN, folder.GetPath());
    ASSERT_TRUE(client.WaitFor("\n")) << client.GetStderr();

    // Waits at most 200 x 50 ms = 10 s. The earlier file counts 2 and one that does not parse -1,
    // so both keep the loop going until the new run's own copy is in place.
    for (unsigned int i = 0; (i < 200) && (CountPhoenixEvents(folder / "pictures/phoenix-events.json") < 4); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Signal(SIGKILL);
    // Wait gives the negated signal number for a process that a signal killed, unlike the 130 or
    // 143 of a run that ends itself. SIGKILL cannot be caught, so the run had no chance to tidy
    // up.
    EXPECT_EQ(-SIGKILL, client.Wait());
    EXPECT_LE(4, CountPhoenixEvents(folder / "pictures/phoenix-events.json")) << "the last complete file stays";

    EXPECT_EQ(earlierEvents, ReadWholeFile(folder / "events.bin"));
    EXPECT_EQ(2, CountEvents(folder / "events.bin"));
    EXPECT_EQ(earlierTrees, ReadWholeFile(folder / "trees.h5"));
    EXPECT_EQ(2u, TreeFileReader(folder / "trees.h5").GetNEntries("T"));
}

TEST(Interruption, FirstSigtermEndsARunWaitingForTheReaderOfItsFifo)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml", "<kestova/>");
    // Opening a FIFO for writing blocks until a reader opens it, and this test opens none.
    ASSERT_EQ(0, mkfifo((folder / "events.bin").c_str(), 0600));
    // Standard error goes to a terminal here, so it is read with GetTerminalOutput and there is no
    // file "stderr" in the listing at the end.
    ClientProcess client({"--config", "run.xml", "--write-events", "events.bin"}, folder.GetPath(),
                         ClientProcess::STDERR_TERMINAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.Signal(SIGTERM);

    // A run that ignored it would wait on for ever: the test kills it when the line does not come.
    ASSERT_TRUE(client.WaitFor("SIGTERM stopped the run after 0 events", std::chrono::seconds(20))) << client.GetTerminalOutput();
    EXPECT_EQ(143, client.Wait());
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "events.bin"));
    EXPECT_EQ((std::vector<std::string>{"events.bin", "run.xml", "stdout"}), folder.ListFiles());
}

TEST(Interruption, AMergeStoppedBySigintOrSigtermRemovesWhatItHadWritten)
{
    // Many slices (one run's files, linked, under records that place them one after another) keep the merge busy for
    // long enough to be stopped while its working file grows.
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml",
                   std::regex_replace(LONG_RUN_CONFIGURATION, std::regex("<kestova>"),
                                      "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>"));
    ClientProcess slice({"--config", "run.xml", "--events", "1", "--skip", "0", "--write-events", "events.bin"},
                        folder.GetPath());
    ASSERT_EQ(0, slice.Wait()) << slice.GetStderr();
    const unsigned int N_SLICES(2000);
    std::vector<std::string> eventSlices, treeSlices;

    for (unsigned int iSlice = 0; iSlice < N_SLICES; ++iSlice)
    {
        const std::string sliceFolder(folder / ("slice-" + std::to_string(iSlice)));
        std::filesystem::create_directory(sliceFolder);

        for (const std::string name : {"events.bin", "trees.h5"})
        {
            // Hard links give each slice folder its two files without copying the data 2000 times.
            std::filesystem::create_hard_link(folder / name, sliceFolder + "/" + name);
            // Each slice holds one event, so numbering the first event by the slice, such as 7 in
            // slice-7, makes the slices follow on without gap or overlap.
            WriteWholeFile(sliceFolder + "/" + name + ".slice",
                           std::regex_replace(ReadWholeFile(folder / (name + ".slice")), std::regex("\nfirst-event 0\n"),
                                              "\nfirst-event " + std::to_string(iSlice) + "\n"));
        }

        eventSlices.push_back(sliceFolder + "/events.bin");
        treeSlices.push_back(sliceFolder + "/trees.h5");
    }

    for (const auto &[output, slices, signalNumber] :
         {std::make_tuple("merged.bin", eventSlices, SIGTERM), std::make_tuple("merged.h5", treeSlices, SIGINT)})
    {
        SCOPED_TRACE(output);
        std::vector<std::string> arguments{output};
        arguments.insert(arguments.end(), slices.begin(), slices.end());
        ClientProcess merge(arguments, folder.GetPath(), ClientProcess::NO_TERMINAL, 0, -1, "tools/brellis-merge-slices");
        const std::string workingFilePrefix(std::string(".") + output + ".tmp-");
        const auto isWorkingFileMade(
            [&]
            {
                // Searching backwards from position 0 can match only at the start of the name, so
                // this tests for a prefix such as ".merged.bin.tmp-".
                for (const std::string &name : folder.ListFiles())
                    if (0 == name.rfind(workingFilePrefix, 0))
                        return true;

                return false;
            });
        const auto deadline(std::chrono::steady_clock::now() + std::chrono::seconds(60));

        // Polls every millisecond to catch the merge soon after it begins to write. After 60 s the
        // signal is sent anyway, and the checks below decide.
        while (!isWorkingFileMade() && (std::chrono::steady_clock::now() < deadline))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        merge.Signal(signalNumber);
        EXPECT_EQ(128 + signalNumber, merge.Wait()) << merge.GetStderr();
        EXPECT_EQ(std::string("brellis-merge-slices: ") + ((SIGINT == signalNumber) ? "SIGINT" : "SIGTERM") +
                      " stopped the merge; " + output + " is not written\n",
                  merge.GetStderr());

        // Both the output and its working file have "merged" in their names, so one search covers
        // the two.
        for (const std::string &name : folder.ListFiles())
            EXPECT_EQ(std::string::npos, name.find("merged")) << name;
    }
}
