/*
 * Reports on the current lists by type, each behind its own switch: it prints the list size, for
 * some types a line per object, and passes the list to the monitoring interface if monitoring is
 * enabled. The sections are independent and run in a fixed order, but a list that can't be fetched
 * ends the run, so later sections and the final event view are then not reached. The lists
 * themselves are only read.
 */
#include "ExampleAlgorithms/DisplayListsAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "Helpers/XmlHelper.h"
#include "Kestova/Kestova.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

#include <iostream>

namespace brellis
{

using namespace kestova;

Algorithm *DisplayListsAlgorithm::Factory::CreateAlgorithm() const
{
    return new DisplayListsAlgorithm;
}

StatusCode DisplayListsAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // Each of the six switches is optional, and a missing tag leaves its member at the value it
    // already had.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentCaloHits", m_displayCurrentCaloHits));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentTracks", m_displayCurrentTracks));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentMCParticles", m_displayCurrentMCParticles));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentClusters", m_displayCurrentClusters));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentVertices", m_displayCurrentVertices));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "DisplayCurrentPfos", m_displayCurrentPfos));

    return STATUS_CODE_SUCCESS;
}

StatusCode DisplayListsAlgorithm::Run()
{
    // The list is fetched inside the switch, so a type that is switched off can't make the run
    // fail for want of a current list.
    if (m_displayCurrentCaloHits)
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));
        std::cout << "---" << pCaloHitList->size() << " calo hits in current list " << std::endl;

        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            // The list holds base class pointers, and the additional property exists only on
            // ExampleCaloHit. The cast gives null for a hit of another type, which is then left
            // out of the printout but still counted above: with ten hits of which four are
            // ExampleCaloHit, the heading says 10 and four lines follow.
            const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pCaloHit));

            if (pExampleCaloHit)
            {
                std::cout << "------ExampleCaloHit " << pCaloHit
                          << ", additional property: " << pExampleCaloHit->GetAdditionalProperty() << "\n";
            }
        }

        // Text is printed with or without monitoring; only the drawing depends on this setting,
        // which is checked again in each section.
        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeCaloHits(GetKestova(), pCaloHitList, "CurrentCaloHits", GRAY);
    }

    if (m_displayCurrentTracks)
    {
        const TrackList *pTrackList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pTrackList));
        std::cout << "---" << pTrackList->size() << " tracks in current list " << std::endl;

        // Tracks get a heading and a drawing but no line each, as do MC particles and vertices
        // below.
        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeTracks(GetKestova(), pTrackList, "CurrentTracks", MAGENTA);
    }

    if (m_displayCurrentMCParticles)
    {
        const MCParticleList *pMCParticleList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pMCParticleList));
        std::cout << "---" << pMCParticleList->size() << " mc particles in current list " << std::endl;

        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeMCParticles(GetKestova(), pMCParticleList, "CurrentMCParticles", CYAN, nullptr);
    }

    if (m_displayCurrentClusters)
    {
        const ClusterList *pClusterList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pClusterList));
        std::cout << "---" << pClusterList->size() << " clusters in current list " << std::endl;

        // The address printed identifies the cluster within this process, which lets lines from
        // several displays in one event be matched up. It is no use for comparing separate runs.
        for (const Cluster *const pCluster : *pClusterList)
            std::cout << "------Cluster " << pCluster << ", nHits: " << pCluster->GetNCaloHits() << "\n";

        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeClusters(GetKestova(), pClusterList, "CurrentClusterList", RED, false);
    }

    if (m_displayCurrentVertices)
    {
        const VertexList *pVertexList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pVertexList));
        std::cout << "---" << pVertexList->size() << " vertices in current list " << std::endl;

        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeVertices(GetKestova(), pVertexList, "CurrentVertexList", GREEN);
    }

    if (m_displayCurrentPfos)
    {
        const PfoList *pPfoList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pPfoList));
        std::cout << "---" << pPfoList->size() << " pfos in current list " << std::endl;

        // Shows how the pfos were put together: one made from a single cluster with no vertex
        // attached prints nClusters: 1, nVertices: 0.
        for (const ParticleFlowObject *const pPfo : *pPfoList)
        {
            std::cout << "------Pfo " << pPfo << ", nClusters: " << pPfo->GetClusterList().size()
                      << ", nVertices: " << pPfo->GetVertexList().size() << "\n";
        }

        if (GetKestova().GetSettings()->IsMonitoringEnabled())
            KestovaMonitoringApi::VisualizeParticleFlowObjects(GetKestova(), pPfoList, "CurrentPfoList", BLUE, true, true);
    }

    // Comes after every section so that one view follows all the Visualize calls. It depends on
    // monitoring alone, so it is called even if all six switches are off.
    if (GetKestova().GetSettings()->IsMonitoringEnabled())
        KestovaMonitoringApi::ViewEvent(GetKestova());

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
