/*
 * Drives the events and the run while the registry, configuration reader, algorithm runner and
 * object managers do the work. ProcessEvent runs the top-level algorithms only when the
 * configuration was accepted and the run has not ended. ResetEvent empties the event and EndRun
 * also deletes the processes, for good. The destructor calls EndRun, so a client need not.
 */
#include "Instance/KestovaImpl.h"

#include "Configuration/SettingsSurvey.h"

#include "Objects/ObjectAccess.h"

namespace kestova
{

KestovaImpl::KestovaImpl(const Kestova &kestova) :
    m_kestova(kestova),
    m_contentRegistry(*this),
    m_caloHitManager(true, "TemporaryCaloHitList_"),
    m_trackManager(true, "TemporaryTrackList_"),
    m_mcParticleManager(true, "TemporaryMCParticleList_"),
    m_clusterManager(false, "TemporaryClusterList_"),
    m_vertexManager(false, "TemporaryVertexList_"),
    m_pfoManager(false, "TemporaryPfoList_"),
    m_transactionManager(*this),
    m_runConfigurationReader(*this, m_contentRegistry, m_settings, m_pluginManager),
    m_algorithmRunner(*this),
    m_objectCreator(*this)
{
    m_pluginManager.m_energyCorrections.m_pContentCalls = &m_contentCalls;
    m_pluginManager.m_particleId.m_pContentCalls = &m_contentCalls;

    // Deleting a cluster gives its hits back, so the hits must still exist at that moment;
    // ResetEvent keeps to that order.
    m_clusterManager.SetDeletionHook(
        [](const Cluster *const pCluster)
        {
            for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
                ObjectAccess::SetAvailability(pCaloHit, true);

            for (const CaloHit *const pCaloHit : pCluster->GetIsolatedCaloHitList())
                ObjectAccess::SetAvailability(pCaloHit, true);
        });

    m_pfoManager.SetDeletionHook(
        [](const ParticleFlowObject *const pPfo)
        {
            for (const Cluster *const pCluster : pPfo->GetClusterList())
                ObjectAccess::SetAvailability(pCluster, true);

            for (const Vertex *const pVertex : pPfo->GetVertexList())
                ObjectAccess::SetAvailability(pVertex, true);
        });
}

KestovaImpl::~KestovaImpl()
{
    (void)this->EndRun();
}

StatusCode KestovaImpl::ProcessEvent()
{
    // A refused configuration may have left some algorithms made; none of them runs.
    if (m_isRunEnded || !m_runConfigurationReader.IsConfigured())
    {
        m_lastErrorMessage = m_isRunEnded
                                 ? "the run has ended"
                                 : (m_runConfigurationReader.HasReadSettings() ? "the run configuration was refused"
                                                                               : "the run configuration has not been read");
        return STATUS_CODE_NOT_ALLOWED;
    }

    const StatusCode statusCode(m_algorithmRunner.RunEvent(m_runConfigurationReader.GetTopLevelAlgorithms()));
    // Both counters advance whether or not the event succeeded, so a failed event still uses up
    // its number.
    ++m_nEventsProcessed;
    ++m_eventNumber;
    return statusCode;
}

StatusCode KestovaImpl::ResetEvent()
{
    // Transactions are settled before the scopes close, and the scopes before the managers are
    // emptied.
    m_transactionManager.ResetEvent();

    m_algorithmRunner.CloseAllScopes();

    // Holders go before what they hold: the deletion hooks of pfos and clusters write to vertices,
    // clusters and hits.
    m_pfoManager.ResetEvent();
    m_vertexManager.ResetEvent();
    m_clusterManager.ResetEvent();
    m_mcParticleManager.ResetEvent();
    m_trackManager.ResetEvent();
    m_caloHitManager.ResetEvent();
    return STATUS_CODE_SUCCESS;
}

StatusCode KestovaImpl::EndRun()
{
    if (m_isRunEnded)
        return STATUS_CODE_SUCCESS;

    // Set first, so that a second call, such as the destructor's, returns at once.
    m_isRunEnded = true;
    (void)this->ResetEvent();

    m_runConfigurationReader.DeleteProcesses();
    return STATUS_CODE_SUCCESS;
}

StatusCode KestovaImpl::DescribeSettings(const std::string &type, std::vector<SettingDescription> &settings, std::string &stopReason)
{
    return SettingsSurvey(*this, m_contentRegistry, m_runConfigurationReader).Describe(type, settings, stopReason);
}

} // namespace kestova
