/*
 * Ties each ContentCall to its written name by position alone: the name at index i belongs to the
 * enumerator of value i. GetNames holds the table and FromName searches it in the other direction.
 */
#include "Instance/ContentCalls.h"

namespace kestova
{

const std::array<const char *, static_cast<std::size_t>(ContentCall::NumberOfContentCalls)> &ContentCalls::GetNames()
{
    // The order must follow the enum's exactly: "GetCurrentList<Track>" is at index 1, the value
    // of GetCurrentListTrack. A new call needs its name at the same place here. Too many names
    // would not compile, but too few would leave null pointers at the end, which FromName would
    // then compare with a string.
    static const std::array<const char *, static_cast<std::size_t>(ContentCall::NumberOfContentCalls)> names{
        "GetCurrentList<CaloHit>", "GetCurrentList<Track>", "GetCurrentList<MCParticle>", "GetCurrentList<Cluster>",
        "GetCurrentList<Vertex>", "GetCurrentList<Pfo>",
        "GetCurrentListName<CaloHit>", "GetCurrentListName<Track>", "GetCurrentListName<MCParticle>",
        "GetCurrentListName<Cluster>", "GetCurrentListName<Vertex>", "GetCurrentListName<Pfo>",
        "GetList<CaloHit>", "GetList<Track>", "GetList<MCParticle>", "GetList<Cluster>", "GetList<Vertex>", "GetList<Pfo>",
        "CreateTemporaryListAndSetCurrent<CaloHit>", "CreateTemporaryListAndSetCurrent<Track>",
        "CreateTemporaryListAndSetCurrent<MCParticle>", "CreateTemporaryListAndSetCurrent<Cluster>",
        "CreateTemporaryListAndSetCurrent<Vertex>", "CreateTemporaryListAndSetCurrent<Pfo>",
        "SaveList<CaloHit>", "SaveList<Track>", "SaveList<MCParticle>", "SaveList<Cluster>", "SaveList<Vertex>", "SaveList<Pfo>",
        "ReplaceCurrentList<CaloHit>", "ReplaceCurrentList<Track>", "ReplaceCurrentList<MCParticle>",
        "ReplaceCurrentList<Cluster>", "ReplaceCurrentList<Vertex>", "ReplaceCurrentList<Pfo>",
        "IsAvailable<CaloHit>", "IsAvailable<Cluster>", "IsAvailable<Vertex>",
        "Delete<Cluster>", "Delete<Vertex>", "Delete<Pfo>",
        "CaloHit::Create", "Track::Create", "MCParticle::Create", "Cluster::Create", "Vertex::Create", "ParticleFlowObject::Create",
        "CaloHit::AlterMetadata", "Track::AlterMetadata", "MCParticle::AlterMetadata", "Cluster::AlterMetadata",
        "Vertex::AlterMetadata", "ParticleFlowObject::AlterMetadata",
        "AddToCluster", "MergeAndDeleteClusters",
        "InitializeFragmentation", "EndFragmentation", "InitializeReclustering", "RunClusteringAlgorithm", "EndReclustering",
        "RunDaughterAlgorithm",
        "ProcessAlgorithmList", "ProcessAlgorithmToolList",
        "MakeEnergyCorrections", "IsMuon"};
    return names;
}

// The match is exact, so "SaveList<CaloHit>" gives index 24 while the enumerator's own spelling,
// "SaveListCaloHit", is not found. On false, call keeps the value it had.
bool ContentCalls::FromName(const std::string &name, ContentCall &call)
{
    const auto &names(GetNames());

    for (std::size_t index = 0; index < names.size(); ++index)
    {
        if (name == names[index])
        {
            call = static_cast<ContentCall>(index);
            return true;
        }
    }

    return false;
}

} // namespace kestova
