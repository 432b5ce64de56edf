#include "BareClusteringKernel.h"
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

TEST(BareClusteringKernelTest, AssignsEveryHitToTheClusterThatCreateClustersAlgorithmChooses)
{
    for (const HitSample::Layout layout : {HitSample::Layout::Dense, HitSample::Layout::Sparse})
    {
        SCOPED_TRACE(HitSample::GetLayoutName(layout));
        const HitSample hitSample(layout, 1000);
        BareClusteringKernel kernel(20.f);
        kernel.Run(hitSample);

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
        harness.Configure("<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>20</MaxClusterHitDistance>"
                          "<OutputListName>Clusters</OutputListName></algorithm><algorithm type=\"Compare\"/>");
        ASSERT_EQ(STATUS_CODE_SUCCESS, hitSample.AddToEvent(harness.GetKestova()));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

        EXPECT_EQ("", difference);
        EXPECT_GT(kernel.GetNClusters(), 1u);
    }
}

} // namespace
