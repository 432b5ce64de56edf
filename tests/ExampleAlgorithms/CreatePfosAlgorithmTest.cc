/*
 * Tests the algorithm CreatePfos, which makes one pfo from each available cluster and attaches the
 * nearest vertex if that vertex is still free. A test usually sets m_groups and m_vertexPositions,
 * then Run passes the hits through probes that make clusters and vertices, through CreatePfos, and
 * through Inspect, which reduces the resulting pfos to pairs of indices. The inputs have to be set
 * before Run, because the probes read them during the event. The failure tests leave Inspect out
 * and judge the run by its printed report and call counts.
 */
#include "ProximityAlgorithmsTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Both probes must come before CreatePfos, which works on the current cluster and vertex lists
// that they set.
const std::string MAKE_CLUSTERS_AND_VERTICES("<algorithm type=\"MakeClusters\"/><algorithm type=\"MakeVertices\"/>");
const std::string CREATE_PFOS("<algorithm type=\"CreatePfos\"><OutputListName>Pfos</OutputListName></algorithm>");
const std::string INSPECT("<algorithm type=\"Inspect\"/>");
// IndexIn gives results from 0 up, so -1 cannot be mistaken for a position in the list.
constexpr int NO_VERTEX(-1);

/// A pfo by the index of its cluster in the cluster list and of its vertex in the vertex list (NO_VERTEX for none).
struct SeenPfo
{
    int m_clusterIndex;
    int m_vertexIndex;

    bool operator==(const SeenPfo &rhs) const
    {
        return (m_clusterIndex == rhs.m_clusterIndex) && (m_vertexIndex == rhs.m_vertexIndex);
    }
};

void PrintTo(const SeenPfo &pfo, std::ostream *pStream)
{
    *pStream << "{cluster " << pfo.m_clusterIndex << ", vertex " << pfo.m_vertexIndex << "}";
}

// An object missing from the list yields the list's size, for example 3 for three entries, which
// matches neither a valid index nor NO_VERTEX.
template <typename T>
int IndexIn(const std::vector<const T *> &list, const T *const pObject)
{
    return static_cast<int>(std::find(list.begin(), list.end(), pObject) - list.begin());
}

/// Adds a probe "MakeVertices" that saves vertices at m_vertexPositions as the current list "Vertices", and records the
/// current pfo list (pfos by their cluster and vertex) after the configured algorithms.
class CreatePfosTest : public ProximityAlgorithmsTest
{
protected:
    CreatePfosTest()
    {
        m_harness.RegisterProbe("MakeVertices",
                                [this](const Algorithm &algorithm)
                                {
                                    const VertexList *pTemporaryList(nullptr);
                                    std::string temporaryListName;
                                    RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(
                                        algorithm, pTemporaryList, temporaryListName));

                                    for (const CartesianVector &position : m_vertexPositions)
                                    {
                                        object_creation::VertexParameters parameters;
                                        parameters.m_position = position;
                                        parameters.m_vertexLabel = VERTEX_START;
                                        parameters.m_vertexType = VERTEX_3D;
                                        const Vertex *pVertex(nullptr);
                                        RETURN_ON_FAILURE(KestovaContentApi::Vertex::Create(algorithm, parameters, pVertex));
                                    }

                                    // Without positions nothing is saved and no list named
                                    // Vertices is put in place. Otherwise saving comes first,
                                    // because ReplaceCurrentList refers to the list by its saved
                                    // name.
                                    if (!pTemporaryList->empty())
                                    {
                                        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Vertex>(algorithm, "Vertices"));
                                        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Vertex>(algorithm, "Vertices"));
                                    }

                                    return STATUS_CODE_SUCCESS;
                                });
        m_harness.RegisterProbe(
            "Inspect",
            [this](const Algorithm &algorithm)
            {
                const ClusterList *pClusterList(nullptr);
                const VertexList *pVertexList(nullptr);
                const PfoList *pPfoList(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pVertexList));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pPfoList));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentListName<PfoList>(algorithm, m_currentListName));

                for (const ParticleFlowObject *const pPfo : *pPfoList)
                {
                    // These checks apply to each pfo in each test that runs the probe: one
                    // cluster, at most one vertex, no tracks, and zero for the remaining
                    // properties. That leaves the tests only the index pairs to compare.
                    EXPECT_EQ(1u, pPfo->GetClusterList().size());
                    EXPECT_LE(pPfo->GetVertexList().size(), 1u);
                    EXPECT_TRUE(pPfo->GetTrackList().empty());
                    EXPECT_EQ(0, pPfo->GetCharge());
                    EXPECT_EQ(0, pPfo->GetParticleId());
                    EXPECT_EQ(0.f, pPfo->GetMass());
                    EXPECT_EQ(0.f, pPfo->GetEnergy());
                    EXPECT_EQ(CartesianVector(0.f, 0.f, 0.f), pPfo->GetMomentum());
                    m_pfos.push_back(SeenPfo{
                        IndexIn(*pClusterList, pPfo->GetClusterList().front()),
                        pPfo->GetVertexList().empty() ? NO_VERTEX : IndexIn(*pVertexList, pPfo->GetVertexList().front())});
                }

                return STATUS_CODE_SUCCESS;
            });
    }

    std::vector<CartesianVector> m_vertexPositions;
    std::string m_currentListName;
    std::vector<SeenPfo> m_pfos;
};

class CreatePfosFailureTest : public CreatePfosTest, public testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_F(CreatePfosTest, EachAvailableClusterGetsAPfoWithItsNearestVertex)
{
    m_groups = {{0}, {1}, {2}};
    // The vertices are listed out of cluster order, so pairing by index would fail: the cluster at
    // 0 takes vertex 1 (1 away), the one at 50 takes vertex 2 (2 away), and the one at 100 takes
    // vertex 0 (1 away).
    m_vertexPositions = {{99, 0, 0}, {1, 0, 0}, {52, 0, 0}};
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS + INSPECT, {{0, 0, 0, 0}, {50, 0, 0, 0}, {100, 0, 0, 0}}));

    EXPECT_EQ((std::vector<SeenPfo>{{0, 1}, {1, 2}, {2, 0}}), m_pfos);
    EXPECT_EQ("Pfos", m_currentListName);
    EXPECT_EQ("", m_output);
}

TEST_F(CreatePfosTest, PfoTakesItsNearestVertexOnlyWhileItIsAvailable)
{
    // Both clusters lie nearest to vertex 0; the second pfo gets none, not the further vertex 1.
    m_groups = {{0}, {1}};
    // The distances to vertex 0 are 4 and 6, against 1000 and 990 to vertex 1. The first pfo uses
    // up vertex 0, and availability matters only after the nearest vertex has been chosen.
    m_vertexPositions = {{4, 0, 0}, {1000, 0, 0}};
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS + INSPECT, {{0, 0, 0, 0}, {10, 0, 0, 0}}));

    EXPECT_EQ((std::vector<SeenPfo>{{0, 0}, {1, NO_VERTEX}}), m_pfos);
}

TEST_F(CreatePfosTest, VertexSearchReachesEveryVertexAtAFiniteSquaredDistance)
{
    // The search's limit is the largest float, whose square is infinite: a vertex 1e18 away (1e36 squared) is found,
    // one 3e19 away (whose square overflows to infinity) is not.
    m_groups = {{0}, {1}};
    // Both clusters sit at the origin. 3e19 squared is 9e38, above the float maximum of about
    // 3.4e38, so vertex 0 is never a candidate; vertex 1 is the nearest for both, and the second
    // cluster goes without because the first has taken it.
    m_vertexPositions = {{3e19f, 0, 0}, {0, 1e18f, 0}};
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS + INSPECT, {{0, 0, 0, 0}, {0, 0, 0, 0}}));

    EXPECT_EQ((std::vector<SeenPfo>{{0, 1}, {1, NO_VERTEX}}), m_pfos);
}

// The MakeVertices probe saves nothing here, yet an empty current vertex list is no error: both
// pfos are made and nothing is printed.
TEST_F(CreatePfosTest, EmptyVertexListGivesPfosWithoutVertices)
{
    m_groups = {{0}, {1}};
    ASSERT_EQ(STATUS_CODE_SUCCESS, Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS + INSPECT, {{0, 0, 0, 0}, {10, 0, 0, 0}}));

    EXPECT_EQ((std::vector<SeenPfo>{{0, NO_VERTEX}, {1, NO_VERTEX}}), m_pfos);
    EXPECT_EQ("", m_output);
}

TEST_F(CreatePfosTest, ClusterWithoutInnerPseudoLayerGetsAPfoWithoutVertex)
{
    m_harness.RegisterProbe(
        "MakeClusterWithoutHits",
        [](const Algorithm &algorithm)
        {
            const CaloHitList *pInputList(nullptr);
            const ClusterList *pTemporaryList(nullptr);
            std::string temporaryListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Input", pInputList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));
            object_creation::ClusterParameters parameters;
            // The hit is added as isolated only, so the cluster has no ordinary hits and therefore
            // no inner pseudo layer from which to measure a distance.
            parameters.m_isolatedCaloHitList.push_back(pInputList->front());
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "Clusters"));
            return KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Clusters");
        });
    // The vertex lies right at the hit, so its absence from the pfo cannot be put down to
    // distance.
    m_vertexPositions = {{0, 0, 0}};
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              Run("<algorithm type=\"MakeClusterWithoutHits\"/><algorithm type=\"MakeVertices\"/>" + CREATE_PFOS + INSPECT,
                  {{0, 0, 0, 0}}));

    EXPECT_EQ((std::vector<SeenPfo>{{0, NO_VERTEX}}), m_pfos);
    EXPECT_EQ("", m_output);
}

TEST_F(CreatePfosTest, NoAvailableClusterMakesAndSavesNothing)
{
    const std::string createMorePfos("<algorithm type=\"CreatePfos\"><OutputListName>MorePfos</OutputListName></algorithm>");
    m_groups = {{0}, {1}};
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS + createMorePfos + INSPECT, {{0, 0, 0, 0}, {10, 0, 0, 0}}));

    // The first CreatePfos uses both clusters, so the second finds none, and its list MorePfos is
    // neither saved nor made current. The two create calls and the single save all come from the
    // first.
    EXPECT_EQ(2u, m_pfos.size());
    EXPECT_EQ("Pfos", m_currentListName);
    EXPECT_EQ(2u, GetCount("ParticleFlowObject::Create"));
    EXPECT_EQ(1u, GetCount("SaveList<Pfo>"));
    EXPECT_EQ(1u, GetCount("ReplaceCurrentList<Pfo>"));
}

TEST_P(CreatePfosFailureTest, FailingCallIsReportedAndEndsRunAtThatStep)
{
    const FailureCase &failureCase(GetParam());
    m_groups = {{0}, {1}, {2}};
    m_vertexPositions = {{0, 0, 0}};
    // The failure is armed before the probes run as well, so the named calls must be ones the
    // probes do not make; MakeVertices creates and saves a list too, but its calls are for Vertex,
    // not Pfo.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(m_harness.GetKestova(), failureCase.m_callName,
                                                               STATUS_CODE_OUT_OF_RANGE, failureCase.m_nCallsToLetPass));

    EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE,
              Run(MAKE_CLUSTERS_AND_VERTICES + CREATE_PFOS, {{0, 0, 0, 0}, {50, 0, 0, 0}, {100, 0, 0, 0}}));
    ExpectFailureReport(m_output, failureCase.m_commandText, STATUS_CODE_OUT_OF_RANGE, "Run", "CreatePfosAlgorithm.cc");
    EXPECT_EQ(failureCase.m_expectedNextCallCount, GetCount(failureCase.m_nextCallName));
}

// The last number shows where the run stopped. With one ParticleFlowObject::Create let through,
// cluster 0 is checked and gets its pfo, then cluster 1 is checked and its create call fails, so
// the count of availability checks is 2. ReplaceCurrentList names itself as the next call, so it
// counts its own failed attempt.
INSTANTIATE_TEST_SUITE_P(
    CreatePfos, CreatePfosFailureTest,
    testing::Values(FailureCase{"GetCurrentList<Cluster>", 0, "KestovaContentApi::GetCurrentList(*this, pClusterList)",
                                "GetCurrentList<Vertex>", 0},
                    FailureCase{"GetCurrentList<Vertex>", 0, "KestovaContentApi::GetCurrentList(*this, pVertexList)",
                                "CreateTemporaryListAndSetCurrent<Pfo>", 0},
                    FailureCase{"CreateTemporaryListAndSetCurrent<Pfo>", 0,
                                "KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pTemporaryList, temporaryListName)",
                                "IsAvailable<Cluster>", 0},
                    FailureCase{"ParticleFlowObject::Create", 1,
                                "KestovaContentApi::ParticleFlowObject::Create(*this, parameters, pPfo)", "IsAvailable<Cluster>",
                                2},
                    FailureCase{"SaveList<Pfo>", 0, "KestovaContentApi::SaveList<Pfo>(*this, m_outputListName)",
                                "ReplaceCurrentList<Pfo>", 0},
                    FailureCase{"ReplaceCurrentList<Pfo>", 0,
                                "KestovaContentApi::ReplaceCurrentList<Pfo>(*this, m_outputListName)", "ReplaceCurrentList<Pfo>",
                                1}),
    TestNameOf);

// The element has no children, so the required OutputListName cannot be read, and the status of
// that read is what the report has to show.
TEST(CreatePfos, MissingOutputListNameIsReportedAndRefused)
{
    ExpectSettingsRefused("<algorithm type=\"CreatePfos\"/>",
                          "XmlHelper::ReadValue(xmlHandle, \"OutputListName\", m_outputListName)", STATUS_CODE_NOT_FOUND,
                          "CreatePfosAlgorithm.cc");
}
