/*
 * Collects the number and the hadronic energies of the current clusters in Run and adds them as
 * one entry to a monitoring tree, which the destructor saves to the configured file. ReadSettings
 * has to come first, because it supplies the file and tree names that the later steps use. With
 * monitoring switched off in the framework settings, Run still walks the clusters but records
 * nothing, and the destructor saves nothing.
 */
#include "ExampleAlgorithms/WriteTreeAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "Objects/Cluster.h"

namespace brellis
{

using namespace kestova;

Algorithm *WriteTreeAlgorithm::Factory::CreateAlgorithm() const
{
    return new WriteTreeAlgorithm;
}

WriteTreeAlgorithm::~WriteTreeAlgorithm()
{
    try
    {
        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::SaveTree(GetKestova(), m_treeName, m_fileName, "UPDATE");
    }
    catch (const StatusCodeException &)
    {
        // Never adopted by a framework instance: no tree was filled, and a destructor must not throw.
    }
}

StatusCode WriteTreeAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "FileName", m_fileName));
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "TreeName", m_treeName));
    RETURN_ON_FAILURE(CheckTreeName(m_treeName));

    return STATUS_CODE_SUCCESS;
}

// Refuses a name that is exactly "." or has a slash anywhere: "." and "a/b" give
// STATUS_CODE_INVALID_PARAMETER, while "a.b" passes.
StatusCode WriteTreeAlgorithm::CheckTreeName(const std::string &treeName)
{
    return (("." == treeName) || (std::string::npos != treeName.find('/'))) ? STATUS_CODE_INVALID_PARAMETER : STATUS_CODE_SUCCESS;
}

StatusCode WriteTreeAlgorithm::Run()
{
    const ClusterList *pClusterList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));

    int nClusters(0);
    FloatVector clusterEnergies;
    clusterEnergies.reserve(pClusterList->size());

    for (const Cluster *const pCluster : *pClusterList)
    {
        clusterEnergies.push_back(pCluster->GetHadronicEnergy());
        ++nClusters;
    }

    if (GetKestova().GetSettings()->IsMonitoringEnabled())
        KestovaMonitoringApi::SetTreeVariable(GetKestova(), m_treeName, "nClusters", nClusters);

    // The vector goes in by address, unlike the count above, and it stays in scope until after the
    // FillTree call below.
    if (GetKestova().GetSettings()->IsMonitoringEnabled())
        KestovaMonitoringApi::SetTreeVariable(GetKestova(), m_treeName, "clusterEnergies", &clusterEnergies);

    if (GetKestova().GetSettings()->IsMonitoringEnabled())
        KestovaMonitoringApi::FillTree(GetKestova(), m_treeName);

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
