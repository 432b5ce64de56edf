/*
 * Checks that ExampleEnergyCorrectionPlugin multiplies an energy by its configured factor and
 * reports a factor it cannot read. Each test builds a ConfiguredEnergyCorrectionPlugin, which
 * registers the plugin, configures the framework with a piece of XML and keeps the resulting
 * status and printed text. The tests look at that status first and only then call the plugin
 * directly.
 */
#include "ExamplePlugins/ExampleEnergyCorrectionPlugin.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// A bare framework with the plugin registered and configured with the given settings; the framework owns the plugin.
class ConfiguredEnergyCorrectionPlugin
{
public:
    explicit ConfiguredEnergyCorrectionPlugin(const std::string &settings) :
        m_harness(false), m_pPlugin(new brellis::ExampleEnergyCorrectionPlugin), m_status(STATUS_CODE_FAILURE)
    {
        // Registration must come before Configure, which refers to the plugin by this name. EXPECT
        // is used because ASSERT contains a return statement that a constructor cannot have.
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterEnergyCorrectionPlugin(m_harness.GetKestova(), "ExampleEnergyCorrection", m_pPlugin));
        m_output = CaptureStdout(
            [&]()
            {
                // The status is stored and not checked here, since one test expects the
                // configuration to fail.
                m_status = m_harness.Configure(
                    "", "<EnergyCorrectionPlugin type=\"ExampleEnergyCorrection\">" + settings + "</EnergyCorrectionPlugin>",
                    false);
            });
    }

    FrameworkHarness m_harness;
    // Serves for calls only and must not be deleted here; it is usable as long as m_harness lives.
    brellis::ExampleEnergyCorrectionPlugin *const m_pPlugin;
    StatusCode m_status;
    std::string m_output;
};

struct MultiplierCase
{
    std::string m_settings;
    float m_energy;
    float m_expectedEnergy;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MultiplierCase.
void PrintTo(const MultiplierCase &multiplierCase, std::ostream *pStream)
{
    *pStream << multiplierCase.m_energy << " with "
             << (multiplierCase.m_settings.empty() ? "defaults" : multiplierCase.m_settings);
}

class EnergyMultiplier : public testing::TestWithParam<MultiplierCase>
{
};

TEST_P(EnergyMultiplier, ScalesTheEnergyHeldByTheChain)
{
    const MultiplierCase &multiplierCase(GetParam());
    ConfiguredEnergyCorrectionPlugin configured(multiplierCase.m_settings);
    ASSERT_EQ(STATUS_CODE_SUCCESS, configured.m_status) << configured.m_output;

    float energy(multiplierCase.m_energy);
    // The energy is passed by reference and overwritten with the result: 10 with a multiplier of
    // 0.5 becomes 5. No cluster is needed for that.
    EXPECT_EQ(STATUS_CODE_SUCCESS, configured.m_pPlugin->MakeEnergyCorrections(nullptr, energy));
    EXPECT_EQ(multiplierCase.m_expectedEnergy, energy);
}

// Without settings the multiplier is 1. The last case spells out 0.1f * 3.f so that the expected
// value is rounded as a float product, because the test compares exactly.
INSTANTIATE_TEST_SUITE_P(Multipliers, EnergyMultiplier,
                         testing::Values(MultiplierCase{"", 10.f, 10.f},
                                         MultiplierCase{"<EnergyMultiplier>0.5</EnergyMultiplier>", 10.f, 5.f},
                                         MultiplierCase{"<EnergyMultiplier>-2</EnergyMultiplier>", 10.f, -20.f},
                                         MultiplierCase{"<EnergyMultiplier>0.1</EnergyMultiplier>", 3.f, 0.1f * 3.f}));

TEST(EnergyMultiplierSettings, ReportsAMultiplierThatIsNoNumber)
{
    ConfiguredEnergyCorrectionPlugin configured("<EnergyMultiplier>half</EnergyMultiplier>");

    // An unreadable value must fail the whole configuration and not fall back to the default
    // multiplier.
    EXPECT_EQ(STATUS_CODE_FAILURE, configured.m_status);
    EXPECT_EQ(0u, configured.m_output.find("XmlHelper::ReadValue(xmlHandle, \"EnergyMultiplier\", m_energyMultiplier) return "
                                           "STATUS_CODE_FAILURE\n    in function: ReadSettings\n"))
        << configured.m_output;
}

} // namespace
