// Writes the cluster tree of three events with 2, 0 and 5 clusters through the framework and WriteTreeAlgorithm, then
// adds a second tree to the same file with "UPDATE", for the check that h5py reads the file as it stands.

#include "Api/KestovaApi.h"
#include "Api/KestovaContentApi.h"
#include "ExampleAlgorithms/WriteTreeAlgorithm.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include "CaloHitRecords.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace kestova;

namespace
{

/// Makes one cluster of each current hit and makes those clusters current.
class OneClusterPerHitAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new OneClusterPerHitAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }

    StatusCode Run() override
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));

        if (pCaloHitList->empty())
            return STATUS_CODE_SUCCESS;

        const ClusterList *pClusterList(nullptr);
        std::string listName;
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pClusterList, listName));

        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            object_creation::ClusterParameters parameters;
            parameters.m_caloHitList.push_back(pCaloHit);
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(*this, parameters, pCluster));
        }

        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(*this, "Clusters"));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(*this, "Clusters"));
        return STATUS_CODE_SUCCESS;
    }
};

StatusCode AddHit(const Kestova &kestova, const float energy)
{
    object_creation::CaloHitParameters parameters;
    brellis_test::FillCaloHitParameters(parameters, 0.f, 0.f, energy, 0, energy);
    return KestovaApi::CreateCaloHit(kestova, parameters);
}

StatusCode WriteFile()
{
    Kestova kestova;
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "OneClusterPerHit", new OneClusterPerHitAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::RegisterAlgorithmFactory(kestova, "WriteTree", new brellis::WriteTreeAlgorithm::Factory));
    RETURN_ON_FAILURE(KestovaApi::ReadSettingsFromString(
        kestova, "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><algorithm type=\"OneClusterPerHit\"/>"
                 "<algorithm type=\"WriteTree\"><FileName>cluster-tree.h5</FileName><TreeName>clusterTree</TreeName></algorithm>"
                 "</kestova>"));

    // Event e has the hits of hadronic energy 10 e + j + 0.5, j = 0, 1, ..., one cluster each.
    const unsigned int nClustersPerEvent[3] = {2, 0, 5};

    for (unsigned int event = 0; event < 3; ++event)
    {
        for (unsigned int j = 0; j < nClustersPerEvent[event]; ++j)
            RETURN_ON_FAILURE(AddHit(kestova, static_cast<float>(10 * event + j) + 0.5f));

        RETURN_ON_FAILURE(KestovaApi::ProcessEvent(kestova));
        RETURN_ON_FAILURE(KestovaApi::Reset(kestova));
    }

    RETURN_ON_FAILURE(KestovaApi::EndRun(kestova));

    KestovaMonitoringApi::SetTreeVariable(kestova, "otherTree", "value", 1.5);
    KestovaMonitoringApi::FillTree(kestova, "otherTree");
    KestovaMonitoringApi::SaveTree(kestova, "otherTree", "cluster-tree.h5", "UPDATE");
    KestovaMonitoringApi::Release(kestova);
    return STATUS_CODE_SUCCESS;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " FOLDER (receives cluster-tree.h5)" << std::endl;
        return 2;
    }

    // The file is named relative to the folder, as string settings keep only their first word.
    std::filesystem::create_directories(argv[1]);
    std::filesystem::current_path(argv[1]);
    std::remove("cluster-tree.h5");

    if (WriteFile() != STATUS_CODE_SUCCESS)
        return 1;

    return std::filesystem::exists("cluster-tree.h5") ? 0 : 1;
}
