#include "FrameworkHarness.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

const char *const CHROMIUM_PATH("/usr/bin/chromium");

/// Runs the program with its output going to the log file, in a process group of its own so that the browser's helper
/// processes can be ended with it; gives the exit status, or -1 when it had to be stopped after the time limit.
int RunWithTimeLimit(const std::vector<std::string> &arguments, const std::string &logFileName, const int nSecondsAllowed)
{
    std::vector<char *> argv;

    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));

    argv.push_back(nullptr);
    const pid_t pid(fork());

    if (pid == 0)
    {
        setpgid(0, 0);
        const int fd(open(logFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        const int nullFd(open("/dev/null", O_RDONLY));
        dup2(nullFd, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }

    if (pid < 0)
        return -1;

    setpgid(pid, pid);
    int status(0);
    const auto deadline(std::chrono::steady_clock::now() + std::chrono::seconds(nSecondsAllowed));

    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Helpers of the browser that outlive it belong to the group started here.
    kill(-pid, SIGKILL);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image
{
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    std::vector<unsigned char> m_rgb;
};

bool ReadPng(const std::string &fileName, Image &image)
{
    png_image pngImage;
    std::memset(&pngImage, 0, sizeof(pngImage));
    pngImage.version = PNG_IMAGE_VERSION;

    if (!png_image_begin_read_from_file(&pngImage, fileName.c_str()))
        return false;

    pngImage.format = PNG_FORMAT_RGB;
    image.m_width = pngImage.width;
    image.m_height = pngImage.height;
    image.m_rgb.resize(PNG_IMAGE_SIZE(pngImage));

    if (!png_image_finish_read(&pngImage, nullptr, image.m_rgb.data(), 0, nullptr))
    {
        png_image_free(&pngImage);
        return false;
    }

    return true;
}

} // namespace

TEST(BrowserRendering, HeadlessBrowserDrawsAPictureOfManyHitsInColouredClusters)
{
    if (access(CHROMIUM_PATH, X_OK) != 0)
        GTEST_SKIP() << CHROMIUM_PATH << " is not installed";

    const ScratchDirectory directory;
    const unsigned int nClusters(6), nHitsPerCluster(60);
    FrameworkHarness harness(false);

    harness.RegisterProbe(
        "Show",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            const ClusterList *pClusterList(nullptr);
            std::string listName;
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, listName));

            for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
            {
                object_creation::ClusterParameters parameters;
                parameters.m_caloHitList.assign(pCaloHitList->begin() + cluster * nHitsPerCluster,
                                                pCaloHitList->begin() + (cluster + 1) * nHitsPerCluster);
                const Cluster *pCluster(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            }

            KestovaMonitoringApi::VisualizeClusters(algorithm.GetKestova(), pClusterList, "Clusters", AUTO, false);
            KestovaMonitoringApi::ViewEvent(algorithm.GetKestova());
            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"Show\"/>", "<IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" +
                                                        directory.GetPath() + "</MonitoringOutputDirectory>");

    // Each cluster is a short shower pointing away from the origin in its own direction.
    for (unsigned int cluster = 0; cluster < nClusters; ++cluster)
    {
        const float phi(6.2831853f * cluster / nClusters), theta(0.6f + 0.3f * cluster);

        for (unsigned int hit = 0; hit < nHitsPerCluster; ++hit)
        {
            const float r(1500.f + 12.f * hit), spread(4.f * std::sin(1.7f * hit));
            ASSERT_EQ(STATUS_CODE_SUCCESS,
                      harness.AddCaloHit(r * std::sin(theta) * std::cos(phi) + spread,
                                         r * std::sin(theta) * std::sin(phi) - spread, r * std::cos(theta), hit, 0.1f));
        }
    }

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    KestovaMonitoringApi::Release(harness.GetKestova());

    const std::string screenshot(directory / "event_0.png");
    std::vector<std::string> arguments{CHROMIUM_PATH,
                                       "--headless",
                                       "--disable-gpu",
                                       "--disable-quic",
                                       "--no-first-run",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-sync",
                                       "--user-data-dir=" + (directory / "browser-profile"),
                                       "--window-size=1300,900",
                                       "--hide-scrollbars",
                                       "--screenshot=" + screenshot};

    if (geteuid() == 0)
        arguments.push_back("--no-sandbox");

    arguments.push_back("file://" + (directory / "event_0.html"));
    const int exitStatus(RunWithTimeLimit(arguments, directory / "browser.log", 120));
    ASSERT_EQ(0, exitStatus) << ReadWholeFile(directory / "browser.log");

    Image image;
    ASSERT_TRUE(ReadPng(screenshot, image)) << screenshot;
    ASSERT_EQ(1300u, image.m_width);

    // Count pixels in the colours of the first clusters (AUTO's first picks), allowing for anti-aliasing.
    const std::vector<unsigned int> clusterColours{0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231, 0x911EB4, 0x42D4F4};
    std::vector<unsigned int> nPixelsPerColour(clusterColours.size(), 0);
    unsigned int nNonWhitePixels(0);

    for (std::size_t i = 0; i + 2 < image.m_rgb.size(); i += 3)
    {
        const int red(image.m_rgb[i]), green(image.m_rgb[i + 1]), blue(image.m_rgb[i + 2]);

        if ((red < 235) || (green < 235) || (blue < 235))
            ++nNonWhitePixels;

        for (std::size_t c = 0; c < clusterColours.size(); ++c)
        {
            const int r((clusterColours[c] >> 16) & 0xFF), g((clusterColours[c] >> 8) & 0xFF), b(clusterColours[c] & 0xFF);

            if ((std::abs(red - r) < 24) && (std::abs(green - g) < 24) && (std::abs(blue - b) < 24))
                ++nPixelsPerColour[c];
        }
    }

    EXPECT_GT(nNonWhitePixels, 10000u);

    for (std::size_t c = 0; c < clusterColours.size(); ++c)
        EXPECT_GT(nPixelsPerColour[c], 100u) << "cluster " << c;

    const char *const pKeep(std::getenv("BRELLIS_KEEP_SCREENSHOT"));

    if (pKeep)
        std::filesystem::copy_file(screenshot, pKeep, std::filesystem::copy_options::overwrite_existing);
}
