#include "ScratchDirectory.h"
#include "TreeFileReader.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <streambuf>
#include <thread>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// Swallows whatever the algorithms print while the instances run side by side.
class DiscardingBuffer : public std::streambuf
{
protected:
    int_type overflow(const int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, const std::streamsize n) override { return n; }
};

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// The shipped default chain (monitoring, pictures and a tree), with its outputs in the folder given.
std::string DefaultChainWritingTo(const std::string &folder)
{
    std::string text(ReadFile(std::string(BRELLIS_SOURCE_DIR) + "/config/default.xml"));
    text = std::regex_replace(text, std::regex("brellis-output"), folder);
    return text;
}

/// A whole run of the default chain in an instance of its own: configuration, events, end of run. Side by side, one
/// instance saves its tree while others still process their events, allocating and holding their locks.
void RunDefaultChain(const std::string &folder, const unsigned int nEvents)
{
    const auto isSuccess(
        [](const StatusCode statusCode)
        {
            EXPECT_EQ(STATUS_CODE_SUCCESS, statusCode);
            return STATUS_CODE_SUCCESS == statusCode;
        });

    const Kestova kestova;
    bool isRunning(isSuccess(BrellisRegisterContent(kestova)) &&
                   isSuccess(KestovaApi::ReadSettingsFromString(kestova, DefaultChainWritingTo(folder))));

    for (unsigned int iEvent = 0; isRunning && (iEvent < nEvents); ++iEvent)
        isRunning = isSuccess(KestovaApi::ProcessEvent(kestova)) && isSuccess(KestovaApi::Reset(kestova));

    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(kestova));
    EXPECT_EQ(0u, KestovaMonitoringApi::GetNFailedOutputs(kestova));
    KestovaMonitoringApi::Release(kestova);
}

} // namespace

TEST(ConcurrentInstances, RunsOnSeveralThreadsGiveTheOutputsOfARunAlone)
{
    const unsigned int nInstances(4), nEvents(3);
    const ScratchDirectory scratch;
    std::streambuf *const pCoutBuffer(std::cout.rdbuf());
    DiscardingBuffer discardingBuffer;
    std::cout.rdbuf(&discardingBuffer);

    RunDefaultChain(scratch / "alone", nEvents);
    std::vector<std::thread> threads;

    for (unsigned int iInstance = 0; iInstance < nInstances; ++iInstance)
        threads.emplace_back([&, iInstance]
                             { RunDefaultChain(scratch / ("side-by-side-" + std::to_string(iInstance)), nEvents); });

    for (std::thread &thread : threads)
        thread.join();

    std::cout.rdbuf(pCoutBuffer);

    const std::vector<std::string> files(ScratchDirectory::ListFilesOf(scratch / "alone"));
    ASSERT_EQ(nEvents + 4, files.size()); // the pictures, their index, the Phoenix file, the tree file, the record
    const TreeFileReader alone(scratch / "alone/brellis-trees.h5");

    for (unsigned int iInstance = 0; iInstance < nInstances; ++iInstance)
    {
        const std::string folder(scratch / ("side-by-side-" + std::to_string(iInstance)));
        ASSERT_EQ(files, ScratchDirectory::ListFilesOf(folder));

        for (const std::string &file : files)
        {
            // The folder's record of the run's files names inodes, which differ from folder to folder.
            if ((file != "brellis-trees.h5") && (file != ".brellis-run-files"))
            {
                EXPECT_EQ(ReadFile(scratch / ("alone/" + file)), ReadFile(folder + "/" + file)) << folder << "/" << file;
            }
        }

        const TreeFileReader sideBySide(folder + "/brellis-trees.h5");
        EXPECT_EQ(alone.ReadScalars<int>("ClusterTree/nClusters", H5T_NATIVE_INT32),
                  sideBySide.ReadScalars<int>("ClusterTree/nClusters", H5T_NATIVE_INT32));
        EXPECT_EQ(alone.ReadVectors<float>("ClusterTree/clusterEnergies", H5T_NATIVE_FLOAT),
                  sideBySide.ReadVectors<float>("ClusterTree/clusterEnergies", H5T_NATIVE_FLOAT));
    }
}
