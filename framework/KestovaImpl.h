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

#include "ContentCalls.h"
#include "ObjectManager.h"
#include "Transactions/TransactionManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestova
{

/// The inner working of a framework instance: registries, the processes it owns, the event's objects and lists, and
/// the algorithm runner that gives every algorithm its scope.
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
    StatusCode RegisterAlgorithmFactory(const std::string &type, std::unique_ptr<AlgorithmFactory> pFactory);
    StatusCode RegisterAlgorithmToolFactory(const std::string &type, std::unique_ptr<AlgorithmToolFactory> pFactory);
    StatusCode RegisterPseudoLayerPlugin(const std::string &name, std::unique_ptr<PseudoLayerPlugin> pPlugin);
    StatusCode RegisterEnergyCorrectionPlugin(const std::string &name, std::unique_ptr<EnergyCorrectionPlugin> pPlugin);
    StatusCode RegisterParticleIdPlugin(const std::string &name, std::unique_ptr<ParticleIdPlugin> pPlugin);
    void SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> pFactory);
    const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &GetCaloHitFactory() const;

    // Run configuration
    StatusCode ReadSettings(const std::string &xmlText, const std::string &fileName);

    /// Creates, adopts, configures and initialises the algorithm an <algorithm type="..."> element describes.
    StatusCode CreateAlgorithm(const TiXmlElement *const pXmlElement, std::string &instanceName);

    /// The same for a <tool type="..."> element; the framework keeps the tool.
    StatusCode CreateAlgorithmTool(const TiXmlElement *const pXmlElement, AlgorithmTool *&pAlgorithmTool);

    // Running
    /// Runs one algorithm in a scope of its own: its temporary lists, and anything it leaves open, are cleaned up
    /// when it returns, whether it succeeds, fails or throws. Exceptions become status codes.
    StatusCode RunAlgorithm(Algorithm &algorithm);
    StatusCode RunAlgorithmByName(const std::string &instanceName);
    Algorithm *FindAlgorithm(const std::string &instanceName) const;

    /// How many algorithm runs are under way, nested; 0 outside any Run.
    unsigned int GetScopeDepth() const { return m_scopeDepth; }

    /// A std::bad_alloc from an algorithm ends the event with STATUS_CODE_FAILURE after releasing its objects, which
    /// is what lets the run end normally afterwards (trees saved, event file completed).
    StatusCode ProcessEvent();
    StatusCode ResetEvent();
    StatusCode EndRun();
    bool IsRunEnded() const { return m_isRunEnded; }
    unsigned int GetNEventsProcessed() const { return m_nEventsProcessed; }
    unsigned int GetEventNumber() const { return m_eventNumber; }
    void SetEventNumber(const unsigned int eventNumber) { m_eventNumber = eventNumber; }

    const std::string &GetLastErrorMessage() const { return m_lastErrorMessage; }
    const std::string &GetConfigurationText() const { return m_configurationText; }

    /// One line for each child element of an algorithm, tool or plugin that no setting of its ReadSettings read, in
    /// the order they were found: "run.xml: line 7: <MinHitEnergi>: no setting of algorithm "CountHits_1" (type
    /// CountHits) reads it; it is ignored".
    const std::vector<std::string> &GetConfigurationWarnings() const { return m_configurationWarnings; }

    /// Records why a content call was refused, for the message of the algorithm whose failure it causes
    /// ("CaloHit::Create: the record's field m_inputEnergy is not set").
    void NoteContentRefusal(const StatusCode statusCode, const std::string &refusal)
    {
        m_contentRefusalCode = statusCode;
        m_contentRefusal = refusal;
    }

    /// Records a run-configuration error that the framework found before reading the file's contents.
    StatusCode FileError(const std::string &fileName, const std::string &message, const StatusCode statusCode);

    /// Extra detail for the message of the configuration error being reported (an unknown type, say).
    void AddConfigurationDetail(const std::string &detail);

    // Object creation, for content and for client input
    StatusCode CreateCaloHit(const object_creation::CaloHitParameters &parameters, const CaloHit *&pCaloHit,
        const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory);
    StatusCode CreateTrack(const object_creation::TrackParameters &parameters, const Track *&pTrack,
        const ObjectFactory<object_creation::TrackParameters, Track> &factory);
    StatusCode CreateMCParticle(const object_creation::MCParticleParameters &parameters, const MCParticle *&pMCParticle,
        const ObjectFactory<object_creation::MCParticleParameters, MCParticle> &factory);
    StatusCode CreateCluster(const object_creation::ClusterParameters &parameters, const Cluster *&pCluster,
        const ObjectFactory<object_creation::ClusterParameters, Cluster> &factory);
    StatusCode CreateVertex(const object_creation::VertexParameters &parameters, const Vertex *&pVertex,
        const ObjectFactory<object_creation::VertexParameters, Vertex> &factory);
    StatusCode CreatePfo(const object_creation::ParticleFlowObjectCreation &parameters, const ParticleFlowObject *&pPfo,
        const ObjectFactory<object_creation::ParticleFlowObjectCreation, ParticleFlowObject> &factory);

private:
    enum class PluginKind
    {
        PseudoLayer,
        EnergyCorrection,
        ParticleId
    };

    struct RegisteredPlugin
    {
        PluginKind m_kind;
        std::unique_ptr<Process> m_pPlugin;
    };

    /// The status of a registration of that kind and name, and a message naming it when it is refused.
    StatusCode CheckRegistration(const std::string &kind, const std::string &name, const bool hasObject, const bool isNameTaken);
    StatusCode RegisterPlugin(const PluginKind kind, const std::string &name, std::unique_ptr<Process> pPlugin);
    /// ReadSettings once the file name is known and the configuration has not been read before.
    StatusCode ReadConfiguration(const std::string &xmlText);
    StatusCode ReadFrameworkSettings(const TiXmlElement *const pRootElement);
    StatusCode ReadPluginSettings(const TiXmlElement *const pRootElement);
    StatusCode ChoosePlugins(const TiXmlElement *const pRootElement);
    StatusCode ReadPluginChain(const TiXmlElement *const pXmlElement, std::vector<const EnergyCorrectionPlugin *> &chain);
    StatusCode ConfigurationError(const TiXmlElement *const pXmlElement, const std::string &message, const StatusCode statusCode);

    /// Calls the process's ReadSettings with its element while the settings readers report to a SettingsAudit: when
    /// it fails, failureDetail names the setting at fault (": the required setting <X> is missing"), else each child
    /// element that no setting read becomes a configuration warning naming the owner ("algorithm "X_1" (type X)").
    StatusCode ReadProcessSettings(Process &process, const TiXmlElement &xmlElement, const std::string &owner, std::string &failureDetail);
    void Adopt(Process &process, const std::string &type, const std::string &instanceName) const;
    std::string MakeInstanceName(const TiXmlElement *const pXmlElement, const std::string &type);
    void OpenScope();
    void CloseScope();

    /// Ends an event that ran out of memory: releases it, then names the algorithm.
    StatusCode OutOfMemory();

    const Kestova &m_kestova;
    KestovaSettings m_settings;
    PluginManager m_pluginManager;
    ContentCalls m_contentCalls;

    std::map<std::string, std::unique_ptr<AlgorithmFactory>> m_algorithmFactories;
    std::map<std::string, std::unique_ptr<AlgorithmToolFactory>> m_algorithmToolFactories;
    std::map<std::string, RegisteredPlugin> m_plugins;
    std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> m_pCaloHitFactory;

    std::vector<std::unique_ptr<Algorithm>> m_algorithms;
    std::map<std::string, Algorithm *> m_algorithmsByName;
    std::vector<Algorithm *> m_topLevelAlgorithms;
    std::vector<std::unique_ptr<AlgorithmTool>> m_algorithmTools;
    std::map<std::string, unsigned int> m_nInstancesByType;

    ObjectManager<CaloHit> m_caloHitManager;
    ObjectManager<Track> m_trackManager;
    ObjectManager<MCParticle> m_mcParticleManager;
    ObjectManager<Cluster> m_clusterManager;
    ObjectManager<Vertex> m_vertexManager;
    ObjectManager<ParticleFlowObject> m_pfoManager;
    TransactionManager m_transactionManager;

    std::string m_configurationFileName;
    std::string m_configurationText; ///< the run configuration as read
    std::string m_configurationDetail;
    std::string m_lastErrorMessage;
    std::vector<std::string> m_configurationWarnings;
    std::string m_contentRefusal;
    StatusCode m_contentRefusalCode = STATUS_CODE_SUCCESS;
    unsigned int m_nEventsProcessed = 0;
    unsigned int m_eventNumber = 0; ///< of the event being processed, or of the next one
    unsigned int m_scopeDepth = 0;
    Algorithm *m_pRunningAlgorithm = nullptr; ///< the innermost algorithm whose Run is under way
    bool m_hasReadSettings = false;
    bool m_isConfigured = false; ///< the run configuration was read without error
    bool m_isRunEnded = false;
};

template <>
inline ObjectManager<CaloHit> &KestovaImpl::GetManager<CaloHit>() { return m_caloHitManager; }
template <>
inline ObjectManager<Track> &KestovaImpl::GetManager<Track>() { return m_trackManager; }
template <>
inline ObjectManager<MCParticle> &KestovaImpl::GetManager<MCParticle>() { return m_mcParticleManager; }
template <>
inline ObjectManager<Cluster> &KestovaImpl::GetManager<Cluster>() { return m_clusterManager; }
template <>
inline ObjectManager<Vertex> &KestovaImpl::GetManager<Vertex>() { return m_vertexManager; }
template <>
inline ObjectManager<ParticleFlowObject> &KestovaImpl::GetManager<ParticleFlowObject>() { return m_pfoManager; }

} // namespace kestova
