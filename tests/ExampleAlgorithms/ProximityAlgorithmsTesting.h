#pragma once

#include "FrameworkHarness.h"

#include "ExampleAlgorithms/CreateClustersAlgorithm.h"
#include "ExampleAlgorithms/CreatePfosAlgorithm.h"
#include "ExampleAlgorithms/CreateVerticesAlgorithm.h"
#include "ExampleAlgorithms/MergeClustersAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace brellis_test
{

/// The hits of each cluster as indices into the event's "Input" hit list, each cluster's indices in ascending order.
typedef std::vector<std::vector<std::size_t>> ClusterHitIndices;

/// A bare framework with the cluster, vertex and pfo creation and the merging registered under their usual names, so
/// that these tests do not depend on which other content is registered.
inline void RegisterProximityAlgorithms(FrameworkHarness &harness)
{
    using namespace kestova;
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "CreateClusters",
                                                                        new brellis::CreateClustersAlgorithm::Factory));
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "CreateVertices",
                                                                        new brellis::CreateVerticesAlgorithm::Factory));
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "CreatePfos",
                                                                        new brellis::CreatePfosAlgorithm::Factory));
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), "MergeClusters",
                                                                        new brellis::MergeClustersAlgorithm::Factory));
}

inline std::size_t IndexOf(const kestova::CaloHitList &inputList, const kestova::CaloHit *const pCaloHit)
{
    return static_cast<std::size_t>(std::find(inputList.begin(), inputList.end(), pCaloHit) - inputList.begin());
}

inline std::vector<std::size_t> HitIndicesOf(const kestova::CaloHitList &inputList, const kestova::Cluster *const pCluster)
{
    std::vector<std::size_t> indices;

    for (const kestova::CaloHit *const pCaloHit : pCluster->GetCaloHitList())
        indices.push_back(IndexOf(inputList, pCaloHit));

    std::sort(indices.begin(), indices.end());
    return indices;
}

/// The clusters of a list, in list order, by the "Input" indices of their hits.
inline ClusterHitIndices HitIndicesOf(const kestova::Algorithm &algorithm, const kestova::ClusterList &clusterList)
{
    const kestova::CaloHitList *pInputList(nullptr);
    EXPECT_EQ(kestova::STATUS_CODE_SUCCESS, kestova::KestovaContentApi::GetList(algorithm, "Input", pInputList));
    ClusterHitIndices clusterHitIndices;

    for (const kestova::Cluster *const pCluster : clusterList)
        clusterHitIndices.push_back(HitIndicesOf(*pInputList, pCluster));

    return clusterHitIndices;
}

/// Makes one cluster per group of "Input" hit indices in a temporary list, saves it under the name and makes it current.
inline kestova::StatusCode MakeClusters(const kestova::Algorithm &algorithm, const ClusterHitIndices &groups,
                                        const std::string &listName)
{
    using namespace kestova;
    const CaloHitList *pInputList(nullptr);
    const ClusterList *pTemporaryList(nullptr);
    std::string temporaryListName;
    RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Input", pInputList));
    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));

    for (const std::vector<std::size_t> &group : groups)
    {
        object_creation::ClusterParameters parameters;

        for (const std::size_t index : group)
            parameters.m_caloHitList.push_back(pInputList->at(index));

        const Cluster *pCluster(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
    }

    RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, listName));
    RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, listName));
    return STATUS_CODE_SUCCESS;
}

/// An input hit; with no pseudo-layer plugin chosen its pseudo layer is its layer.
struct Hit
{
    float m_x;
    float m_y;
    float m_z;
    unsigned int m_layer;
};

/// A bare framework with the four algorithms registered and a probe "MakeClusters" that makes one cluster per group of
/// m_groups and saves them as the current list "Clusters". Run configures the algorithm elements, adds the hits,
/// processes one event and keeps what it printed.
class ProximityAlgorithmsTest : public testing::Test
{
protected:
    ProximityAlgorithmsTest()
    {
        RegisterProximityAlgorithms(m_harness);
        m_harness.RegisterProbe("MakeClusters", [this](const kestova::Algorithm &algorithm)
                                { return MakeClusters(algorithm, m_groups, "Clusters"); });
    }

    kestova::StatusCode Run(const std::string &algorithmElements, const std::vector<Hit> &hits)
    {
        m_harness.Configure(algorithmElements);

        for (const Hit &hit : hits)
            EXPECT_EQ(kestova::STATUS_CODE_SUCCESS, m_harness.AddCaloHit(hit.m_x, hit.m_y, hit.m_z, hit.m_layer));

        kestova::StatusCode statusCode(kestova::STATUS_CODE_FAILURE);
        m_output = CaptureStdout([&] { statusCode = m_harness.ProcessEvent(); });
        return statusCode;
    }

    /// How many times the content call has been made in this test.
    unsigned int GetCount(const std::string &callName) const
    {
        return kestova::KestovaApi::GetContentCallCount(m_harness.GetKestova(), callName);
    }

    FrameworkHarness m_harness{false};
    ClusterHitIndices m_groups;
    std::string m_output;
};

/// A framework call made to fail, after some calls of that name are let pass; the command text its report must show;
/// and a call whose count afterwards shows where Run stopped.
struct FailureCase
{
    const char *m_callName;
    unsigned int m_nCallsToLetPass;
    const char *m_commandText;
    const char *m_nextCallName;
    unsigned int m_expectedNextCallCount;
};

inline void PrintTo(const FailureCase &failureCase, std::ostream *pStream)
{
    *pStream << failureCase.m_callName;
}

/// The call name as a test name: "SaveList<Cluster>" gives "SaveList_Cluster_".
inline std::string TestNameOf(const testing::TestParamInfo<FailureCase> &info)
{
    std::string name(info.param.m_callName);
    std::replace_if(
        name.begin(), name.end(), [](const char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

inline std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);

    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

/// Expects the output to be exactly one failure report block for the command text, code, function and source file.
inline void ExpectFailureReport(const std::string &output, const std::string &commandText, const kestova::StatusCode statusCode,
                                const std::string &functionName, const std::string &sourceFileName)
{
    const std::vector<std::string> lines(SplitLines(output));
    ASSERT_EQ(3u, lines.size()) << output;
    EXPECT_EQ(commandText + " return " + kestova::StatusCodeToString(statusCode), lines[0]);
    EXPECT_EQ("    in function: " + functionName, lines[1]);
    const std::string filePrefix("    in file:     "), lineMarker("/" + sourceFileName + " line#: ");
    const std::size_t markerPosition(lines[2].find(lineMarker));
    ASSERT_EQ(0u, lines[2].find(filePrefix)) << lines[2];
    ASSERT_NE(std::string::npos, markerPosition) << lines[2];
    const std::string lineNumber(lines[2].substr(markerPosition + lineMarker.size()));
    EXPECT_FALSE(lineNumber.empty());
    EXPECT_TRUE(std::all_of(lineNumber.begin(), lineNumber.end(),
                            [](const char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        << lines[2];
}

/// Expects the framework to refuse the algorithm element with the code, after the report of the command text.
inline void ExpectSettingsRefused(const std::string &algorithmElement, const std::string &commandText,
                                  const kestova::StatusCode statusCode, const std::string &sourceFileName)
{
    FrameworkHarness harness(false);
    RegisterProximityAlgorithms(harness);
    kestova::StatusCode configureStatusCode(kestova::STATUS_CODE_SUCCESS);
    const std::string output(CaptureStdout([&] { configureStatusCode = harness.Configure(algorithmElement, "", false); }));

    EXPECT_EQ(statusCode, configureStatusCode);
    ExpectFailureReport(output, commandText, statusCode, "ReadSettings", sourceFileName);
}

} // namespace brellis_test
