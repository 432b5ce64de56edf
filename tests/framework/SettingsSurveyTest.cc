#include "FrameworkHarness.h"

#include "Helpers/XmlHelper.h"
#include "Kestova/Algorithm.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// What a description says of one setting, as one comparable value.
std::string Describe(const SettingDescription &setting)
{
    return setting.m_name + ": " + setting.m_kind + "; " +
           (setting.m_isRequired ? std::string("required") : setting.m_hasDefault ? "default " + setting.m_default : "optional");
}

std::vector<std::string> DescribeType(const Kestova &kestova, const std::string &type, std::string &stopReason)
{
    std::vector<SettingDescription> settings;
    std::vector<std::string> described;
    (void)CaptureStdout([&] { EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::DescribeSettings(kestova, type, settings, stopReason)); });

    for (const SettingDescription &setting : settings)
        described.push_back(Describe(setting));

    return described;
}

// The settings of the example types come out in the order their ReadSettings reads them, each required one found where
// it stopped, each default as the constructor set it: algorithms, a list of daughters, a list of tools and a plugin.
TEST(SettingsSurvey, DescribesWhatEachTypeReadsInOrderWithDefaultsAndRequiredOnes)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"CreateAdditionalCaloHits",
         {"NCaloHitsToMake: a whole number of 0 or more; required", "SetCurrentListToInputList: true, false, 1 or 0; required",
          "WorldSideLength: a number; default 1000", "GroupSideLength: a number; default 10"}},
        {"ReconfigureClusters",
         {"NClustersToReconfigure: a whole number of 0 or more; required",
          "ReclusteringAlgorithms: a list of <algorithm type=\"...\"> elements; required"}},
        {"UseAlgorithmTool",
         {"ExampleTools: a list of <tool type=\"...\"> elements; required", "AnExampleUInt: a whole number of 0 or more; default 1",
          "AnExampleFloatVector: numbers separated by spaces; default "}},
        {"DisplayLists",
         {"DisplayCurrentCaloHits: true, false, 1 or 0; default false", "DisplayCurrentTracks: true, false, 1 or 0; default false",
          "DisplayCurrentMCParticles: true, false, 1 or 0; default false",
          "DisplayCurrentClusters: true, false, 1 or 0; default false",
          "DisplayCurrentVertices: true, false, 1 or 0; default false", "DisplayCurrentPfos: true, false, 1 or 0; default false"}},
        {"ExamplePseudoLayer", {"ZPitch: a number; default 1", "ZOffset: a number; default 500"}},
        {"UsePlugins", {}}};

    for (const auto &[type, expected] : cases)
    {
        FrameworkHarness harness;
        std::string stopReason;
        EXPECT_EQ(expected, DescribeType(harness.GetKestova(), type, stopReason)) << type;
        EXPECT_EQ("", stopReason) << type;
    }
}

/// A required setting that refuses the value a description gives it, and one read only when that one has a value.
class PickyReader : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new PickyReader; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "Name", m_name));
        RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NLayers", m_nLayers));

        if (m_nLayers < 5)
            return STATUS_CODE_INVALID_PARAMETER;

        RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "Thickness", m_thickness));
        return STATUS_CODE_SUCCESS;
    }

    StatusCode Run() override { return STATUS_CODE_SUCCESS; }

    std::string m_name = "picky";
    unsigned int m_nLayers = 0;
    float m_thickness = 2.f;
};

// Where ReadSettings refuses the value given to a required setting, the description stops there and says so; a type
// nobody registered is named with the nearest one that is.
TEST(SettingsSurvey, SaysWhereReadSettingsStoppedAndRefusesAnUnknownType)
{
    FrameworkHarness harness;
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "PickyReader", new PickyReader::Factory,
                                                                        EventToEventState::NONE));
    std::string stopReason;
    EXPECT_EQ((std::vector<std::string>{"Name: a text; default picky", "NLayers: a whole number of 0 or more; required"}),
              DescribeType(harness.GetKestova(), "PickyReader", stopReason));
    EXPECT_EQ("ReadSettings returned STATUS_CODE_INVALID_PARAMETER with the value \"1\" (or an empty list) for each required one",
              stopReason);

    std::vector<SettingDescription> settings;
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, KestovaApi::DescribeSettings(harness.GetKestova(), "PickyReaders", settings, stopReason));
    EXPECT_EQ("no algorithm, tool or plugin \"PickyReaders\" is registered (did you mean \"PickyReader\"?)",
              KestovaApi::GetLastErrorMessage(harness.GetKestova()));

    // Describing leaves the instance able to read a configuration and run.
    harness.Configure("<algorithm type=\"PickyReader\"><NLayers>7</NLayers></algorithm>");
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
}

} // namespace
