#pragma once

#include "Api/KestovaApi.h"
#include "Kestova/Algorithm.h"
#include "Kestova/AlgorithmTool.h"
#include "Kestova/EventToEventState.h"
#include "Kestova/ObjectFactory.h"
#include "Objects/CaloHit.h"
#include "Plugins/EnergyCorrectionPlugin.h"
#include "Plugins/ParticleIdPlugin.h"
#include "Plugins/PseudoLayerPlugin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestova
{

class KestovaImpl;

/// What a client has registered with a framework instance, by name: algorithm and tool factories, plugins, and the
/// factory through which event files make calorimeter hits. Registration closes once the run configuration is read.
class ContentRegistry
{
public:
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

    typedef std::map<std::string, RegisteredPlugin> PluginMap;

    explicit ContentRegistry(KestovaImpl &kestovaImpl);

    StatusCode RegisterAlgorithmFactory(const std::string &type, std::unique_ptr<AlgorithmFactory> pFactory,
                                        const EventToEventState eventToEventState, const std::string &description);
    StatusCode RegisterAlgorithmToolFactory(const std::string &type, std::unique_ptr<AlgorithmToolFactory> pFactory,
                                            const EventToEventState eventToEventState, const std::string &description);
    StatusCode RegisterPseudoLayerPlugin(const std::string &name, std::unique_ptr<PseudoLayerPlugin> pPlugin,
                                         const std::string &description);
    StatusCode RegisterEnergyCorrectionPlugin(const std::string &name, std::unique_ptr<EnergyCorrectionPlugin> pPlugin,
                                              const std::string &description);
    StatusCode RegisterParticleIdPlugin(const std::string &name, std::unique_ptr<ParticleIdPlugin> pPlugin,
                                        const std::string &description);
    void SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> pFactory);
    const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &GetCaloHitFactory() const;

    /// The factory registered for the type; null when there is none.
    const AlgorithmFactory *FindAlgorithmFactory(const std::string &type) const;
    const AlgorithmToolFactory *FindAlgorithmToolFactory(const std::string &type) const;

    /// What the registration of the algorithm (or, isTool, the algorithm tool) type declared it carries from event to
    /// event; UNDECLARED for a type not registered.
    EventToEventState GetEventToEventState(const std::string &type, const bool isTool) const;
    /// What is registered, in the order of registration.
    const std::vector<RegisteredContent> &GetCatalogue() const { return m_catalogue; }

    /// The names registered for algorithm types, tool types and plugins, in the order of the names.
    std::vector<std::string> GetAlgorithmTypes() const;
    std::vector<std::string> GetAlgorithmToolTypes() const;
    std::vector<std::string> GetPluginNames() const;

    /// The registered plugins by name, which the run configuration adopts, configures and chooses.
    PluginMap &GetPlugins() { return m_plugins; }
    const PluginMap &GetPlugins() const { return m_plugins; }

private:
    /// The status of a registration of that kind and name, and a message naming it when it is refused.
    StatusCode CheckRegistration(const std::string &kind, const std::string &name, const bool hasObject, const bool isNameTaken);
    StatusCode RegisterPlugin(const PluginKind kind, const std::string &name, std::unique_ptr<Process> pPlugin,
                              const std::string &description);

    KestovaImpl &m_kestovaImpl;
    std::map<std::string, std::unique_ptr<AlgorithmFactory>> m_algorithmFactories;
    std::map<std::string, std::unique_ptr<AlgorithmToolFactory>> m_algorithmToolFactories;
    std::map<std::string, EventToEventState> m_algorithmEventStates;
    std::map<std::string, EventToEventState> m_algorithmToolEventStates;
    PluginMap m_plugins;
    std::vector<RegisteredContent> m_catalogue;
    std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> m_pCaloHitFactory;
};

} // namespace kestova
