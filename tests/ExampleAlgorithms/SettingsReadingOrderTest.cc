#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// One setting: its key, a text it reads, and one it refuses. An element without text is refused by every value
/// reader; a vector reads nothing from it, and a list of daughters or tools refuses a child of another kind.
struct Setting
{
    std::string m_key;
    std::string m_good;
    std::string m_bad;
};

Setting Value(const std::string &key, const std::string &good)
{
    return Setting{key, "<" + key + ">" + good + "</" + key + ">", "<" + key + "/>"};
}

Setting Vector(const std::string &key)
{
    return Setting{key, "<" + key + ">1 2</" + key + ">", "<" + key + ">x</" + key + ">"};
}

Setting List(const std::string &key, const std::string &good)
{
    return Setting{key, "<" + key + ">" + good + "</" + key + ">", "<" + key + "><Bogus/></" + key + ">"};
}

/// The settings of an algorithm or plugin, in the order in which they are read.
struct Reader
{
    std::string m_start;
    std::string m_end;
    std::vector<Setting> m_settings;
};

} // namespace

// With the first k settings good and the others bad, the report block must name setting k: a reader that read them in
// another order would stop at another one first, and one that went on after a failure would print a second block.
TEST(SettingsReadingOrder, SettingsAreReadInTheirOrderAndTheFirstFailureEndsTheReading)
{
    const auto algorithm([](const std::string &type) { return "<algorithm type=\"" + type + "\">"; });
    const std::vector<Reader> readers{
        {algorithm("CreateAdditionalCaloHits"),
         "</algorithm>",
         {Value("NCaloHitsToMake", "1"), Value("SetCurrentListToInputList", "true"), Value("WorldSideLength", "10"),
          Value("GroupSideLength", "1")}},
        {algorithm("CreateClusters"), "</algorithm>", {Value("MaxClusterHitDistance", "5"), Value("OutputListName", "C")}},
        {algorithm("DisplayLists"),
         "</algorithm>",
         {Value("DisplayCurrentCaloHits", "false"), Value("DisplayCurrentTracks", "false"),
          Value("DisplayCurrentMCParticles", "false"), Value("DisplayCurrentClusters", "false"),
          Value("DisplayCurrentVertices", "false"), Value("DisplayCurrentPfos", "false")}},
        {algorithm("FragmentClusters"), "</algorithm>", {Value("NClustersToFragment", "1"), Value("NFragmentsPerCluster", "2")}},
        {algorithm("MergeClusters"), "</algorithm>", {Value("NClusterMergesToMake", "1"), Value("MaxClusterDistance", "5")}},
        {algorithm("ReconfigureClusters"),
         "</algorithm>",
         {Value("NClustersToReconfigure", "1"),
          List("ReclusteringAlgorithms",
               "<algorithm type=\"CreateClustersDaughter\"><NClustersToMake>1</NClustersToMake></algorithm>")}},
        {algorithm("SelectHitSubset"), "</algorithm>", {Value("HitSelectionFraction", "0.5"), Value("OutputListName", "S")}},
        {algorithm("UseAlgorithmTool"),
         "</algorithm>",
         {List("ExampleTools", "<tool type=\"ExampleAlgorithmTool\"/>"), Value("AnExampleUInt", "2"),
          Vector("AnExampleFloatVector")}},
        {algorithm("WriteTree"), "</algorithm>", {Value("FileName", "trees.h5"), Value("TreeName", "T")}},
        {"<PseudoLayerPlugin type=\"ExamplePseudoLayer\">",
         "</PseudoLayerPlugin>",
         {Value("ZPitch", "2"), Value("ZOffset", "1")}}};

    for (const Reader &reader : readers)
    {
        for (std::size_t iFailing = 0; iFailing < reader.m_settings.size(); ++iFailing)
        {
            std::string element(reader.m_start);

            for (std::size_t iSetting = 0; iSetting < reader.m_settings.size(); ++iSetting)
                element += (iSetting < iFailing) ? reader.m_settings[iSetting].m_good : reader.m_settings[iSetting].m_bad;

            element += reader.m_end;
            SCOPED_TRACE(element);
            FrameworkHarness harness;
            const bool isPlugin(0 == element.find("<PseudoLayerPlugin"));
            std::string output(
                CaptureStdout([&]() { harness.Configure(isPlugin ? "" : element, isPlugin ? element : "", false); }));

            const std::string firstLine(output.substr(0, output.find('\n')));
            EXPECT_NE(std::string::npos, firstLine.find(", \"" + reader.m_settings[iFailing].m_key + "\", ")) << output;
            EXPECT_EQ(3, std::count(output.begin(), output.end(), '\n')) << output;
        }
    }
}
