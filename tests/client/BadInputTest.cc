/*
 * Runs the brellis-run client as a child process against damaged event files, unusable outputs,
 * tight limits and competing runs, and checks how it ends and what it leaves behind. The fixture
 * first has the client itself write three events in two formats, so the tests rest on a working
 * generating run. A test then puts its obstacle in the scratch folder, starts the client there and
 * calls Wait before it reads the captured streams, since the output is complete only then. The
 * exit codes checked tell kinds of trouble apart: 3 for the configuration, 4 for event files, 5
 * for monitoring output and 1 for memory running out in an event.
 */
#include "ClientProcess.h"
#include "EventFileCount.h"
#include "FrameworkHarness.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/XmlFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Events of custom hits, to be written to an event file.
const std::string GENERATING("<kestova><algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>4</NCaloHitsToMake>"
                             "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>\n");

/// Reads the input and adds an entry per event to the tree "T" of trees.h5.
const std::string
    READING("<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"AccessLists\"/>"
            "<algorithm type=\"WriteTree\"><FileName>trees.h5</FileName><TreeName>T</TreeName></algorithm></kestova>\n");

/// The same, with the file and tree names given.
std::string WithTree(const std::string &fileName, const std::string &treeName)
{
    // The names are pasted into the XML as they are, without escaping, so callers must pass names
    // free of markup characters such as < and &.
    return "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"AccessLists\"/><algorithm "
           "type=\"WriteTree\"><FileName>" +
           fileName + "</FileName><TreeName>" + treeName + "</TreeName></algorithm></kestova>\n";
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1. A check
// for one line therefore also demands that the message ends in a newline.
std::size_t CountLines(const std::string &text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// A folder with the two configurations and three generated events in events.bin and events.xml.
class BadInput : public testing::Test
{
protected:
    // Starts the client once per format. The ASSERT matters here: a fatal failure in SetUp makes
    // GoogleTest skip the test body, so no test goes on with a missing event file. The client's
    // stderr is attached to explain a failed generation.
    void SetUp() override
    {
        // Both configurations must be on disk before a client starts, because the clients name
        // them relative to the folder they run in.
        WriteWholeFile(m_folder / "generating.xml", GENERATING);
        WriteWholeFile(m_folder / "reading.xml", READING);

        for (const std::string name : {"events.bin", "events.xml"})
        {
            ClientProcess generating({"--config", "generating.xml", "--events", "3", "--write-events", name}, m_folder.GetPath());
            ASSERT_EQ(0, generating.Wait()) << generating.GetStderr();
        }
    }

    // GoogleTest builds a new fixture object for each test, so the tests share no folder and may
    // damage or replace these files freely.
    ScratchDirectory m_folder;
};

} // namespace

TEST_F(BadInput, InputDamagedInItsThirdEventKeepsWhatTheFirstTwoProduced)
{
    // The intact bytes are read once, and the damaged variants are built from copies in memory, so
    // events.bin and events.xml stay whole.
    const std::string binary(ReadWholeFile(m_folder / "events.bin")), xml(ReadWholeFile(m_folder / "events.xml"));

    // The length of the last hit's property, the last string of the file, made to claim far more than the file holds.
    const std::string property("ExampleAdditionalProperty");
    // The length field is a four-byte integer directly before the characters, so its position is
    // that of the last occurrence of the text minus sizeof(claimedLength). The memcpy writes it in
    // the machine's byte order and works at an unaligned position. The value 0x7fffffff is the
    // 2147483647 that the expected message quotes.
    std::string longString(binary);
    const unsigned int claimedLength(0x7fffffff);
    std::memcpy(&longString[longString.rfind(property) - sizeof(claimedLength)], &claimedLength, sizeof(claimedLength));

    // A damaged input: the name it is written under, its bytes, and the part of the message that
    // must give the reason.
    struct Case
    {
        std::string m_fileName;
        std::string m_bytes;
        std::string m_reason;
    };

    // Dropping 30 bytes takes more than the 25 characters of the last property, so the binary file
    // ends within its last hit. The XML is cut just before its last "<CaloHit", which also removes
    // the closing tag of the third event. In both files the first two events stay complete.
    const std::vector<Case> cases{{"cut.bin", binary.substr(0, binary.size() - 30), "the file is cut inside the event"},
                                  {"cut.xml", xml.substr(0, xml.rfind("<CaloHit")), "the file is cut inside the event"},
                                  {"long-string.bin", longString, "a string field of 2147483647 characters"}};

    for (const Case &damaged : cases)
    {
        SCOPED_TRACE(damaged.m_fileName);
        // The cases share the output names trees.h5 and copy.bin. The counts of 2 below therefore
        // also require a later run to replace what the earlier one left: adding to it would give
        // 4.
        WriteWholeFile(m_folder / damaged.m_fileName, damaged.m_bytes);
        ClientProcess client({"--config", "reading.xml", "--input", damaged.m_fileName, "--write-events", "copy.bin"},
                             m_folder.GetPath());
        EXPECT_EQ(4, client.Wait());

        const std::string message(WithoutSummary(client.GetStderr()));
        // The summary is split off first, so exactly one line of complaint is allowed. A find
        // result of 0 means that the message begins with the text; this message numbers events
        // from 1, so the damaged one is event 3.
        EXPECT_EQ(1u, CountLines(message)) << message;
        EXPECT_EQ(0u, message.find("brellis-run: --input: " + damaged.m_fileName + ": event 3")) << message;
        EXPECT_NE(std::string::npos, message.find(damaged.m_reason)) << message;

        // The tree and the copied event file must agree on two events: the third may leave neither
        // an entry nor a partial event.
        EXPECT_EQ(2u, TreeFileReader(m_folder / "trees.h5").GetNEntries("T"));
        EXPECT_EQ(2, CountEvents(m_folder / "copy.bin"));

        // The summary tells what the run kept.
        const std::string summary(SummaryOf(client.GetStderr()));
        EXPECT_EQ(0u, summary.find("brellis-run: 2 events processed in ")) << summary;
        EXPECT_NE(std::string::npos, summary.find("\nbrellis-run: wrote the tree file trees.h5 (tree T, 2 entries)\n"))
            << summary;
        EXPECT_NE(std::string::npos, summary.find("\nbrellis-run: wrote the event file copy.bin (2 events)\n")) << summary;
    }
}

TEST_F(BadInput, UnusableMonitoringOutputStopsTheRunBeforeTheFirstEvent)
{
    // Three obstacles: a regular file where a folder is needed, a folder where a file is needed,
    // and a link whose target does not exist.
    WriteWholeFile(m_folder / "a-file", "not a folder");
    std::filesystem::create_directory(m_folder / "a-folder");
    std::filesystem::create_symlink("nowhere", m_folder / "dangling");
    // The runs below name this existing file as their event output, so its bytes show whether a
    // refused run has touched it.
    const std::string earlierOutput(ReadWholeFile(m_folder / "events.bin"));

    const std::string display(
        "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm>");
    const auto withFolder(
        [&](const std::string &folder)
        {
            return "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled>\n<MonitoringOutputDirectory>" + folder +
                   "</MonitoringOutputDirectory>" + display + "</kestova>";
        });
    // The display algorithm stays on the first line and the newline comes before WriteTree, so a
    // message that blamed the wrong element would also give the wrong line.
    const auto withTreeFile(
        [&](const std::string &fileName)
        {
            return "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled>" + display +
                   "\n<algorithm type=\"WriteTree\"><FileName>" + fileName +
                   "</FileName><TreeName>T</TreeName></algorithm></kestova>";
        });

    // Pairs a configuration with the text its message must contain. The cases cover a parent that
    // is a file, a target of the wrong kind, a broken link and a missing parent folder, and the
    // message has to name the path component at fault, not just the whole path.
    const std::vector<std::pair<std::string, std::string>> cases{
        {withFolder("a-file/pictures"),
         ": line 2: <MonitoringOutputDirectory>: the monitoring output folder \"a-file/pictures\" cannot be made"},
        {withFolder("a-file"), ": line 2: <MonitoringOutputDirectory>: the monitoring output folder \"a-file\" cannot be made"},
        {withFolder("dangling/pictures"), "the monitoring output folder \"dangling/pictures\" cannot be made: \"dangling\" is "
                                          "a link to \"nowhere\", which does not exist"},
        {withTreeFile("missing/trees.h5"), ": line 2: <algorithm type=\"WriteTree\">: the tree file \"missing/trees.h5\" "
                                           "cannot be written: the folder \"missing\" "
                                           "does not exist"},
        {withTreeFile("a-file/trees.h5"), "the tree file \"a-file/trees.h5\" cannot be written: \"a-file\" is not a folder"},
        {withTreeFile("a-folder"), "the tree file \"a-folder\" cannot be written: it is a folder"}};

    // Each configuration as a file and on a pipe, which can be read only once.
    for (const bool isOnPipe : {false, true})
    {
        for (const auto &[configuration, messagePart] : cases)
        {
            SCOPED_TRACE(configuration + (isOnPipe ? " on a pipe" : ""));
            // The configuration is written before any reader exists. That does not block, because
            // these few hundred bytes fit in the pipe's buffer.
            int configPipe[2] = {-1, -1};
            ASSERT_EQ(0, pipe(configPipe));
            ASSERT_EQ(static_cast<ssize_t>(configuration.size()),
                      write(configPipe[1], configuration.data(), configuration.size()));
            // The write end must be closed before the client starts: if the child inherited it,
            // reading the pipe would never reach the end of the file.
            close(configPipe[1]);
            WriteWholeFile(m_folder / "run.xml", configuration);
            // The child inherits the read end under the same number, so /dev/fd/N opens the pipe
            // there. The line number in the message then has to come from the one reading that a
            // pipe allows.
            const std::string configName(isOnPipe ? "/dev/fd/" + std::to_string(configPipe[0]) : "run.xml");

            ClientProcess client({"--config", configName, "--write-events", "events.bin"}, m_folder.GetPath());
            // The child has its own copy by now. Closing this one keeps the loop from using up a
            // descriptor per case.
            close(configPipe[0]);
            EXPECT_EQ(5, client.Wait());

            const std::string message(WithoutSummary(client.GetStderr()));
            EXPECT_EQ(1u, CountLines(message)) << message;
            EXPECT_EQ(0u, message.find("brellis-run: monitoring output: " + configName + ": ")) << message;
            EXPECT_NE(std::string::npos, message.find(messagePart)) << message;

            // No event ran, and the earlier event file of the same name is as it was.
            EXPECT_EQ("", client.GetStdout());
            EXPECT_EQ(earlierOutput, ReadWholeFile(m_folder / "events.bin"));
        }
    }

    // Only the setup files, the obstacles, run.xml and the two captured streams may be present, so
    // a tree file, a lock or a temporary event file left by a refused run fails here.
    EXPECT_EQ((std::vector<std::string>{"a-file", "a-folder", "dangling", "events.bin", "events.xml", "generating.xml",
                                        "reading.xml", "run.xml", "stderr", "stdout"}),
              m_folder.ListFiles());
}

TEST_F(BadInput, MemoryRunningOutInAnEventEndsTheRunNormally)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
#endif
    // The tree gets its entry before the hits fill the memory.
    WriteWholeFile(m_folder / "run.xml",
                   "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled>"
                   "<algorithm type=\"WriteTree\"><FileName>trees.h5</FileName><TreeName>T</TreeName></algorithm>"
                   "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>4000000000</NCaloHitsToMake>"
                   "<SetCurrentListToInputList>false</SetCurrentListToInputList></algorithm></kestova>");
    // The limit is 400 << 20 = 419430400 bytes. Four billion hits could not fit even at one byte
    // each, while the number itself is below 2^32 and so still fits an unsigned 32-bit setting.
    ClientProcess client({"--config", "run.xml", "--events", "2", "--write-events", "new-events.bin"}, m_folder.GetPath(),
                         ClientProcess::NO_TERMINAL, rlim_t(400) << 20);
    // An ordinary exit code, not death by a signal, shows that the client handled the failed
    // allocation and reached its normal end. The message numbers events from 0, unlike the
    // messages about event files.
    EXPECT_EQ(1, client.Wait());

    const std::string message(WithoutSummary(client.GetStderr()));
    EXPECT_EQ(1u, CountLines(message)) << message;
    EXPECT_NE(
        std::string::npos,
        message.find("brellis-run: event 0: algorithm \"CreateAdditionalCaloHits_1\" (type CreateAdditionalCaloHits) ran out "
                     "of memory"))
        << message;
    // The event file exists but holds no event, since event 0 failed before it was complete. The
    // tree has one entry because WriteTree comes before the hit creation; a second entry would
    // mean that the run went on to the next event.
    EXPECT_EQ(0, CountEvents(m_folder / "new-events.bin"));
    EXPECT_EQ(1u, TreeFileReader(m_folder / "trees.h5").GetNEntries("T"));
}

// Permissions bind users other than root only; run as root, ctest runs these two again as another user.
TEST_F(BadInput, UnreadableConfigurationStopsTheRunWithTheSystemsReason)
{
    if (0 == geteuid())
        GTEST_SKIP() << "a file without read permission is readable all the same for root";

    WriteWholeFile(m_folder / "run.xml", READING);
    std::filesystem::permissions(m_folder / "run.xml", std::filesystem::perms::none);
    ClientProcess client({"--config", "run.xml"}, m_folder.GetPath());
    EXPECT_EQ(3, client.Wait());
    // The whole of stderr is compared, without splitting off a summary: a run that never started
    // has none to give.
    EXPECT_EQ("brellis-run: configuration error: run.xml: the run configuration cannot be read: Permission denied\n",
              client.GetStderr());
}

TEST_F(BadInput, ReadOnlyMonitoringOutputFolderStopsTheRunBeforeTheFirstEvent)
{
    if (0 == geteuid())
        GTEST_SKIP() << "a folder without write permission is writable all the same for root";

    std::filesystem::create_directory(m_folder / "read-only");
    // Read and execute permission let the client enter and list the folder but not create anything
    // in it.
    std::filesystem::permissions(m_folder / "read-only", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    WriteWholeFile(m_folder / "run.xml", "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>"
                                         "read-only</MonitoringOutputDirectory></kestova>");
    ClientProcess client({"--config", "run.xml"}, m_folder.GetPath());
    EXPECT_EQ(5, client.Wait());
    EXPECT_NE(std::string::npos, client.GetStderr().find("the folder \"read-only\" cannot be written (Permission denied)"))
        << client.GetStderr();
}

TEST_F(BadInput, TreeFileThatCannotBeSavedAtTheEndGivesExitCodeFiveAndIsLeftAlone)
{
    // The file can be written but is not HDF5, so the checks before the first event let it pass
    // and the trouble shows only when the tree is saved at the end.
    WriteWholeFile(m_folder / "trees.h5", "notes that are not a tree file");
    ClientProcess client({"--config", "reading.xml", "--input", "events.bin", "--write-events", "copy.bin"}, m_folder.GetPath());
    EXPECT_EQ(5, client.Wait());

    const std::string message(WithoutSummary(client.GetStderr()));
    EXPECT_EQ(1u, CountLines(message)) << message;
    EXPECT_NE(std::string::npos, message.find("tree \"T\" not saved to file \"trees.h5\"")) << message;
    EXPECT_EQ("notes that are not a tree file", ReadWholeFile(m_folder / "trees.h5"));
    // The event file is independent of the failed tree and must hold all three events in spite of
    // exit code 5.
    EXPECT_EQ(3, CountEvents(m_folder / "copy.bin"));
    // The summary claims no tree in the refused file, and tells where the tree went instead.
    const std::string summary(SummaryOf(client.GetStderr()));
    // The opening bracket in the searched text matters: the summary does mention trees.h5 as the
    // file the tree is kept beside, and only a name followed by "(" would claim a saved tree. The
    // replacement's name takes the tree name before the ending, so T in trees.h5 becomes
    // trees.T.h5.
    EXPECT_EQ(std::string::npos, summary.find("tree file trees.h5 (")) << summary;
    EXPECT_NE(std::string::npos, summary.find("wrote the tree file trees.T.h5 (tree T, 3 entries), kept beside trees.h5, which "
                                              "could not take it\n"))
        << summary;
}

TEST_F(BadInput, ReadOnlyTreeAndEventFilesAreRefusedBeforeTheFirstEvent)
{
    if (0 == geteuid())
        GTEST_SKIP() << "a file without write permission is writable all the same for root";

    WriteWholeFile(m_folder / "trees.h5", "a tree file of another run");
    std::filesystem::permissions(m_folder / "trees.h5", std::filesystem::perms::owner_read);
    // Under POSIX, renaming over a file needs write permission on its folder, not on the file. A
    // writer that replaces files in that way therefore has to check the file itself to refuse this
    // one.
    std::filesystem::permissions(m_folder / "events.bin", std::filesystem::perms::owner_read);
    const std::string events(ReadWholeFile(m_folder / "events.bin"));
    std::filesystem::create_directory(m_folder / "read-only");
    std::filesystem::permissions(m_folder / "read-only", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    // Arguments, exit code and complete stderr. The tree file counts as monitoring output and
    // gives 5, while both event file cases give 4: one is a read-only file, the other a new file
    // in a read-only folder.
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases{
        {{"--config", "reading.xml", "--input", "events.xml"},
         5,
         "brellis-run: monitoring output: reading.xml: line 1: <algorithm type=\"WriteTree\">: the tree file \"trees.h5\" "
         "cannot be written: this user may not write it (Permission denied)\n"},
        {{"--config", "generating.xml", "--write-events", "events.bin"},
         4,
         "brellis-run: --write-events: events.bin: cannot be replaced: this user may not write it (Permission denied)\n"},
        {{"--config", "generating.xml", "--write-events", "read-only/events.bin"},
         4,
         "brellis-run: --write-events: read-only/events.bin: cannot be opened for writing (Permission denied)\n"}};

    for (const auto &[arguments, exitCode, message] : cases)
    {
        ClientProcess client(arguments, m_folder.GetPath());
        EXPECT_EQ(exitCode, client.Wait());
        EXPECT_EQ(message, client.GetStderr());
        EXPECT_EQ("", client.GetStdout());
    }

    EXPECT_EQ("a tree file of another run", ReadWholeFile(m_folder / "trees.h5"));
    EXPECT_EQ(events, ReadWholeFile(m_folder / "events.bin"));
    EXPECT_EQ(
        (std::vector<std::string>{"events.bin", "events.xml", "generating.xml", "read-only", "reading.xml", "stderr", "stdout",
                                  "trees.h5"}),
        m_folder.ListFiles());
    // The refused run may leave neither a lock nor a temporary file in the folder it could not
    // use.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "read-only"));
}

TEST_F(BadInput, LinkedTreeAndEventFilesAreWrittenThroughAndKeepTheirLinks)
{
    std::filesystem::create_directory(m_folder / "data");
    // The link's target starts with the XML events, so its bytes differ from events.bin and the
    // comparison below can succeed only if the run wrote through the link. The link for the tree
    // file points to a file that does not exist yet, in a folder that does, and the run has to
    // create it.
    WriteWholeFile(m_folder / "data/old-events.bin", ReadWholeFile(m_folder / "events.xml"));
    std::filesystem::create_symlink("data/old-events.bin", m_folder / "copy.bin");
    std::filesystem::create_symlink("data/trees.h5", m_folder / "trees.h5");

    ClientProcess client({"--config", "reading.xml", "--input", "events.bin", "--write-events", "copy.bin"}, m_folder.GetPath());
    EXPECT_EQ(0, client.Wait()) << client.GetStderr();

    // read_symlink gives the link's own text and throws if the path is no longer a link, so a run
    // that replaced the link with a regular file fails here.
    EXPECT_EQ("data/old-events.bin", std::filesystem::read_symlink(m_folder / "copy.bin").string());
    EXPECT_EQ("data/trees.h5", std::filesystem::read_symlink(m_folder / "trees.h5").string());
    EXPECT_EQ(ReadWholeFile(m_folder / "events.bin"), ReadWholeFile(m_folder / "data/old-events.bin"));
    EXPECT_EQ(3u, TreeFileReader(m_folder / "data/trees.h5").GetNEntries("T"));
    EXPECT_EQ((std::vector<std::string>{"old-events.bin", "trees.h5"}), ScratchDirectory::ListFilesOf(m_folder / "data"));
}

TEST_F(BadInput, SecondRunWritingTheSameEventFileIsRefusedBeforeItsFirstEvent)
{
    const std::string earlier(ReadWholeFile(m_folder / "events.bin"));
    // The huge event count keeps this run busy until it is signalled, so it still holds the lock
    // when the second one starts.
    ClientProcess first({"--config", "generating.xml", "--events", "999999999", "--write-events", "events.bin"},
                        m_folder.GetPath());

    // Waits until the first run has taken its lock, for at most 1000 x 10 ms, about ten seconds.
    // Starting the second run earlier would leave it to chance which of them gets the file.
    for (int i = 0; (i < 1000) && !std::filesystem::exists(m_folder / ".events.bin.lock"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The second run gets a folder of its own so that its captured streams do not collide with
    // those of the first, which is still running. Both still mean the same event file, and the
    // message shows the lock by the path the second run used.
    const std::string secondFolder(m_folder / "second");
    std::filesystem::create_directory(secondFolder);
    WriteWholeFile(secondFolder + "/generating.xml", GENERATING);
    ClientProcess second({"--config", "generating.xml", "--events", "3", "--write-events", "../events.bin"}, secondFolder);
    EXPECT_EQ(4, second.Wait());
    // The comparison stops before the first " on ", so the text after the process number is left
    // unchecked.
    EXPECT_EQ("brellis-run: --write-events: ../events.bin: another run is writing it (its lock ../.events.bin.lock is held "
              "by process " +
                  std::to_string(first.GetPid()),
              second.GetStderr().substr(0, second.GetStderr().find(" on ")));
    EXPECT_EQ(1u, CountLines(second.GetStderr()));
    EXPECT_EQ("", second.GetStdout());
    // The first run is still writing at this point, so the unchanged bytes also show that its
    // events do not go into events.bin while it runs.
    EXPECT_EQ(earlier, ReadWholeFile(m_folder / "events.bin"));

    // SIGTERM is 15, so the expected code is 143. The run must still finish its file and remove
    // its lock instead of dying at once.
    first.Signal(SIGTERM);
    EXPECT_EQ(128 + SIGTERM, first.Wait()) << first.GetStderr();
    EXPECT_GT(CountEvents(m_folder / "events.bin"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder / ".events.bin.lock"));
}

TEST_F(BadInput, ConcurrentRunsSavingTreesIntoOneFileKeepBothTrees)
{
    WriteWholeFile(m_folder / "first.xml", WithTree("../shared.h5", "first"));
    WriteWholeFile(m_folder / "second.xml", WithTree("../shared.h5", "second"));

    // Whether the two saves overlap depends on timing, so the race is repeated. Removing the
    // shared file makes both runs compete to create it in each round; remove and create_directory
    // accept a file that is absent and a folder that already exists.
    for (int pair = 0; pair < 10; ++pair)
    {
        SCOPED_TRACE(pair);
        std::filesystem::remove(m_folder / "shared.h5");
        std::filesystem::create_directory(m_folder / "a");
        std::filesystem::create_directory(m_folder / "b");
        // Both clients are started before either is waited for; otherwise they would run one after
        // the other. Separate folders keep their captured streams apart.
        ClientProcess first({"--config", "../first.xml", "--input", "../events.bin"}, m_folder / "a");
        ClientProcess second({"--config", "../second.xml", "--input", "../events.bin"}, m_folder / "b");
        EXPECT_EQ(0, first.Wait()) << first.GetStderr();
        EXPECT_EQ(0, second.Wait()) << second.GetStderr();
        EXPECT_EQ((std::vector<std::string>{"first", "second"}), TreeFileReader(m_folder / "shared.h5").GetTopLevelNames());
    }
}

TEST_F(BadInput, FailedEventWriteKeepsTheWholeEventsBeforeIt)
{
    WriteWholeFile(m_folder / "big.xml",
                   "<kestova><algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>1000</NCaloHitsToMake>"
                   "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm></kestova>\n");

    // Writes past the limit fail as on a full disk, inside the third or a later event (an XML event of these is 1 MB).
    for (const auto &[name, fileSizeLimit] : {std::pair<std::string, long>{"cut.bin", 1000000}, {"cut.xml", 3500000}})
    {
        SCOPED_TRACE(name);
        // The 0 stands where the memory test passes its limit; here only the file size is limited.
        ClientProcess client({"--config", "big.xml", "--events", "1000", "--write-events", name}, m_folder.GetPath(),
                             ClientProcess::NO_TERMINAL, 0, fileSizeLimit);
        EXPECT_EQ(4, client.Wait());

        const std::string message(WithoutSummary(client.GetStderr()));
        EXPECT_EQ(1u, CountLines(message)) << message;
        EXPECT_EQ(0u, message.find("brellis-run: --write-events: " + name + ": event ")) << message;
        EXPECT_NE(std::string::npos, message.find("; the run stops here, and the file keeps the events before it")) << message;

        // The two formats need different readers. The message numbers events from 1, so with n
        // whole events kept it must name event n + 1: three kept events go with "event 4".
        const int nEvents(("cut.xml" == name) ? CountEvents<XmlFileReader>(m_folder / name) : CountEvents(m_folder / name));
        EXPECT_GE(nEvents, 2);
        EXPECT_NE(std::string::npos, message.find(": event " + std::to_string(nEvents + 1) + ":")) << message;
    }

    // Nothing is left under a temporary name, nor a lock.
    EXPECT_EQ((std::vector<std::string>{"big.xml", "cut.bin", "cut.xml", "events.bin", "events.xml", "generating.xml",
                                        "reading.xml", "stderr", "stdout"}),
              m_folder.ListFiles());
}

TEST_F(BadInput, TreeFileThatCrashesLibhdf5LeavesTheRunAndTheOtherTreesWhole)
{
    const std::string damaged(ReadWholeFile(std::string(BRELLIS_SOURCE_DIR) + "/tests/monitoring/files/crashing.h5"));
    WriteWholeFile(m_folder / "damaged.h5", damaged);
    // The damaged file comes first, so the tree U shows that the failed save of T does not stop
    // the saves after it.
    WriteWholeFile(m_folder / "two-trees.xml",
                   "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"AccessLists\"/>"
                   "<algorithm type=\"WriteTree\"><FileName>damaged.h5</FileName><TreeName>T</TreeName></algorithm>"
                   "<algorithm type=\"WriteTree\"><FileName>good.h5</FileName><TreeName>U</TreeName></algorithm></kestova>\n");

    ClientProcess client({"--config", "two-trees.xml", "--input", "events.bin"}, m_folder.GetPath());
    EXPECT_EQ(5, client.Wait());
    EXPECT_EQ("KestovaMonitoringApi::SaveTree: tree \"T\" not saved to file \"damaged.h5\": libhdf5 reading the existing file "
              "failed: it crashed (Segmentation fault); the file is damaged or of a kind it cannot read; the file is left as "
              "it was; the tree is kept in \"damaged.T.h5\" instead\n",
              WithoutSummary(client.GetStderr()));

    // The summary tells where the refused tree went, beside the tree that was saved.
    EXPECT_NE(std::string::npos, client.GetStderr().find("\nbrellis-run: wrote the tree file damaged.T.h5 (tree T, 3 entries), kept "
                                                         "beside damaged.h5, which could not take it\n"))
        << client.GetStderr();
    EXPECT_NE(std::string::npos, client.GetStderr().find("\nbrellis-run: wrote the tree file good.h5 (tree U, 3 entries)\n"));

    // Compares with == inside EXPECT_TRUE so that a failure does not print the binary contents.
    EXPECT_TRUE(damaged == ReadWholeFile(m_folder / "damaged.h5"));
    EXPECT_EQ(3u, TreeFileReader(m_folder / "damaged.T.h5").GetNEntries("T"));
    EXPECT_EQ(3u, TreeFileReader(m_folder / "good.h5").GetNEntries("U"));
    EXPECT_EQ((std::vector<std::string>{"damaged.T.h5", "damaged.h5", "events.bin", "events.xml", "generating.xml", "good.h5",
                                        "reading.xml", "stderr", "stdout", "two-trees.xml"}),
              m_folder.ListFiles());
}

TEST_F(BadInput, TreeSaveWhoseProgramCannotBeStartedIsRefusedInOneLine)
{
    // The monitoring library alone, copied where its tree-file program is neither beside it nor in libexec/brellis.
    std::filesystem::create_directory(m_folder / "lib");
    std::filesystem::copy_file(std::string(BRELLIS_BINARY_DIR) + "/monitoring/libKestovaMonitoring.so.03.01",
                               m_folder / "lib/libKestovaMonitoring.so.03.01");
    WriteWholeFile(m_folder / "tree.xml", "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"WriteTree\">"
                                          "<FileName>trees.h5</FileName><TreeName>T</TreeName></algorithm></kestova>\n");
    // The child takes its environment from this process when it starts, and the loader searches
    // this path before the default folders, so it finds the copied library. The variable is
    // removed straight afterwards to keep it from clients started later in the same process.
    setenv("LD_LIBRARY_PATH", (m_folder / "lib").c_str(), 1);
    ClientProcess client({"--config", "tree.xml", "--input", "events.bin"}, m_folder.GetPath());
    unsetenv("LD_LIBRARY_PATH");

    EXPECT_EQ(5, client.Wait());
    // Keeping the tree under another name needs the same program, so that fails too and the
    // message has to say so. The listing below confirms it: neither trees.h5 nor trees.T.h5
    // appears.
    EXPECT_EQ("KestovaMonitoringApi::SaveTree: tree \"T\" not saved to file \"trees.h5\": the tree-file program kestova-tree-file "
              "is neither beside the monitoring library nor in libexec/brellis of its prefix; the tree could not be kept in a "
              "new file beside it either\n",
              WithoutSummary(client.GetStderr()));
    EXPECT_EQ((std::vector<std::string>{"events.bin", "events.xml", "generating.xml", "lib", "reading.xml", "stderr", "stdout",
                                        "tree.xml"}),
              m_folder.ListFiles());
}
