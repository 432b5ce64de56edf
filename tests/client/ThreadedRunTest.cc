/*
 * Checks that a run spread over several threads leaves the same outputs as a run on one thread,
 * also when an event fails, the input is cut short or a signal arrives. Outputs are gathered in
 * two ways: the fixture starts brellis-run as a child process and reads its folder, while
 * RunInProcess drives the event loop here so that the test can add an algorithm of its own. Both
 * fill a RunOutputs, which is compared as a whole. Tests that compare runs mostly check the
 * one-thread result on its own first, since two equally empty results would also be equal.
 */
#include "ClientProcess.h"
#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include "EventFileOutput.h"
#include "EventLoop.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "Helpers/XmlHelper.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Reads through to the end in binary mode, so the bytes stay as they are on disk. A file that
// cannot be opened gives an empty string and no error, so callers that must tell a missing file
// from an empty one check for it first.
std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Takes the value type of RunOutputs::m_files, so that std::count_if can pass the map's elements
// straight in. The whole name must match: "event_12.html" counts, "phoenix-events.json" does not.
bool IsPicture(const std::pair<const std::string, std::string> &file)
{
    return std::regex_match(file.first, std::regex("event_[0-9]+\\.html"));
}

// Addresses differ from process to process, so "0x7f3a" becomes "0x?" before outputs are compared.
// Just lower-case hexadecimal digits are taken in.
std::string MaskAddresses(const std::string &text)
{
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "0x?");
}

/// The summary at the end of the run with its time taken masked.
std::string MaskTime(const std::string &text)
{
    return std::regex_replace(text, std::regex(" processed in [0-9.]+ s"), " processed in ? s");
}

/// Everything a run leaves: exit code, printed lines (addresses masked), the files of its monitoring folder and its
/// event file byte for byte, and the values of its tree.
struct RunOutputs
{
    // Stays -1 until a run has been gathered, so an unfilled result does not look like a success.
    int m_exitCode = -1;
    std::string m_stdout;
    std::string m_stderr;
    // Contents by file name. A file that is absent has no key, so a missing file and an empty one
    // compare as different.
    std::map<std::string, std::string> m_files;
    // One element per tree entry, so its size also serves the tests as the number of events kept.
    std::vector<int> m_nClusters;
    std::vector<std::vector<float>> m_clusterEnergies;

    bool operator==(const RunOutputs &other) const
    {
        // Fields are compared by reference in this order, and the energies exactly, without a
        // tolerance. A field added to the struct must be named on both sides here, or differences
        // in it go unnoticed.
        return std::tie(m_exitCode, m_stdout, m_stderr, m_files, m_nClusters, m_clusterEnergies) ==
               std::tie(other.m_exitCode, other.m_stdout, other.m_stderr, other.m_files, other.m_nClusters,
                        other.m_clusterEnergies);
    }
};

// GoogleTest prints both sides of a failed comparison with this. The files are only counted, so
// two results that differ just in a file's contents can print alike.
std::ostream &operator<<(std::ostream &stream, const RunOutputs &outputs)
{
    stream << "exit " << outputs.m_exitCode << ", " << outputs.m_files.size() << " files, tree of " << outputs.m_nClusters.size()
           << " entries, stderr:\n"
           << outputs.m_stderr << "stdout:\n"
           << outputs.m_stdout.substr(0, 2000);
    return stream;
}

/// The shipped default chain, with its engines seeded per event; with fromEventFile, the chain without the two
/// algorithms with engines, for the events of an input file.
std::string DefaultChain(const bool fromEventFile)
{
    std::string text(ReadFile(std::string(BRELLIS_SOURCE_DIR) + "/config/default.xml"));

    if (fromEventFile)
    {
        // In this regex grammar [^] matches any character, line breaks included, and the lazy *?
        // stops at the first closing tag, so each match takes out one element and not everything
        // up to the last one. An algorithm nested inside one of the two would end the match too
        // early.
        return std::regex_replace(
            text, std::regex("<algorithm type=\"(CreateAdditionalCaloHits|SelectHitSubset)\">[^]*?</algorithm>"), "");
    }

    // The setting goes in right after the root tag. With it an event's random draws do not depend
    // on which events the same instance handled before, which is what lets the outputs agree for
    // different numbers of threads. The tag is matched literally: a root element with attributes
    // would leave the text unchanged.
    return std::regex_replace(text, std::regex("<kestova>"),
                              "<kestova><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>");
}

// GoogleTest builds a new fixture for each test, so each test has its own scratch folder.
// Configurations are written at its top and each run gets a subfolder, which is why the arguments
// name them as "../read.xml".
class ThreadedRun : public testing::Test
{
protected:
    /// Runs brellis-run in a folder of its own under the scratch folder, and gathers what it left there.
    RunOutputs Run(const std::string &name, const std::vector<std::string> &arguments) const
    {
        const std::string folder(m_scratch / name);
        // An existing folder is accepted without an error, and its old files would then be
        // gathered with the new ones, so names must differ within a test.
        std::filesystem::create_directory(folder);
        ClientProcess process(arguments, folder);
        // Waits for the process to end before its files are read, as they could still be growing
        // until then.
        const int exitCode(process.Wait());
        return Gather(folder, exitCode);
    }

    /// What a run left in its folder.
    static RunOutputs Gather(const std::string &folder, const int exitCode)
    {
        RunOutputs outputs;
        outputs.m_exitCode = exitCode;
        outputs.m_stdout = MaskAddresses(ReadFile(folder + "/stdout"));
        outputs.m_stderr = MaskTime(ReadFile(folder + "/stderr"));

        // The folder's record of the run's files names inodes, which differ from run to run.
        for (const std::string &file : ScratchDirectory::ListFilesOf(folder + "/brellis-output"))
        {
            // The tree file is left out here because it is compared by the values read from it
            // below, not by its bytes.
            if (("brellis-trees.h5" != file) && (".brellis-run-files" != file))
                outputs.m_files[file] = ReadFile(folder + "/brellis-output/" + file);
        }

        if (std::filesystem::exists(folder + "/events.bin"))
            outputs.m_files["events.bin"] = ReadFile(folder + "/events.bin");

        // Without a tree file both vectors stay empty, and two such runs agree on them. Tests that
        // rely on the tree therefore check the number of entries of the reference run.
        if (std::filesystem::exists(folder + "/brellis-output/brellis-trees.h5"))
        {
            const TreeFileReader tree(folder + "/brellis-output/brellis-trees.h5");
            outputs.m_nClusters = tree.ReadScalars<int>("ClusterTree/nClusters", H5T_NATIVE_INT32);
            outputs.m_clusterEnergies = tree.ReadVectors<float>("ClusterTree/clusterEnergies", H5T_NATIVE_FLOAT);
        }

        return outputs;
    }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a process started afterwards reads the full text.
    void Write(const std::string &name, const std::string &text) const { std::ofstream(m_scratch / name) << text; }

    ScratchDirectory m_scratch;
};

/// Makes events finish out of order, the later ones of each group of four first, prints a line on standard output and
/// one on std::clog, and fails at the event numbered FailAt.
class StallingAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new StallingAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override { return XmlHelper::ReadValue(xmlHandle, "FailAt", m_failAt); }

    StatusCode Run() override
    {
        const unsigned int eventNumber(this->GetKestova().GetEventNumber());
        // Events 0, 1, 2 and 3 sleep 12, 9, 6 and 3 ms, and event 4 sleeps 12 ms again. The
        // remainder is at most 3, so the unsigned subtraction cannot wrap.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * (4 - eventNumber % 4)));
        // Both lines are printed before the result is returned, so the failing event leaves its
        // lines too, and the test expects them.
        std::cout << "stalled event " << eventNumber << std::endl;
        std::clog << "logged event " << eventNumber << std::endl;
        return (eventNumber == m_failAt) ? STATUS_CODE_FAILURE : STATUS_CODE_SUCCESS;
    }

    // Events are numbered from 0, so 0 stands for the first event and not for "no failure".
    unsigned int m_failAt = 0;
};

/// Shared by every thread that allocates while holding it: the saving algorithms and the test's own busy threads.
std::mutex g_busyMutex;

/// Allocates memory of many sizes while it holds g_busyMutex.
void AllocateHoldingTheLock()
{
    // Declared before the blocks and therefore destroyed after them: the memory is also freed
    // while the lock is held.
    const std::lock_guard<std::mutex> lock(g_busyMutex);
    std::vector<std::unique_ptr<char[]>> blocks;

    // Sizes grow by about a quarter, 16, 20, 25, 31, 38 and so on up to 1 MiB. Starting at 16
    // keeps size / 4 above zero; from a size below 4 the loop would not advance.
    for (std::size_t size = 16; size <= (std::size_t(1) << 20); size += size / 4)
    {
        blocks.emplace_back(new char[size]);
        blocks.back()[size - 1] = 'x';
    }
}

/// Allocates holding the shared lock, then adds the event's number to the tree "Saved" and saves the tree at once into
/// the file FileName: with several threads, each save starts its tree-file program while other threads allocate and
/// hold the lock.
class SavingAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new SavingAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override { return XmlHelper::ReadValue(xmlHandle, "FileName", m_fileName); }

    StatusCode Run() override
    {
        // The lock is released again when this returns, so the save below runs without it while
        // another thread may be holding it.
        AllocateHoldingTheLock();
        KestovaMonitoringApi::SetTreeVariable(this->GetKestova(), "Saved", "event", static_cast<int>(this->GetKestova().GetEventNumber()));
        KestovaMonitoringApi::FillTree(this->GetKestova(), "Saved");
        // Each event saves into the same file, and the test expects the entries of all events
        // there at the end, not just those of the last save.
        KestovaMonitoringApi::SaveTree(this->GetKestova(), "Saved", m_fileName, "UPDATE");
        return STATUS_CODE_SUCCESS;
    }

    std::string m_fileName;
};

/// Swaps the standard streams for strings while it lives; std::clog joins std::cerr, as both are standard error.
class CapturedStreams
{
public:
    // rdbuf(buffer) installs the new buffer and returns the old one, which is kept for the
    // destructor. Members are initialised in the order of their declaration, so the string streams
    // must stay declared before the pointers: their buffers have to exist when they are installed
    // here.
    CapturedStreams() :
        m_pCout(std::cout.rdbuf(m_stdout.rdbuf())),
        m_pCerr(std::cerr.rdbuf(m_stderr.rdbuf())),
        m_pClog(std::clog.rdbuf(m_stderr.rdbuf()))
    {
    }

    // Runs before the string streams are destroyed, so the standard streams are not left pointing
    // at buffers that are gone.
    ~CapturedStreams()
    {
        std::cout.rdbuf(m_pCout);
        std::cerr.rdbuf(m_pCerr);
        std::clog.rdbuf(m_pClog);
    }

    std::ostringstream m_stdout, m_stderr;

private:
    std::streambuf *const m_pCout;
    std::streambuf *const m_pCerr;
    std::streambuf *const m_pClog;
};

/// The run of the event loops in this process, on nInstances instances (on this thread alone for one), as brellis-run
/// drives them: 12 events asked for, a failure at event 5, pictures and an event file.
RunOutputs RunInProcess(const ScratchDirectory &scratch, const unsigned int nInstances)
{
    // The folder is named after the number of instances, "1" or "4", and the event file lies
    // beside it as "1.bin" or "4.bin", so the two runs do not mix their outputs.
    const std::string folder(scratch / std::to_string(nInstances));
    const std::string configuration(
        "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" + folder +
        "</MonitoringOutputDirectory><SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>"
        "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>20</NCaloHitsToMake>"
        "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm><algorithm type=\"Stall\"><FailAt>5</FailAt>"
        "</algorithm><algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm>"
        "</kestova>");
    // Owns the instances. The plain pointers handed to the loop stay valid as this vector grows,
    // because growing moves the unique_ptrs and not the instances.
    std::vector<std::unique_ptr<Kestova>> instances;
    std::vector<const Kestova *> pointers;

    for (unsigned int iInstance = 0; iInstance < nInstances; ++iInstance)
    {
        instances.push_back(std::make_unique<Kestova>());
        const Kestova &kestova(*instances.back());
        EXPECT_EQ(STATUS_CODE_SUCCESS, BrellisRegisterContent(kestova));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(kestova, "Stall", new StallingAlgorithm::Factory));
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(kestova, configuration));
        pointers.push_back(&kestova);

        // Several instances hold their outputs back until the one commit after the run; a single
        // instance is left to write as it goes. The comparison thus covers both ways of writing.
        if (nInstances > 1)
            KestovaMonitoringApi::DeferOutputs(kestova);
    }

    RunOutputs outputs;
    brellis_run::EventFileOutput eventFileOutput;
    std::string errorMessage;
    EXPECT_TRUE(eventFileOutput.Open(folder + ".bin", errorMessage)) << errorMessage;
    {
        const CapturedStreams capturedStreams;

        outputs.m_exitCode = brellis_run::EventLoop(pointers, nullptr, &eventFileOutput, 0).Run(12, false);

        // The order matters: each instance ends its run, then the deferred outputs are committed,
        // and only then are the instances released.
        for (const Kestova *const pKestova : pointers)
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(*pKestova));

        if (nInstances > 1)
            KestovaMonitoringApi::CommitOutputs(*pointers.front(), *pointers.front());

        for (const Kestova *const pKestova : pointers)
            KestovaMonitoringApi::Release(*pKestova);

        // Copied inside this scope because the strings belong to capturedStreams, and after the
        // releases so that lines printed up to then are included.
        outputs.m_stdout = MaskAddresses(capturedStreams.m_stdout.str());
        outputs.m_stderr = capturedStreams.m_stderr.str();
    }

    // The event file is read only after its commit, and outside the capture.
    EXPECT_TRUE(eventFileOutput.Commit(errorMessage)) << errorMessage;
    outputs.m_files["events.bin"] = ReadFile(folder + ".bin");

    for (const std::string &file : ScratchDirectory::ListFilesOf(folder))
    {
        if (".brellis-run-files" != file)
            outputs.m_files[file] = ReadFile(folder + "/" + file);
    }

    return outputs;
}

} // namespace

TEST_F(ThreadedRun, FailureInOneEventKeepsExactlyTheEventsBeforeIt)
{
    // The one-instance run is checked against fixed expectations first, and so can serve as the
    // reference. With four instances, events 4 to 7 sleep 12, 9, 6 and 3 ms, so events 6 and 7 can
    // be finished before event 5 fails, and their outputs must still not appear.
    const RunOutputs oneInstance(RunInProcess(m_scratch, 1));
    EXPECT_EQ(brellis_run::EXIT_EVENT_FAILED, oneInstance.m_exitCode);
    EXPECT_NE(std::string::npos, oneInstance.m_stdout.find("stalled event 5\n"));
    EXPECT_EQ(std::string::npos, oneInstance.m_stdout.find("stalled event 6\n"));
    EXPECT_EQ("logged event 0\nlogged event 1\nlogged event 2\nlogged event 3\nlogged event 4\nlogged event 5\n"
              "brellis-run: event 5: algorithm \"Stall_1\" (type Stall) returned STATUS_CODE_FAILURE; the run stops here\n",
              WithoutSummary(oneInstance.m_stderr));
    // Pictures exist for events 0 to 4. Event 5 fails in "Stall", which stands before
    // "DisplayLists" in the chain, so it has printed lines but no picture.
    EXPECT_EQ(5, std::count_if(oneInstance.m_files.begin(), oneInstance.m_files.end(), IsPicture));
    EXPECT_EQ(1u, oneInstance.m_files.count("phoenix-events.json"));

    EXPECT_EQ(oneInstance, RunInProcess(m_scratch, 4));
}

TEST_F(ThreadedRun, TreeSavedAtEveryEventWhileOtherThreadsAllocateHoldingALockKeepsEveryEntry)
{
    const std::string fileName(m_scratch / "saved.h5");
    const std::string configuration("<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" +
                                    m_scratch.GetPath() + "</MonitoringOutputDirectory><algorithm type=\"Save\"><FileName>" +
                                    fileName + "</FileName></algorithm></kestova>");
    const unsigned int nEvents(40);
    std::vector<std::unique_ptr<Kestova>> instances;
    std::vector<const Kestova *> pointers;

    // All seven instances get the same configuration and so save into one file, which makes their
    // saves compete for it.
    for (unsigned int iInstance = 0; iInstance < 7; ++iInstance)
    {
        instances.push_back(std::make_unique<Kestova>());
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(*instances.back(), "Save", new SavingAlgorithm::Factory));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(*instances.back(), configuration));
        KestovaMonitoringApi::DeferOutputs(*instances.back());
        pointers.push_back(instances.back().get());
    }

    std::atomic<bool> isDone(false);
    std::vector<std::thread> busyThreads;

    // The lambdas refer to isDone, so the threads must be joined before it goes out of scope. No
    // ASSERT may come between here and the joins: it would return from the test, and destroying a
    // thread that is still joinable ends the program.
    for (int i = 0; i < 2; ++i)
        busyThreads.emplace_back(
            [&isDone]()
            {
                while (!isDone)
                    AllocateHoldingTheLock();
            });

    // Captures the file descriptor and not just the C++ streams, so messages from programs started
    // during the saves, which inherit it, are caught as well.
    testing::internal::CaptureStderr();
    const int exitCode(brellis_run::EventLoop(pointers, nullptr, nullptr, 0).Run(nEvents, false));
    isDone = true;

    for (std::thread &thread : busyThreads)
        thread.join();

    for (const Kestova *const pKestova : pointers)
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(*pKestova));

    KestovaMonitoringApi::CommitOutputs(*pointers.front(), *pointers.front());
    // Taken after the commit, so that its messages count too; the test wants none at all.
    const std::string messages(testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ("", messages);
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(*pointers.front()));

    for (const Kestova *const pKestova : pointers)
        KestovaMonitoringApi::Release(*pKestova);

    // The expected entries are 0, 1 and so on to 39. Comparing the whole sequence finds an entry
    // that is lost, doubled or out of order.
    std::vector<int> events(nEvents);
    std::iota(events.begin(), events.end(), 0);
    EXPECT_EQ(events, TreeFileReader(fileName).ReadScalars<int>("Saved/event", H5T_NATIVE_INT32));
    // The scratch folder is also the monitoring folder here, so a leftover of the saves would show
    // up in this list.
    EXPECT_EQ((std::vector<std::string>{"saved.h5"}), m_scratch.ListFiles());
}

TEST_F(ThreadedRun, DefaultChainAndAChainReadingAnEventFileGiveTheOutputsOfOneThread)
{
    this->Write("generated.xml", DefaultChain(false));
    this->Write("read.xml", DefaultChain(true));

    // The order of the two passes matters: the first one writes threads-1/events.bin, which the
    // second one reads as its input.
    for (const bool fromEventFile : {false, true})
    {
        const std::vector<std::string> arguments(
            fromEventFile ? std::vector<std::string>{"--config", "../read.xml", "--input", "../threads-1/events.bin"}
                          : std::vector<std::string>{"--config", "../generated.xml", "--events", "13"});
        // Keeps the folders of the second pass apart from those of the first, for example
        // "read-threads-2" and "threads-2".
        const std::string kind(fromEventFile ? "read-" : "");
        std::vector<std::string> oneThread(arguments);
        oneThread.insert(oneThread.end(), {"--write-events", "events.bin"});
        const RunOutputs reference(this->Run(kind + "threads-1", oneThread));

        // These are ASSERTs because comparing against a failed or empty reference would prove
        // nothing. Thirteen events cannot be shared evenly among 2 or 7 threads. The second pass
        // gives no --events and still expects 13, so the file is read to its end.
        ASSERT_EQ(0, reference.m_exitCode) << reference;
        ASSERT_EQ(13u, reference.m_nClusters.size());
        ASSERT_EQ(13, std::count_if(reference.m_files.begin(), reference.m_files.end(), IsPicture));
        ASSERT_EQ(1u, reference.m_files.count("phoenix-events.json"));

        for (const std::string nThreads : {"2", "7"})
        {
            std::vector<std::string> threaded(oneThread);
            threaded.insert(threaded.end(), {"--threads", nThreads});
            EXPECT_EQ(reference, this->Run(kind + "threads-" + nThreads, threaded)) << nThreads << " threads";
        }
    }
}

TEST_F(ThreadedRun, EventFileCutInsideAnEventKeepsTheEventsBeforeIt)
{
    this->Write("generated.xml", DefaultChain(false));
    this->Write("read.xml", DefaultChain(true));
    ASSERT_EQ(0, this->Run("six", {"--config", "../generated.xml", "--events", "6", "--write-events", "events.bin"}).m_exitCode);
    ASSERT_EQ(0, this->Run("four", {"--config", "../generated.xml", "--events", "4", "--write-events", "events.bin"}).m_exitCode);
    const std::string six(ReadFile(m_scratch / "six/events.bin")), four(ReadFile(m_scratch / "four/events.bin"));
    // The four-event file's size tells where event 4 starts in the longer one, as both begin with
    // the same seeded events. The bytes beyond it are events 4 and 5, so a quarter of them ends
    // about halfway through event 4. With sizes of 4000 and 6000 bytes the cut falls at 4500.
    this->Write("cut.bin", six.substr(0, four.size() + (six.size() - four.size()) / 4));

    const RunOutputs reference(this->Run("threads-1", {"--config", "../read.xml", "--input", "../cut.bin"}));
    // The run reports the broken input by its exit code, yet the four whole events before the cut
    // are kept.
    EXPECT_EQ(4, reference.m_exitCode);
    EXPECT_EQ(4u, reference.m_nClusters.size());
    EXPECT_EQ(reference, this->Run("threads-3", {"--config", "../read.xml", "--input", "../cut.bin", "--threads", "3"}));
}

TEST_F(ThreadedRun, ThreadsTheSystemCannotGiveAreRefusedInOneLineLeavingNothingBehind)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#endif
    // Each thread's stack takes its share of the address space, which runs out long before 256 of them.
    this->Write("empty.xml", "<kestova/>");
    const std::string folder(m_scratch / "limited");
    std::filesystem::create_directory(folder);
    // The limit is 400 MiB of address space. With stacks of 8 MiB, a common default on Linux,
    // fewer than 50 threads fit into that.
    ClientProcess process({"--config", "../empty.xml", "--threads", "256", "--write-events", "events.bin"}, folder,
                          ClientProcess::NO_TERMINAL, rlim_t(400) << 20);
    EXPECT_EQ(2, process.Wait());
    // The number of threads started depends on the system and is left open. The whole of standard
    // error must match, so a second line would fail the test.
    EXPECT_TRUE(std::regex_match(process.GetStderr(), std::regex("brellis-run: --threads 256: only [0-9]+ threads could be "
                                                                 "started \\(Resource temporarily unavailable\\); ask for fewer\n")))
        << process.GetStderr();
    // Neither the event file that was asked for nor a monitoring folder may be there, just the two
    // files that hold the process's output.
    EXPECT_EQ((std::vector<std::string>{"stderr", "stdout"}), ScratchDirectory::ListFilesOf(folder));
}

TEST_F(ThreadedRun, EnginesCarriedFromEventToEventRefuseThreads)
{
    // The configuration is used as shipped, without the per-event seeding that DefaultChain puts
    // in, so the result would depend on how events are shared out among threads.
    ClientProcess process({"--config", std::string(BRELLIS_SOURCE_DIR) + "/config/additional-hits.xml", "--threads", "2"},
                          m_scratch.GetPath());
    EXPECT_EQ(3, process.Wait());
    // Nothing on standard output: the refusal comes before an event has printed a line.
    EXPECT_EQ("", process.GetStdout());
    EXPECT_NE(std::string::npos, process.GetStderr().find("<algorithm type=\"CreateAdditionalCaloHits\">: its random engine "
                                                          "runs on from event to event, so with --threads 2 its draws"));
}

TEST_F(ThreadedRun, SignalEndsTheRunAfterAnEventInEventOrderWithEverythingBeforeItKept)
{
    this->Write("generated.xml", DefaultChain(false));
    const std::string folder(m_scratch / "interrupted");
    std::filesystem::create_directory(folder);
    // So many events are asked for that the signal arrives long before the run could end by
    // itself.
    ClientProcess process(
        {"--config", "../generated.xml", "--events", "999999", "--threads", "3", "--write-events", "events.bin"}, folder);
    // Waits for a first line, so that the signal reaches a run that is already under way.
    ASSERT_TRUE(process.WaitFor("\n")) << process.GetStderr();
    process.Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, as shells report a process ended by that signal.
    EXPECT_EQ(130, process.Wait()) << process.GetStderr();
    EXPECT_EQ("", WithoutSummary(process.GetStderr()));

    // The events kept are those of a one-thread run of as many events, everywhere; so is the summary, but for the
    // line that names the signal.
    const std::uint64_t nEvents(TreeFileReader(folder + "/brellis-output/brellis-trees.h5").GetNEntries("ClusterTree"));
    ASSERT_GE(nEvents, 1u);
    // Given 0 in place of the real 130, because the one-thread run it is compared with ends
    // normally.
    RunOutputs interrupted(Gather(folder, 0));
    const std::string signalLine("brellis-run: SIGINT stopped the run after " + std::to_string(nEvents) +
                                 ((nEvents == 1) ? " event\n" : " events\n"));
    // std::min keeps the start at 0 when standard error is shorter than the expected line; the
    // unsigned subtraction would otherwise wrap and substr would throw.
    ASSERT_EQ(signalLine, interrupted.m_stderr.substr(interrupted.m_stderr.size() -
                                                      std::min(interrupted.m_stderr.size(), signalLine.size())));
    // The check above has shown that the text ends with this line, so the subtraction cannot wrap.
    interrupted.m_stderr.resize(interrupted.m_stderr.size() - signalLine.size());
    EXPECT_EQ(this->Run("one-thread",
                        {"--config", "../generated.xml", "--events", std::to_string(nEvents), "--write-events", "events.bin"}),
              interrupted);
}
