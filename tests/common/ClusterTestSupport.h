#pragma once

#include "FrameworkHarness.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace brellis_test
{

/// A probe that puts the available current hits, in list order, into clusters of the given sizes (hits left over stay
/// unclustered), saves them under the name and makes that list current.
ProbeFunction MakeClusters(const std::vector<unsigned int> &clusterSizes, const std::string &listName = "Clusters");

/// What a parent probe does when run: it gets the instance names of the daughters made from its <Daughters> element.
typedef std::function<kestova::StatusCode(const kestova::Algorithm &, const kestova::StringVector &)> ParentProbeFunction;

/// Registers an algorithm type whose ReadSettings creates the daughters listed under <Daughters> (none when the element
/// is absent) and whose Run calls the function with their names.
void RegisterParentProbe(FrameworkHarness &harness, const std::string &type, const ParentProbeFunction &parentProbeFunction);

/// What the event holds, as far as cluster editing can change it: every cluster list by name with its clusters (in
/// order, each with its hits), the current hit and cluster list names, and the number of clusters the framework owns.
struct EventSnapshot
{
    struct ClusterEntry
    {
        const kestova::Cluster *m_pCluster;
        kestova::CaloHitList m_caloHits;

        bool operator==(const ClusterEntry &rhs) const
        {
            return (m_pCluster == rhs.m_pCluster) && (m_caloHits == rhs.m_caloHits);
        }
    };

    std::map<std::string, std::vector<ClusterEntry>> m_clusterLists;
    std::vector<std::string> m_caloHitListNames;
    std::string m_currentCaloHitListName;
    std::string m_currentClusterListName;
    std::size_t m_nClusters = 0;

    bool operator==(const EventSnapshot &rhs) const;
};

void PrintTo(const EventSnapshot &snapshot, std::ostream *pStream);

EventSnapshot TakeSnapshot(const kestova::Kestova &kestova);

/// The failure report blocks in printed output, each as "<command text> return <status> in <function>"; lines that
/// are not part of a complete three-line block are left out.
std::vector<std::string> FailureReports(const std::string &output);

/// Checks that every hit of the "Input" list is held by exactly one cluster of the event and unavailable, or by none
/// and available; describes every hit that is not, empty when all is well.
std::string FindHitOwnershipProblems(const kestova::Kestova &kestova);

} // namespace brellis_test
