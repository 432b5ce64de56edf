/*
 * Checks that a run cut into slices with --skip and --events, or spread over threads, gives the
 * same events as the whole run, and that brellis-merge-slices joins slices only when they fit.
 * Each test writes its configurations into a scratch folder, runs brellis-run there and compares
 * printed text, event files or trees. A run given --skip, even --skip 0, leaves a record named
 * after its output with ".slice" added, and the merge judges the slices by these records.
 * Splitting needs random engines seeded per event, so several tests cover the refusal when they
 * are not. In the exit codes, brellis-run gives 3 for a refused configuration, while the merge
 * gives 4 for refused files and 2 for a bad command line.
 */
#include "ClientProcess.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include <sys/stat.h>

using namespace brellis_test;

namespace
{

// Holds its own copies of the output, so it stays valid after the ClientProcess inside Run is
// gone.
struct Outcome
{
    int m_exitCode;
    std::string m_stdout;
    std::string m_stderr;
};

/// The seeded chain of the two algorithms with random engines, printing every kept hit of every event.
std::string GeneratingConfiguration(const bool seedPerEvent)
{
    return std::string("<kestova>") + (seedPerEvent ? "<SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>" : "") +
           "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>30</NCaloHitsToMake>"
           "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
           "<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.7</HitSelectionFraction>"
           "<OutputListName>Kept</OutputListName></algorithm>"
           "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm></kestova>\n";
}

/// Prints the hits of each event read.
const std::string PRINTING_CONFIGURATION("<kestova><algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true"
                                         "</DisplayCurrentCaloHits></algorithm></kestova>\n");

// Each test gets its own fixture object and with it its own scratch folder. Run, Write and Merge
// all work relative to that folder, so the tests pass plain file names.
class RunSplitting : public testing::Test
{
protected:
    /// Runs brellis-merge-slices in the scratch folder; its exit code.
    int Merge(const std::string &arguments) const
    {
        // The arguments go through the shell unquoted: spaces separate them, and '' passes an
        // empty one. Each call overwrites merge-stderr, so a test must read it before merging
        // again.
        const std::string command("cd " + m_scratch.GetPath() + " && " + BRELLIS_BINARY_DIR + "/tools/brellis-merge-slices " +
                                  arguments + " 2>merge-stderr");
        const int status(std::system(command.c_str()));
        // A merge that did not exit by itself gives -1, which equals none of the codes the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // client or the merge reads it. Existing content is replaced.
    void Write(const std::string &name, const std::string &text) const { std::ofstream(m_scratch / name) << text; }

    Outcome Run(const std::vector<std::string> &arguments) const
    {
        ClientProcess process(arguments, m_scratch.GetPath());
        // Waits for the end first, so that the output collected below is that of the finished run.
        const int exitCode(process.Wait());
        return Outcome{exitCode, process.GetStdout(), process.GetStderr()};
    }

    /// Runs and expects success.
    std::string RunOk(const std::vector<std::string> &arguments) const
    {
        const Outcome outcome(this->Run(arguments));
        // EXPECT and not ASSERT, since an ASSERT can only return from a void function. After a
        // failure the caller still gets whatever was printed.
        EXPECT_EQ(0, outcome.m_exitCode) << outcome.m_stderr;
        return outcome.m_stdout;
    }

    ScratchDirectory m_scratch;
};

std::string MaskAddresses(const std::string &text)
{
    // Printed addresses differ from process to process, so two equal runs would not compare equal
    // without this: "0x7f3a10" becomes "0x?".
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "0x?");
}

/// The printed lines of each event, addresses masked: a new event starts at each count line of calo hits.
std::vector<std::string> SplitIntoEvents(const std::string &output)
{
    const std::string masked(MaskAddresses(output));
    std::vector<std::string> events;
    std::istringstream lines(masked);

    for (std::string line; std::getline(lines, line);)
    {
        // rfind from position 0 tests just the start of the line. The count line opens an event
        // even if no hit lines follow, so an event without hits still counts as one.
        if (0 == line.rfind("---", 0) && std::string::npos != line.find(" calo hits in current list"))
            events.emplace_back();

        // back() needs an element, so a line before the first count line is reported and dropped.
        if (events.empty())
            ADD_FAILURE() << "a line before the first event: " << line;
        else
            events.back() += line + "\n";
    }

    return events;
}

std::string ReadFile(const std::string &path)
{
    // Binary mode keeps the bytes as they are, for the byte-for-byte comparisons. A file that
    // cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The caller must see to it that first + n does not exceed the number of events. Slice(whole, 2,
// 3) gives events 2, 3 and 4, the same as --skip 2 --events 3.
std::vector<std::string> Slice(const std::vector<std::string> &events, const std::size_t first, const std::size_t n)
{
    return std::vector<std::string>(events.begin() + first, events.begin() + first + n);
}

} // namespace

TEST_F(RunSplitting, SkipGivesTheEventsOfTheWholeRunFromAnInputFileOrGenerated)
{
    this->Write("seeded.xml", GeneratingConfiguration(true));
    this->Write("print.xml", PRINTING_CONFIGURATION);
    const std::vector<std::string> whole(
        SplitIntoEvents(this->RunOk({"--config", "seeded.xml", "--events", "6", "--write-events", "whole.bin"})));
    // Stops here on a wrong count, as Slice would otherwise reach past the end of the vector.
    ASSERT_EQ(6u, whole.size());

    // Generated: the draws of an event depend on its number alone.
    EXPECT_EQ(Slice(whole, 2, 3), SplitIntoEvents(this->RunOk({"--config", "seeded.xml", "--skip", "2", "--events", "3",
                                                               "--write-events", "generated.bin"})));

    // Read: the events of the file from the third on are those generated for the slice, byte for byte.
    this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "2", "--events", "3", "--write-events", "read.bin"});
    // As many events as the slice but from the start of the run. Its file must differ, which shows
    // that the equality of the other two depends on the events chosen.
    this->RunOk({"--config", "seeded.xml", "--events", "3", "--write-events", "first.bin"});
    const std::string generated(ReadFile(m_scratch / "generated.bin"));
    EXPECT_EQ(generated, ReadFile(m_scratch / "read.bin"));
    EXPECT_NE(generated, ReadFile(m_scratch / "first.bin"));

    // Without --events the slice runs to the end of the file; a slice beyond its end has no event.
    EXPECT_EQ(2u, SplitIntoEvents(this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "4"})).size());
    // The file holds 6 events, so skipping 9 leaves none. The run still succeeds and prints
    // nothing.
    EXPECT_EQ("", this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "9", "--events", "2"}));
}

TEST_F(RunSplitting, EnginesCarriedFromEventToEventRefuseASkip)
{
    this->Write("carried.xml", GeneratingConfiguration(false));
    const Outcome outcome(this->Run({"--config", "carried.xml", "--skip", "3"}));

    // Together with the empty standard output this shows that the run is refused before any event
    // is processed.
    EXPECT_EQ(3, outcome.m_exitCode);
    EXPECT_EQ("", outcome.m_stdout);
    EXPECT_EQ("brellis-run: configuration error: carried.xml: line 1: <algorithm type=\"CreateAdditionalCaloHits\">: its "
              "random engine runs on from event to event, so with --skip 3 its draws would not be those of the whole "
              "run; set <SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent> in the run configuration to seed "
              "each event's draws from its number\n",
              outcome.m_stderr);
}

TEST_F(RunSplitting, StateFromEventToEventIsRefusedAsItsRegistrationDeclaresAtAnyDepth)
{
    // A --load library's algorithm with an engine that it declares, and one whose registration declares nothing (taken
    // to carry an engine), here a daughter two levels down.
    const std::string drawing(std::string("<kestova>\n") + "<algorithm type=\"Draw\"/>\n</kestova>\n");
    const std::string nested("<kestova>\n<algorithm type=\"AccessLists\"/>\n<algorithm type=\"ReconfigureClusters\">\n"
                             "<NClustersToReconfigure>1</NClustersToReconfigure>\n<ReclusteringAlgorithms>\n"
                             "<algorithm type=\"CreateClustersDaughter\"><NClustersToMake>1</NClustersToMake></algorithm>\n"
                             "<algorithm type=\"Greeting\"/>\n</ReclusteringAlgorithms>\n</algorithm>\n</kestova>\n");
    this->Write("draw.xml", drawing);
    this->Write("nested.xml", nested);

    // One refused run per entry: configuration, library to load, the option that splits the run,
    // and a part of the error message that names the algorithm, its line and that option.
    const struct
    {
        std::string m_config;
        std::string m_library;
        std::vector<std::string> m_split;
        std::string m_message;
    } cases[] = {
        {"draw.xml",
         BRELLIS_DRAWING_CONTENT,
         {"--threads", "3"},
         "draw.xml: line 2: <algorithm type=\"Draw\">: its random engine runs on from event to event, so with --threads 3"},
        {"nested.xml",
         BRELLIS_GREETING_CONTENT,
         {"--skip", "2"},
         "nested.xml: line 7: <algorithm type=\"Greeting\">: the registration of type \"Greeting\" does not declare what it "
         "carries from event to event, so it is taken to carry a random engine, whose draws with --skip 2 would not be"}};

    for (const auto &refused : cases)
    {
        std::vector<std::string> arguments{"--config", refused.m_config, "--load", refused.m_library, "--events", "4"};
        arguments.insert(arguments.end(), refused.m_split.begin(), refused.m_split.end());
        // Both ways of splitting, by threads and by skipping, must end with the configuration
        // error and print nothing.
        const Outcome outcome(this->Run(arguments));
        EXPECT_EQ(3, outcome.m_exitCode) << refused.m_config;
        EXPECT_EQ("", outcome.m_stdout) << refused.m_config;
        EXPECT_NE(std::string::npos, outcome.m_stderr.find(refused.m_message)) << outcome.m_stderr;
    }

    // Seeded per event, the declared engine gives each event the draws of the whole run on any number of threads.
    this->Write("seeded-draw.xml", std::regex_replace(drawing, std::regex("<kestova>"),
                                                      "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>"));
    // One line is printed per event, so 6 lines stand for 6 events. Comparing the whole text with
    // the three-thread run also demands that the events come out in the same order.
    const std::string oneThread(this->RunOk({"--config", "seeded-draw.xml", "--load", BRELLIS_DRAWING_CONTENT, "--events", "6"}));
    EXPECT_EQ(6, std::count(oneThread.begin(), oneThread.end(), '\n'));
    EXPECT_EQ(oneThread,
              this->RunOk({"--config", "seeded-draw.xml", "--load", BRELLIS_DRAWING_CONTENT, "--events", "6", "--threads", "3"}));
}

TEST_F(RunSplitting, ASliceWrittenToAFifoGetsNoRecordAndDoesNotWaitToReadIt)
{
    this->Write("seeded.xml", GeneratingConfiguration(true));
    ASSERT_EQ(0, mkfifo((m_scratch / "events.fifo").c_str(), 0600));
    // Has to run beside the client: opening a FIFO for writing waits for a reader, and opening it
    // for reading waits for a writer. ReadFile returns once the client closes its end.
    std::thread reader([&] { (void)ReadFile(m_scratch / "events.fifo"); });
    ClientProcess process({"--config", "seeded.xml", "--skip", "2", "--events", "2", "--write-events", "events.fifo"},
                          m_scratch.GetPath());
    // From here on nobody holds the other end of the FIFO, so a run that opened it again to read
    // its output back would hang.
    reader.join();

    // WaitFor a text never printed returns when the run ends, or after the time limit while it still runs.
    const auto start(std::chrono::steady_clock::now());
    (void)process.WaitFor("\001", std::chrono::seconds(20));

    // The time passed tells a finished run from a hanging one. The kill is needed so that the Wait
    // below can return.
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(20))
    {
        process.Signal(SIGKILL);
        ADD_FAILURE() << "the run still waits once its FIFO was read to the end";
    }

    EXPECT_EQ(0, process.Wait()) << process.GetStderr();
    // The record would be named after the output file, and a FIFO keeps no content for a later
    // merge to check.
    EXPECT_FALSE(std::filesystem::exists(m_scratch / "events.fifo.slice"));
}

TEST_F(RunSplitting, TwoSlicesMergedEqualTheWholeRun)
{
    // The shipped default chain (pictures, a tree) with its engines seeded per event; the second slice on two threads.
    this->Write("seeded.xml",
                std::regex_replace(ReadFile(std::string(BRELLIS_SOURCE_DIR) + "/config/default.xml"), std::regex("<kestova>"),
                                   "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>"));

    // A folder for each run, since they all write events.bin and brellis-output under the same
    // names.
    for (const std::string folder : {"whole", "first", "second"})
        std::filesystem::create_directory(m_scratch / folder);

    // The client works inside the given folder, hence "../seeded.xml". The arguments are taken by
    // value because the common ones are appended to them.
    const auto runIn(
        [&](const std::string &folder, std::vector<std::string> arguments)
        {
            arguments.insert(arguments.end(), {"--config", "../seeded.xml", "--write-events", "events.bin"});
            ClientProcess process(arguments, m_scratch / folder);
            EXPECT_EQ(0, process.Wait()) << folder << ": " << process.GetStderr();
            return MaskAddresses(process.GetStdout());
        });

    // 7 events against 4 + 3: the first slice holds events 0 to 3, the second 4 to 6. Their
    // printed texts, joined in that order, must equal the whole run's.
    const std::string whole(runIn("whole", {"--events", "7"}));
    EXPECT_EQ(whole, runIn("first", {"--skip", "0", "--events", "4"}) +
                         runIn("second", {"--skip", "4", "--events", "3", "--threads", "2"}));

    // The output comes first, then the slices in order of their events. The same command merges
    // trees and event files.
    ASSERT_EQ(0, this->Merge("trees.h5 first/brellis-output/brellis-trees.h5 second/brellis-output/brellis-trees.h5"))
        << ReadFile(m_scratch / "merge-stderr");
    ASSERT_EQ(0, this->Merge("events.bin first/events.bin second/events.bin")) << ReadFile(m_scratch / "merge-stderr");
    EXPECT_EQ(ReadFile(m_scratch / "whole/events.bin"), ReadFile(m_scratch / "events.bin"));

    // Event files are compared byte by byte, trees by what is read from them: names, number of
    // entries, and one scalar and one vector branch.
    const TreeFileReader wholeTree(m_scratch / "whole/brellis-output/brellis-trees.h5"), mergedTree(m_scratch / "trees.h5");
    EXPECT_EQ(wholeTree.GetTopLevelNames(), mergedTree.GetTopLevelNames());
    EXPECT_EQ(7u, mergedTree.GetNEntries("ClusterTree"));
    EXPECT_EQ(wholeTree.ReadScalars<int>("ClusterTree/nClusters", H5T_NATIVE_INT32),
              mergedTree.ReadScalars<int>("ClusterTree/nClusters", H5T_NATIVE_INT32));
    EXPECT_EQ(wholeTree.ReadVectors<float>("ClusterTree/clusterEnergies", H5T_NATIVE_FLOAT),
              mergedTree.ReadVectors<float>("ClusterTree/clusterEnergies", H5T_NATIVE_FLOAT));
}

TEST_F(RunSplitting, MergeRefusesSlicesThatDoNotFitAndWritesNothing)
{
    this->Write("seeded.xml", GeneratingConfiguration(true));
    this->Write("print.xml", PRINTING_CONFIGURATION);
    // Differs from seeded.xml in the fraction of hits kept and in nothing else, so a slice made
    // with it can be refused just for its configuration.
    this->Write("other.xml", std::regex_replace(GeneratingConfiguration(true), std::regex("0\\.7"), "0.6"));
    std::filesystem::copy_file(std::string(BRELLIS_SOURCE_DIR) + "/tests/client/configs/missing-list.xml",
                               m_scratch / "failing.xml");

    // Three slices that fit together: a holds events 0 and 1, b holds 2 and 3, c holds 4 and 5.
    for (const auto &[name, skip] : {std::pair<std::string, std::string>{"a", "0"}, {"b", "2"}, {"c", "4"}})
        this->RunOk({"--config", "seeded.xml", "--skip", skip, "--events", "2", "--write-events", name + ".bin"});

    // Covers the same events as b.bin, so after a.bin it is neither a gap nor an overlap, and the
    // configuration is the one reason to refuse it.
    this->RunOk({"--config", "other.xml", "--skip", "2", "--events", "2", "--write-events", "other.bin"});
    // Written without --skip, so no record is left beside it, although its events are those of
    // a.bin.
    this->RunOk({"--config", "seeded.xml", "--events", "2", "--write-events", "plain.bin"});
    // A failed run leaves a record as well, with its exit code and the events it got to; the merge
    // quotes both.
    EXPECT_EQ(1, this->Run({"--config", "failing.xml", "--skip", "2", "--write-events", "failed.bin"}).m_exitCode);

    // The whole run's input read in slices, and a slice of another input.
    this->RunOk({"--config", "seeded.xml", "--events", "4", "--write-events", "input.bin"});
    // One event longer than input.bin. The slices read from the two files adjoin, 0 to 1 and 2 to
    // 3, so they can be told apart only by their input.
    this->RunOk({"--config", "seeded.xml", "--events", "5", "--write-events", "other-input.bin"});
    this->RunOk({"--config", "print.xml", "--input", "input.bin", "--skip", "0", "--events", "2", "--write-events", "in-a.bin"});
    this->RunOk({"--config", "print.xml", "--input", "other-input.bin", "--skip", "2", "--events", "2", "--write-events",
                 "in-other.bin"});

    // Each copy takes its record along, so that the one change made to it below is all that is
    // wrong with it.
    for (const std::string copy : {"damaged", "bad-record"})
    {
        std::filesystem::copy_file(m_scratch / "b.bin", m_scratch / (copy + ".bin"));
        std::filesystem::copy_file(m_scratch / "b.bin.slice", m_scratch / (copy + ".bin.slice"));
    }

    std::string damaged(ReadFile(m_scratch / "damaged.bin"));
    // Flips one bit in the middle. The size stays the same, so noticing it takes a check of the
    // content against the record.
    damaged[damaged.size() / 2] ^= 1;
    this->Write("damaged.bin", damaged);
    // The opposite case: the event file is untouched, but the count in its record no longer reads
    // as a number.
    this->Write("bad-record.bin.slice",
                std::regex_replace(ReadFile(m_scratch / "b.bin.slice"), std::regex("events 2"), "events two"));

    // The slices given to the merge and a part of the expected message. For example a.bin ends
    // with event 1 and c.bin starts at 4, so events 2 to 3 are named as the gap.
    const std::pair<std::string, std::string> cases[] = {
        {"a.bin a.bin", "a.bin: overlaps a.bin (events 0 to 1): it starts at event 0"},
        {"b.bin a.bin", "a.bin: out of order: its events start at 0, before those of b.bin (2)"},
        {"a.bin c.bin", "c.bin: leaves a gap after a.bin: events 2 to 3 are in no slice"},
        {"a.bin other.bin", "other.bin: a slice of another run configuration than a.bin"},
        {"in-a.bin in-other.bin", "in-other.bin: a slice over another input than in-a.bin"},
        {"a.bin failed.bin", "failed.bin: its run did not complete (exit code 1, after events 2 to 2)"},
        {"a.bin damaged.bin", "damaged.bin: damaged or changed since its run"},
        {"a.bin bad-record.bin", "bad-record.bin.slice: a damaged slice record"},
        {"a.bin none.bin", "none.bin: missing"},
        {"plain.bin", "plain.bin: no slice record beside it (plain.bin.slice)"}};

    for (const auto &[slices, message] : cases)
    {
        // No case may create merged.bin. The later cases and the good merge after the loop use the
        // same name, and an existing output is itself refused.
        EXPECT_EQ(4, this->Merge("merged.bin " + slices)) << slices;
        EXPECT_NE(std::string::npos, ReadFile(m_scratch / "merge-stderr").find(message)) << ReadFile(m_scratch / "merge-stderr");
        EXPECT_FALSE(std::filesystem::exists(m_scratch / "merged.bin")) << slices;
    }

    // The same slices in the right order do merge, so the refusals above come from the
    // combinations and not from a, b or c.
    ASSERT_EQ(0, this->Merge("merged.bin a.bin b.bin c.bin")) << ReadFile(m_scratch / "merge-stderr");
    this->RunOk({"--config", "seeded.xml", "--events", "6", "--write-events", "whole.bin"});
    EXPECT_EQ(ReadFile(m_scratch / "whole.bin"), ReadFile(m_scratch / "merged.bin"));
}

TEST_F(RunSplitting, SlicesPastTheEndOfTheInputMergeAsEmptySlices)
{
    this->Write("seeded.xml", GeneratingConfiguration(true));
    this->Write("print.xml", PRINTING_CONFIGURATION);
    this->RunOk({"--config", "seeded.xml", "--events", "5", "--write-events", "input.bin"});
    // Without --skip and --events this reads all 5 events and gives the file that the merged
    // slices must equal.
    this->RunOk({"--config", "print.xml", "--input", "input.bin", "--write-events", "whole.bin"});

    // Slices of 3: the second meets the end of the input, the third and fourth hold nothing.
    std::string slices;

    // The skips cut the 5 events into 0 to 2, 3 to 4, and two slices with none. Each run must
    // still succeed and write a file and a record for the merge.
    for (const std::string skip : {"0", "3", "6", "9"})
    {
        this->RunOk({"--config", "print.xml", "--input", "input.bin", "--skip", skip, "--events", "3", "--write-events",
                     "slice-" + skip + ".bin"});
        slices += " slice-" + skip + ".bin";
    }

    // The record of an empty slice says that it met the end of the input, which tells it from a
    // slice that merely lacks events.
    EXPECT_NE(std::string::npos, ReadFile(m_scratch / "slice-9.bin.slice").find("\nevents 0\nend-of-input yes\n"));
    ASSERT_EQ(0, this->Merge("merged.bin" + slices)) << ReadFile(m_scratch / "merge-stderr");
    EXPECT_EQ(ReadFile(m_scratch / "whole.bin"), ReadFile(m_scratch / "merged.bin"));

    // Events after a slice that met the end of the input cannot belong to that input.
    EXPECT_EQ(4, this->Merge("merged-again.bin slice-3.bin slice-6.bin slice-0.bin"));
}

TEST_F(RunSplitting, MergeRefusesAnExistingOutputAndSlicesOfAnotherKind)
{
    this->Write("generate.xml", GeneratingConfiguration(true));
    this->RunOk({"--config", "generate.xml", "--skip", "0", "--events", "2", "--write-events", "slice.bin"});
    // Stands in the way of the output. The merge must refuse and leave its text as it was.
    this->Write("kept.bin", "the user's file");
    this->Write("notes.txt", "not an output of a run");

    EXPECT_EQ(4, this->Merge("kept.bin slice.bin"));
    EXPECT_EQ("the user's file", ReadFile(m_scratch / "kept.bin"));
    EXPECT_NE(std::string::npos, ReadFile(m_scratch / "merge-stderr").find("kept.bin: exists"));

    // The first slice is good, the second is no run output at all; merged.bin must not be left
    // behind with just the first one in it.
    EXPECT_EQ(4, this->Merge("merged.bin slice.bin notes.txt"));
    EXPECT_NE(std::string::npos, ReadFile(m_scratch / "merge-stderr").find("notes.txt: neither a tree file nor an event file"));
    EXPECT_FALSE(std::filesystem::exists(m_scratch / "merged.bin"));
    // An output without any slice is a bad command line, so the code is 2 and not 4.
    EXPECT_EQ(2, this->Merge("merged.bin"));
    // The shell turns the two quotes into an empty argument, which stands where the output's name
    // belongs.
    EXPECT_EQ(2, this->Merge("'' slice.bin"));
    EXPECT_EQ("brellis-merge-slices: the output file's name is empty\n", ReadFile(m_scratch / "merge-stderr"));
}

TEST_F(RunSplitting, MergeTakesTheSlicesFromAListFileOneALine)
{
    this->Write("generate.xml", GeneratingConfiguration(true));
    this->RunOk({"--config", "generate.xml", "--events", "4", "--write-events", "whole.bin"});
    this->RunOk({"--config", "generate.xml", "--skip", "0", "--events", "2", "--write-events", "a.bin"});
    // A name with a space, which shows that a line of the list is taken whole and not split into
    // words.
    this->RunOk({"--config", "generate.xml", "--skip", "2", "--events", "2", "--write-events", "b b.bin"});
    this->Write("slices.txt", "a.bin\nb b.bin\n");
    ASSERT_EQ(0, this->Merge("merged.bin --slices-from slices.txt")) << ReadFile(m_scratch / "merge-stderr");
    EXPECT_EQ(ReadFile(m_scratch / "whole.bin"), ReadFile(m_scratch / "merged.bin"));

    // The slices are checked as on the command line; a list that names nothing, or cannot be read, is a bad command line.
    this->Write("swapped.txt", "b b.bin\na.bin");
    // An empty line between two good names is refused with its number, 2, and not skipped.
    this->Write("gap.txt", "a.bin\n\nb b.bin\n");
    this->Write("empty.txt", "");
    // Arguments, exit code and the whole message after the program's name. Code 4 comes from
    // checking the slices, 2 from the option or its list. Both spellings, with "=" and with a
    // space, are used.
    const std::vector<std::tuple<std::string, int, std::string>> refusals{
        {"--slices-from=swapped.txt", 4, "a.bin: out of order: its events start at 0, before those of b b.bin (2)"},
        {"--slices-from gap.txt", 2, "--slices-from: gap.txt: line 2 is empty, where a slice file was to be named"},
        {"--slices-from empty.txt", 2, "--slices-from: empty.txt: names no slice file"},
        {"--slices-from none.txt", 2, "--slices-from: none.txt: cannot be read (No such file or directory)"},
        {"--slices-from slices.txt a.bin", 2,
         "--slices-from needs the name of one file listing the slices, and no slice after it (see brellis-merge-slices --help)"},
        {"--slices-from", 2,
         "--slices-from needs the name of one file listing the slices, and no slice after it (see brellis-merge-slices --help)"}};

    for (const auto &[arguments, exitCode, message] : refusals)
    {
        // Each refusal must leave again.bin uncreated, or the next case would be refused for an
        // existing output instead of its own reason.
        EXPECT_EQ(exitCode, this->Merge("again.bin " + arguments)) << arguments;
        EXPECT_EQ("brellis-merge-slices: " + message + "\n", ReadFile(m_scratch / "merge-stderr")) << arguments;
        EXPECT_FALSE(std::filesystem::exists(m_scratch / "again.bin")) << arguments;
    }
}
