#include "FrameworkHarness.h"

#include "Api/ProximitySearch.h"
#include "ExampleHelpers/ExampleHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kestova;
using namespace brellis;
using namespace brellis_test;

namespace
{

/// Limits that the searches must treat exactly as the linear search does: nothing at 0, negative as positive, hits at
/// exactly the limit (the lattice below makes such distances exact), a square that underflows, one that is finite but
/// huge, and squares that overflow to infinity, the largest float among them, and NaN.
const std::vector<float> g_limits{0.f,
                                  -2.f,
                                  1e-25f,
                                  1.f,
                                  2.f,
                                  2.5f,
                                  3.f,
                                  6.f,
                                  1e15f,
                                  1e25f,
                                  std::numeric_limits<float>::max(),
                                  -std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::quiet_NaN()};

/// What a search gave: the object found, or the code thrown.
struct Outcome
{
    const void *m_pFound = nullptr;
    StatusCode m_statusCode = STATUS_CODE_SUCCESS;

    bool operator==(const Outcome &rhs) const { return (m_pFound == rhs.m_pFound) && (m_statusCode == rhs.m_statusCode); }
};

std::ostream &operator<<(std::ostream &stream, const Outcome &outcome)
{
    return stream << outcome.m_pFound << " " << StatusCodeToString(outcome.m_statusCode);
}

Outcome Search(const std::function<const void *()> &search)
{
    Outcome outcome;

    try
    {
        outcome.m_pFound = search();
    }
    catch (const StatusCodeException &exception)
    {
        outcome.m_statusCode = exception.GetStatusCode();
    }

    return outcome;
}

/// Runs every search on a framework list (answered from its index) and on a copy of it (a list of the caller's own,
/// searched linearly), and counts the queries that the framework itself answered.
class SearchComparer
{
public:
    explicit SearchComparer(std::mt19937 &generator) : m_generator(generator) {}

    void CompareClusterSearches(const CaloHitList &caloHitList, const ClusterList &clusterList)
    {
        const ClusterList copy(clusterList);

        for (unsigned int iQuery = 0; iQuery < 6; ++iQuery)
        {
            const float maxDistance(g_limits[m_generator() % g_limits.size()]);
            SCOPED_TRACE(maxDistance);
            const CaloHit *const pCaloHit(caloHitList[m_generator() % caloHitList.size()]);
            this->Compare([&] { return ExampleHelper::FindClosestCluster(pCaloHit, &clusterList, maxDistance); },
                          [&] { return ExampleHelper::FindClosestCluster(pCaloHit, &copy, maxDistance); });
            this->CountAnswer(clusterList, pCaloHit->GetPositionVector(), nullptr, maxDistance);

            if (clusterList.empty())
                continue;

            const Cluster *const pCluster(clusterList[m_generator() % clusterList.size()]);
            this->Compare([&] { return ExampleHelper::FindClosestCluster(pCluster, &clusterList, maxDistance); },
                          [&] { return ExampleHelper::FindClosestCluster(pCluster, &copy, maxDistance); });

            if (pCluster->GetNCaloHits() > 0)
                this->CountAnswer(clusterList, pCluster->GetCentroid(pCluster->GetInnerPseudoLayer()), pCluster, maxDistance);
        }
    }

    void CompareVertexSearches(const ClusterList &clusterList, const VertexList &vertexList)
    {
        const VertexList copy(vertexList);

        for (unsigned int iQuery = 0; !clusterList.empty() && (iQuery < 6); ++iQuery)
        {
            const float maxDistance(g_limits[m_generator() % g_limits.size()]);
            const Cluster *const pCluster(clusterList[m_generator() % clusterList.size()]);
            this->Compare([&] { return ExampleHelper::FindClosestVertex(pCluster, &vertexList, maxDistance); },
                          [&] { return ExampleHelper::FindClosestVertex(pCluster, &copy, maxDistance); });
        }
    }

    unsigned int GetNQueries() const { return m_nQueries; }
    unsigned int GetNAnswered() const { return m_nAnswered; }
    unsigned int GetNFound() const { return m_nFound; }

private:
    void Compare(const std::function<const void *()> &indexed, const std::function<const void *()> &linear)
    {
        const Outcome linearOutcome(Search(linear));
        EXPECT_EQ(linearOutcome, Search(indexed));
        ++m_nQueries;
        m_nFound += (STATUS_CODE_SUCCESS == linearOutcome.m_statusCode) ? 1 : 0;
    }

    void CountAnswer(const ClusterList &clusterList, const CartesianVector &position, const Cluster *const pSkip,
                     const float maxDistance)
    {
        const Cluster *pClosest(nullptr);
        m_nAnswered += ProximitySearch::FindClosestCluster(clusterList, position, pSkip, maxDistance, pClosest) ? 1 : 0;
    }

    std::mt19937 &m_generator;
    unsigned int m_nQueries = 0;
    unsigned int m_nAnswered = 0;
    unsigned int m_nFound = 0;
};

/// Deletes every cluster without hits, so that searches find something rather than throw.
void DeleteClustersWithoutHits(const Algorithm &algorithm, const ClusterList &clusterList)
{
    const ClusterList clusters(clusterList);

    for (const Cluster *const pCluster : clusters)
    {
        if (0 == pCluster->GetNCaloHits())
        {
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pCluster));
        }
    }
}

/// A random edit of the clusters of the current list: a new cluster of an available hit (in createPercent of the
/// edits), a hit added to a cluster, a merge, a deletion, or, rarely, a cluster without hits (an isolated hit only),
/// which makes every search throw (or, in the index, decline) until an edit deletes it.
void EditClusters(const Algorithm &algorithm, std::mt19937 &generator, const CaloHitList &caloHitList,
                  const ClusterList &clusterList, const unsigned int createPercent)
{
    CaloHitList availableCaloHits;

    for (const CaloHit *const pCaloHit : caloHitList)
    {
        if (KestovaContentApi::IsAvailable(algorithm, pCaloHit))
            availableCaloHits.push_back(pCaloHit);
    }

    const unsigned int choice(generator() % 100);
    const CaloHit *const pCaloHit(availableCaloHits.empty() ? nullptr
                                                            : availableCaloHits[generator() % availableCaloHits.size()]);
    const Cluster *const pCluster(clusterList.empty() ? nullptr : clusterList[generator() % clusterList.size()]);
    const Cluster *const pOther(clusterList.empty() ? nullptr : clusterList[generator() % clusterList.size()]);

    if (pCaloHit && (createPercent > 0) && ((choice < createPercent) || (choice == 99) || !pCluster))
    {
        object_creation::ClusterParameters parameters;
        ((choice == 99) ? parameters.m_isolatedCaloHitList : parameters.m_caloHitList).push_back(pCaloHit);
        const Cluster *pNewCluster(nullptr);
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Cluster::Create(algorithm, parameters, pNewCluster));
    }
    else if (pCaloHit && pCluster && (choice < std::max(75u, createPercent + 5)))
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::AddToCluster(algorithm, pCluster, pCaloHit));
    }
    else if (pCluster && (pCluster != pOther) && (choice < std::max(88u, createPercent + 18)))
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::MergeAndDeleteClusters(algorithm, pCluster, pOther));
    }
    else if (choice >= 95)
    {
        DeleteClustersWithoutHits(algorithm, clusterList);
    }
    else if (pCluster && ((choice >= 88) || (pCluster->GetNCaloHits() == 0)))
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaContentApi::Delete(algorithm, pCluster));
    }
}

/// Hits on a lattice of 1 mm in a few pseudo layers, many coincident, so that equal distances and distances of exactly
/// the limit are common; the last few lie so far out that their squared distances overflow.
void AddHits(FrameworkHarness &harness, std::mt19937 &generator, const unsigned int nHits)
{
    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        const bool isFarOut(iHit + 4 >= nHits);
        const float scale(isFarOut ? 3e19f : 1.f);
        const float x(scale * static_cast<float>(static_cast<int>(generator() % 20) - 10));
        const float y(scale * static_cast<float>(static_cast<int>(generator() % 20) - 10));
        const float z(static_cast<float>(generator() % 6));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(x, y, z, generator() % 6));
    }
}

} // namespace

TEST(ProximitySearch, GivesTheAnswerOfTheLinearSearchThroughEveryChangeOfTheLists)
{
    for (const unsigned int seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 generator(seed);
        SearchComparer comparer(generator);
        FrameworkHarness harness(false);

        // A fragmentation of the middle cluster of the current list into one-hit fragments, closed or left open.
        bool isDaughter(false);
        const auto fragment = [&](const Algorithm &algorithm, const bool isClosed)
        {
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pClusterList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
            const ClusterList originalClusterList{pClusterList->at(pClusterList->size() / 2)};
            std::string originalsListName, fragmentsListName;
            RETURN_ON_FAILURE(
                KestovaContentApi::InitializeFragmentation(algorithm, originalClusterList, originalsListName, fragmentsListName));
            comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);
            const CaloHitList *pFragmentHitList(nullptr);
            const ClusterList *pFragmentList(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pFragmentHitList));
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pFragmentList));

            for (const CaloHit *const pCaloHit : *pFragmentHitList)
            {
                object_creation::ClusterParameters parameters;
                parameters.m_caloHitList.push_back(pCaloHit);
                const Cluster *pFragment(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pFragment));
            }

            comparer.CompareClusterSearches(*pFragmentHitList, *pFragmentList);
            return isClosed ? KestovaContentApi::EndFragmentation(algorithm, fragmentsListName, originalsListName)
                            : STATUS_CODE_SUCCESS;
        };

        // Clusters built, moved, merged and deleted in a temporary list; vertices at random lattice points; the list
        // saved; a fragmentation closed, whose fragments take the original's place; one left open, rolled back.
        harness.RegisterProbe(
            "Edit",
            [&](const Algorithm &algorithm)
            {
                const CaloHitList *pCaloHitList(nullptr);
                const ClusterList *pClusterList(nullptr);
                const VertexList *pVertexList(nullptr);
                std::string clusterListName, vertexListName;
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));
                RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pVertexList, vertexListName));
                const CaloHitList nearHits(pCaloHitList->begin(), pCaloHitList->end() - 4);

                for (unsigned int iVertex = 0; iVertex < 400; ++iVertex)
                {
                    object_creation::VertexParameters parameters;
                    parameters.m_position =
                        CartesianVector(static_cast<float>(generator() % 16), static_cast<float>(generator() % 16),
                                        static_cast<float>(generator() % 4));
                    parameters.m_vertexLabel = VERTEX_START;
                    parameters.m_vertexType = VERTEX_3D;
                    const Vertex *pVertex(nullptr);
                    RETURN_ON_FAILURE(KestovaContentApi::Vertex::Create(algorithm, parameters, pVertex));
                }

                // Lists shorter than the framework's threshold are searched linearly: grow past it early.
                for (unsigned int iEdit = 0; iEdit < 1000; ++iEdit)
                {
                    EditClusters(algorithm, generator, (iEdit < 900) ? nearHits : *pCaloHitList, *pClusterList,
                                 (iEdit < 600) ? 70 : 35);
                    comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);
                }

                DeleteClustersWithoutHits(algorithm, *pClusterList);
                comparer.CompareVertexSearches(*pClusterList, *pVertexList);
                RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, "Clusters"));
                RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, "Clusters"));
                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pClusterList));
                comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);

                RETURN_ON_FAILURE(fragment(algorithm, true));
                comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);

                // The daughter leaves its fragmentation open: it is rolled back when the daughter returns.
                isDaughter = true;
                EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaContentApi::RunDaughterAlgorithm(algorithm, "LeaveOpen"));
                isDaughter = false;
                comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);
                return STATUS_CODE_SUCCESS;
            });

        harness.RegisterProbe("LeaveOpen", [&](const Algorithm &algorithm)
                              { return isDaughter ? fragment(algorithm, false) : STATUS_CODE_SUCCESS; });

        // After the rollback, the saved list edited again (hits added, merges, deletions) with no new cluster.
        harness.RegisterProbe("EditSaved",
                              [&](const Algorithm &algorithm)
                              {
                                  const CaloHitList *pCaloHitList(nullptr);
                                  const ClusterList *pClusterList(nullptr);
                                  RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                                  RETURN_ON_FAILURE(KestovaContentApi::GetList(algorithm, "Clusters", pClusterList));
                                  comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);

                                  for (unsigned int iEdit = 0; iEdit < 60; ++iEdit)
                                  {
                                      EditClusters(algorithm, generator, *pCaloHitList, *pClusterList, 0);
                                      comparer.CompareClusterSearches(*pCaloHitList, *pClusterList);
                                  }

                                  return STATUS_CODE_SUCCESS;
                              });

        harness.Configure(
            "<algorithm type=\"Edit\"/><algorithm type=\"EditSaved\"/><algorithm type=\"LeaveOpen\" name=\"LeaveOpen\"/>");

        // The second event starts from the reset.
        for (unsigned int iEvent = 0; iEvent < 2; ++iEvent)
        {
            AddHits(harness, generator, 1000);
            EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
            EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }

        // Enough searches must have come from the index, and found something, for the comparison to mean anything (the
        // others met a list too short, a cluster without hits, or a hit too far out for the grid).
        EXPECT_GT(comparer.GetNAnswered(), comparer.GetNQueries() / 4);
        EXPECT_GT(comparer.GetNFound(), comparer.GetNQueries() / 5);
    }
}

TEST(ProximitySearch, AnswersFromTheIndexForEveryLimitAndWidensToTheNearestForTheLargestFloat)
{
    // 256 one-hit clusters on a lattice, many cells away from the hit searched from, then four equally near ones.
    FrameworkHarness harness(false);
    harness.RegisterProbe(
        "Check",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pClusterList(nullptr);
            std::string clusterListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));
            const CaloHit *const pOrigin(pCaloHitList->back());
            const float largestFloat(std::numeric_limits<float>::max());

            const auto checkClosest = [&](const std::size_t expectedIndex)
            {
                const Cluster *pClosest(nullptr);
                EXPECT_TRUE(ProximitySearch::FindClosestCluster(*pClusterList, pOrigin->GetPositionVector(), nullptr,
                                                                largestFloat, pClosest));
                EXPECT_EQ(pClusterList->at(expectedIndex), pClosest);
            };

            for (std::size_t iHit = 0; iHit + 1 < pCaloHitList->size(); ++iHit)
            {
                object_creation::ClusterParameters parameters;
                parameters.m_caloHitList.push_back(pCaloHitList->at(iHit));
                const Cluster *pCluster(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));

                if (iHit == 255)
                    checkClosest(0);
            }

            checkClosest(256);
            const ClusterList copy(*pClusterList);

            for (const float maxDistance : g_limits)
            {
                SCOPED_TRACE(maxDistance);
                const Cluster *pClosest(nullptr);
                EXPECT_TRUE(ProximitySearch::FindClosestCluster(*pClusterList, pOrigin->GetPositionVector(), nullptr, maxDistance,
                                                                pClosest));
                EXPECT_EQ(Search([&] { return ExampleHelper::FindClosestCluster(pOrigin, &copy, maxDistance); }).m_pFound,
                          pClosest);
            }

            return STATUS_CODE_SUCCESS;
        });
    harness.Configure("<algorithm type=\"Check\"/>");

    for (unsigned int iHit = 0; iHit < 256; ++iHit)
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(500.f + 10.f * (iHit % 16), 500.f + 10.f * (iHit / 16), 0.f));

    for (const float x : {2.f, -2.f, 0.f, 0.f})
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(x, (0.f == x) ? 2.f : 0.f, 0.f));

    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(0.f, 0.f, 0.f));
    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
}

namespace
{

/// Makes one-hit clusters, in a temporary list, of hits at the cluster positions, and gives them with the hits at the
/// query positions to the check.
void CheckOnOneHitClusters(const std::vector<CartesianVector> &clusterPositions,
                           const std::vector<CartesianVector> &queryPositions,
                           const std::function<void(const ClusterList &, const CaloHitList &)> &check)
{
    FrameworkHarness harness(false);
    harness.RegisterProbe(
        "Check",
        [&](const Algorithm &algorithm)
        {
            const CaloHitList *pCaloHitList(nullptr);
            const ClusterList *pClusterList(nullptr);
            std::string clusterListName;
            RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
            RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pClusterList, clusterListName));

            for (std::size_t iHit = 0; iHit < clusterPositions.size(); ++iHit)
            {
                object_creation::ClusterParameters parameters;
                parameters.m_caloHitList.push_back(pCaloHitList->at(iHit));
                const Cluster *pCluster(nullptr);
                RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
            }

            check(*pClusterList, CaloHitList(pCaloHitList->begin() + clusterPositions.size(), pCaloHitList->end()));
            return STATUS_CODE_SUCCESS;
        });
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Configure("<algorithm type=\"Check\"/>"));

    for (const std::vector<CartesianVector> *const pPositions : {&clusterPositions, &queryPositions})
    {
        for (const CartesianVector &position : *pPositions)
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.AddCaloHit(position.GetX(), position.GetY(), position.GetZ()));
    }

    EXPECT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
}

/// Positions on a lattice of 10 mm, 16 by 16 by 2, from the corner given, and positions within 4 mm (whole
/// millimetres, which floats 10 km out still hold) of its points.
std::vector<CartesianVector> LatticePositions(const float corner)
{
    std::vector<CartesianVector> positions;

    for (unsigned int iPoint = 0; iPoint < 512; ++iPoint)
        positions.emplace_back(corner + 10.f * (iPoint % 16), corner + 10.f * ((iPoint / 16) % 16), 10.f * (iPoint / 256));

    return positions;
}

std::vector<CartesianVector> QueryPositions(const float corner, const unsigned int nQueries)
{
    std::mt19937 generator(7);
    std::vector<CartesianVector> positions;

    for (unsigned int iQuery = 0; iQuery < nQueries; ++iQuery)
    {
        const auto offset = [&] { return static_cast<float>(static_cast<int>(generator() % 9) - 4); };
        positions.emplace_back(corner + 10.f * (generator() % 16) + offset(), corner + 10.f * (generator() % 16) + offset(),
                               10.f * (generator() % 2) + offset());
    }

    return positions;
}

/// The framework's answer from the list, which must come from its index, and the linear search's from a copy.
void ExpectAnsweredAsLinearly(const ClusterList &clusterList, const CaloHit *const pCaloHit, const float maxDistance)
{
    SCOPED_TRACE(maxDistance);
    const ClusterList copy(clusterList);
    const Cluster *pClosest(nullptr);
    EXPECT_TRUE(ProximitySearch::FindClosestCluster(clusterList, pCaloHit->GetPositionVector(), nullptr, maxDistance, pClosest));
    EXPECT_EQ(Search([&] { return ExampleHelper::FindClosestCluster(pCaloHit, &copy, maxDistance); }).m_pFound, pClosest);
}

} // namespace

TEST(ProximitySearch, AnswersFromTheIndexAtAnyDistanceFromTheOrigin)
{
    // 10 km out, where a float still holds whole millimetres, with a limit of a few of them.
    for (const float corner : {-50.f, 1e7f, -1e7f})
    {
        SCOPED_TRACE(corner);
        CheckOnOneHitClusters(LatticePositions(corner), QueryPositions(corner, 40),
                              [](const ClusterList &clusterList, const CaloHitList &queries)
                              {
                                  for (const CaloHit *const pCaloHit : queries)
                                  {
                                      for (const float maxDistance : {1.f, 3.f, 30.f})
                                          ExpectAnsweredAsLinearly(clusterList, pCaloHit, maxDistance);
                                  }
                              });
    }
}

TEST(ProximitySearch, SizesItsCellsForTheLimitsAskedRatherThanTheFirstAlone)
{
    // The first search's limit is far below the clusters' spacing, the later ones near it.
    CheckOnOneHitClusters(LatticePositions(0.f), QueryPositions(0.f, 40),
                          [](const ClusterList &clusterList, const CaloHitList &queries)
                          {
                              ExpectAnsweredAsLinearly(clusterList, queries.front(), 1e-3f);

                              for (const CaloHit *const pCaloHit : queries)
                                  ExpectAnsweredAsLinearly(clusterList, pCaloHit, 20.f);
                          });
}

TEST(ProximitySearch, SearchesOfOneListFromSeveralThreadsAtOnceGiveTheLinearAnswers)
{
    // Limits that ask for cells of very different sizes, far from the origin, so that the threads' searches would each
    // want the index built another way.
    const std::vector<float> limits{1.f, 1e-3f, 30.f, std::numeric_limits<float>::max()};
    const float corner(1e7f);
    CheckOnOneHitClusters(
        LatticePositions(corner), QueryPositions(corner, 200),
        [&](const ClusterList &clusterList, const CaloHitList &queries)
        {
            const ClusterList copy(clusterList);
            std::vector<const void *> expected;

            for (const CaloHit *const pCaloHit : queries)
            {
                for (const float maxDistance : limits)
                    expected.push_back(
                        Search([&] { return ExampleHelper::FindClosestCluster(pCaloHit, &copy, maxDistance); }).m_pFound);
            }

            std::atomic<unsigned int> nWrong(0);
            std::vector<std::thread> threads;

            for (unsigned int iThread = 0; iThread < 4; ++iThread)
            {
                threads.emplace_back(
                    [&, iThread]
                    {
                        for (unsigned int iRound = 0; iRound < 8; ++iRound)
                        {
                            for (std::size_t iSearch = 0; iSearch < expected.size(); ++iSearch)
                            {
                                // Each thread takes the searches in another order, so that their limits differ.
                                const std::size_t iTaken((iSearch * (2 * iThread + 1) + iRound) % expected.size());
                                const CaloHit *const pCaloHit(queries[iTaken / limits.size()]);
                                const float maxDistance(limits[iTaken % limits.size()]);
                                const Outcome outcome(Search(
                                    [&] { return ExampleHelper::FindClosestCluster(pCaloHit, &clusterList, maxDistance); }));
                                nWrong += (outcome.m_pFound == expected[iTaken]) ? 0 : 1;
                            }
                        }
                    });
            }

            for (std::thread &thread : threads)
                thread.join();

            EXPECT_EQ(0u, nWrong.load());
        });
}
