#include "ExamplePlugins/ExampleEnergyCorrectionPlugin.h"

#include "Api/KestovaApi.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestova;

namespace
{

struct MultiplierCase
{
    std::string m_settings;
    float m_energy;
    float m_expectedEnergy;
};

class EnergyMultiplier : public testing::TestWithParam<MultiplierCase>
{
};

TEST_P(EnergyMultiplier, ScalesTheEnergyHeldByTheChain)
{
    const MultiplierCase &multiplierCase(GetParam());
    Kestova kestova;
    brellis::ExampleEnergyCorrectionPlugin *const pPlugin(new brellis::ExampleEnergyCorrectionPlugin);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterEnergyCorrectionPlugin(kestova, "ExampleEnergyCorrection",
        pPlugin));
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::ReadSettingsFromString(kestova,
        "<kestova><EnergyCorrectionPlugin type=\"ExampleEnergyCorrection\">" + multiplierCase.m_settings +
            "</EnergyCorrectionPlugin></kestova>"));

    float energy(multiplierCase.m_energy);
    EXPECT_EQ(STATUS_CODE_SUCCESS, pPlugin->MakeEnergyCorrections(nullptr, energy));
    EXPECT_EQ(multiplierCase.m_expectedEnergy, energy);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, EnergyMultiplier,
    testing::Values(MultiplierCase{"", 10.f, 10.f}, MultiplierCase{"<EnergyMultiplier>0.5</EnergyMultiplier>", 10.f, 5.f},
        MultiplierCase{"<EnergyMultiplier>-2</EnergyMultiplier>", 10.f, -20.f},
        MultiplierCase{"<EnergyMultiplier>0.1</EnergyMultiplier>", 3.f, 0.1f * 3.f}));

TEST(EnergyMultiplierSettings, ReportsAMultiplierThatIsNoNumber)
{
    Kestova kestova;
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterEnergyCorrectionPlugin(kestova, "ExampleEnergyCorrection",
        new brellis::ExampleEnergyCorrectionPlugin));

    testing::internal::CaptureStdout();
    const StatusCode statusCode(KestovaApi::ReadSettingsFromString(kestova,
        "<kestova><EnergyCorrectionPlugin type=\"ExampleEnergyCorrection\"><EnergyMultiplier>half</EnergyMultiplier>"
        "</EnergyCorrectionPlugin></kestova>"));
    const std::string output(testing::internal::GetCapturedStdout());

    EXPECT_EQ(STATUS_CODE_FAILURE, statusCode);
    EXPECT_EQ(0u, output.find("XmlHelper::ReadValue(xmlHandle, \"EnergyMultiplier\", m_energyMultiplier) return STATUS_CODE_FAILURE\n"
                              "    in function: ReadSettings\n"))
        << output;
}

} // namespace
