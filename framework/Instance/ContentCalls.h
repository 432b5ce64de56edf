#pragma once

#include "Kestova/StatusCodes.h"

#include <array>
#include <string>

namespace kestova
{

/// The content calls that the framework counts, and that tests may make fail (KestovaApi::FailContentCall).
enum class ContentCall
{
    GetCurrentListCaloHit, GetCurrentListTrack, GetCurrentListMCParticle, GetCurrentListCluster, GetCurrentListVertex, GetCurrentListPfo,
    GetCurrentListNameCaloHit, GetCurrentListNameTrack, GetCurrentListNameMCParticle, GetCurrentListNameCluster, GetCurrentListNameVertex, GetCurrentListNamePfo,
    GetListCaloHit, GetListTrack, GetListMCParticle, GetListCluster, GetListVertex, GetListPfo,
    CreateTemporaryListAndSetCurrentCaloHit, CreateTemporaryListAndSetCurrentTrack, CreateTemporaryListAndSetCurrentMCParticle,
    CreateTemporaryListAndSetCurrentCluster, CreateTemporaryListAndSetCurrentVertex, CreateTemporaryListAndSetCurrentPfo,
    SaveListCaloHit, SaveListTrack, SaveListMCParticle, SaveListCluster, SaveListVertex, SaveListPfo,
    ReplaceCurrentListCaloHit, ReplaceCurrentListTrack, ReplaceCurrentListMCParticle, ReplaceCurrentListCluster, ReplaceCurrentListVertex, ReplaceCurrentListPfo,
    IsAvailableCaloHit, IsAvailableCluster, IsAvailableVertex,
    DeleteCluster, DeleteVertex, DeletePfo,
    CreateCaloHit, CreateTrack, CreateMCParticle, CreateCluster, CreateVertex, CreatePfo,
    AlterMetadataCaloHit, AlterMetadataTrack, AlterMetadataMCParticle, AlterMetadataCluster, AlterMetadataVertex, AlterMetadataPfo,
    AddToCluster, MergeAndDeleteClusters,
    InitializeFragmentation, EndFragmentation, InitializeReclustering, RunClusteringAlgorithm, EndReclustering, RunDaughterAlgorithm,
    ProcessAlgorithmList, ProcessAlgorithmToolList,
    MakeEnergyCorrections, IsMuon,
    NumberOfContentCalls
};

/// The list calls that content makes for each of the six object types, each standing for its six slots in ContentCall,
/// which follow one another in the order of the types (calo hits, tracks, MC particles, clusters, vertices, pfos).
enum class ListCall
{
    GetCurrentList = static_cast<int>(ContentCall::GetCurrentListCaloHit),
    GetCurrentListName = static_cast<int>(ContentCall::GetCurrentListNameCaloHit),
    GetList = static_cast<int>(ContentCall::GetListCaloHit),
    CreateTemporaryListAndSetCurrent = static_cast<int>(ContentCall::CreateTemporaryListAndSetCurrentCaloHit),
    SaveList = static_cast<int>(ContentCall::SaveListCaloHit),
    ReplaceCurrentList = static_cast<int>(ContentCall::ReplaceCurrentListCaloHit)
};

/// Call counts and armed failures, one slot per content call.
class ContentCalls
{
public:
    /// The names as written in code, with the object type where there is one: "GetCurrentList<Track>", "AddToCluster".
    static const std::array<const char *, static_cast<std::size_t>(ContentCall::NumberOfContentCalls)> &GetNames();

    /// Whether the name is a call, and which.
    static bool FromName(const std::string &name, ContentCall &call);

    /// Whether the call returns a status code and so can be made to fail; the availability and muon tests answer a
    /// bool and are only counted.
    static bool CanFail(const ContentCall call)
    {
        return (ContentCall::IsAvailableCaloHit != call) && (ContentCall::IsAvailableCluster != call) &&
            (ContentCall::IsAvailableVertex != call) && (ContentCall::IsMuon != call);
    }

    /// Counts the call; gives the armed failure's code when it is due, else STATUS_CODE_SUCCESS.
    StatusCode Enter(const ContentCall call)
    {
        Slot &slot(m_slots[static_cast<std::size_t>(call)]);
        ++slot.m_nCalls;

        if (!slot.m_isArmed)
            return STATUS_CODE_SUCCESS;

        if (slot.m_nCallsToLetPass > 0)
        {
            --slot.m_nCallsToLetPass;
            return STATUS_CODE_SUCCESS;
        }

        slot.m_isArmed = false;
        return slot.m_statusCode;
    }

    void Arm(const ContentCall call, const StatusCode statusCode, const unsigned int nCallsToLetPass)
    {
        Slot &slot(m_slots[static_cast<std::size_t>(call)]);
        slot.m_isArmed = true;
        slot.m_statusCode = statusCode;
        slot.m_nCallsToLetPass = nCallsToLetPass;
    }

    unsigned int GetCount(const ContentCall call) const { return m_slots[static_cast<std::size_t>(call)].m_nCalls; }

private:
    struct Slot
    {
        unsigned int m_nCalls = 0;
        bool m_isArmed = false;
        StatusCode m_statusCode = STATUS_CODE_SUCCESS;
        unsigned int m_nCallsToLetPass = 0;
    };

    std::array<Slot, static_cast<std::size_t>(ContentCall::NumberOfContentCalls)> m_slots;
};

} // namespace kestova
