/*
 * Takes a framework instance from registration to the end of its run. ReadSettings turns the XML
 * into adopted, configured and initialised plugins, algorithms and tools, and ProcessEvent then
 * runs the top-level algorithms on each event. A configuration that fails part way leaves
 * m_isConfigured false, so no event runs. Each algorithm runs in a scope of its own across the
 * object managers, which own the event's objects. The Create methods fill those managers and mark
 * hits, clusters and vertices as used while a cluster or pfo holds them.
 */
#include "KestovaImpl.h"

#include "Helpers/XmlHelper.h"

#include "ObjectAccess.h"
#include "SettingsAudit.h"
#include "XmlLimits.h"
#include "XmlParsing.h"

#include <exception>
#include <new>
#include <sstream>

namespace kestova
{

namespace
{

// Names an element for an error message by its line, its tag and, when it has one, its type
// attribute; other attributes are left out.
std::string Describe(const TiXmlElement *const pXmlElement)
{
    std::ostringstream description;
    description << "line " << pXmlElement->Row() << ": <" << pXmlElement->ValueStr();

    if (const char *const pType = pXmlElement->Attribute("type"))
        description << " type=\"" << pType << "\"";

    description << ">";
    return description.str();
}

} // namespace

// m_pCaloHitFactory gets a factory here and SetCaloHitFactory ignores null, so GetCaloHitFactory
// has something to dereference even if the client sets none.
KestovaImpl::KestovaImpl(const Kestova &kestova) :
    m_kestova(kestova),
    m_pCaloHitFactory(std::make_unique<KestovaObjectFactory<object_creation::CaloHitParameters, CaloHit>>()),
    m_caloHitManager(true, "TemporaryCaloHitList_"),
    m_trackManager(true, "TemporaryTrackList_"),
    m_mcParticleManager(true, "TemporaryMCParticleList_"),
    m_clusterManager(false, "TemporaryClusterList_"),
    m_vertexManager(false, "TemporaryVertexList_"),
    m_pfoManager(false, "TemporaryPfoList_"),
    m_transactionManager(*this)
{
    m_pluginManager.m_energyCorrections.m_pContentCalls = &m_contentCalls;
    m_pluginManager.m_particleId.m_pContentCalls = &m_contentCalls;

    // A hit belongs to at most one cluster, and deleting that cluster makes both its ordinary and
    // its isolated hits available again. The hook writes to the hits, so they must outlive the
    // cluster.
    m_clusterManager.SetDeletionHook([](const Cluster *const pCluster) {
        for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
            ObjectAccess::SetAvailability(pCaloHit, true);

        for (const CaloHit *const pCaloHit : pCluster->GetIsolatedCaloHitList())
            ObjectAccess::SetAvailability(pCaloHit, true);
    });

    // The same rule one level up: a deleted pfo gives back its clusters and vertices, which must
    // still exist when the hook runs.
    m_pfoManager.SetDeletionHook([](const ParticleFlowObject *const pPfo) {
        for (const Cluster *const pCluster : pPfo->GetClusterList())
            ObjectAccess::SetAvailability(pCluster, true);

        for (const Vertex *const pVertex : pPfo->GetVertexList())
            ObjectAccess::SetAvailability(pVertex, true);
    });
}

// Ends the run if the client has not. EndRun does its work once, so an earlier explicit call is
// harmless here.
KestovaImpl::~KestovaImpl()
{
    (void)this->EndRun();
}

// Tests in a fixed order: a null object or empty name first, then whether registration has closed,
// then whether the name is taken. A name that is both late and taken is thus refused as late.
// m_lastErrorMessage changes only on a refusal. With an object but no name the text ends in "has
// no name"; with a null object it quotes the name and says it is a null pointer.
StatusCode KestovaImpl::CheckRegistration(const std::string &kind, const std::string &name, const bool hasObject, const bool isNameTaken)
{
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    if (!hasObject || name.empty())
    {
        statusCode = STATUS_CODE_INVALID_PARAMETER;
        m_lastErrorMessage = "registration refused: " + kind + (hasObject ? " has no name" : " \"" + name + "\" is a null pointer");
    }
    else if (m_isRunEnded || m_hasReadSettings)
    {
        statusCode = STATUS_CODE_NOT_ALLOWED;
        m_lastErrorMessage = "registration refused: " + kind + " \"" + name + "\" comes after the run configuration was read";
    }
    else if (isNameTaken)
    {
        statusCode = STATUS_CODE_ALREADY_PRESENT;
        m_lastErrorMessage = "registration refused: " + kind + " \"" + name + "\" is already registered";
    }

    return statusCode;
}

// Ownership passes to this call whatever the outcome: on success the factory moves into the map,
// on a refusal it is destroyed when the parameter goes.
StatusCode KestovaImpl::RegisterAlgorithmFactory(const std::string &type, std::unique_ptr<AlgorithmFactory> pFactory)
{
    const StatusCode statusCode(this->CheckRegistration("the algorithm type", type, !!pFactory, m_algorithmFactories.count(type) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
        m_algorithmFactories.emplace(type, std::move(pFactory));

    return statusCode;
}

// Tool types have a map of their own, so a tool and an algorithm may be registered under the same
// type name.
StatusCode KestovaImpl::RegisterAlgorithmToolFactory(const std::string &type, std::unique_ptr<AlgorithmToolFactory> pFactory)
{
    const StatusCode statusCode(
        this->CheckRegistration("the algorithm tool type", type, !!pFactory, m_algorithmToolFactories.count(type) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
        m_algorithmToolFactories.emplace(type, std::move(pFactory));

    return statusCode;
}

// Plugins of all three kinds share one map, so a name is unique across kinds. The plugin is stored
// as a plain Process, and m_kind is the only record of what it really is: each later static_cast
// to a plugin class relies on a check of that field.
StatusCode KestovaImpl::RegisterPlugin(const PluginKind kind, const std::string &name, std::unique_ptr<Process> pPlugin)
{
    const StatusCode statusCode(this->CheckRegistration("the plugin", name, !!pPlugin, m_plugins.count(name) > 0));

    if (STATUS_CODE_SUCCESS == statusCode)
        m_plugins.emplace(name, RegisteredPlugin{kind, std::move(pPlugin)});

    return statusCode;
}

// This and the next two methods tie the kind to the argument's class. Passing a kind that does not
// match the class would make the later casts invalid.
StatusCode KestovaImpl::RegisterPseudoLayerPlugin(const std::string &name, std::unique_ptr<PseudoLayerPlugin> pPlugin)
{
    return this->RegisterPlugin(PluginKind::PseudoLayer, name, std::move(pPlugin));
}

StatusCode KestovaImpl::RegisterEnergyCorrectionPlugin(const std::string &name, std::unique_ptr<EnergyCorrectionPlugin> pPlugin)
{
    return this->RegisterPlugin(PluginKind::EnergyCorrection, name, std::move(pPlugin));
}

StatusCode KestovaImpl::RegisterParticleIdPlugin(const std::string &name, std::unique_ptr<ParticleIdPlugin> pPlugin)
{
    return this->RegisterPlugin(PluginKind::ParticleId, name, std::move(pPlugin));
}

void KestovaImpl::SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>> pFactory)
{
    if (pFactory)
        m_pCaloHitFactory = std::move(pFactory);
}

const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &KestovaImpl::GetCaloHitFactory() const
{
    return *m_pCaloHitFactory;
}

// Collects reasons from deeper calls until ConfigurationError puts them in brackets after its
// message. Adding "a" and then "b" gives "a; b".
void KestovaImpl::AddConfigurationDetail(const std::string &detail)
{
    if (!m_configurationDetail.empty())
        m_configurationDetail += "; ";

    m_configurationDetail += detail;
}

// Writes the file name, the element if there is one, the message and any collected detail to
// m_lastErrorMessage, then returns the status it was given, so that a caller can report and return
// in one statement. Without an element or detail, a file run.xml gives "run.xml: " followed by the
// message.
StatusCode KestovaImpl::ConfigurationError(const TiXmlElement *const pXmlElement, const std::string &message, const StatusCode statusCode)
{
    std::ostringstream error;
    error << m_configurationFileName << ": ";

    if (pXmlElement)
        error << Describe(pXmlElement) << ": ";

    error << message;

    if (!m_configurationDetail.empty())
        error << " (" << m_configurationDetail << ")";

    // The detail belongs to this error alone; left in place, it would be added to the next one as
    // well.
    m_configurationDetail.clear();
    m_lastErrorMessage = error.str();
    return statusCode;
}

// Leaves m_hasReadSettings alone, so after a file that could not be opened, for instance,
// registration stays open and ReadSettings can still be called.
StatusCode KestovaImpl::FileError(const std::string &fileName, const std::string &message, const StatusCode statusCode)
{
    m_configurationFileName = fileName;
    return this->ConfigurationError(nullptr, message, statusCode);
}

// Allows one attempt per instance. The file name is stored before the check, so even the refusal
// of a second attempt names the file it was asked to read.
StatusCode KestovaImpl::ReadSettings(const std::string &xmlText, const std::string &fileName)
{
    m_configurationFileName = fileName;

    if (m_isRunEnded || m_hasReadSettings)
        return this->ConfigurationError(nullptr, "the run configuration has already been read", STATUS_CODE_NOT_ALLOWED);

    // Set before any reading, which closes registration for code that runs during the reading. It
    // stays set when the configuration is refused, so that attempt cannot be repeated;
    // ProcessEvent uses it to tell "refused" from "not read".
    m_hasReadSettings = true;

    // The parsed document, the largest thing held here, is gone by the time the message is made.
    try
    {
        // Kept even if the configuration is then refused. The copy is inside the try because it
        // can itself run out of memory.
        m_configurationText = xmlText;
        return this->ReadConfiguration(xmlText);
    }
    catch (const std::bad_alloc &)
    {
        return this->ConfigurationError(nullptr, "memory ran out while the run configuration was read", STATUS_CODE_FAILURE);
    }
}

// Works in stages, each returning at its first error: limits, parsing, root element, framework
// settings, plugins, algorithms. Plugins come before algorithms so that they are configured and
// chosen by the time an algorithm's ReadSettings or Initialize runs. What earlier stages set up is
// not undone on an error; m_isConfigured stays false instead.
StatusCode KestovaImpl::ReadConfiguration(const std::string &xmlText)
{
    // The limits are checked on the raw text, before TinyXML builds a document from it. An empty
    // string means that no limit was broken.
    const std::string limitBreach(FindXmlLimitBreach(xmlText));

    if (!limitBreach.empty())
        return this->ConfigurationError(nullptr, "not a usable XML file: " + limitBreach, STATUS_CODE_FAILURE);

    TiXmlDocument document;
    {
        // The inner block holds the lock for the parse alone. It is released before plugin and
        // algorithm code runs further down.
        const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
        document.Parse(xmlText.c_str());
    }

    if (document.Error())
    {
        std::ostringstream message;
        message << "not a readable XML file: " << document.ErrorDesc() << " at line " << document.ErrorRow() << ", column "
                << document.ErrorCol();
        return this->ConfigurationError(nullptr, message.str(), STATUS_CODE_FAILURE);
    }

    const TiXmlElement *const pRootElement(document.RootElement());

    // TinyXML ends a declaration at its first ">", so the declarations inside a DOCTYPE's subset end the document
    // early, before its root element, without an error of its own.
    for (const TiXmlNode *pXmlNode = document.FirstChild(); !pRootElement && pXmlNode; pXmlNode = pXmlNode->NextSibling())
    {
        // TinyXML keeps a DOCTYPE as an unknown node whose value starts with "!DOCTYPE", the 8
        // characters compared here. The loop runs only when there is no root element, so a DOCTYPE
        // that did no harm is not refused.
        if (pXmlNode->ToUnknown() && (0 == pXmlNode->ValueStr().compare(0, 8, "!DOCTYPE")) &&
            (std::string::npos != pXmlNode->ValueStr().find('[')))
        {
            return this->ConfigurationError(nullptr,
                "not a usable XML file: the DOCTYPE at line " + std::to_string(pXmlNode->Row()) +
                    " has an internal subset (\"[...]\"), which the XML reader cannot read",
                STATUS_CODE_FAILURE);
        }
    }

    // With no root at all, the null pointer goes on to ConfigurationError, which then leaves the
    // element out of the message.
    if (!pRootElement || ("kestova" != pRootElement->ValueStr()))
        return this->ConfigurationError(pRootElement, "the root element must be <kestova>", STATUS_CODE_INVALID_PARAMETER);

    const StatusCode frameworkStatusCode(this->ReadFrameworkSettings(pRootElement));

    if (STATUS_CODE_SUCCESS != frameworkStatusCode)
        return frameworkStatusCode;

    const StatusCode pluginStatusCode(this->ReadPluginSettings(pRootElement));

    if (STATUS_CODE_SUCCESS != pluginStatusCode)
        return pluginStatusCode;

    // Only algorithm elements directly under the root become top-level, and their order in the
    // file is the order in which ProcessEvent runs them.
    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement("algorithm"); pXmlElement;
         pXmlElement = pXmlElement->NextSiblingElement("algorithm"))
    {
        std::string instanceName;
        const StatusCode statusCode(this->CreateAlgorithm(pXmlElement, instanceName));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;

        // The lookup cannot fail: a successful CreateAlgorithm has just entered this name. The
        // list holds plain pointers, while m_algorithms owns the objects.
        m_topLevelAlgorithms.push_back(m_algorithmsByName.at(instanceName));
    }

    // Reached only when every stage succeeded; ProcessEvent refuses to run without it.
    m_isConfigured = true;
    return STATUS_CODE_SUCCESS;
}

// Refuses any unknown element under the root before reading a value, so a misspelt switch is an
// error and not silently ignored. The list also names the elements that the plugin and algorithm
// stages read, so a new root element has to be added here whichever method reads it.
StatusCode KestovaImpl::ReadFrameworkSettings(const TiXmlElement *const pRootElement)
{
    static const std::vector<std::string> knownElements{"IsMonitoringEnabled", "ShouldDisplayAlgorithmInfo",
        "MonitoringOutputDirectory", "SeedRandomEnginesPerEvent", "PseudoLayerPlugin", "EnergyCorrectionPlugin", "ParticleIdPlugin",
        "ElectromagneticEnergyCorrections", "HadronicEnergyCorrections", "MuonParticleId", "algorithm"};

    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        bool isKnown(false);

        for (const std::string &knownElement : knownElements)
            isKnown = isKnown || (knownElement == pXmlElement->ValueStr());

        if (!isKnown)
            return this->ConfigurationError(pXmlElement, "unknown element", STATUS_CODE_INVALID_PARAMETER);
    }

    const TiXmlHandle rootHandle(const_cast<TiXmlElement *>(pRootElement));

    const std::pair<const char *, bool *> switches[]{{"IsMonitoringEnabled", &m_settings.m_isMonitoringEnabled},
        {"ShouldDisplayAlgorithmInfo", &m_settings.m_shouldDisplayAlgorithmInfo},
        {"SeedRandomEnginesPerEvent", &m_settings.m_shouldSeedRandomEnginesPerEvent}};

    for (const auto &[key, pTarget] : switches)
    {
        bool &target(*pTarget);

        // Only STATUS_CODE_FAILURE, a value that cannot be read, refuses the file. Other codes
        // pass, so a switch that is absent does not stop the configuration.
        if (STATUS_CODE_FAILURE == XmlHelper::ReadValue(rootHandle, key, target))
            return this->ConfigurationError(rootHandle.FirstChildElement(key).ToElement(), "expected true, false, 1 or 0", STATUS_CODE_FAILURE);
    }

    if (const TiXmlElement *const pDirectoryElement = pRootElement->FirstChildElement("MonitoringOutputDirectory"))
    {
        const char *const pText(pDirectoryElement->GetText());

        // GetText gives null for an element without text, and a std::string cannot be made from
        // null, so that test has to come first. When the element itself is absent, the setting is
        // left as it was.
        if (!pText || std::string(pText).empty())
            return this->ConfigurationError(pDirectoryElement, "expected a folder name", STATUS_CODE_INVALID_PARAMETER);

        m_settings.m_monitoringOutputDirectory = pText;
    }

    return STATUS_CODE_SUCCESS;
}

// Works in two passes. The first matches the elements to registered plugins and refuses bad ones
// before any plugin has been touched. The second adopts, configures and initialises every
// registered plugin, named in the file or not. Only then does ChoosePlugins pick those that the
// framework will use.
StatusCode KestovaImpl::ReadPluginSettings(const TiXmlElement *const pRootElement)
{
    static const std::map<std::string, PluginKind> settingsElements{{"PseudoLayerPlugin", PluginKind::PseudoLayer},
        {"EnergyCorrectionPlugin", PluginKind::EnergyCorrection}, {"ParticleIdPlugin", PluginKind::ParticleId}};

    std::map<std::string, const TiXmlElement *> settingsByName;

    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        const auto kindIter(settingsElements.find(pXmlElement->ValueStr()));

        if (settingsElements.end() == kindIter)
            continue;

        const char *const pType(pXmlElement->Attribute("type"));
        // An element without a type attribute is treated like an unknown name, because find must
        // not be given a null pointer.
        const auto pluginIter(pType ? m_plugins.find(pType) : m_plugins.end());

        if (m_plugins.end() == pluginIter)
            return this->ConfigurationError(pXmlElement, "no plugin of that name is registered", STATUS_CODE_NOT_FOUND);

        // This check is what makes the cast to PseudoLayerPlugin below valid, since the map stores
        // only a Process.
        if (pluginIter->second.m_kind != kindIter->second)
            return this->ConfigurationError(pXmlElement, "the plugin of that name is of another kind", STATUS_CODE_INVALID_PARAMETER);

        // The emplace fails if the name already has an element, which is how a second element for
        // the same plugin is found.
        if (!settingsByName.emplace(pType, pXmlElement).second)
            return this->ConfigurationError(pXmlElement, "the plugin is configured twice", STATUS_CODE_ALREADY_PRESENT);

        // For this kind the settings element also chooses the plugin; the other kinds are chosen
        // by elements of their own in ChoosePlugins. A repeated name was caught above, so what
        // arrives here is a second, differently named plugin.
        if ((PluginKind::PseudoLayer == kindIter->second) && m_pluginManager.m_pPseudoLayerPlugin)
            return this->ConfigurationError(pXmlElement, "only one pseudo-layer plugin can be chosen", STATUS_CODE_ALREADY_PRESENT);

        if (PluginKind::PseudoLayer == kindIter->second)
            m_pluginManager.m_pPseudoLayerPlugin = static_cast<const PseudoLayerPlugin *>(pluginIter->second.m_pPlugin.get());
    }

    // Every registered plugin is adopted and configured, with an empty element when the configuration has none for it.
    TiXmlElement emptyElement("plugin");

    // The map runs in the order of names, not of registration. Each plugin is read and initialised
    // before the next is adopted, so an Initialize cannot count on plugins with later names being
    // ready.
    for (auto &nameAndPlugin : m_plugins)
    {
        const auto settingsIter(settingsByName.find(nameAndPlugin.first));
        const TiXmlElement *const pXmlElement((settingsByName.end() == settingsIter) ? &emptyElement : settingsIter->second);
        Process &plugin(*nameAndPlugin.second.m_pPlugin);
        // Adoption comes before ReadSettings, so the plugin can already reach its instance while
        // it is being configured. A plugin has a single instance, hence the same string for type
        // and name.
        this->Adopt(plugin, nameAndPlugin.first, nameAndPlugin.first);

        std::string failureDetail;
        const StatusCode readStatusCode(this->ReadProcessSettings(plugin, *pXmlElement, "plugin \"" + nameAndPlugin.first + "\"", failureDetail));

        if (STATUS_CODE_SUCCESS != readStatusCode)
        {
            // The stand-by empty element has no place in the file, so null is passed and the
            // message names the plugin only.
            return this->ConfigurationError(pXmlElement == &emptyElement ? nullptr : pXmlElement,
                "plugin \"" + nameAndPlugin.first + "\": ReadSettings returned " + StatusCodeToString(readStatusCode) + failureDetail,
                readStatusCode);
        }

        const StatusCode initializeStatusCode(plugin.Initialize());

        if (STATUS_CODE_SUCCESS != initializeStatusCode)
        {
            return this->ConfigurationError(nullptr,
                "plugin \"" + nameAndPlugin.first + "\": Initialize returned " + StatusCodeToString(initializeStatusCode), initializeStatusCode);
        }
    }

    return this->ChoosePlugins(pRootElement);
}

// Fills the two correction chains and the muon plugin from elements that are each optional; a
// missing one leaves its chain empty or its pointer unset. The pointers refer to plugins owned by
// m_plugins, and EndRun clears them before it destroys those.
StatusCode KestovaImpl::ChoosePlugins(const TiXmlElement *const pRootElement)
{
    if (const TiXmlElement *const pXmlElement = pRootElement->FirstChildElement("ElectromagneticEnergyCorrections"))
    {
        const StatusCode statusCode(this->ReadPluginChain(pXmlElement, m_pluginManager.m_energyCorrections.m_electromagneticChain));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    if (const TiXmlElement *const pXmlElement = pRootElement->FirstChildElement("HadronicEnergyCorrections"))
    {
        const StatusCode statusCode(this->ReadPluginChain(pXmlElement, m_pluginManager.m_energyCorrections.m_hadronicChain));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    if (const TiXmlElement *const pXmlElement = pRootElement->FirstChildElement("MuonParticleId"))
    {
        StringVector names;
        XmlHelper::TokenizeString(pXmlElement->GetText() ? pXmlElement->GetText() : "", names, " ");

        // Exactly one name is accepted: an empty element gives none and "A B" gives two, and both
        // are refused.
        if (1 != names.size())
            return this->ConfigurationError(pXmlElement, "expected the name of one particle-id plugin", STATUS_CODE_INVALID_PARAMETER);

        const auto pluginIter(m_plugins.find(names.front()));

        // A plugin of another kind is reported as not registered. Without the kind test the cast
        // below could turn a different class into a ParticleIdPlugin.
        if ((m_plugins.end() == pluginIter) || (PluginKind::ParticleId != pluginIter->second.m_kind))
            return this->ConfigurationError(pXmlElement, "no particle-id plugin \"" + names.front() + "\" is registered", STATUS_CODE_NOT_FOUND);

        m_pluginManager.m_particleId.m_pMuonPlugin = static_cast<const ParticleIdPlugin *>(pluginIter->second.m_pPlugin.get());
    }

    return STATUS_CODE_SUCCESS;
}

// Appends the plugins in the order in which the text names them, so "A B" gives A, then B. Empty
// text is accepted and adds nothing. A name given twice is added twice, and one plugin may stand
// in both chains. If a later name is unknown, the earlier ones stay in the chain, but the whole
// configuration is refused.
StatusCode KestovaImpl::ReadPluginChain(const TiXmlElement *const pXmlElement, std::vector<const EnergyCorrectionPlugin *> &chain)
{
    StringVector names;
    XmlHelper::TokenizeString(pXmlElement->GetText() ? pXmlElement->GetText() : "", names, " ");

    for (const std::string &name : names)
    {
        const auto pluginIter(m_plugins.find(name));

        if ((m_plugins.end() == pluginIter) || (PluginKind::EnergyCorrection != pluginIter->second.m_kind))
            return this->ConfigurationError(pXmlElement, "no energy-correction plugin \"" + name + "\" is registered", STATUS_CODE_NOT_FOUND);

        chain.push_back(static_cast<const EnergyCorrectionPlugin *>(pluginIter->second.m_pPlugin.get()));
    }

    return STATUS_CODE_SUCCESS;
}

// Gives a process its link to the instance and its names. It has to come before ReadSettings and
// Initialize, since code called from there finds the instance through this link.
void KestovaImpl::Adopt(Process &process, const std::string &type, const std::string &instanceName) const
{
    process.m_pKestova = &m_kestova;
    process.m_type = type;
    process.m_instanceName = instanceName;
}

// Uses the name attribute as it stands, or else numbers the type: two unnamed elements of type T
// give T_1 and T_2. A named element does not advance the count, and algorithms and tools of the
// same type name share it. The result may therefore equal a name given explicitly; CreateAlgorithm
// checks for that.
std::string KestovaImpl::MakeInstanceName(const TiXmlElement *const pXmlElement, const std::string &type)
{
    if (const char *const pName = pXmlElement->Attribute("name"))
        return pName;

    return type + "_" + std::to_string(++m_nInstancesByType[type]);
}

// Reads one process's settings and finds the elements that none of them used. On success these
// become warnings and do not stop the configuration. On failure failureDetail gets text for the
// caller's message, starting with ": " so that it can be appended directly, or stays empty when
// the audit has nothing to tell.
StatusCode KestovaImpl::ReadProcessSettings(Process &process, const TiXmlElement &xmlElement, const std::string &owner,
    std::string &failureDetail)
{
    // The audit must exist before ReadSettings is called, because it reports on what happens
    // during that call.
    SettingsAudit settingsAudit(xmlElement);
    const StatusCode statusCode(process.ReadSettings(TiXmlHandle(const_cast<TiXmlElement *>(&xmlElement))));
    const std::vector<const TiXmlElement *> unreadElements(settingsAudit.GetUnreadElements());

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        const std::string description(settingsAudit.DescribeFailure(statusCode));

        if (description.empty())
            return statusCode;

        failureDetail = ": " + description;

        // A setting that is missing may stand there under another name.
        if (STATUS_CODE_NOT_FOUND == statusCode)
        {
            for (const TiXmlElement *const pUnreadElement : unreadElements)
                failureDetail += "; no setting reads <" + pUnreadElement->ValueStr() + "> at line " + std::to_string(pUnreadElement->Row());
        }

        return statusCode;
    }

    for (const TiXmlElement *const pUnreadElement : unreadElements)
    {
        m_configurationWarnings.push_back(m_configurationFileName + ": line " + std::to_string(pUnreadElement->Row()) + ": <" +
            pUnreadElement->ValueStr() + ">: no setting of " + owner + " reads it; it is ignored");
    }

    return STATUS_CODE_SUCCESS;
}

// Makes an algorithm, stores it, and only then configures it. An algorithm whose ReadSettings or
// Initialize fails therefore stays in m_algorithms and m_algorithmsByName until EndRun, but the
// error returned here keeps a top-level one from ever running.
StatusCode KestovaImpl::CreateAlgorithm(const TiXmlElement *const pXmlElement, std::string &instanceName)
{
    const char *const pType(pXmlElement->Attribute("type"));

    if (!pType)
        return this->ConfigurationError(pXmlElement, "an algorithm needs a type attribute", STATUS_CODE_INVALID_PARAMETER);

    const auto factoryIter(m_algorithmFactories.find(pType));

    if (m_algorithmFactories.end() == factoryIter)
        return this->ConfigurationError(pXmlElement, "no algorithm of that type is registered", STATUS_CODE_NOT_FOUND);

    instanceName = this->MakeInstanceName(pXmlElement, pType);

    // Checked before the factory is called, so a duplicate name costs no object. It also covers a
    // generated name that meets an explicit one, such as T_1.
    if (m_algorithmsByName.count(instanceName) > 0)
        return this->ConfigurationError(pXmlElement, "an algorithm named \"" + instanceName + "\" already exists", STATUS_CODE_ALREADY_PRESENT);

    std::unique_ptr<Algorithm> pAlgorithm(factoryIter->second->CreateAlgorithm());

    if (!pAlgorithm)
        return this->ConfigurationError(pXmlElement, "the factory made no algorithm", STATUS_CODE_FAILURE);

    // The reference is taken while pAlgorithm still owns the object. The pointer is empty after
    // the move into m_algorithms, but the object stays where it is.
    Algorithm &algorithm(*pAlgorithm);
    this->Adopt(algorithm, pType, instanceName);
    // Entered before ReadSettings runs, so the name is already taken for any further algorithm
    // created during that call.
    m_algorithmsByName.emplace(instanceName, pAlgorithm.get());
    m_algorithms.push_back(std::move(pAlgorithm));

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    // Follows how far the work has got, so that the message can say whether ReadSettings or
    // Initialize failed.
    std::string stage("ReadSettings");
    std::string failureDetail;

    try
    {
        statusCode = this->ReadProcessSettings(
            algorithm, *pXmlElement, "algorithm \"" + instanceName + "\" (type " + pType + ")", failureDetail);

        if (STATUS_CODE_SUCCESS == statusCode)
        {
            stage = "Initialize";
            statusCode = algorithm.Initialize();
        }
    }
    catch (const StatusCodeException &exception)
    {
        // Only a thrown status is turned into a configuration error here. Running out of memory
        // passes through to ReadSettings, which reports it for the whole configuration.
        statusCode = exception.GetStatusCode();
        stage += " threw StatusCodeException";
    }

    if (STATUS_CODE_SUCCESS != statusCode)
        return this->ConfigurationError(pXmlElement, stage + " returned " + StatusCodeToString(statusCode) + failureDetail, statusCode);

    return STATUS_CODE_SUCCESS;
}

// Reports through AddConfigurationDetail and a status, not through ConfigurationError: the detail
// waits until the error of the process that wanted the tool is written. pAlgorithmTool is set only
// on success, and the caller does not own the tool.
StatusCode KestovaImpl::CreateAlgorithmTool(const TiXmlElement *const pXmlElement, AlgorithmTool *&pAlgorithmTool)
{
    const char *const pType(pXmlElement->Attribute("type"));
    const auto factoryIter(pType ? m_algorithmToolFactories.find(pType) : m_algorithmToolFactories.end());

    if (m_algorithmToolFactories.end() == factoryIter)
    {
        this->AddConfigurationDetail(Describe(pXmlElement) + ": no algorithm tool of that type is registered");
        return STATUS_CODE_NOT_FOUND;
    }

    std::unique_ptr<AlgorithmTool> pTool(factoryIter->second->CreateAlgorithmTool());

    if (!pTool)
        return STATUS_CODE_FAILURE;

    this->Adopt(*pTool, pType, this->MakeInstanceName(pXmlElement, pType));
    AlgorithmTool &tool(*pTool);
    // Stored before it is configured, like an algorithm, so the framework owns the tool even if
    // its settings are refused. Unlike algorithm names, tool names are not checked for duplicates.
    m_algorithmTools.push_back(std::move(pTool));

    std::string failureDetail;
    StatusCode statusCode(this->ReadProcessSettings(
        tool, *pXmlElement, "tool \"" + tool.GetInstanceName() + "\" (type " + pType + ")", failureDetail));

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = tool.Initialize();

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        this->AddConfigurationDetail(Describe(pXmlElement) + ": " + StatusCodeToString(statusCode) + failureDetail);
        return statusCode;
    }

    pAlgorithmTool = &tool;
    return STATUS_CODE_SUCCESS;
}

// Every manager gets a scope at the same time, so their depths stay equal to m_scopeDepth. Each
// call needs one CloseScope, made by RunAlgorithm or, after memory ran out, by ResetEvent.
void KestovaImpl::OpenScope()
{
    ++m_scopeDepth;
    m_caloHitManager.PushScope();
    m_trackManager.PushScope();
    m_mcParticleManager.PushScope();
    m_clusterManager.PushScope();
    m_vertexManager.PushScope();
    m_pfoManager.PushScope();
}

void KestovaImpl::CloseScope()
{
    // Pfos first: their deletion releases the clusters and vertices they hold.
    m_pfoManager.PopScope();
    m_vertexManager.PopScope();
    // Clusters go before hits for the same reason: their deletion hook writes to the hits.
    m_clusterManager.PopScope();
    m_mcParticleManager.PopScope();
    m_trackManager.PopScope();
    m_caloHitManager.PopScope();
    --m_scopeDepth;
}

// Runs one algorithm in a new scope and turns what it throws into a status and a message. Calls
// nest when an algorithm runs a daughter: the depth is 1 for a top-level algorithm and 2 for its
// daughter. Except when memory runs out, a transaction left open is rolled back, the scope closed
// and the outer algorithm restored, whatever the outcome.
StatusCode KestovaImpl::RunAlgorithm(Algorithm &algorithm)
{
    // Refusals from earlier algorithms are not this one's; a daughter's is its parent's to tell too.
    if (0 == m_scopeDepth)
        m_contentRefusal.clear();

    this->OpenScope();
    Algorithm *const pOuterAlgorithm(m_pRunningAlgorithm);
    m_pRunningAlgorithm = &algorithm;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    std::string failure;

    try
    {
        statusCode = algorithm.Run();
    }
    catch (const StatusCodeException &exception)
    {
        statusCode = exception.GetStatusCode();
        failure = "threw StatusCodeException " + exception.ToString();

        // An exception can carry the success code; it is changed here so that a throw is not taken
        // for a normal return.
        if (STATUS_CODE_SUCCESS == statusCode)
            statusCode = STATUS_CODE_FAILURE;
    }
    catch (const std::bad_alloc &)
    {
        // Nothing here can be done without memory: ProcessEvent releases the event first (OutOfMemory).
        throw;
    }
    catch (const std::exception &exception)
    {
        statusCode = STATUS_CODE_FAILURE;
        failure = std::string("threw ") + exception.what();
    }
    catch (...)
    {
        statusCode = STATUS_CODE_FAILURE;
        failure = "threw an unknown exception";
    }

    // Before the scope closes: the transaction's lists belong to it, and the originals may go back into one of them.
    const std::string rolledBackKind(m_transactionManager.RollBackLeftOpen(m_scopeDepth));

    // An open transaction turns a successful run into STATUS_CODE_NOT_ALLOWED, while a run that
    // had already failed keeps its own code. For a kind "X" after a success, the text becomes
    // "left a X open; its open X was rolled back".
    if (!rolledBackKind.empty())
    {
        if (STATUS_CODE_SUCCESS == statusCode)
        {
            statusCode = STATUS_CODE_NOT_ALLOWED;
            failure = "left a " + rolledBackKind + " open";
        }

        failure = (failure.empty() ? "returned " + StatusCodeToString(statusCode) : failure) + "; its open " + rolledBackKind +
            " was rolled back";
    }

    this->CloseScope();
    m_pRunningAlgorithm = pOuterAlgorithm;

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // The noted refusal is added only if its code equals the final status. An algorithm may
        // have coped with a refusal and failed later for another reason, which the refusal would
        // not explain. If a parent fails as well, its message replaces its daughter's.
        m_lastErrorMessage = "algorithm \"" + algorithm.GetInstanceName() + "\" (type " + algorithm.GetType() + ") " +
            (failure.empty() ? "returned " + StatusCodeToString(statusCode) : failure) +
            ((!m_contentRefusal.empty() && (m_contentRefusalCode == statusCode)) ? " (" + m_contentRefusal + ")" : "");
    }

    return statusCode;
}

// Gives null for an unknown name, and for every name after EndRun, which empties the map. The
// algorithm still belongs to m_algorithms.
Algorithm *KestovaImpl::FindAlgorithm(const std::string &instanceName) const
{
    const auto iter(m_algorithmsByName.find(instanceName));
    return (m_algorithmsByName.end() == iter) ? nullptr : iter->second;
}

StatusCode KestovaImpl::RunAlgorithmByName(const std::string &instanceName)
{
    Algorithm *const pAlgorithm(this->FindAlgorithm(instanceName));

    if (!pAlgorithm)
        return STATUS_CODE_NOT_FOUND;

    return this->RunAlgorithm(*pAlgorithm);
}

// Stops at the first algorithm that fails. The event's objects stay after the call, on success or
// failure, until ResetEvent; only running out of memory releases them here. With no top-level
// algorithms the event succeeds.
StatusCode KestovaImpl::ProcessEvent()
{
    // A refused configuration may have left some algorithms made; none of them runs.
    if (m_isRunEnded || !m_isConfigured)
    {
        m_lastErrorMessage = m_isRunEnded ? "the run has ended"
                                          : (m_hasReadSettings ? "the run configuration was refused" : "the run configuration has not been read");
        return STATUS_CODE_NOT_ALLOWED;
    }

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    bool isOutOfMemory(false);

    try
    {
        for (Algorithm *const pAlgorithm : m_topLevelAlgorithms)
        {
            statusCode = this->RunAlgorithm(*pAlgorithm);

            if (STATUS_CODE_SUCCESS != statusCode)
                break;
        }
    }
    catch (const std::bad_alloc &)
    {
        // Only noted here, so that the counters below still advance and the release happens after
        // the handler has been left.
        isOutOfMemory = true;
    }

    ++m_nEventsProcessed;
    ++m_eventNumber;
    return isOutOfMemory ? this->OutOfMemory() : statusCode;
}

// RunAlgorithm passes bad_alloc on without restoring m_pRunningAlgorithm, so after a throw from
// Run the pointer still names the innermost algorithm, a daughter and not its parent.
StatusCode KestovaImpl::OutOfMemory()
{
    // The event's objects are what filled the memory; once they are gone the run can be ended in the normal way.
    const Algorithm *const pAlgorithm(m_pRunningAlgorithm);
    m_pRunningAlgorithm = nullptr;
    (void)this->ResetEvent();
    // The algorithm can still be named, since ResetEvent releases event objects and leaves the
    // processes alone.
    m_lastErrorMessage = "algorithm \"" + pAlgorithm->GetInstanceName() + "\" (type " + pAlgorithm->GetType() +
        ") ran out of memory (std::bad_alloc); the event's objects have been released";
    return STATUS_CODE_FAILURE;
}

// Empties the event from the outside in: transactions, then any open scopes, then the managers.
// The configuration and the event counters are not touched.
StatusCode KestovaImpl::ResetEvent()
{
    m_transactionManager.ResetEvent();

    // Scopes are still open here after memory ran out, because RunAlgorithm then leaves without
    // closing its own; two nested runs leave a depth of 2.
    while (m_scopeDepth > 0)
        this->CloseScope();

    // Pfos, then vertices and clusters, then hits: each deletion hook needs the objects it gives
    // back to exist still.
    m_pfoManager.ResetEvent();
    m_vertexManager.ResetEvent();
    m_clusterManager.ResetEvent();
    m_mcParticleManager.ResetEvent();
    m_trackManager.ResetEvent();
    m_caloHitManager.ResetEvent();
    return STATUS_CODE_SUCCESS;
}

// Releases everything in order of use: the event's objects, then algorithms, tools and finally
// plugins. Later calls return success and do nothing, and the instance cannot be configured or run
// again.
StatusCode KestovaImpl::EndRun()
{
    if (m_isRunEnded)
        return STATUS_CODE_SUCCESS;

    // Set before the clean-up, so registration, reading and event processing are refused from here
    // on.
    m_isRunEnded = true;
    (void)this->ResetEvent();

    // Later processes may use earlier ones while they go (a parent its daughters and tools), so the newest go first.
    while (!m_algorithms.empty())
        m_algorithms.pop_back();

    // Both containers hold plain pointers to the algorithms just deleted, so they are emptied at
    // once.
    m_algorithmsByName.clear();
    m_topLevelAlgorithms.clear();

    // Tools outlast the algorithms, which may hold the plain pointers that CreateAlgorithmTool
    // gave them.
    while (!m_algorithmTools.empty())
        m_algorithmTools.pop_back();

    // The plugin manager only points into m_plugins, so its pointers and chains are cleared before
    // the plugins are destroyed.
    m_pluginManager.m_pPseudoLayerPlugin = nullptr;
    m_pluginManager.m_particleId.m_pMuonPlugin = nullptr;
    m_pluginManager.m_energyCorrections.m_electromagneticChain.clear();
    m_pluginManager.m_energyCorrections.m_hadronicChain.clear();
    m_plugins.clear();
    return STATUS_CODE_SUCCESS;
}

// Builds a hit, gives it its pseudo-layer and hands it to the manager. pCaloHit is written only
// once the manager has accepted the hit, so on a refusal the caller's pointer is unchanged.
StatusCode KestovaImpl::CreateCaloHit(const object_creation::CaloHitParameters &parameters, const CaloHit *&pCaloHit,
    const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory)
{
    const CaloHit *pNewCaloHit(nullptr);

    try
    {
        const StatusCode statusCode(factory.Create(parameters, pNewCaloHit));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            // A factory may return a failure and still have handed over an object; deleting a null
            // pointer does nothing.
            delete pNewCaloHit;
            return statusCode;
        }
    }
    catch (const StatusCodeException &exception)
    {
        return exception.GetStatusCode();
    }

    if (!pNewCaloHit)
        return STATUS_CODE_FAILURE;

    // Owned from here on, before the plugin is called, so a throw from GetPseudoLayer cannot leak
    // the hit.
    std::unique_ptr<CaloHit> pOwnedCaloHit(const_cast<CaloHit *>(pNewCaloHit));
    const PseudoLayerPlugin *const pPseudoLayerPlugin(m_pluginManager.m_pPseudoLayerPlugin);
    // Without a chosen plugin the hit's own layer serves: a hit in layer 7 gets pseudo-layer 7.
    ObjectAccess::SetPseudoLayer(pNewCaloHit,
        pPseudoLayerPlugin ? pPseudoLayerPlugin->GetPseudoLayer(pNewCaloHit->GetPositionVector()) : pNewCaloHit->GetLayer());

    const StatusCode statusCode(m_caloHitManager.Adopt(std::move(pOwnedCaloHit)));

    if (STATUS_CODE_SUCCESS == statusCode)
        pCaloHit = pNewCaloHit;

    return statusCode;
}

namespace
{

/// Builds an object through a factory, turning a thrown status into a returned one; the caller owns the result.
template <typename PARAMETERS, typename OBJECT>
StatusCode Build(const ObjectFactory<PARAMETERS, OBJECT> &factory, const PARAMETERS &parameters, std::unique_ptr<OBJECT> &pObject)
{
    const OBJECT *pNewObject(nullptr);
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    try
    {
        statusCode = factory.Create(parameters, pNewObject);
    }
    catch (const StatusCodeException &exception)
    {
        statusCode = exception.GetStatusCode();
    }

    // Takes over whatever the factory handed back, even along with a failure, so that the reset
    // below can delete it.
    pObject.reset(const_cast<OBJECT *>(pNewObject));

    // A factory that reports success but makes nothing counts as failed, so callers can use the
    // object after a success without testing it.
    if ((STATUS_CODE_SUCCESS == statusCode) && !pObject)
        statusCode = STATUS_CODE_FAILURE;

    if (STATUS_CODE_SUCCESS != statusCode)
        pObject.reset();

    return statusCode;
}

} // namespace

StatusCode KestovaImpl::CreateTrack(const object_creation::TrackParameters &parameters, const Track *&pTrack,
    const ObjectFactory<object_creation::TrackParameters, Track> &factory)
{
    std::unique_ptr<Track> pNewTrack;
    const StatusCode statusCode(Build(factory, parameters, pNewTrack));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pTrack = pNewTrack.get();
    return m_trackManager.Adopt(std::move(pNewTrack));
}

StatusCode KestovaImpl::CreateMCParticle(const object_creation::MCParticleParameters &parameters, const MCParticle *&pMCParticle,
    const ObjectFactory<object_creation::MCParticleParameters, MCParticle> &factory)
{
    std::unique_ptr<MCParticle> pNewMCParticle;
    const StatusCode statusCode(Build(factory, parameters, pNewMCParticle));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pMCParticle = pNewMCParticle.get();
    return m_mcParticleManager.Adopt(std::move(pNewMCParticle));
}

// Claims the hits first, then builds and adopts the cluster, and gives the hits back if any step
// fails. New clusters go only into a temporary current list that does not hold a transaction's
// originals.
StatusCode KestovaImpl::CreateCluster(const object_creation::ClusterParameters &parameters, const Cluster *&pCluster,
    const ObjectFactory<object_creation::ClusterParameters, Cluster> &factory)
{
    if (!m_clusterManager.IsCurrentListTemporary() || m_transactionManager.IsOriginalsList(m_clusterManager.GetCurrentListName()))
        return STATUS_CODE_NOT_ALLOWED;

    // A cluster needs at least one hit, one isolated hit or a track; a track alone is enough.
    if (parameters.m_caloHitList.empty() && parameters.m_isolatedCaloHitList.empty() && !parameters.m_pTrack.IsInitialized())
        return STATUS_CODE_INVALID_PARAMETER;

    // Every hit must be available, and named once: mark them as they are checked, and undo on refusal.
    CaloHitList claimedCaloHits;
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    // Both lists go through the same marking, so a hit named in both is caught as well: the first
    // list makes it unavailable, and the second then finds it so and returns
    // STATUS_CODE_NOT_ALLOWED.
    for (const CaloHitList *const pCaloHitList : {&parameters.m_caloHitList, &parameters.m_isolatedCaloHitList})
    {
        for (const CaloHit *const pCaloHit : *pCaloHitList)
        {
            if (!pCaloHit)
            {
                statusCode = STATUS_CODE_INVALID_PARAMETER;
                // Leaves the inner loop only. The other list may still be claimed, but the status
                // does not return to success, so nothing is built and the claims are undone below.
                break;
            }

            if (!ObjectAccess::IsAvailable(pCaloHit))
            {
                statusCode = STATUS_CODE_NOT_ALLOWED;
                break;
            }

            ObjectAccess::SetAvailability(pCaloHit, false);
            // Holds only hits marked by this call. The undo must not free a hit that was refused
            // because another cluster already has it.
            claimedCaloHits.push_back(pCaloHit);
        }
    }

    std::unique_ptr<Cluster> pNewCluster;

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = Build(factory, parameters, pNewCluster);

    // Read before the move below, which leaves pNewCluster empty.
    const Cluster *const pNewClusterAddress(pNewCluster.get());

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = m_clusterManager.Adopt(std::move(pNewCluster));

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        for (const CaloHit *const pCaloHit : claimedCaloHits)
            ObjectAccess::SetAvailability(pCaloHit, true);

        return statusCode;
    }

    pCluster = pNewClusterAddress;
    return STATUS_CODE_SUCCESS;
}

// Like clusters, vertices need a temporary current list. pVertex is written only after the manager
// has accepted the vertex.
StatusCode KestovaImpl::CreateVertex(const object_creation::VertexParameters &parameters, const Vertex *&pVertex,
    const ObjectFactory<object_creation::VertexParameters, Vertex> &factory)
{
    if (!m_vertexManager.IsCurrentListTemporary())
        return STATUS_CODE_NOT_ALLOWED;

    std::unique_ptr<Vertex> pNewVertex;
    const StatusCode statusCode(Build(factory, parameters, pNewVertex));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    const Vertex *const pNewVertexAddress(pNewVertex.get());
    const StatusCode adoptStatusCode(m_vertexManager.Adopt(std::move(pNewVertex)));

    if (STATUS_CODE_SUCCESS == adoptStatusCode)
        pVertex = pNewVertexAddress;

    return adoptStatusCode;
}

// Checks everything before it marks anything, so a refusal has nothing to undo, unlike in
// CreateCluster. Empty cluster and vertex lists are accepted.
StatusCode KestovaImpl::CreatePfo(const object_creation::ParticleFlowObjectCreation &parameters, const ParticleFlowObject *&pPfo,
    const ObjectFactory<object_creation::ParticleFlowObjectCreation, ParticleFlowObject> &factory)
{
    if (!m_pfoManager.IsCurrentListTemporary())
        return STATUS_CODE_NOT_ALLOWED;

    for (const Cluster *const pCluster : parameters.m_clusterList)
    {
        // Asked first, so that IsAvailable is called only for a cluster that the manager holds.
        if (!m_clusterManager.Holds(pCluster))
            return STATUS_CODE_NOT_FOUND;

        if (!ObjectAccess::IsAvailable(pCluster))
            return STATUS_CODE_NOT_ALLOWED;
    }

    for (const Vertex *const pVertex : parameters.m_vertexList)
    {
        if (!m_vertexManager.Holds(pVertex))
            return STATUS_CODE_NOT_FOUND;

        if (!ObjectAccess::IsAvailable(pVertex))
            return STATUS_CODE_NOT_ALLOWED;
    }

    // The loop above marks nothing, so a cluster named twice passes it and has to be found here.
    // Comparing each entry with the earlier ones covers every pair once: in A, B, A the repeat
    // shows at i = 2, j = 0.
    for (std::size_t i = 0; i < parameters.m_clusterList.size(); ++i)
    {
        for (std::size_t j = 0; j < i; ++j)
        {
            if (parameters.m_clusterList[i] == parameters.m_clusterList[j])
                return STATUS_CODE_INVALID_PARAMETER;
        }
    }

    for (std::size_t i = 0; i < parameters.m_vertexList.size(); ++i)
    {
        for (std::size_t j = 0; j < i; ++j)
        {
            if (parameters.m_vertexList[i] == parameters.m_vertexList[j])
                return STATUS_CODE_INVALID_PARAMETER;
        }
    }

    std::unique_ptr<ParticleFlowObject> pNewPfo;
    const StatusCode statusCode(Build(factory, parameters, pNewPfo));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    const ParticleFlowObject *const pNewPfoAddress(pNewPfo.get());
    const StatusCode adoptStatusCode(m_pfoManager.Adopt(std::move(pNewPfo)));

    if (STATUS_CODE_SUCCESS != adoptStatusCode)
        return adoptStatusCode;

    // Marked only after adoption, and from the pfo's own lists, the same ones that the deletion
    // hook later goes through to release them.
    for (const Cluster *const pCluster : pNewPfoAddress->GetClusterList())
        ObjectAccess::SetAvailability(pCluster, false);

    for (const Vertex *const pVertex : pNewPfoAddress->GetVertexList())
        ObjectAccess::SetAvailability(pVertex, false);

    pPfo = pNewPfoAddress;
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
