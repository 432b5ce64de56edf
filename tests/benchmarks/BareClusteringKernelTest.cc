/*
 * Checks that the bare clustering kernels put hits into the same clusters as the library's
 * CreateClusters algorithm. Each test runs a kernel on a generated hit sample, then
 * CompareWithLibrary processes the same sample as an event and lets a probe compare the two
 * results from inside the framework. An empty string stands for agreement.
 */
#include "BareClusteringKernel.h"
#include "BareGridClusteringKernel.h"
#include "ClusteringCheck.h"
#include "FrameworkHarness.h"
#include "HitSample.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestova;
using namespace brellis_bench;
using namespace brellis_test;

namespace
{

/// The difference between the library's clusters of the sample and the kernel's, from a run of CreateClusters.
std::string CompareWithLibrary(const HitSample &hitSample, const float maxClusterHitDistance, const BareClusteringKernel &kernel)
{
    // Starts with a message so that a probe that never runs, or returns early, cannot pass for
    // agreement.
    std::string difference("the library's clusters were not inspected");
    FrameworkHarness harness;
    harness.RegisterProbe("Compare",
                          [&](const Algorithm &algorithm)
                          {
                              const CaloHitList *pCaloHitList(nullptr);
                              const ClusterList *pClusterList(nullptr);
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                              difference = ClusteringCheck::Compare(*pCaloHitList, *pClusterList, kernel);
                              return STATUS_CODE_SUCCESS;
                          });
    // Compare comes after CreateClusters so that the new clusters are there to inspect.
    // std::to_string writes six decimals, 20 as "20.000000", so a finer distance would reach the
    // library rounded and differ from the kernel's.
    harness.Configure(
        "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>" + std::to_string(maxClusterHitDistance) +
        "</MaxClusterHitDistance><OutputListName>Clusters</OutputListName></algorithm><algorithm type=\"Compare\"/>");
    EXPECT_EQ(STATUS_CODE_SUCCESS, hitSample.AddToEvent(harness.GetKestova()));
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    return difference;
}

TEST(BareClusteringKernelTest, AssignsEveryHitToTheClusterThatCreateClustersAlgorithmChooses)
{
    for (const HitSample::Layout layout : {HitSample::Layout::Dense, HitSample::Layout::Sparse})
    {
        SCOPED_TRACE(HitSample::GetLayoutName(layout));
        const HitSample hitSample(layout, 1000);
        BareClusteringKernel kernel(20.f);
        kernel.Run(hitSample);
        EXPECT_EQ("", CompareWithLibrary(hitSample, 20.f, kernel));
        // Rules out trivial agreement in which all hits end up in one cluster.
        EXPECT_GT(kernel.GetNClusters(), 1u);
    }
}

TEST(BareClusteringKernelTest, GridKernelOnBlobsAssignsEveryHitAsTheLibraryAndTheLinearKernelDo)
{
    const HitSample hitSample(HitSample::Layout::Blobs, 20000);
    BareGridClusteringKernel gridKernel(8.f);
    gridKernel.Run(hitSample);
    BareClusteringKernel linearKernel(8.f);
    linearKernel.Run(hitSample);

    // The library is compared with the grid kernel only; this equality extends the result to the
    // linear one.
    EXPECT_EQ(linearKernel.GetClusterOfHit(), gridKernel.GetClusterOfHit());
    EXPECT_EQ("", CompareWithLibrary(hitSample, 8.f, gridKernel));
    EXPECT_GT(gridKernel.GetNClusters(), 1000u);
}

} // namespace
