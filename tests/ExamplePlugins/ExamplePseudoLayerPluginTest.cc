/*
 * Checks how ExamplePseudoLayerPlugin turns a position into a layer number: the distance of z from
 * an offset is divided by a pitch, the fraction is dropped, and quotients outside the range of
 * unsigned int are clamped. Tables of cases drive two parameterised suites, one for positions and
 * one for settings, both through ConfiguredPseudoLayerPlugin, which registers and configures the
 * plugin and keeps status and output. The last test goes through a full event instead, to show
 * that hits get their layer from the chosen plugin.
 */
#include "ExamplePlugins/ExamplePseudoLayerPlugin.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

// This value, 4294967295, has no float of its own and converts to 4294967296.f, which is already
// out of range. The largest float that is still a layer is 4294967040.f, so the cases below use
// these two floats as the edge.
const unsigned int largestLayer(std::numeric_limits<unsigned int>::max());
// Reads back as exactly the float epsilon, the smallest pitch accepted. It sets no offset, so the
// default of -500 applies unless a test adds one.
const std::string epsilonPitch("<ZPitch>1.1920929e-07</ZPitch>");

/// A bare framework with the plugin registered and chosen with the given settings; the framework owns the plugin.
class ConfiguredPseudoLayerPlugin
{
public:
    explicit ConfiguredPseudoLayerPlugin(const std::string &settings) :
        m_harness(false), m_pPlugin(new brellis::ExamplePseudoLayerPlugin), m_status(STATUS_CODE_FAILURE)
    {
        // Must precede Configure, which looks for the plugin under this name.
        EXPECT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterPseudoLayerPlugin(m_harness.GetKestova(), "ExamplePseudoLayer", m_pPlugin));
        m_output = CaptureStdout(
            [&]()
            {
                m_status = m_harness.Configure(
                    "", "<PseudoLayerPlugin type=\"ExamplePseudoLayer\">" + settings + "</PseudoLayerPlugin>", false);
            });
    }

    FrameworkHarness m_harness;
    brellis::ExamplePseudoLayerPlugin *const m_pPlugin;
    // Kept for the tests to judge, as some settings are meant to be refused.
    StatusCode m_status;
    std::string m_output;
};

struct LayerCase
{
    std::string m_settings;
    float m_z;
    unsigned int m_expectedLayer;
};

// Ten digits keep 4294967040 and 4294967296 apart in messages; with the default six both would
// print as 4.29497e+09.
void PrintTo(const LayerCase &layerCase, std::ostream *pStream)
{
    *pStream << "z " << std::setprecision(10) << layerCase.m_z << " with "
             << (layerCase.m_settings.empty() ? "defaults" : layerCase.m_settings);
}

class PseudoLayerOfPosition : public testing::TestWithParam<LayerCase>
{
};

TEST_P(PseudoLayerOfPosition, SlicesAlongZAndClampsWhatHasNoLayer)
{
    const LayerCase &layerCase(GetParam());
    ConfiguredPseudoLayerPlugin configured(layerCase.m_settings);
    ASSERT_EQ(STATUS_CODE_SUCCESS, configured.m_status) << configured.m_output;

    EXPECT_EQ(layerCase.m_expectedLayer, configured.m_pPlugin->GetPseudoLayer(CartesianVector(0.f, 0.f, layerCase.m_z)));
    // The same z with very different x and y must give the same layer, as only z counts.
    EXPECT_EQ(layerCase.m_expectedLayer, configured.m_pPlugin->GetPseudoLayer(CartesianVector(-73.f, 1.e6f, layerCase.m_z)));
    // The layer at the interaction point is 0 under every setting, even though the defaults put z
    // = 0 in layer 500.
    EXPECT_EQ(0u, configured.m_pPlugin->GetPseudoLayerAtIp());
}

const std::string pitch2p5Offset0("<ZPitch>2.5</ZPitch><ZOffset>0</ZOffset>");
const std::string unitPitchNoOffset("<ZPitch>1</ZPitch><ZOffset>0</ZOffset>");

// The defaults amount to a pitch of 1 and an offset of -500, so z = 10.7 gives 510.7 and layer
// 510. At z = -500.5 the quotient is -0.5, which becomes 0 by dropping the fraction.
INSTANTIATE_TEST_SUITE_P(Defaults, PseudoLayerOfPosition,
                         testing::Values(LayerCase{"", 0.f, 500}, LayerCase{"", -500.f, 0}, LayerCase{"", 10.7f, 510},
                                         LayerCase{"", -500.5f, 0}, LayerCase{"", -499.f, 1}, LayerCase{"", 499.99f, 999}));

// With a pitch of 2.5, z = 7.4 gives 2.96 and layer 2, while 7.5 gives exactly 3, so a boundary
// belongs to the layer above it.
INSTANTIATE_TEST_SUITE_P(ConfiguredPitchAndOffset, PseudoLayerOfPosition,
                         testing::Values(LayerCase{pitch2p5Offset0, 7.4f, 2}, LayerCase{pitch2p5Offset0, 7.5f, 3},
                                         LayerCase{epsilonPitch, -500.f, 0}));

// Quotients with no unsigned int value: at or below -1 (before layer 0), NaN, and beyond the largest unsigned int.
INSTANTIATE_TEST_SUITE_P(QuotientsOutsideTheLayerRange, PseudoLayerOfPosition,
                         testing::Values(LayerCase{"", -501.f, 0}, LayerCase{"", -501.5f, 0}, LayerCase{"", -1.e30f, 0},
                                         LayerCase{"", -std::numeric_limits<float>::infinity(), 0},
                                         LayerCase{"", std::nanf(""), 0},
                                         LayerCase{"", std::numeric_limits<float>::infinity(), largestLayer},
                                         LayerCase{unitPitchNoOffset, 4294967040.f, 4294967040u},
                                         LayerCase{unitPitchNoOffset, 4294967296.f, largestLayer},
                                         LayerCase{epsilonPitch, 1000.f, largestLayer}));

struct SettingsCase
{
    std::string m_settings;
    StatusCode m_expectedStatus;
    // Empty means that nothing at all may be printed; otherwise the output has to begin with this
    // text.
    std::string m_expectedReportStart;
};

void PrintTo(const SettingsCase &settingsCase, std::ostream *pStream)
{
    *pStream << settingsCase.m_settings;
}

class PseudoLayerSettings : public testing::TestWithParam<SettingsCase>
{
};

TEST_P(PseudoLayerSettings, RefusesSmallPitchesSilentlyAndReportsUnreadableValues)
{
    const SettingsCase &settingsCase(GetParam());
    ConfiguredPseudoLayerPlugin configured(settingsCase.m_settings);

    EXPECT_EQ(settingsCase.m_expectedStatus, configured.m_status);

    if (settingsCase.m_expectedReportStart.empty())
    {
        EXPECT_EQ("", configured.m_output);
    }
    else
    {
        EXPECT_EQ(0u, configured.m_output.find(settingsCase.m_expectedReportStart)) << configured.m_output;
    }
}

// The pitch 1.19e-07 lies just under the epsilon of about 1.1920929e-07. In the case with both
// values bad, the silent refusal of the pitch wins, so the pitch has to be checked before the
// offset is read.
INSTANTIATE_TEST_SUITE_P(
    Pitches, PseudoLayerSettings,
    testing::Values(SettingsCase{"<ZPitch>0</ZPitch>", STATUS_CODE_INVALID_PARAMETER, ""},
                    SettingsCase{"<ZPitch>-1</ZPitch>", STATUS_CODE_INVALID_PARAMETER, ""},
                    SettingsCase{"<ZPitch>1.19e-07</ZPitch>", STATUS_CODE_INVALID_PARAMETER, ""},
                    SettingsCase{"<ZPitch>0</ZPitch><ZOffset>abc</ZOffset>", STATUS_CODE_INVALID_PARAMETER, ""},
                    SettingsCase{"<ZPitch>abc</ZPitch>", STATUS_CODE_FAILURE,
                                 "XmlHelper::ReadValue(xmlHandle, \"ZPitch\", m_zPitch) return STATUS_CODE_FAILURE\n"},
                    SettingsCase{"<ZOffset>abc</ZOffset>", STATUS_CODE_FAILURE,
                                 "XmlHelper::ReadValue(xmlHandle, \"ZOffset\", m_zOffset) return STATUS_CODE_FAILURE\n"}));

TEST(PseudoLayerPitch, AcceptsAPitchOfExactlyTheFloatEpsilon)
{
    ASSERT_EQ(std::numeric_limits<float>::epsilon(), std::stof("1.1920929e-07"));
    // The zero offset is essential: beside the default of -500 so small a z would vanish in float
    // arithmetic, and the layer would be 500 / 2^-23 = 4194304000.
    ConfiguredPseudoLayerPlugin configured(epsilonPitch + "<ZOffset>0</ZOffset>");

    ASSERT_EQ(STATUS_CODE_SUCCESS, configured.m_status) << configured.m_output;
    // The epsilon is a power of two, so the quotient is exactly 3 and no rounding can drop it to
    // layer 2.
    EXPECT_EQ(3u, configured.m_pPlugin->GetPseudoLayer(CartesianVector(0.f, 0.f, 3.f * std::numeric_limits<float>::epsilon())));
}

TEST(PseudoLayerOfHits, HitsTakeTheirPseudoLayerFromTheChosenPlugin)
{
    FrameworkHarness harness;
    std::vector<unsigned int> pseudoLayers;
    // The probe is registered before Configure because the algorithm list names it. It runs during
    // ProcessEvent and fills pseudoLayers through the captured reference.
    harness.RegisterProbe("ReadPseudoLayers",
                          [&](const Algorithm &algorithm)
                          {
                              const CaloHitList *pCaloHitList(nullptr);
                              // On a failure the probe returns early and pseudoLayers stays empty,
                              // so the final comparison fails too.
                              RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));

                              for (const CaloHit *const pCaloHit : *pCaloHitList)
                                  pseudoLayers.push_back(pCaloHit->GetPseudoLayer());

                              return STATUS_CODE_SUCCESS;
                          });
    harness.Configure(
        "<algorithm type=\"ReadPseudoLayers\"/>",
        "<PseudoLayerPlugin type=\"ExamplePseudoLayer\"><ZPitch>2.5</ZPitch><ZOffset>0</ZOffset></PseudoLayerPlugin>");

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(0.f, 0.f, 7.4f, 9));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(3.f, -4.f, 7.5f, 9));
    // Here the quotient is -3 / 2.5 = -1.2, which lies before layer 0 and is clamped to it. The
    // other two hits give 2.96 and 3, hence layers 2 and 3.
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(0.f, 0.f, -3.f, 9));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());

    EXPECT_EQ((std::vector<unsigned int>{2, 3, 0}), pseudoLayers);
}

} // namespace
