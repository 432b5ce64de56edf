/*
 * Runs brellis-run against output files, lock files and monitoring folders that are in its way,
 * and checks that it refuses or recovers without harming what was there. The fixture gives each
 * test its own folder with configurations, an earlier event file and a file of the user's. A test
 * then puts an obstacle in place, runs the program to its end and compares exit code, message and
 * remaining files with what it expects. In these tests exit code 4 goes with the event file, 5
 * with trees and monitoring output, 2 with a bad setting and 1 with a failing algorithm.
 */
#include "ClientProcess.h"
#include "EventFileCount.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Three events of four custom hits each, written with --write-events.
const std::string GENERATING("<kestova><algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>4</NCaloHitsToMake>"
                             "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>\n");

/// An entry per event in the tree "T" of trees.h5.
const std::string SAVING("<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"AccessLists\"/>"
                         "<algorithm type=\"WriteTree\"><FileName>trees.h5</FileName><TreeName>T</TreeName></algorithm></kestova>\n");

/// Draws the hits of each event into the folder "out", or into the folder the job runs in.
std::string Drawing(const std::string &folderElement)
{
    return "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled>" + folderElement +
           "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>4</NCaloHitsToMake>"
           "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
           "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm></kestova>\n";
}

/// Fails in its first event: the list it asks for does not exist.
const std::string FAILING("<kestova><algorithm type=\"AccessLists\"><RequestedCaloHitListName>NoSuchList</RequestedCaloHitListName>"
                          "</algorithm></kestova>\n");

/// Sets an environment variable for the programs started while it lives.
class EnvironmentSetting
{
public:
    // A child takes its environment when it starts, so the object has to be alive at that moment.
    // An existing value is overwritten.
    EnvironmentSetting(const char *const pName, const std::string &value) : m_pName(pName) { setenv(pName, value.c_str(), 1); }
    // Afterwards the variable is unset, whatever it held before, so the next value or test starts
    // without it.
    ~EnvironmentSetting() { unsetenv(m_pName); }

    // A copy would unset the variable when it went, while the first object still needs it.
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *const m_pName;
};

/// A folder with the configurations, an earlier event file events.bin of three events, and a file of the user's.
class OutputFileFaults : public testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so this starts from an empty folder
    // every time. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        WriteWholeFile(m_folder / "generating.xml", GENERATING);
        WriteWholeFile(m_folder / "saving.xml", SAVING);
        WriteWholeFile(m_folder / "failing.xml", FAILING);
        WriteWholeFile(m_folder / "drawing.xml", Drawing("<MonitoringOutputDirectory>out</MonitoringOutputDirectory>"));
        WriteWholeFile(m_folder / "drawing-here.xml", Drawing(""));
        WriteWholeFile(m_folder / "precious.txt", "the user's own words\n");
        ClientProcess generating({"--config", "generating.xml", "--events", "3", "--write-events", "events.bin"}, m_folder.GetPath());
        ASSERT_EQ(0, generating.Wait()) << generating.GetStderr();
        m_events = ReadWholeFile(m_folder / "events.bin");
    }

    /// Runs brellis-run in the folder; its exit code, and its standard error without the summary.
    int Run(const std::vector<std::string> &arguments, std::string &message)
    {
        // Standard error is read after Wait, when the run can add nothing more to it. The caller's
        // message is replaced at each call, so one string can serve several runs in turn.
        ClientProcess client(arguments, m_folder.GetPath());
        const int exitCode(client.Wait());
        message = WithoutSummary(client.GetStderr());
        return exitCode;
    }

    /// Runs brellis-run as Run does, killing it if it has not ended within the seconds given, so that a run waiting
    /// for good fails the test rather than hang it.
    int RunWithin(const std::vector<std::string> &arguments, const int seconds, std::string &message)
    {
        ClientProcess client(arguments, m_folder.GetPath());
        // Taken before the thread starts, so that the watchdog needs the number only and leaves
        // the ClientProcess to this thread.
        const pid_t pid(client.GetPid());
        // Written by this thread and read by the watchdog at the same time, hence atomic.
        std::atomic<bool> isEnded(false);
        std::thread watchdog(
            [&]
            {
                // 100 rounds of 10 ms make a second, so a limit of 10 gives 1000 rounds. Looking
                // at the flag in each round lets a run that ends early release the watchdog within
                // about 10 ms.
                for (int i = 0; (i < 100 * seconds) && !isEnded; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));

                if (!isEnded)
                    kill(pid, SIGKILL);
            });
        // Blocks until the run ends by itself or is killed. A killed run gives -SIGKILL, which
        // matches none of the expected exit codes, so the caller's check fails.
        const int exitCode(client.Wait());
        isEnded = true;
        // The thread refers to local variables and must have ended before they go; destroying a
        // thread that is still joinable would also terminate the test program.
        watchdog.join();
        message = WithoutSummary(client.GetStderr());
        return exitCode;
    }

    ScratchDirectory m_folder;
    // The bytes of events.bin as SetUp left them, to show later that a refused or failed run did
    // not touch it.
    std::string m_events;
};

/// What a case puts in the way of a run's output file.
struct Obstacle
{
    std::string m_name;
    // Makes the obstacle at the given path, which must be free. The folder is there for obstacles
    // that point to another file in it.
    std::function<void(const ScratchDirectory &folder, const std::string &path)> m_make;
    std::string m_reason; ///< what the refusal says
};

// Each reason is the text that follows the lock's name in the refusal. The links matter because a
// holder writes its name into its lock: through a link to precious.txt it would overwrite the
// user's words, and through the dangling one it would create a new file.
const std::vector<Obstacle> LOCK_OBSTACLES{
    {"link to a file of the user's",
     [](const ScratchDirectory &folder, const std::string &path) { std::filesystem::create_symlink(folder / "precious.txt", path); },
     "is a symbolic link, which is not followed"},
    {"link to nothing",
     [](const ScratchDirectory &folder, const std::string &path) { std::filesystem::create_symlink(folder / "created-by-the-lock", path); },
     "is a symbolic link, which is not followed"},
    {"FIFO", [](const ScratchDirectory &, const std::string &path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); },
     "is not a regular file"},
    {"folder", [](const ScratchDirectory &, const std::string &path) { std::filesystem::create_directory(path); },
     "is not a regular file"},
    {"second link of a file of the user's",
     [](const ScratchDirectory &folder, const std::string &path) { std::filesystem::create_hard_link(folder / "precious.txt", path); },
     "has other hard links"}};

} // namespace

TEST_F(OutputFileFaults, LockFileThatIsNoRegularFileOfItsOwnIsRefusedBeforeTheFirstEventAndLeftAlone)
{
    for (const Obstacle &obstacle : LOCK_OBSTACLES)
    {
        // Each obstacle is tried on both kinds of lock: that of the event file, where the run
        // exits with 4, and that of the tree file, where it exits with 5. Five obstacles make ten
        // runs.
        for (const auto &[lockName, arguments, exitCode] :
             {std::tuple<std::string, std::vector<std::string>, int>{".events.bin.lock",
                                                                       {"--config", "generating.xml", "--events", "2", "--write-events", "events.bin"},
                                                                       4},
              {".trees.h5.lock", {"--config", "saving.xml", "--input", "events.bin"}, 5}})
        {
            SCOPED_TRACE(obstacle.m_name + " at " + lockName);
            obstacle.m_make(m_folder, m_folder / lockName);
            std::string message;
            EXPECT_EQ(exitCode, this->Run(arguments, message));
            // One newline means that the refusal is the whole message: no event has failed or
            // reported anything besides.
            EXPECT_EQ(1u, std::count(message.begin(), message.end(), '\n')) << message;
            EXPECT_NE(std::string::npos, message.find("its lock file " + lockName + " " + obstacle.m_reason)) << message;

            EXPECT_EQ("the user's own words\n", ReadWholeFile(m_folder / "precious.txt"));
            EXPECT_FALSE(std::filesystem::exists(m_folder / "created-by-the-lock"));
            // Asks about the name itself. Following the link, as a plain exists does, would report
            // the dangling one as missing although it is still there.
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(m_folder / lockName)));
            EXPECT_EQ(m_events, ReadWholeFile(m_folder / "events.bin"));
            EXPECT_FALSE(std::filesystem::exists(m_folder / "trees.h5"));
            // Frees the name for the next obstacle. Removing a link leaves its target alone, so
            // precious.txt survives for the later rounds.
            std::filesystem::remove(m_folder / lockName);
        }
    }
}

TEST_F(OutputFileFaults, TreeSaveWaitsForAStuckHolderOnlyUpToItsTimeLimitAndNamesIt)
{
    // A holder that never lets go, as a hung process would.
    const std::string lockPath(m_folder / ".trees.h5.lock");
    const int fd(open(lockPath.c_str(), O_RDWR | O_CREAT, 0644));
    // The lock belongs to this open file and lasts until close(fd), so it is held for the whole of
    // the run below.
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    // The 22 characters of the holder's name and a newline make 23 bytes. The messages below quote
    // the name without the newline.
    ASSERT_EQ(23, write(fd, "process 4711 on node12\n", 23));

    const EnvironmentSetting timeout("KESTOVA_TREE_SAVE_TIMEOUT", "2");
    std::string message;
    // The run fails although the tree is kept, because it is not in the file that was asked for.
    EXPECT_EQ(5, this->Run({"--config", "saving.xml", "--input", "events.bin"}, message));
    close(fd);

    // There are two messages to find: this one, which announces the wait and its limit, and the
    // one below, which says that the limit has passed and where the tree went.
    EXPECT_NE(std::string::npos, message.find("KestovaMonitoringApi: the tree file \"trees.h5\" is being saved by process 4711 on "
                                              "node12; waiting for its lock .trees.h5.lock (at most 2 s)\n"))
        << message;
    EXPECT_NE(std::string::npos, message.find("not saved to file \"trees.h5\": its lock .trees.h5.lock was held by process 4711 "
                                              "on node12 for longer than 2 s; the tree is kept in \"trees.T.h5\" instead\n"))
        << message;
    // The name of the tree goes before the extension: trees.h5 and T give trees.T.h5. It has an
    // entry for each of the three events of events.bin.
    EXPECT_EQ(3u, TreeFileReader(m_folder / "trees.T.h5").GetNEntries("T"));
}

TEST_F(OutputFileFaults, TreeSaveTimeLimitThatIsNoPositiveNumberIsABadCommandLine)
{
    // A zero and a negative number, a word, a number with a unit behind it, and "nan", which
    // parses as a floating-point number but is neither above 0 nor below the upper limit.
    for (const std::string value : {"0", "-5", "abc", "30s", "nan"})
    {
        SCOPED_TRACE(value);
        const EnvironmentSetting timeout("KESTOVA_TREE_SAVE_TIMEOUT", value);
        std::string message;
        EXPECT_EQ(2, this->Run({"--config", "saving.xml", "--input", "events.bin"}, message));
        EXPECT_EQ("brellis-run: KESTOVA_TREE_SAVE_TIMEOUT=\"" + value +
                      "\" is not a number of seconds above 0 and below 1000000 (the time a tree save may go without progress)\n",
                  message);
        // The setting is refused before the tree file is made, so a typing error does not cost a
        // run.
        EXPECT_FALSE(std::filesystem::exists(m_folder / "trees.h5"));
    }
}

TEST_F(OutputFileFaults, OutputThatCannotBeReplacedSafelyIsRefusedBeforeTheFirstEvent)
{
    // Gives the file two names, that is 1 other hard link, which is the count the messages below
    // quote.
    std::filesystem::create_hard_link(m_folder / "events.bin", m_folder / "events-link.bin");
    // The two links name each other, so following either comes back to where it began. The targets
    // are relative to the folder of the links, and the first may be made before its target exists.
    std::filesystem::create_symlink("loop-b.bin", m_folder / "loop-a.bin");
    std::filesystem::create_symlink("loop-a.bin", m_folder / "loop-b.bin");
    // Works on a copy, so SAVING stays as it is for other tests. The 8 is the length of
    // "trees.h5", whose place the new name takes.
    WriteWholeFile(m_folder / "linked-trees.xml", std::string(SAVING).replace(SAVING.find("trees.h5"), 8, "events.bin"));
    WriteWholeFile(m_folder / "looped-trees.xml", std::string(SAVING).replace(SAVING.find("trees.h5"), 8, "loop-a.bin"));

    // The first three cases go through --write-events and exit with 4, the last two through the
    // WriteTree algorithm and exit with 5. The expected texts of those two are only parts of the
    // message, so they are searched for rather than compared whole.
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases{
        {{"--config", "generating.xml", "--write-events", "precious.txt"}, 4,
         "brellis-run: --write-events: precious.txt: cannot be replaced: it is neither empty nor an event file\n"},
        {{"--config", "generating.xml", "--write-events", "events.bin"}, 4,
         "brellis-run: --write-events: events.bin: cannot be replaced: it has 1 other hard link, which a replacement would "
         "part from it (they would keep the old content)\n"},
        {{"--config", "generating.xml", "--write-events", "loop-a.bin"}, 4,
         "brellis-run: --write-events: loop-a.bin: cannot be replaced: it is a symbolic link that leads round in a loop (or "
         "through more than 40 links)\n"},
        {{"--config", "linked-trees.xml"}, 5, "the tree file \"events.bin\" cannot be written: it has 1 other hard link"},
        {{"--config", "looped-trees.xml"}, 5, "the tree file \"loop-a.bin\" cannot be written: it is a symbolic link that leads "
                                              "round in a loop"}};

    for (const auto &[arguments, exitCode, expected] : cases)
    {
        SCOPED_TRACE(arguments[1]);
        std::string message;
        EXPECT_EQ(exitCode, this->Run(arguments, message));
        EXPECT_EQ(1u, std::count(message.begin(), message.end(), '\n')) << message;
        EXPECT_NE(std::string::npos, message.find(expected)) << message;
    }

    EXPECT_EQ("the user's own words\n", ReadWholeFile(m_folder / "precious.txt"));
    EXPECT_EQ(m_events, ReadWholeFile(m_folder / "events.bin"));
    // Both names must still give the same bytes; a replacement of events.bin would have left the
    // old content under this one alone.
    EXPECT_EQ(m_events, ReadWholeFile(m_folder / "events-link.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "loop-a.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "loop-b.bin"));

    // An empty file holds nothing to lose.
    WriteWholeFile(m_folder / "empty.bin", "");
    std::string message;
    EXPECT_EQ(0, this->Run({"--config", "generating.xml", "--events", "2", "--write-events", "empty.bin"}, message)) << message;
    EXPECT_EQ(2, CountEvents(m_folder / "empty.bin"));
}

TEST_F(OutputFileFaults, RunThatWritesNoWholeEventKeepsTheEarlierEventFile)
{
    std::string message;
    // The configuration fails in its first event, so not one event is complete when the run ends.
    EXPECT_EQ(1, this->Run({"--config", "failing.xml", "--events", "3", "--write-events", "events.bin"}, message));
    EXPECT_NE(std::string::npos,
              message.find("brellis-run: --write-events: events.bin: the run wrote no whole event, so the earlier file is kept as "
                           "it was\n"))
        << message;
    EXPECT_EQ(m_events, ReadWholeFile(m_folder / "events.bin"));

    // Where there was no file, the run leaves an event file of no events, as it was asked for one.
    EXPECT_EQ(1, this->Run({"--config", "failing.xml", "--events", "3", "--write-events", "new.bin"}, message));
    // CountEvents gives 0, so new.bin is an event file without events and not just an empty or
    // broken one.
    EXPECT_EQ(0, CountEvents(m_folder / "new.bin"));
    // Apart from new.bin and the captured output there is nothing new, so the failed runs left no
    // lock or working file. The order is by character code, with '-' before '.', hence
    // drawing-here.xml before drawing.xml.
    EXPECT_EQ((std::vector<std::string>{"drawing-here.xml", "drawing.xml", "events.bin", "failing.xml", "generating.xml", "new.bin",
                                        "precious.txt", "saving.xml", "stderr", "stdout"}),
              m_folder.ListFiles());
}

TEST_F(OutputFileFaults, WorkingFilesLeftByAKilledRunGoWithTheNextRunButNotThoseOfALiveWriter)
{
    // A killed run's working files of the event file and of the tree file, and one whose writer (here, this test) lives.
    WriteWholeFile(m_folder / ".events.bin.tmp-Kil1ed", "half an event");
    WriteWholeFile(m_folder / ".trees.h5.tmp-Kil1ed", "half a tree");
    WriteWholeFile(m_folder / ".events.bin.tmp-a11ve1", "being written");
    const int fd(open((m_folder / ".events.bin.tmp-a11ve1").c_str(), O_RDWR));
    // Zeroed because the kernel wants l_pid to be 0 for this kind of lock; a start and a length of
    // 0 cover the whole file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A lock of the open file description stays until fd is closed, which marks the writer as
    // alive throughout both runs below.
    ASSERT_EQ(0, fcntl(fd, F_OFD_SETLK, &lock));

    // Nor anything else that only looks alike.
    WriteWholeFile(m_folder / ".events.bin.tmp-notes.txt", "mine");
    // Its ending is as long as "Kil1ed", so the form of the name does not set it apart: that it is
    // a link does.
    std::filesystem::create_symlink("precious.txt", m_folder / ".events.bin.tmp-linked");

    std::string message;
    EXPECT_EQ(0, this->Run({"--config", "generating.xml", "--events", "2", "--write-events", "events.bin"}, message)) << message;
    // The first run writes the event file and clears away that file's leftovers; this one does the
    // same for the tree file. Both are needed before the listing.
    EXPECT_EQ(0, this->Run({"--config", "saving.xml", "--input", "events.bin"}, message)) << message;
    close(fd);

    // The two "Kil1ed" files are gone. The one under lock, the link and the notes are still there.
    EXPECT_EQ((std::vector<std::string>{".events.bin.tmp-a11ve1", ".events.bin.tmp-linked", ".events.bin.tmp-notes.txt",
                                        "drawing-here.xml", "drawing.xml", "events.bin", "failing.xml", "generating.xml",
                                        "precious.txt", "saving.xml", "stderr", "stdout", "trees.h5"}),
              m_folder.ListFiles());

    // The same in a monitoring folder, for each kind of file that the run writes there.
    std::filesystem::create_directory(m_folder / "out");

    // The first four belong to names that a drawing run writes: a picture, the index, the Phoenix
    // file and the record. The run writes no notes.txt, so the fifth has to stay.
    for (const std::string name : {".event_0.html.tmp-Kil1ed", ".index.html.tmp-Kil1ed", ".phoenix-events.json.tmp-Kil1ed",
                                   ".brellis-run-files.tmp-Kil1ed", ".notes.txt.tmp-Kil1ed"})
        WriteWholeFile(m_folder / ("out/" + name), "left behind");

    EXPECT_EQ(0, this->Run({"--config", "drawing.xml", "--events", "1"}, message)) << message;
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", ".notes.txt.tmp-Kil1ed", "event_0.html", "index.html",
                                        "phoenix-events.json"}),
              ScratchDirectory::ListFilesOf(m_folder / "out"));
}

TEST_F(OutputFileFaults, SecondRunIntoAMonitoringFolderIsRefusedBeforeItsFirstEventNamingTheFirst)
{
    ClientProcess first({"--config", "drawing.xml", "--events", "999999999"}, m_folder.GetPath());

    // Waits up to 1000 x 10 ms = 10 s for the second picture. By then the first run is well into
    // its events and holds the lock of the folder.
    for (int i = 0; (i < 1000) && !std::filesystem::exists(m_folder / "out/event_1.html"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::string message;
    EXPECT_EQ(5, this->Run({"--config", "drawing.xml", "--events", "2"}, message));
    // Position 0 means that the message begins with this text. The name of the machine after "on"
    // differs from place to place and is left out.
    EXPECT_EQ(0u, message.find("brellis-run: monitoring output: drawing.xml: line 1: <MonitoringOutputDirectory>: the "
                               "monitoring output folder \"out\" cannot be used: another run is writing into it (its lock "
                               "out/.brellis-run-files.lock is held by process " +
                               std::to_string(first.GetPid()) + " on "))
        << message;
    EXPECT_EQ(1u, std::count(message.begin(), message.end(), '\n')) << message;

    // The first run is stopped only after the second was refused, as its lock is what the refusal
    // is about.
    first.Signal(SIGTERM);
    EXPECT_EQ(128 + SIGTERM, first.Wait()) << first.GetStderr();
    const std::string summary(first.GetStderr());
    // The summary gives the number of events right after "brellis-run: ", which is 13 characters
    // long; stoul reads the digits and stops at the first other character.
    const std::size_t nEvents(std::stoul(summary.substr(summary.find("brellis-run: ") + 13)));
    // Events count from 0, so after 7 events the last picture is event_6.html. It shows that the
    // refused run did not disturb the first one's pictures.
    EXPECT_TRUE(std::filesystem::exists(m_folder / ("out/event_" + std::to_string(nEvents - 1) + ".html"))) << summary;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out/.brellis-run-files.lock"));
}

TEST_F(OutputFileFaults, MonitoringFolderHoldingAFileOfThePicturesNamesThatNoRunWroteIsRefusedBeforeTheFirstEvent)
{
    // An earlier run's pictures, which the next run takes away.
    std::string message;
    // Leaves event_0.html, event_1.html, index.html and phoenix-events.json with a record that
    // names them. The loop then replaces one of them at a time, except for event_5.html, which
    // this run did not write.
    ASSERT_EQ(0, this->Run({"--config", "drawing-here.xml", "--events", "2"}, message)) << message;

    for (const std::string name : {"index.html", "event_1.html", "event_5.html", "phoenix-events.json"})
    {
        SCOPED_TRACE(name);
        // In place of one of the earlier run's files, or where it wrote none.
        if (std::filesystem::exists(m_folder / name))
            std::filesystem::rename(m_folder / name, m_folder / "kept");

        WriteWholeFile(m_folder / name, "the user's own page\n");
        // Eight events would reach event_5.html, so that name is in the way too, although no
        // earlier run wrote it.
        EXPECT_EQ(5, this->Run({"--config", "drawing-here.xml", "--events", "8"}, message));
        EXPECT_EQ("brellis-run: monitoring output: drawing-here.xml: the monitoring output folder \".\" cannot be used: it "
                  "holds ./" +
                      name +
                      ", which no earlier run wrote there (its record .brellis-run-files does not name it as it is), and a "
                      "run never writes over it: move it away, or give the run a folder of its own\n",
                  message);
        EXPECT_EQ("the user's own page\n", ReadWholeFile(m_folder / name));
        // The earlier pictures go only once a run is accepted, so a refused one must still find
        // the first of them here.
        EXPECT_TRUE(std::filesystem::exists(m_folder / "event_0.html"));

        std::filesystem::remove(m_folder / name);

        // Puts the earlier run's own file back, so that each name is tried against the same
        // folder. Renaming keeps the file itself, and the record goes on describing it.
        if (std::filesystem::exists(m_folder / "kept"))
            std::filesystem::rename(m_folder / "kept", m_folder / name);
    }

    EXPECT_EQ(0, this->Run({"--config", "drawing-here.xml", "--events", "1"}, message)) << message;
    // With the folder as the earlier run left it, the new run is accepted and takes away the old
    // pictures, including this one, which a run of one event does not replace.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "event_1.html"));
}

TEST_F(OutputFileFaults, RecordOfTheRunsFilesThatIsNoRegularFileIsNotReadAndAFolderThereIsRefusedBeforeTheFirstEvent)
{
    // A FIFO at the record's name would wait for a writer, a link to /dev/zero never end; neither is a record that a
    // run wrote, and the run puts its own in place.
    for (const auto &[what, make] : std::vector<std::pair<std::string, std::function<void(const std::string &)>>>{
             {"FIFO", [](const std::string &path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); }},
             {"link to /dev/zero", [](const std::string &path) { std::filesystem::create_symlink("/dev/zero", path); }}})
    {
        SCOPED_TRACE(what);
        // Clears the pictures of the round before. Links are removed and not followed, so
        // /dev/zero is left alone.
        std::filesystem::remove_all(m_folder / "out");
        std::filesystem::create_directory(m_folder / "out");
        make(m_folder / "out/.brellis-run-files");
        std::string message;
        // A run that did read the FIFO or the endless device would not come back, so it gets 10 s
        // before it is killed.
        EXPECT_EQ(0, this->RunWithin({"--config", "drawing.xml", "--events", "1"}, 10, message)) << message;
        EXPECT_EQ("", message);
        // Looks at the name without following a link: the run must have put a regular file in
        // place of the obstacle, not written through it.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_folder / "out/.brellis-run-files")));
        EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "index.html", "phoenix-events.json"}),
                  ScratchDirectory::ListFilesOf(m_folder / "out"));
    }

    // A folder there cannot be replaced by the run's record: the run is refused before its first event, not left to run
    // every event without a picture.
    std::filesystem::remove_all(m_folder / "out");
    // Makes "out" and, inside it, a folder with the name of the record.
    std::filesystem::create_directories(m_folder / "out/.brellis-run-files");
    std::string message;
    EXPECT_EQ(5, this->Run({"--config", "drawing.xml", "--events", "1"}, message));
    EXPECT_EQ("brellis-run: monitoring output: drawing.xml: line 1: <MonitoringOutputDirectory>: the monitoring output folder "
              "\"out\" cannot be used: the name of its record out/.brellis-run-files holds a folder, which the run's record "
              "cannot replace\n",
              message);
    // No picture, index or lock was added, and the folder in the way is still there.
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files"}), ScratchDirectory::ListFilesOf(m_folder / "out"));
}

TEST_F(OutputFileFaults, MonitoringFolderOfAnotherUsersRunIsRefusedBeforeTheFirstEvent)
{
    // Root's earlier run leaves its pictures and record; a run of another user, here "nobody", could take neither away.
    if (0 != geteuid())
        GTEST_SKIP() << "only root can make the files of another user's run";

    std::string message;
    ASSERT_EQ(0, this->Run({"--config", "drawing.xml", "--events", "2"}, message)) << message;
    // Lets the other user into the scratch folder, so that the refusal comes from the record's
    // owner and not from a folder that cannot be entered.
    std::filesystem::permissions(m_folder.GetPath(), std::filesystem::perms::all);
    // With the sticky bit, others may add files to the folder but not remove or rename those of
    // root. The second run could thus draw its own pictures, yet not clear away the old ones.
    std::filesystem::permissions(m_folder / "out", std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const std::vector<std::string> files(ScratchDirectory::ListFilesOf(m_folder / "out"));

    // The program started is setpriv, which takes on user and group 65534, drops the supplementary
    // groups and then executes brellis-run with the remaining arguments.
    ClientProcess client({"--reuid=65534", "--regid=65534", "--clear-groups", BRELLIS_BINARY_DIR "/client/brellis-run", "--config",
                          "drawing.xml", "--events", "2"},
                         m_folder.GetPath(), ClientProcess::NO_TERMINAL, 0, -1, "/usr/bin/setpriv");
    EXPECT_EQ(5, client.Wait());
    // Standard error is compared with nothing cut out of it, so a summary or a second message
    // would fail the test.
    EXPECT_EQ("brellis-run: monitoring output: drawing.xml: line 1: <MonitoringOutputDirectory>: the monitoring output folder "
              "\"out\" cannot be used: its record out/.brellis-run-files of an earlier run belongs to another user (uid 0), "
              "whose files a run of this user may not take away: give the run a folder of its own\n",
              client.GetStderr());
    EXPECT_EQ(files, ScratchDirectory::ListFilesOf(m_folder / "out"));
}

TEST_F(OutputFileFaults, PhoenixFileThatRunsOutOfSpaceKeepsEveryWholeEventBeforeTheFailedOne)
{
    // Events of 300 hits, about 22 kB each in the Phoenix file: beyond 80 kB (a file-size limit, as a full disk) the
    // fourth does not fit, while the last complete copy, made at a doubling of the size, holds two.
    WriteWholeFile(m_folder / "drawing-more.xml",
                   std::regex_replace(Drawing("<MonitoringOutputDirectory>out</MonitoringOutputDirectory>"),
                                      std::regex("<NCaloHitsToMake>4<"), "<NCaloHitsToMake>300<"));
    // The limit of 80 << 10 is 81920 bytes: three events of about 22 kB come to some 66 kB and
    // fit, a fourth would make 88 kB.
    ClientProcess client({"--config", "drawing-more.xml", "--events", "4"}, m_folder.GetPath(), ClientProcess::NO_TERMINAL, 0,
                         80 << 10);
    EXPECT_EQ(5, client.Wait());
    const std::string message(WithoutSummary(client.GetStderr()));
    // Events count from 0, so Event 3 is the fourth.
    EXPECT_EQ(0u, message.find("KestovaMonitoringApi::ViewEvent: cannot write Event 3 into the Phoenix file")) << message;
    EXPECT_EQ(1u, std::count(message.begin(), message.end(), '\n')) << message;
    EXPECT_NE(std::string::npos, client.GetStderr().find("wrote the Phoenix file out/phoenix-events.json (3 events)\n"))
        << client.GetStderr();

    const nlohmann::json events(nlohmann::json::parse(ReadWholeFile(m_folder / "out/phoenix-events.json")));
    // One entry for each event. Three rather than two shows that the file was completed with the
    // event written since the last full copy. Had it been cut off in the middle, the parse above
    // would have thrown.
    EXPECT_EQ(3u, events.size());
    // The fourth picture is there as well: the limit applies to each file by itself, so only the
    // Phoenix file ran out of room.
    EXPECT_EQ((std::vector<std::string>{".brellis-run-files", "event_0.html", "event_1.html", "event_2.html", "event_3.html",
                                        "index.html", "phoenix-events.json"}),
              ScratchDirectory::ListFilesOf(m_folder / "out"));
}

TEST_F(OutputFileFaults, RunThatMeetsALockJustTakenNamesItsHolder)
{
    // A holder that has taken the lock and not yet written its name, as a run started at the same moment has.
    const std::string lockPath(m_folder / ".events.bin.lock");
    const int fd(open(lockPath.c_str(), O_RDWR | O_CREAT, 0644));
    // Taken while the file is still empty, so the run started below meets a lock without a name in
    // it.
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    ClientProcess client({"--config", "generating.xml", "--events", "2", "--write-events", "events.bin"}, m_folder.GetPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The name arrives 100 ms after the start. To quote it, a run that found the file empty has to
    // look again rather than report at once.
    ASSERT_EQ(23, write(fd, "process 4711 on node12\n", 23));
    EXPECT_EQ(4, client.Wait());
    // Closing gives up the lock, so it comes after Wait; earlier, the run might have obtained the
    // lock and written its events.
    close(fd);
    EXPECT_EQ("brellis-run: --write-events: events.bin: another run is writing it (its lock .events.bin.lock is held by process "
              "4711 on node12)\n",
              client.GetStderr());
    EXPECT_EQ(m_events, ReadWholeFile(m_folder / "events.bin"));
}
