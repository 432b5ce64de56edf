/*
 * Checks that ExampleParticleIdPlugin answers false for a null cluster and a null particle flow
 * object whatever its parameter is, and that it reports a parameter that is not an unsigned
 * number. Each test registers the plugin with a bare framework and then configures it through XML,
 * in that order, as the configuration names the registered plugin.
 */
#include "ExamplePlugins/ExampleParticleIdPlugin.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestova;
using namespace brellis_test;

namespace
{

class ParticleIdParameter : public testing::TestWithParam<std::string>
{
};

TEST_P(ParticleIdParameter, MatchesNoClusterAndNoPfo)
{
    FrameworkHarness harness(false);
    // The framework owns the plugin once it is registered; the pointer is kept only to call
    // IsMatch while harness is alive.
    brellis::ExampleParticleIdPlugin *const pPlugin(new brellis::ExampleParticleIdPlugin);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterParticleIdPlugin(harness.GetKestova(), "ExampleParticleId", pPlugin));
    harness.Configure("", "<ParticleIdPlugin type=\"ExampleParticleId\">" + GetParam() + "</ParticleIdPlugin>");

    // The casts choose the overload, since a bare nullptr would fit both pointer types equally
    // well.
    EXPECT_FALSE(pPlugin->IsMatch(static_cast<const Cluster *>(nullptr)));
    EXPECT_FALSE(pPlugin->IsMatch(static_cast<const ParticleFlowObject *>(nullptr)));
}

INSTANTIATE_TEST_SUITE_P(Settings, ParticleIdParameter,
                         testing::Values("", "<ExampleParameter>0</ExampleParameter>",
                                         "<ExampleParameter>13</ExampleParameter>"));

TEST(ParticleIdSettings, ReportsAParameterThatIsNoUnsignedNumber)
{
    FrameworkHarness harness(false);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterParticleIdPlugin(harness.GetKestova(), "ExampleParticleId",
                                                                        new brellis::ExampleParticleIdPlugin));

    // Starts as a success, so the failure expected below can only come from Configure.
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout(
        [&]()
        {
            statusCode = harness.Configure(
                "", "<ParticleIdPlugin type=\"ExampleParticleId\"><ExampleParameter>many</ExampleParameter></ParticleIdPlugin>",
                false);
        }));

    EXPECT_EQ(STATUS_CODE_FAILURE, statusCode);
    EXPECT_EQ(
        0u, output.find("XmlHelper::ReadValue(xmlHandle, \"ExampleParameter\", m_exampleParameter) return STATUS_CODE_FAILURE\n"))
        << output;
}

} // namespace
