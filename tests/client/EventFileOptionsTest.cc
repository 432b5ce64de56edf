/*
 * Checks brellis-run's event file options from outside and the file formats from inside. Tests of
 * the first kind start the program through a shell, then compare its exit code, its joined output
 * and the bytes of the files it wrote. The parameterised ones generate a file in one run, read it
 * back in another and expect identical bytes, so they need generation to give the same events in
 * separate runs. Tests of the second kind use a FrameworkHarness in this process, where an event
 * must be processed, written or examined before Reset and the next event.
 */
#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Result of one finished run; both members are filled by RunClient.
struct ClientRun
{
    // The program's own exit code, or -1 when the pipe could not be opened or the command did not
    // exit normally.
    int m_exitCode;
    std::string m_output;
};

/// Runs brellis-run with the arguments, standard error joined to standard output.
ClientRun RunClient(const std::string &arguments)
{
    // A shell runs this line, so arguments are split at spaces and file names must hold no spaces
    // or shell characters. The redirection is taken by the shell and is not an argument of the
    // program.
    const std::string command(std::string(BRELLIS_BINARY_DIR) + "/client/brellis-run " + arguments + " 2>&1");
    FILE *const pPipe(popen(command.c_str(), "r"));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this function returns a
    // ClientRun; the null case is left by the early return below.
    EXPECT_NE(nullptr, pPipe);
    ClientRun run{-1, ""};

    if (!pPipe)
        return run;

    char buffer[4096];

    // Reads until end of file before pclose. Output larger than the pipe's buffer would otherwise
    // block the program, and closing early could end it with SIGPIPE.
    for (std::size_t nBytes; (nBytes = std::fread(buffer, 1, sizeof(buffer), pPipe)) > 0;)
        run.m_output.append(buffer, nBytes);

    const int status(pclose(pPipe));
    // pclose returns a wait status, not an exit code: exit code 4 arrives encoded and has to be
    // unpacked before tests can compare it.
    run.m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string GENERATING_CONFIGURATION("<kestova><algorithm type=\"CreateAdditionalCaloHits\">"
                                           "<NCaloHitsToMake>25</NCaloHitsToMake>"
                                           "<SetCurrentListToInputList>true</SetCurrentListToInputList>"
                                           "</algorithm></kestova>\n");

// Has no algorithm that makes hits, unlike the generating configuration, so the hits in a reading
// run's output come from its input file.
const std::string READING_CONFIGURATION("<kestova><algorithm type=\"AccessLists\"/></kestova>\n");

/// The event file kinds, as brellis-run picks them from the name.
const std::vector<std::string> SUFFIXES{".bin", ".xml"};

// The parameter is a file suffix from SUFFIXES, and it selects the format under test. Each test
// gets a new fixture, with both configuration files written anew.
class ClientEventFiles : public testing::TestWithParam<std::string>
{
protected:
    ClientEventFiles() : m_generating(".gen.xml"), m_reading(".read.xml")
    {
        m_generating.WriteBytes(GENERATING_CONFIGURATION);
        m_reading.WriteBytes(READING_CONFIGURATION);
    }

    /// Generates events and writes them to the file.
    void Generate(const unsigned int nEvents, const TemporaryFile &file) const
    {
        const ClientRun run(RunClient("--config " + m_generating.GetName() + " --events " + std::to_string(nEvents) +
                                      " --write-events " + file.GetName()));
        // An ASSERT in a helper leaves just the helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(0, run.m_exitCode) << run.m_output;
    }

    // Builds the arguments without running anything. The extra arguments are appended as they are,
    // so they must begin with a space, as in " --events 7".
    std::string Reread(const TemporaryFile &input, const TemporaryFile &output,
                       const std::string &extraArguments = std::string()) const
    {
        return "--config " + m_reading.GetName() + " --input " + input.GetName() + " --write-events " + output.GetName() +
               extraArguments;
    }

    TemporaryFile m_generating;
    TemporaryFile m_reading;
};

} // namespace

TEST_P(ClientEventFiles, RunReadingAWrittenFileSeesTheSameEvents)
{
    const TemporaryFile generated(GetParam()), reread(GetParam());
    this->Generate(3, generated);

    // No --events is given, so the end of the input file has to end the run.
    const ClientRun run(RunClient(this->Reread(generated, reread)));
    EXPECT_EQ(0, run.m_exitCode) << run.m_output;
    EXPECT_EQ(generated.ReadBytes(), reread.ReadBytes());
    // Equal bytes would also result if both files were written in the wrong format, so the kind is
    // checked separately.
    EXPECT_EQ((".xml" == GetParam()) ? XML : BINARY, Persistency::DetectFileType(generated.GetName()));
}

TEST_P(ClientEventFiles, FileWithFewerEventsThanAskedEndsTheRunAfterItsLastEvent)
{
    const TemporaryFile generated(GetParam()), reread(GetParam());
    this->Generate(2, generated);

    const ClientRun run(RunClient(this->Reread(generated, reread, " --events 7")));
    EXPECT_EQ(0, run.m_exitCode) << run.m_output;
    EXPECT_EQ(generated.ReadBytes(), reread.ReadBytes());

    // Writes to the same output file as the run before. The comparison below therefore also shows
    // that the two earlier events were replaced and not added to.
    const ClientRun shortRun(RunClient(this->Reread(generated, reread, " --events 1")));
    EXPECT_EQ(0, shortRun.m_exitCode) << shortRun.m_output;
    const TemporaryFile firstEvent(GetParam());
    // The expected bytes come from a separate run asked for one event, which must equal the first
    // event of the run asked for two.
    this->Generate(1, firstEvent);
    EXPECT_EQ(firstEvent.ReadBytes(), reread.ReadBytes());
}

TEST_P(ClientEventFiles, FileCutInsideAnEventIsAnErrorAfterTheEventsBeforeIt)
{
    const TemporaryFile generated(GetParam()), twoEvents(GetParam()), cut(GetParam()), reread(GetParam());
    this->Generate(3, generated);
    this->Generate(2, twoEvents);
    const std::string bytes(generated.ReadBytes());
    const std::size_t twoEventsSize(twoEvents.ReadBytes().size());
    // The size of the two-event file serves as the offset where the third event starts. If two
    // events take 1000 bytes and three take 1500, the cut falls at 1000 + 500 / 2 = 1250, well
    // inside the third event.
    cut.WriteBytes(bytes.substr(0, twoEventsSize + (bytes.size() - twoEventsSize) / 2));

    const ClientRun run(RunClient(this->Reread(cut, reread)));
    EXPECT_EQ(4, run.m_exitCode) << run.m_output;
    // Events are counted from 1 in the message, so two whole events put the error at event 3.
    EXPECT_NE(std::string::npos, run.m_output.find("brellis-run: --input: " + cut.GetName() + ": event 3")) << run.m_output;
    // Despite the error exit, the output must be a complete file of the two events read before the
    // cut.
    EXPECT_EQ(twoEvents.ReadBytes(), reread.ReadBytes());
}

// Test names may hold letters, digits and underscores but no dot, so ".bin" becomes "bin".
INSTANTIATE_TEST_SUITE_P(BothKinds, ClientEventFiles, testing::ValuesIn(SUFFIXES),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param.substr(1); });

// In these cases exit code 4 goes with files that cannot be used, and 2 with a command line that
// is refused as such.
TEST(ClientEventFileOptions, UnusableEventFilesStopTheRunBeforeTheFirstEvent)
{
    const TemporaryFile configuration(".xml"), notEvents(".txt"), events(".bin"), empty(".bin"), fifo(".bin");
    configuration.WriteBytes(READING_CONFIGURATION);
    notEvents.WriteBytes("hello\n");
    // Just the header, with no event after it. Its bytes are compared again at the end of the
    // test.
    events.WriteBytes(BinaryHeaderBytes());
    empty.WriteBytes("");
    // mkfifo fails if the name exists already, so this relies on a TemporaryFile creating no file
    // until bytes are written to it; that is also why the empty file above needs its explicit
    // write.
    ASSERT_EQ(0, mkfifo(fifo.GetName().c_str(), 0600));
    const std::string config("--config " + configuration.GetName());

    // A FIFO that no one writes would hold the run in its opening for good.
    const std::vector<std::tuple<std::string, int, std::string>> cases{
        {" --input " + notEvents.GetName(), 4, "not an event file"},
        {" --input " + empty.GetName(), 4, "not an event file (it is empty)"},
        {" --input " + fifo.GetName(), 4, "cannot be read: it is a FIFO or a pipe, not a regular file"},
        {" --input /dev/null", 4, "cannot be read: it is a device or a socket, not a regular file"},
        {" --input " + std::filesystem::temp_directory_path().string(), 4, "it is a folder, not a file"},
        {" --input " + configuration.GetName(), 4, "its root element is <kestova>"},
        {" --input /nonexistent/events.bin", 4, "no such file"},
        {" --write-events /nonexistent/events.bin", 4, "cannot be opened for writing"},
        {" --write-events " + std::filesystem::temp_directory_path().string(), 4,
         "cannot be opened for writing (it is a folder)"},
        {" --input " + events.GetName() + " --write-events " + events.GetName(), 2, "would replace the --input file"},
        {" --input", 2, "--input needs a file name"}};

    for (const auto &[arguments, exitCode, messagePart] : cases)
    {
        SCOPED_TRACE(arguments);
        // Each case begins with a space because it is appended directly to the configuration
        // option.
        const ClientRun run(RunClient(config + arguments));
        EXPECT_EQ(exitCode, run.m_exitCode);
        EXPECT_NE(std::string::npos, run.m_output.find(messagePart)) << run.m_output;
    }

    // The run given this file as both input and output must refuse before opening it for writing,
    // which would have emptied it.
    EXPECT_EQ(BinaryHeaderBytes(), events.ReadBytes());
}

namespace
{

/// A summary of the current clusters (their hits), vertices and pfos.
StatusCode SummariseReconstruction(const Algorithm &algorithm, std::string &summary)
{
    // If one of the lists is unavailable, the function returns early and the caller's summary
    // keeps its previous text.
    const ClusterList *pClusterList(nullptr);
    const VertexList *pVertexList(nullptr);
    const PfoList *pPfoList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));

    std::ostringstream stream;
    // Nine significant digits tell apart any two different single-precision values; the default of
    // six could hide a small change made by writing and reading.
    stream.precision(9);

    for (const Cluster *const pCluster : *pClusterList)
    {
        // Clusters and their hits are written in the order their lists give them, so a changed
        // order counts as a difference too.
        stream << "cluster " << pCluster->GetNCaloHits() << " " << pCluster->GetHadronicEnergy();

        for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
            stream << " " << pCaloHit->GetPositionVector();

        stream << "\n";
    }

    for (const Vertex *const pVertex : *pVertexList)
        stream << "vertex " << pVertex->GetPosition() << "\n";

    for (const ParticleFlowObject *const pPfo : *pPfoList)
    {
        stream << "pfo " << pPfo->GetClusterList().size() << " " << pPfo->GetVertexList().size() << " " << pPfo->GetEnergy()
               << "\n";
    }

    summary = stream.str();
    return STATUS_CODE_SUCCESS;
}

/// The reconstruction chain after the hits: a random subset, clusters, merges, vertices, pfos, then the summary.
const std::string RECONSTRUCTION("<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.8</HitSelectionFraction>"
                                 "<OutputListName>Selected</OutputListName></algorithm>"
                                 "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>4</MaxClusterHitDistance>"
                                 "<OutputListName>Clusters</OutputListName></algorithm>"
                                 "<algorithm type=\"MergeClusters\"><NClusterMergesToMake>2</NClusterMergesToMake></algorithm>"
                                 "<algorithm type=\"CreateVertices\"><OutputListName>Vertices</OutputListName></algorithm>"
                                 "<algorithm type=\"CreatePfos\"><OutputListName>Pfos</OutputListName></algorithm>"
                                 "<algorithm type=\"Summarise\"/>");

// Compares two passes over three events: one generates hits, reconstructs and writes, the other
// reads the file and reconstructs without generating. The hit subset is random, so equality also
// needs the same choice in the second pass, where no hits are generated first. WRITER and READER
// must be of the same format.
template <typename WRITER, typename READER>
void ExpectSameReconstructionFromTheFile(const std::string &suffix)
{
    const TemporaryFile file(suffix);
    const std::string generation("<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>30</NCaloHitsToMake>"
                                 "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>");
    std::string summary;
    std::vector<std::string> generatedSummaries;
    {
        // The inner block destroys the writer and the first harness before the reader opens the
        // file.
        FrameworkHarness harness;
        // The probe stores into the summary declared outside the block, so its text is still there
        // once ProcessEvent returns. It is registered before Configure, whose XML names the
        // Summarise type.
        harness.RegisterProbe("Summarise",
                              [&](const Algorithm &algorithm) { return SummariseReconstruction(algorithm, summary); });
        harness.Configure(generation + RECONSTRUCTION);
        WRITER writer(file.GetName());

        for (unsigned int iEvent = 0; iEvent < 3; ++iEvent)
        {
            // The last argument runs through 0, 1 and 2, so the events start from different input.
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(1.f, 2.f, static_cast<float>(iEvent)));
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
            ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova())) << writer.GetLastErrorMessage();
            // Copied at once, since the next event's probe overwrites the summary.
            generatedSummaries.push_back(summary);
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }
    }

    FrameworkHarness harness;
    harness.RegisterProbe("Summarise", [&](const Algorithm &algorithm) { return SummariseReconstruction(algorithm, summary); });
    // Generation is left out here; the hits have to come from the file.
    harness.Configure(RECONSTRUCTION);
    READER reader(file.GetName());

    for (unsigned int iEvent = 0; iEvent < 3; ++iEvent)
    {
        SCOPED_TRACE("event " + std::to_string(iEvent));
        ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        EXPECT_EQ(generatedSummaries[iEvent], summary);
        // Two summaries without any objects would also be equal, so each kind of object must
        // appear at least once.
        EXPECT_NE(std::string::npos, summary.find("cluster ")) << summary;
        EXPECT_NE(std::string::npos, summary.find("vertex ")) << summary;
        EXPECT_NE(std::string::npos, summary.find("pfo ")) << summary;
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    // One read past the last event must report a clean end, not a fourth event or a damaged file.
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(harness.GetKestova()));
}

} // namespace

TEST(ClientEventFileOptions, ReadEventsGiveTheSameClustersVerticesAndPfosAsTheGeneratedOnes)
{
    ExpectSameReconstructionFromTheFile<BinaryFileWriter, BinaryFileReader>(".bin");
    ExpectSameReconstructionFromTheFile<XmlFileWriter, XmlFileReader>(".xml");
}

TEST(ClientEventFileOptions, ShippedAdditionalHitsConfigurationWritesItsHits)
{
    const TemporaryFile events(".xml");
    const ClientRun run(
        RunClient("--config " BRELLIS_SOURCE_DIR "/config/additional-hits.xml --events 2 --write-events " + events.GetName()));
    ASSERT_EQ(0, run.m_exitCode) << run.m_output;

    FrameworkHarness harness;
    XmlFileReader reader(events.GetName());

    for (unsigned int iEvent = 0; iEvent < 2; ++iEvent)
    {
        ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const MCParticleList *pMCParticleList(nullptr);
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
        // The number comes from the shipped configuration and must change along with it. Finding
        // 50 in both events also shows that hits do not pile up from one event to the next.
        ASSERT_EQ(50u, pCaloHitList->size());
        // The cast gives null for a hit of another class, so it shows that the reader restored the
        // derived type and not merely a plain CaloHit.
        const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pCaloHitList->front()));
        ASSERT_NE(nullptr, pExampleCaloHit);
        EXPECT_EQ("ExampleAdditionalProperty", pExampleCaloHit->GetAdditionalProperty());
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(harness.GetKestova()));
}

TEST(ClientEventFileOptions, PipeIsWrittenWhereItStandsAndNeverReplaced)
{
    // As /dev/null would be: a file that is no regular file cannot take the finished file's place.
    const TemporaryFile configuration(".xml"), pipe(".bin");
    configuration.WriteBytes(GENERATING_CONFIGURATION);
    ASSERT_EQ(0, mkfifo(pipe.GetName().c_str(), 0600));

    std::string received;
    // Opening a FIFO blocks until its other end is opened too, so the reading has to run in its
    // own thread while RunClient waits for the program.
    std::thread reader([&]() { received = pipe.ReadBytes(); });
    const ClientRun run(RunClient("--config " + configuration.GetName() + " --events 2 --write-events " + pipe.GetName()));
    // The received bytes belong to the reader thread until this join; reading ends when the
    // program closes its end of the pipe.
    reader.join();

    EXPECT_EQ(0, run.m_exitCode) << run.m_output;
    // Renaming a finished file onto this path would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe.GetName()));
    // Position 0 means the stream starts with the header; the size check below then shows that
    // something followed it.
    EXPECT_EQ(0u, received.find(BinaryHeaderBytes()));
    EXPECT_GT(received.size(), BinaryHeaderBytes().size());
}
