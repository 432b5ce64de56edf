/*
 * Takes in the factories and plugins that content registers and finds the factories again by type
 * name. Each registration passes through CheckRegistration, which only judges and sets the error
 * message; the caller then stores the object and adds a catalogue entry, so a refusal leaves the
 * registry as it was. Algorithm types, tool types and plugins have separate maps, and the registry
 * owns what they hold. The calo hit factory stands apart: there is one at a time, with a default
 * from the start.
 */
#include "Instance/ContentRegistry.h"

#include "Instance/KestovaImpl.h"

namespace kestova
{

ContentRegistry::ContentRegistry(KestovaImpl &kestovaImpl) :
    m_kestovaImpl(kestovaImpl),
    m_pCaloHitFactory(std::make_unique<KestovaObjectFactory<object_creation::CaloHitParameters, CaloHit>>())
{
}

// The first ground for refusal wins: a missing object or name, then a registration that comes too
// late, then a name already taken. So a duplicate that arrives after the settings were read is
// told that it is late, not that it is a duplicate.
StatusCode ContentRegistry::CheckRegistration(const std::string &kind, const std::string &name, const bool hasObject,
                                              const bool isNameTaken)
{
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    if (!hasObject || name.empty())
    {
        statusCode = STATUS_CODE_INVALID_PARAMETER;
        // A null object is reported ahead of an empty name, so when both are wrong the message
        // speaks of the null pointer.
        m_kestovaImpl.SetLastErrorMessage("registration refused: " + kind +
                                          (hasObject ? " has no name" : " \"" + name + "\" is a null pointer"));
    }
    else if (m_kestovaImpl.IsRunEnded() || m_kestovaImpl.HasReadSettings())
    {
        statusCode = STATUS_CODE_NOT_ALLOWED;
        m_kestovaImpl.SetLastErrorMessage("registration refused: " + kind + " \"" + name +
                                          "\" comes after the run configuration was read");
    }
    else if (isNameTaken)
    {
        statusCode = STATUS_CODE_ALREADY_PRESENT;
        m_kestovaImpl.SetLastErrorMessage("registration refused: " + kind + " \"" + name + "\" is already registered");
    }

    return statusCode;
}

StatusCode ContentRegistry::RegisterAlgorithmFactory(const std::string &type, std::unique_ptr<AlgorithmFactory> pFactory,
                                                     const EventToEventState eventToEventState, const std::string &description)
{
    // The pointer is tested here, before it is moved from below. Only algorithm types are
    // searched, so a tool may bear the same type name.
    const StatusCode statusCode(
        this->CheckRegistration("the algorithm type", type, !!pFactory, m_algorithmFactories.count(type) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
    {
        // The factory, its event-to-event state and its catalogue entry go in together, so that
        // each registered type has all three. If the registration is refused, the factory is
        // destroyed with the parameter when the call returns.
        m_algorithmFactories.emplace(type, std::move(pFactory));
        m_algorithmEventStates.emplace(type, eventToEventState);
        m_catalogue.push_back(RegisteredContent{"algorithm", type, description});
    }

    return statusCode;
}

StatusCode ContentRegistry::RegisterAlgorithmToolFactory(const std::string &type, std::unique_ptr<AlgorithmToolFactory> pFactory,
                                                         const EventToEventState eventToEventState,
                                                         const std::string &description)
{
    const StatusCode statusCode(
        this->CheckRegistration("the algorithm tool type", type, !!pFactory, m_algorithmToolFactories.count(type) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
    {
        // These are the tools' own maps; GetEventToEventState chooses between them and the
        // algorithms' by its isTool flag.
        m_algorithmToolFactories.emplace(type, std::move(pFactory));
        m_algorithmToolEventStates.emplace(type, eventToEventState);
        m_catalogue.push_back(RegisteredContent{"algorithm tool", type, description});
    }

    return statusCode;
}

StatusCode ContentRegistry::RegisterPlugin(const PluginKind kind, const std::string &name, std::unique_ptr<Process> pPlugin,
                                           const std::string &description)
{
    // All three kinds of plugin share one map, so a particle-id plugin cannot take the name of an
    // energy-correction plugin.
    const StatusCode statusCode(this->CheckRegistration("the plugin", name, !!pPlugin, m_plugins.count(name) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
    {
        // The plugin is held as a plain Process, with its kind beside it to tell what it is. The
        // three typed functions below keep the two in step, each passing the kind that fits its
        // pointer type.
        m_plugins.emplace(name, RegisteredPlugin{kind, std::move(pPlugin)});
        // Whatever is neither of the first two kinds is listed as a particle-id plugin, so a
        // further kind would need a case of its own here.
        m_catalogue.push_back(RegisteredContent{(PluginKind::PseudoLayer == kind)        ? "pseudo-layer plugin"
                                                : (PluginKind::EnergyCorrection == kind) ? "energy-correction plugin"
                                                                                         : "particle-id plugin",
                                                name, description});
    }

    return statusCode;
}

StatusCode ContentRegistry::RegisterPseudoLayerPlugin(const std::string &name, std::unique_ptr<PseudoLayerPlugin> pPlugin,
                                                     const std::string &description)
{
    return this->RegisterPlugin(PluginKind::PseudoLayer, name, std::move(pPlugin), description);
}

StatusCode ContentRegistry::RegisterEnergyCorrectionPlugin(const std::string &name,
                                                           std::unique_ptr<EnergyCorrectionPlugin> pPlugin,
                                                           const std::string &description)
{
    return this->RegisterPlugin(PluginKind::EnergyCorrection, name, std::move(pPlugin), description);
}

StatusCode ContentRegistry::RegisterParticleIdPlugin(const std::string &name, std::unique_ptr<ParticleIdPlugin> pPlugin,
                                                    const std::string &description)
{
    return this->RegisterPlugin(PluginKind::ParticleId, name, std::move(pPlugin), description);
}

void ContentRegistry::SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> pFactory)
{
    // A null pointer leaves the present factory in place, which keeps m_pCaloHitFactory from ever
    // being null, as GetCaloHitFactory relies on. Replacing a factory destroys the old one, and
    // references to it obtained earlier end with it.
    if (pFactory)
        m_pCaloHitFactory = std::move(pFactory);
}

const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &ContentRegistry::GetCaloHitFactory() const
{
    return *m_pCaloHitFactory;
}

const AlgorithmFactory *ContentRegistry::FindAlgorithmFactory(const std::string &type) const
{
    const auto factoryIter(m_algorithmFactories.find(type));
    // Null means that the type is not registered. The pointer is only lent; the registry keeps the
    // factory.
    return (m_algorithmFactories.end() == factoryIter) ? nullptr : factoryIter->second.get();
}

const AlgorithmToolFactory *ContentRegistry::FindAlgorithmToolFactory(const std::string &type) const
{
    const auto factoryIter(m_algorithmToolFactories.find(type));
    return (m_algorithmToolFactories.end() == factoryIter) ? nullptr : factoryIter->second.get();
}

EventToEventState ContentRegistry::GetEventToEventState(const std::string &type, const bool isTool) const
{
    const std::map<std::string, EventToEventState> &states(isTool ? m_algorithmToolEventStates : m_algorithmEventStates);
    const auto stateIter(states.find(type));
    // An unknown type gives UNDECLARED, as does one registered with that state, so the answer does
    // not show whether a type is registered.
    return (states.end() == stateIter) ? EventToEventState::UNDECLARED : stateIter->second;
}

namespace
{

// Copies the keys in the map's own order, whatever its values are, so one template serves
// factories and plugins alike. An empty map gives an empty vector.
template <typename MAP>
std::vector<std::string> KeysOf(const MAP &map)
{
    std::vector<std::string> keys;

    for (const auto &keyAndValue : map)
        keys.push_back(keyAndValue.first);

    return keys;
}

} // namespace

std::vector<std::string> ContentRegistry::GetAlgorithmTypes() const
{
    return KeysOf(m_algorithmFactories);
}

std::vector<std::string> ContentRegistry::GetAlgorithmToolTypes() const
{
    return KeysOf(m_algorithmToolFactories);
}

std::vector<std::string> ContentRegistry::GetPluginNames() const
{
    // The names of all kinds come mixed together, without their kind.
    return KeysOf(m_plugins);
}

} // namespace kestova
