#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/AlgorithmTool.h"
#include "Kestova/Kestova.h"
#include "Kestova/KestovaSettings.h"
#include "Kestova/ObjectCreation.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"
#include "Plugins/EnergyCorrectionPlugin.h"
#include "Plugins/ParticleIdPlugin.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PseudoLayerPlugin.h"

#include "Instance/AlgorithmRunner.h"
#include "Instance/ContentCalls.h"
#include "Instance/ContentRegistry.h"
#include "Objects/ObjectCreator.h"
#include "Objects/ObjectManager.h"
#include "Configuration/RunConfigurationReader.h"
#include "Transactions/TransactionManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestova
{

/// The inner working of a framework instance, in pieces by job: what the client registered (ContentRegistry), the
/// run configuration read into algorithms, tools and plugins (RunConfigurationReader), the algorithm runner and its
/// scopes (AlgorithmRunner), object creation (ObjectCreator), and the event's objects and lists (one ObjectManager per
/// type, the TransactionManager). It holds them together, drives the event and the run, and answers the framework's
/// calls by handing each to its piece.
class KestovaImpl
{
public:
    explicit KestovaImpl(const Kestova &kestova);
    KestovaImpl(const KestovaImpl &) = delete;
    KestovaImpl &operator=(const KestovaImpl &) = delete;
    ~KestovaImpl();

    static KestovaImpl &Of(const Kestova &kestova) { return *kestova.m_pImpl; }

    /// The instance that adopted the process; throws STATUS_CODE_NOT_INITIALIZED for one never adopted.
    static KestovaImpl &Of(const Process &process) { return Of(process.GetKestova()); }

    const Kestova &GetKestova() const { return m_kestova; }
    const KestovaSettings &GetSettings() const { return m_settings; }
    const PluginManager &GetPluginManager() const { return m_pluginManager; }
    ContentCalls &GetContentCalls() { return m_contentCalls; }
    TransactionManager &GetTransactionManager() { return m_transactionManager; }

    template <typename T>
    ObjectManager<T> &GetManager();

    // Registration
    StatusCode RegisterAlgorithmFactory(const std::string &type, std::unique_ptr<AlgorithmFactory> pFactory,
                                        const EventToEventState eventToEventState, const std::string &description)
    {
        return m_contentRegistry.RegisterAlgorithmFactory(type, std::move(pFactory), eventToEventState, description);
    }
    StatusCode RegisterAlgorithmToolFactory(const std::string &type, std::unique_ptr<AlgorithmToolFactory> pFactory,
                                            const EventToEventState eventToEventState, const std::string &description)
    {
        return m_contentRegistry.RegisterAlgorithmToolFactory(type, std::move(pFactory), eventToEventState, description);
    }
    StatusCode RegisterPseudoLayerPlugin(const std::string &name, std::unique_ptr<PseudoLayerPlugin> pPlugin,
                                  const std::string &description)
    {
        return m_contentRegistry.RegisterPseudoLayerPlugin(name, std::move(pPlugin), description);
    }
    StatusCode RegisterEnergyCorrectionPlugin(const std::string &name, std::unique_ptr<EnergyCorrectionPlugin> pPlugin,
                                  const std::string &description)
    {
        return m_contentRegistry.RegisterEnergyCorrectionPlugin(name, std::move(pPlugin), description);
    }
    StatusCode RegisterParticleIdPlugin(const std::string &name, std::unique_ptr<ParticleIdPlugin> pPlugin,
                                  const std::string &description)
    {
        return m_contentRegistry.RegisterParticleIdPlugin(name, std::move(pPlugin), description);
    }
    void SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> pFactory)
    {
        m_contentRegistry.SetCaloHitFactory(std::move(pFactory));
    }
    const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &GetCaloHitFactory() const
    {
        return m_contentRegistry.GetCaloHitFactory();
    }

    // Run configuration
    StatusCode ReadSettings(const std::string &xmlText, const std::string &fileName)
    {
        return m_runConfigurationReader.ReadSettings(xmlText, fileName);
    }

    /// Creates, adopts, configures and initialises the algorithm an <algorithm type="..."> element describes.
    StatusCode CreateAlgorithm(const TiXmlElement *const pXmlElement, std::string &instanceName)
    {
        return m_runConfigurationReader.CreateAlgorithm(pXmlElement, instanceName);
    }

    /// The same for a <tool type="..."> element; the framework keeps the tool.
    StatusCode CreateAlgorithmTool(const TiXmlElement *const pXmlElement, AlgorithmTool *&pAlgorithmTool)
    {
        return m_runConfigurationReader.CreateAlgorithmTool(pXmlElement, pAlgorithmTool);
    }

    const ContentRegistry &GetContentRegistry() const { return m_contentRegistry; }

    /// KestovaApi::DescribeSettings.
    StatusCode DescribeSettings(const std::string &type, std::vector<SettingDescription> &settings, std::string &stopReason);

    std::vector<std::string> CheckListNames() const { return m_runConfigurationReader.CheckListNames(); }

    bool HasReadSettings() const { return m_runConfigurationReader.HasReadSettings(); }
    const std::string &GetConfigurationText() const { return m_runConfigurationReader.GetConfigurationText(); }
    const std::vector<std::string> &GetConfigurationWarnings() const
    {
        return m_runConfigurationReader.GetConfigurationWarnings();
    }
    const std::vector<EventToEventStateHolder> &GetEventToEventStateHolders() const
    {
        return m_runConfigurationReader.GetEventToEventStateHolders();
    }

    /// Records a run-configuration error that the framework found before reading the file's contents.
    StatusCode FileError(const std::string &fileName, const std::string &message, const StatusCode statusCode)
    {
        return m_runConfigurationReader.FileError(fileName, message, statusCode);
    }

    /// Extra detail for the message of the configuration error being reported (an unknown type, say).
    void AddConfigurationDetail(const std::string &detail) { m_runConfigurationReader.AddConfigurationDetail(detail); }

    // Running
    StatusCode RunAlgorithm(Algorithm &algorithm) { return m_algorithmRunner.RunAlgorithm(algorithm); }
    StatusCode RunAlgorithmByName(const std::string &instanceName) { return m_algorithmRunner.RunAlgorithmByName(instanceName); }
    Algorithm *FindAlgorithm(const std::string &instanceName) const
    {
        return m_runConfigurationReader.FindAlgorithm(instanceName);
    }

    /// How many algorithm runs are under way, nested; 0 outside any Run.
    unsigned int GetScopeDepth() const { return m_algorithmRunner.GetScopeDepth(); }

    AlgorithmRunner &GetAlgorithmRunner() { return m_algorithmRunner; }

    void NoteContentRefusal(const StatusCode statusCode, const std::string &refusal)
    {
        m_algorithmRunner.NoteContentRefusal(statusCode, refusal);
    }

    /// Runs the top-level algorithms in order on the current event (AlgorithmRunner::RunEvent).
    StatusCode ProcessEvent();
    StatusCode ResetEvent();
    StatusCode EndRun();
    bool IsRunEnded() const { return m_isRunEnded; }
    unsigned int GetNEventsProcessed() const { return m_nEventsProcessed; }
    unsigned int GetEventNumber() const { return m_eventNumber; }
    void SetEventNumber(const unsigned int eventNumber) { m_eventNumber = eventNumber; }

    const std::string &GetLastErrorMessage() const { return m_lastErrorMessage; }
    void SetLastErrorMessage(const std::string &message) { m_lastErrorMessage = message; }

    // Object creation, for content and for client input
    ObjectCreator &GetObjectCreator() { return m_objectCreator; }

private:
    const Kestova &m_kestova;
    KestovaSettings m_settings;
    PluginManager m_pluginManager;
    ContentCalls m_contentCalls;
    ContentRegistry m_contentRegistry;

    ObjectManager<CaloHit> m_caloHitManager;
    ObjectManager<Track> m_trackManager;
    ObjectManager<MCParticle> m_mcParticleManager;
    ObjectManager<Cluster> m_clusterManager;
    ObjectManager<Vertex> m_vertexManager;
    ObjectManager<ParticleFlowObject> m_pfoManager;
    TransactionManager m_transactionManager;

    RunConfigurationReader m_runConfigurationReader;
    AlgorithmRunner m_algorithmRunner;
    ObjectCreator m_objectCreator;

    std::string m_lastErrorMessage;
    unsigned int m_nEventsProcessed = 0;
    unsigned int m_eventNumber = 0; ///< of the event being processed, or of the next one
    bool m_isRunEnded = false;
};

template <>
inline ObjectManager<CaloHit> &KestovaImpl::GetManager<CaloHit>()
{
    return m_caloHitManager;
}
template <>
inline ObjectManager<Track> &KestovaImpl::GetManager<Track>()
{
    return m_trackManager;
}
template <>
inline ObjectManager<MCParticle> &KestovaImpl::GetManager<MCParticle>()
{
    return m_mcParticleManager;
}
template <>
inline ObjectManager<Cluster> &KestovaImpl::GetManager<Cluster>()
{
    return m_clusterManager;
}
template <>
inline ObjectManager<Vertex> &KestovaImpl::GetManager<Vertex>()
{
    return m_vertexManager;
}
template <>
inline ObjectManager<ParticleFlowObject> &KestovaImpl::GetManager<ParticleFlowObject>()
{
    return m_pfoManager;
}

} // namespace kestova
