/*
 * Gives tests probes that build clusters or run daughter algorithms, and functions that examine
 * what an event then holds. The probes work through the content API while the framework runs them,
 * whereas the snapshot and the ownership check read the object managers through KestovaImpl and so
 * need no running algorithm. Snapshots copy names, addresses and hit lists, so one taken before an
 * edit can be compared with one taken after it. FailureReports works on captured text alone.
 */
#include "ClusterTestSupport.h"

#include "Helpers/XmlHelper.h"

#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unordered_map>

namespace brellis_test
{

using namespace kestova;

namespace
{

class ParentProbeAlgorithm : public Algorithm
{
public:
    explicit ParentProbeAlgorithm(const ParentProbeFunction &parentProbeFunction) : m_parentProbeFunction(parentProbeFunction) {}

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // Daughters are made while settings are read, so their instance names are ready when Run
        // hands them over. A missing element comes back as STATUS_CODE_NOT_FOUND and counts as
        // success with no names; other failures are passed on.
        const StatusCode statusCode(XmlHelper::ProcessAlgorithmList(*this, xmlHandle, "Daughters", m_daughterNames));
        return (STATUS_CODE_NOT_FOUND == statusCode) ? STATUS_CODE_SUCCESS : statusCode;
    }

    StatusCode Run() override { return m_parentProbeFunction(*this, m_daughterNames); }

    const ParentProbeFunction m_parentProbeFunction;
    StringVector m_daughterNames;
};

class ParentProbeFactory : public AlgorithmFactory
{
public:
    explicit ParentProbeFactory(const ParentProbeFunction &parentProbeFunction) : m_parentProbeFunction(parentProbeFunction) {}
    Algorithm *CreateAlgorithm() const override { return new ParentProbeAlgorithm(m_parentProbeFunction); }

private:
    const ParentProbeFunction m_parentProbeFunction;
};

} // namespace

void RegisterParentProbe(FrameworkHarness &harness, const std::string &type, const ParentProbeFunction &parentProbeFunction)
{
    EXPECT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::RegisterAlgorithmFactory(harness.GetKestova(), type, new ParentProbeFactory(parentProbeFunction)));
}

ProbeFunction MakeClusters(const std::vector<unsigned int> &clusterSizes, const std::string &listName)
{
    // Both arguments are captured by value because the probe runs after MakeClusters has returned.
    return [clusterSizes, listName](const Algorithm &algorithm)
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));

        const ClusterList *pTemporaryList(nullptr);
        std::string temporaryListName;
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(algorithm, pTemporaryList, temporaryListName));

        // One iterator serves all the clusters, so no hit is offered twice. With sizes 2 and 3 and
        // four available hits, the clusters get 2 and 2 hits.
        CaloHitList::const_iterator caloHitIter(pCaloHitList->begin());

        for (const unsigned int clusterSize : clusterSizes)
        {
            object_creation::ClusterParameters parameters;

            while ((parameters.m_caloHitList.size() < clusterSize) && (pCaloHitList->end() != caloHitIter))
            {
                const CaloHit *const pCaloHit(*caloHitIter++);

                if (KestovaContentApi::IsAvailable(algorithm, pCaloHit))
                    parameters.m_caloHitList.push_back(pCaloHit);
            }

            // No hits means that the list has run out, so the remaining sizes are dropped. A size
            // of 0 ends the loop here too, even if hits are left.
            if (parameters.m_caloHitList.empty())
                break;

            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(algorithm, parameters, pCluster));
        }

        // SaveList is given only the new name and relies on the temporary list still being
        // current, so it has to come before the switch to the saved list.
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(algorithm, listName));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(algorithm, listName));
        return STATUS_CODE_SUCCESS;
    };
}

bool EventSnapshot::operator==(const EventSnapshot &rhs) const
{
    // Clusters compare by address, so one that was deleted and made again elsewhere in memory
    // counts as a change even if its hits are the same.
    return (m_clusterLists == rhs.m_clusterLists) && (m_caloHitListNames == rhs.m_caloHitListNames) &&
           (m_currentCaloHitListName == rhs.m_currentCaloHitListName) &&
           (m_currentClusterListName == rhs.m_currentClusterListName) && (m_nClusters == rhs.m_nClusters);
}

// GoogleTest finds this function by its name and signature and uses it to print snapshots when a
// comparison fails.
void PrintTo(const EventSnapshot &snapshot, std::ostream *pStream)
{
    *pStream << "{current hits " << snapshot.m_currentCaloHitListName << ", current clusters "
             << snapshot.m_currentClusterListName << ", " << snapshot.m_nClusters << " clusters owned; hit lists";

    for (const std::string &name : snapshot.m_caloHitListNames)
        *pStream << " " << name;

    for (const auto &nameAndClusters : snapshot.m_clusterLists)
    {
        *pStream << "; " << nameAndClusters.first << ":";

        for (const EventSnapshot::ClusterEntry &entry : nameAndClusters.second)
            *pStream << " " << entry.m_pCluster << "(" << entry.m_caloHits.size() << " hits)";
    }

    *pStream << "}";
}

EventSnapshot TakeSnapshot(const Kestova &kestova)
{
    KestovaImpl &impl(KestovaImpl::Of(kestova));
    EventSnapshot snapshot;

    for (const auto &nameAndList : impl.GetManager<Cluster>().GetAllLists())
    {
        // Indexing the map makes an entry even when the list holds no clusters, so an empty list
        // and an absent one compare as different.
        std::vector<EventSnapshot::ClusterEntry> &entries(snapshot.m_clusterLists[nameAndList.first]);

        for (const Cluster *const pCluster : *nameAndList.second)
            entries.push_back(EventSnapshot::ClusterEntry{pCluster, pCluster->GetCaloHitList()});
    }

    for (const auto &nameAndList : impl.GetManager<CaloHit>().GetAllLists())
        snapshot.m_caloHitListNames.push_back(nameAndList.first);

    snapshot.m_currentCaloHitListName = impl.GetManager<CaloHit>().GetCurrentListName();
    snapshot.m_currentClusterListName = impl.GetManager<Cluster>().GetCurrentListName();
    snapshot.m_nClusters = impl.GetManager<Cluster>().GetNObjects();
    return snapshot;
}

std::vector<std::string> FailureReports(const std::string &output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);

    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    const std::string functionPrefix("    in function: "), filePrefix("    in file:     ");
    std::vector<std::string> reports;

    // The sum is on the left because size() - 2 would wrap round to a huge number for output of
    // fewer than two lines.
    for (std::size_t index = 0; index + 2 < lines.size(); ++index)
    {
        // rfind from position 0 can match only at the start of the line, which makes it a prefix
        // test. Reports located in files other than .cc files are not counted.
        if ((0 == lines[index + 1].rfind(functionPrefix, 0)) && (0 == lines[index + 2].rfind(filePrefix, 0)) &&
            (std::string::npos != lines[index + 2].find(".cc line#: ")))
        {
            reports.push_back(lines[index] + " in " + lines[index + 1].substr(functionPrefix.size()));
            // Together with the loop's own step this moves past all three lines of the block.
            index += 2;
        }
    }

    return reports;
}

std::string FindHitOwnershipProblems(const Kestova &kestova)
{
    KestovaImpl &impl(KestovaImpl::Of(kestova));
    std::unordered_map<const CaloHit *, unsigned int> nHolders;

    for (const auto &nameAndList : impl.GetManager<Cluster>().GetAllLists())
    {
        for (const Cluster *const pCluster : *nameAndList.second)
        {
            for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
                ++nHolders[pCaloHit];

            // Isolated hits count as held too, so a hit that is normal in one cluster and isolated
            // in another shows up with two holders.
            for (const CaloHit *const pCaloHit : pCluster->GetIsolatedCaloHitList())
                ++nHolders[pCaloHit];
        }
    }

    std::ostringstream problems;
    const CaloHitList &inputList(*impl.GetManager<CaloHit>().GetList(ObjectManager<CaloHit>::InputListName()));

    for (std::size_t index = 0; index < inputList.size(); ++index)
    {
        const CaloHit *const pCaloHit(inputList[index]);
        const unsigned int nClusters(nHolders.count(pCaloHit) ? nHolders.at(pCaloHit) : 0);
        const bool isAvailable(ObjectAccess::IsAvailable(pCaloHit));

        // For zero or one holder, the second test is true when holding and availability contradict
        // each other: 0 holders and unavailable gives false == false, 1 holder and available gives
        // true == true. Two or more holders are a problem whatever the flag says.
        if ((nClusters > 1) || ((1 == nClusters) == isAvailable))
        {
            problems << "hit " << index << " is held by " << nClusters << " clusters and "
                     << (isAvailable ? "available" : "unavailable") << "; ";
        }
    }

    return problems.str();
}

} // namespace brellis_test
