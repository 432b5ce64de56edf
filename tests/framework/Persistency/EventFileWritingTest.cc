#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace kestova;
using namespace brellis_test;

// Events are written as they go, through a block of memory far smaller than a large event: these tests hold what an
// event whose writing fails half-way, a pipe and a full disk do to the file.

namespace
{

template <typename WRITER, typename READER>
struct Files
{
    typedef WRITER Writer;
    typedef READER Reader;
};

/// Plain hits beyond the writer's block (1 MiB) in both forms: about 2 MB in binary, 18 MB in XML.
const unsigned int N_HITS_BEYOND_THE_BLOCK(20000);

void AddPlainHits(FrameworkHarness &harness, const unsigned int nHits)
{
    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(static_cast<float>(iHit), 1.f, 2.f, iHit % 30));
}

void AddExampleCaloHit(FrameworkHarness &harness, const std::string &additionalProperty)
{
    ExampleCaloHitParameters parameters;
    FillCaloHitParameters(parameters, 1.f, 2.f, 3.f);
    parameters.m_additionalProperty = additionalProperty;
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(harness.GetKestova(), parameters, ExampleCaloHitFactory()));
}

/// A property longer than a block, whose element or field the readers must hold whole.
const std::string LONG_PROPERTY(3 << 20, 'p');

/// Writes a small event, a large one that fails at its last hit (a custom hit with no factory to write it), and
/// another large one that ends with a custom hit of the long property; gives the statuses of the three.
template <typename WRITER>
std::vector<StatusCode> WriteEventsWithAFailureBetween(WRITER &writer)
{
    FrameworkHarness harness(false);
    std::vector<StatusCode> statusCodes;
    AddPlainHits(harness, 3);
    statusCodes.push_back(writer.WriteEvent(harness.GetKestova()));
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());

    AddPlainHits(harness, N_HITS_BEYOND_THE_BLOCK);
    AddExampleCaloHit(harness, "no factory writes me");
    statusCodes.push_back(writer.WriteEvent(harness.GetKestova()));
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());

    AddPlainHits(harness, N_HITS_BEYOND_THE_BLOCK);
    AddExampleCaloHit(harness, LONG_PROPERTY);
    writer.SetCaloHitFactory(std::make_unique<ExampleCaloHitFactory>());
    statusCodes.push_back(writer.WriteEvent(harness.GetKestova()));
    EXPECT_EQ(STATUS_CODE_SUCCESS, writer.Close());
    return statusCodes;
}

std::string ReadFile(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// The hit count of each event of the file, read to its end, and the length of its last hit's property.
template <typename READER>
std::vector<std::pair<std::size_t, std::size_t>> ReadHitCounts(const std::string &fileName, StatusCode &endStatusCode)
{
    FrameworkHarness harness;
    READER reader(fileName);
    std::vector<std::pair<std::size_t, std::size_t>> hitCounts;

    while (STATUS_CODE_SUCCESS == (endStatusCode = reader.ReadEvent(harness.GetKestova())))
    {
        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const MCParticleList *pMCParticleList(nullptr);
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::GetInputLists(harness.GetKestova(), pCaloHitList, pTrackList, pMCParticleList));
        const ExampleCaloHit *const pLastHit(dynamic_cast<const ExampleCaloHit *>(pCaloHitList->back()));
        hitCounts.emplace_back(pCaloHitList->size(), pLastHit ? pLastHit->GetAdditionalProperty().size() : 0);
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    return hitCounts;
}

} // namespace

template <typename FILES>
class EventFileWriting : public testing::Test
{
};

typedef testing::Types<Files<BinaryFileWriter, BinaryFileReader>, Files<XmlFileWriter, XmlFileReader>> FileKinds;
TYPED_TEST_SUITE(EventFileWriting, FileKinds);

TYPED_TEST(EventFileWriting, EventThatFailsBeyondTheBlockIsCutBackOutOfTheFileAndLargeEventsReadBack)
{
    TemporaryFile file(".events");
    {
        typename TypeParam::Writer writer(file.GetName());
        EXPECT_EQ((std::vector<StatusCode>{STATUS_CODE_SUCCESS, STATUS_CODE_NOT_ALLOWED, STATUS_CODE_SUCCESS}),
                  WriteEventsWithAFailureBetween(writer));
        EXPECT_EQ(2u, writer.GetNEventsWritten());
    }

    StatusCode endStatusCode(STATUS_CODE_SUCCESS);
    const std::vector<std::pair<std::size_t, std::size_t>> expected{{3, 0}, {N_HITS_BEYOND_THE_BLOCK + 1, LONG_PROPERTY.size()}};
    EXPECT_EQ(expected, ReadHitCounts<typename TypeParam::Reader>(file.GetName(), endStatusCode));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, endStatusCode);
}

TYPED_TEST(EventFileWriting, PipeGetsTheBytesOfAFileAndNothingOfAFailedEvent)
{
    // A pipe cannot be cut back, so the writer holds each event whole until it ends.
    TemporaryFile file(".events"), pipe(".pipe");
    {
        typename TypeParam::Writer writer(file.GetName());
        WriteEventsWithAFailureBetween(writer);
    }

    ASSERT_EQ(0, mkfifo(pipe.GetName().c_str(), 0600));
    std::string pipeBytes;
    std::thread pipeReader([&]() { pipeBytes = ReadFile(pipe.GetName()); });
    {
        typename TypeParam::Writer writer(pipe.GetName());
        EXPECT_EQ((std::vector<StatusCode>{STATUS_CODE_SUCCESS, STATUS_CODE_NOT_ALLOWED, STATUS_CODE_SUCCESS}),
                  WriteEventsWithAFailureBetween(writer));
    }
    pipeReader.join();
    EXPECT_TRUE(file.ReadBytes() == pipeBytes)
        << file.ReadBytes().size() << " bytes in the file, " << pipeBytes.size() << " through the pipe";
}

TYPED_TEST(EventFileWriting, FullDiskKeepsTheEventsBeforeTheFailedOne)
{
    TemporaryFile file(".events");
    typename TypeParam::Writer writer(file.GetName());
    FrameworkHarness harness(false);
    AddPlainHits(harness, 3);
    ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    const std::string bytesBefore(file.ReadBytes());

    // The file may grow by half a block more: the large event fails in its second write.
    rlimit formerLimit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &formerLimit));
    rlimit limit(formerLimit);
    limit.rlim_cur = bytesBefore.size() + (1 << 19);
    void (*const formerHandler)(int)(std::signal(SIGXFSZ, SIG_IGN));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));

    AddPlainHits(harness, N_HITS_BEYOND_THE_BLOCK);
    const StatusCode statusCode(writer.WriteEvent(harness.GetKestova()));
    const std::string message(writer.GetLastErrorMessage());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    AddPlainHits(harness, 5);
    const StatusCode laterStatusCode(writer.WriteEvent(harness.GetKestova()));
    const std::string laterMessage(writer.GetLastErrorMessage());

    setrlimit(RLIMIT_FSIZE, &formerLimit);
    std::signal(SIGXFSZ, formerHandler);

    EXPECT_EQ(STATUS_CODE_FAILURE, statusCode);
    EXPECT_EQ(file.GetName() + ": event 2: writing to the file failed", message);
    EXPECT_EQ(STATUS_CODE_FAILURE, laterStatusCode);
    EXPECT_EQ(file.GetName() + ": event 2: the file failed earlier", laterMessage);
    EXPECT_EQ(STATUS_CODE_FAILURE, writer.Close());
    EXPECT_TRUE(bytesBefore == file.ReadBytes()) << file.ReadBytes().size() << " bytes instead of " << bytesBefore.size();
}
