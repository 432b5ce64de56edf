/*
 * Builds small events by hand, runs CreateVertices on them and checks the vertices, the saved list
 * and the behaviour when a call fails. The tests join XML snippets into one run: a step that makes
 * clusters, usually from m_groups, then the algorithm under test, then the Inspect probe where the
 * result matters. Inspect has to come last, because it copies whatever vertex list is current into
 * the fixture for the test body to read after the run. Failure tests arm an injected error before
 * Run and then use call counts to show how far the algorithm got.
 */
#include "ProximityAlgorithmsTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

const std::string MAKE_CLUSTERS("<algorithm type=\"MakeClusters\"/>");
const std::string CREATE_VERTICES("<algorithm type=\"CreateVertices\"><OutputListName>Vertices</OutputListName></algorithm>");
const std::string INSPECT("<algorithm type=\"Inspect\"/>");

// Plain values copied out of a vertex during the run, so that the checks afterwards don't depend
// on the vertex objects still existing.
struct SeenVertex
{
    CartesianVector m_position;
    VertexLabel m_label;
    VertexType m_type;
};

/// Records the current vertex list and its name after the configured algorithms.
class CreateVerticesTest : public ProximityAlgorithmsTest
{
protected:
    CreateVerticesTest()
    {
        m_harness.RegisterProbe(
            "Inspect",
            [this](const Algorithm &algorithm)
            {
                const VertexList *pVertexList(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
                // The name is recorded as well as the content, because an empty list alone would
                // not show whether a new list had been made current.
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<VertexList>(algorithm, m_currentListName));

                // Appends in list order and does not clear first, so indices match the list only
                // for one inspected run per test.
                for (const Vertex *const pVertex : *pVertexList)
                    m_vertices.push_back(SeenVertex{pVertex->GetPosition(), pVertex->GetVertexLabel(), pVertex->GetVertexType()});

                return STATUS_CODE_SUCCESS;
            });
    }

    std::string m_currentListName;
    std::vector<SeenVertex> m_vertices;
};

// WithParamInterface adds the parameter to a fixture that already derives from a test class;
// TestWithParam would bring in a second test base.
class CreateVerticesFailureTest : public CreateVerticesTest, public testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_F(CreateVerticesTest, MakesOneVertexPerClusterInListOrderAtItsInnerLayerCentroid)
{
    // The first cluster's inner layer 1 holds x = 10 and 12; the other two clusters share one position. A pfo holds
    // every cluster before the vertices are made: availability does not matter.
    const std::vector<Hit> hits{{0, 0, 0, 2}, {10, 0, 0, 1}, {12, 0, 0, 1}, {5, 5, 5, 0}, {5, 5, 5, 0}};
    // The numbers index into hits: the first cluster takes hits 0, 1 and 2, the second hit 3, the
    // third hit 4.
    m_groups = {{0, 1, 2}, {3}, {4}};
    const std::string createPfos("<algorithm type=\"CreatePfos\"><OutputListName>Pfos</OutputListName></algorithm>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(MAKE_CLUSTERS + createPfos + CREATE_VERTICES + INSPECT, hits));

    // The first x is (10 + 12) / 2 = 11. The hit at x = 0 lies in layer 2 and is left out; a mean
    // over all three hits would be about 7.33. The repeated position shows that vertices are not
    // merged.
    const std::vector<CartesianVector> expectedPositions{{11, 0, 0}, {5, 5, 5}, {5, 5, 5}};
    ASSERT_EQ(expectedPositions.size(), m_vertices.size());

    for (std::size_t index = 0; index < m_vertices.size(); ++index)
    {
        EXPECT_EQ(expectedPositions[index], m_vertices[index].m_position) << index;
        EXPECT_EQ(VERTEX_START, m_vertices[index].m_label);
        EXPECT_EQ(VERTEX_3D, m_vertices[index].m_type);
    }

    EXPECT_EQ("Vertices", m_currentListName);
    EXPECT_EQ("", m_output);
}

TEST_F(CreateVerticesTest, EmptyClusterListCreatesAndSavesNothing)
{
    // MAKE_CLUSTERS is left out, so the event has a hit but no cluster. The run still succeeds and
    // the vertex list current beforehand, "Input", stays current.
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(CREATE_VERTICES + INSPECT, {{0, 0, 0, 0}}));

    EXPECT_TRUE(m_vertices.empty());
    EXPECT_EQ("Input", m_currentListName);
    EXPECT_EQ(0u, GetCount("Vertex::Create"));
    EXPECT_EQ(0u, GetCount("SaveList<Vertex>"));
    EXPECT_EQ(0u, GetCount("ReplaceCurrentList<Vertex>"));
    EXPECT_EQ("", m_output);
}

TEST_F(CreateVerticesTest, ClusterWithoutInnerPseudoLayerEndsRunWithItsExceptionAndNoReport)
{
    m_harness.RegisterProbe(
        "MakeClustersWithAndWithoutHits",
        [](const Algorithm &algorithm)
        {
            // The ordinary cluster is saved first, so that one vertex is made before the loop
            // meets the cluster that has no inner layer.
            RETURN_ON_FAILURE(MakeClusters(algorithm, {{0}}, "Clusters"));
            const CaloHitList *pInputList(nullptr);
            const ClusterList *pTemporaryList(nullptr);
            std::string temporaryListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Input", pInputList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));
            object_creation::ClusterParameters parameters;
            // The hit goes in as isolated and the ordinary hit list stays empty, which leaves this
            // cluster without an inner pseudo layer.
            parameters.m_isolatedCaloHitList.push_back(pInputList->at(1));
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "Clusters"));
            return KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Clusters");
        });

    EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED,
              Run("<algorithm type=\"MakeClustersWithAndWithoutHits\"/>" + CREATE_VERTICES, {{0, 0, 0, 0}, {1, 0, 0, 0}}));
    // The exception carries the status out of the run without passing through a failure report,
    // hence the empty output.
    EXPECT_EQ("", m_output);
    EXPECT_EQ(1u, GetCount("Vertex::Create"));
    EXPECT_EQ(0u, GetCount("SaveList<Vertex>"));
}

TEST_P(CreateVerticesFailureTest, FailingCallIsReportedAndEndsRunAtThatStep)
{
    const FailureCase &failureCase(GetParam());
    // Three clusters let the Vertex::Create case fail on the second: the count is then 2, and a
    // loop that carried on would reach 3.
    m_groups = {{0}, {1}, {2}};
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(m_harness.GetKestova(), failureCase.m_callName,
                                                               STATUS_CODE_OUT_OF_RANGE, failureCase.m_nCallsToLetPass));

    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, Run(MAKE_CLUSTERS + CREATE_VERTICES, {{0, 0, 0, 0}, {50, 0, 0, 0}, {100, 0, 0, 0}}));
    ExpectFailureReport(m_output, failureCase.m_commandText, STATUS_CODE_OUT_OF_RANGE, "Run", "CreateVerticesAlgorithm.cc");
    EXPECT_EQ(failureCase.m_expectedNextCallCount, GetCount(failureCase.m_nextCallName));
}

// The cases follow the order of the algorithm's calls, and the last two fields name a call and how
// often it may have been made by the end. A failed call counts too, so the last case, which has no
// later step to look at, expects 1 for ReplaceCurrentList<Vertex> itself.
INSTANTIATE_TEST_SUITE_P(
    CreateVertices, CreateVerticesFailureTest,
    testing::Values(
        FailureCase{"GetCurrentList<Cluster>", 0, "KestovaContentApi::GetCurrentList(*this, pClusterList)",
                    "CreateTemporaryListAndSetCurrent<Vertex>", 0},
        FailureCase{"CreateTemporaryListAndSetCurrent<Vertex>", 0,
                    "KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName)",
                    "Vertex::Create", 0},
        FailureCase{"Vertex::Create", 1, "KestovaContentApi::Vertex::Create(*this, parameters, pVertex)", "Vertex::Create", 2},
        FailureCase{"SaveList<Vertex>", 0, "KestovaContentApi::SaveList<Vertex>(*this, m_outputListName)",
                    "ReplaceCurrentList<Vertex>", 0},
        FailureCase{"ReplaceCurrentList<Vertex>", 0, "KestovaContentApi::ReplaceCurrentList<Vertex>(*this, m_outputListName)",
                    "ReplaceCurrentList<Vertex>", 1}),
    TestNameOf);

TEST(CreateVertices, MissingOutputListNameIsReportedAndRefused)
{
    ExpectSettingsRefused("<algorithm type=\"CreateVertices\"/>",
                          "XmlHelper::ReadValue(xmlHandle, \"OutputListName\", m_outputListName)", STATUS_CODE_NOT_FOUND,
                          "CreateVerticesAlgorithm.cc");
}
