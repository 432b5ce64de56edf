#include "ExamplePlugins/ExampleParticleIdPlugin.h"

#include "Api/KestovaApi.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestova;

namespace
{

class ParticleIdParameter : public testing::TestWithParam<std::string>
{
};

TEST_P(ParticleIdParameter, MatchesNoClusterAndNoPfo)
{
    Kestova kestova;
    brellis::ExampleParticleIdPlugin *const pPlugin(new brellis::ExampleParticleIdPlugin);
    ASSERT_EQ(STATUS_CODE_SUCCESS,
        KestovaApi::RegisterParticleIdPlugin(kestova, "ExampleParticleId", pPlugin));
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(kestova,
        "<kestova><ParticleIdPlugin type=\"ExampleParticleId\">" + GetParam() + "</ParticleIdPlugin></kestova>"));

    EXPECT_FALSE(pPlugin->IsMatch(static_cast<const Cluster *>(nullptr)));
    EXPECT_FALSE(pPlugin->IsMatch(static_cast<const ParticleFlowObject *>(nullptr)));
}

INSTANTIATE_TEST_SUITE_P(Settings, ParticleIdParameter,
    testing::Values("", "<ExampleParameter>0</ExampleParameter>", "<ExampleParameter>13</ExampleParameter>"));

TEST(ParticleIdSettings, ReportsAParameterThatIsNoUnsignedNumber)
{
    Kestova kestova;
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterParticleIdPlugin(kestova, "ExampleParticleId", new brellis::ExampleParticleIdPlugin));

    testing::internal::CaptureStdout();
    const StatusCode statusCode(KestovaApi::ReadSettingsFromString(kestova,
        "<kestova><ParticleIdPlugin type=\"ExampleParticleId\"><ExampleParameter>many</ExampleParameter></ParticleIdPlugin></kestova>"));
    const std::string output(testing::internal::GetCapturedStdout());

    EXPECT_EQ(STATUS_CODE_FAILURE, statusCode);
    EXPECT_EQ(0u, output.find("XmlHelper::ReadValue(xmlHandle, \"ExampleParameter\", m_exampleParameter) return STATUS_CODE_FAILURE\n"))
        << output;
}

} // namespace
