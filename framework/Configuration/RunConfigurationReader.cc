/*
 * Turns the XML text of a run configuration into settings, plugins, algorithms and tools that are
 * ready to run. ReadSettings admits one reading; ReadConfiguration then checks and parses the text
 * and handles framework settings, plugins and top-level algorithms in that order, stopping at the
 * first error. Errors pass through ConfigurationError, which adds the details collected by nested
 * calls. Readings of each process are audited, which yields warnings and the list names that
 * CheckListNames compares afterwards. The reader owns the algorithms and tools, the registry the
 * plugins, and DeleteProcesses lets all of them go.
 */
#include "Configuration/RunConfigurationReader.h"

#include "Helpers/XmlHelper.h"

// Up to the instance: the algorithms, tools and plugins read from the configuration are adopted by it.
#include "Configuration/NearestName.h"
#include "Configuration/SettingsAudit.h"
#include "Configuration/XmlLimits.h"
#include "Configuration/XmlParsing.h"
#include "Instance/KestovaImpl.h"

#include <algorithm>
#include <new>
#include <sstream>

namespace kestova
{

namespace
{

/// Why a text in which the XML parser found no markup at all is not XML: what it begins with, and where.
std::string DescribeNonXmlText(const std::string &xmlText)
{
    static const std::string BYTE_ORDER_MARK("\xEF\xBB\xBF");
    static const std::size_t N_CHARACTERS_SHOWN(16);
    // A leading byte order mark is skipped so that it is not reported as the beginning of the
    // text. For a text shorter than the mark, compare looks only at what is there and finds a
    // difference, so the start stays 0.
    const std::size_t textStart((0 == xmlText.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK)) ? BYTE_ORDER_MARK.size() : 0);
    const std::size_t start(xmlText.find_first_not_of(" \t\r\n", textStart));

    if (std::string::npos == start)
        return "not an XML file: it holds only white space";

    std::ostringstream shown;

    // Stops at 16 bytes, at the end of the text or at a line break, whichever comes first, which
    // keeps the message on one line.
    for (std::size_t i = start; (i < xmlText.size()) && (i < start + N_CHARACTERS_SHOWN) && ('\n' != xmlText[i]); ++i)
    {
        // Plain char may be signed; without the cast a byte above 0x7F could become negative and
        // index HEX_DIGITS out of range.
        const unsigned char character(static_cast<unsigned char>(xmlText[i]));

        // Backslash and double quote are escaped along with the unprintable bytes, because the
        // message quotes the text and uses \x itself. A byte 0x89 is shown as \x89: the high half
        // 8 first, then 9.
        if ((character >= 0x20) && (character < 0x7F) && (character != '\\') && (character != '"'))
        {
            shown << xmlText[i];
        }
        else
        {
            static const char *const HEX_DIGITS("0123456789abcdef");
            shown << "\\x" << HEX_DIGITS[character >> 4] << HEX_DIGITS[character & 0xF];
        }
    }

    const std::size_t line(1 + static_cast<std::size_t>(std::count(xmlText.begin(), xmlText.begin() + start, '\n')));
    return "not an XML file: it begins with \"" + shown.str() + "\" at line " + std::to_string(line) +
           ", where XML begins with \"<\"";
}

/// Settings that name lists follow the naming of the content: the key of a list name ends in "ListName"
/// ("RequestedCaloHitListName"), and that of a list the algorithm saves in "OutputListName".
bool IsListNameSetting(const std::string &name)
{
    const std::string suffix("ListName");
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // name. For "RequestedCaloHitListName" it compares from 24 - 8 = 16. The bare key "ListName"
    // does not count, as the name has to be longer than the ending.
    return (name.size() > suffix.size()) && (0 == name.compare(name.size() - suffix.size(), suffix.size(), suffix));
}

bool IsSavedListNameSetting(const std::string &name)
{
    const std::string suffix("OutputListName");
    // Unlike the test above, this one accepts the ending alone, so a setting called just
    // "OutputListName" is a saved list. Every name accepted here is also accepted by
    // IsListNameSetting.
    return (name.size() >= suffix.size()) && (0 == name.compare(name.size() - suffix.size(), suffix.size(), suffix));
}

} // namespace

// Keeps references only, so the four objects have to outlive the reader.
RunConfigurationReader::RunConfigurationReader(KestovaImpl &kestovaImpl, ContentRegistry &contentRegistry,
                                               KestovaSettings &settings, PluginManager &pluginManager) :
    m_kestovaImpl(kestovaImpl), m_contentRegistry(contentRegistry), m_settings(settings), m_pluginManager(pluginManager)
{
}

// Collects what nested calls know about a failure, joined by "; ", until the next
// ConfigurationError puts it in parentheses after its own message.
void RunConfigurationReader::AddConfigurationDetail(const std::string &detail)
{
    if (!m_configurationDetail.empty())
        m_configurationDetail += "; ";

    m_configurationDetail += detail;
}

// Builds "file: element: message (details)", stores it as the last error of the instance and
// returns the given status, so that callers can report and return in one statement. A null element
// leaves that part out, for errors that concern the whole file.
StatusCode RunConfigurationReader::ConfigurationError(const TiXmlElement *const pXmlElement, const std::string &message,
                                                      const StatusCode statusCode)
{
    std::ostringstream error;
    error << m_configurationFileName << ": ";

    if (pXmlElement)
        error << XmlHelper::DescribeElement(pXmlElement) << ": ";

    error << message;

    if (!m_configurationDetail.empty())
        error << " (" << m_configurationDetail << ")";

    // The details belong to this one error; left in place, they would show up again in the next
    // message.
    m_configurationDetail.clear();
    m_kestovaImpl.SetLastErrorMessage(error.str());
    return statusCode;
}

// Reports an error about a file as a whole. The name is stored first because ConfigurationError
// takes it from the member, where it also stays for later messages.
StatusCode RunConfigurationReader::FileError(const std::string &fileName, const std::string &message, const StatusCode statusCode)
{
    m_configurationFileName = fileName;
    return this->ConfigurationError(nullptr, message, statusCode);
}

// Admits a single reading per reader and none after the run has ended. The file name serves only
// the messages; the content comes in as text.
StatusCode RunConfigurationReader::ReadSettings(const std::string &xmlText, const std::string &fileName)
{
    m_configurationFileName = fileName;

    if (m_kestovaImpl.IsRunEnded() || m_hasReadSettings)
        return this->ConfigurationError(nullptr, "the run configuration has already been read", STATUS_CODE_NOT_ALLOWED);

    // Set before the reading starts, so a configuration that failed halfway cannot be read again
    // on top of the algorithms and plugins it left behind.
    m_hasReadSettings = true;

    // The parsed document, the largest thing held here, is gone by the time the message is made.
    try
    {
        // Copying the text can itself run out of memory, so it stands inside the try block.
        m_configurationText = xmlText;
        return this->ReadConfiguration(xmlText);
    }
    catch (const std::bad_alloc &)
    {
        // Only bad_alloc is turned into a status here; other exceptions go on to the caller.
        return this->ConfigurationError(nullptr, "memory ran out while the run configuration was read", STATUS_CODE_FAILURE);
    }
}

// Does the reading proper. The steps depend on one another: limits are checked on the raw text
// before the parser gets it, and the elements are visited only once the document is known to have
// the right root.
StatusCode RunConfigurationReader::ReadConfiguration(const std::string &xmlText)
{
    const std::string limitBreach(FindXmlLimitBreach(xmlText));

    if (!limitBreach.empty())
        return this->ConfigurationError(nullptr, "not a usable XML file: " + limitBreach, STATUS_CODE_FAILURE);

    TiXmlDocument document;
    {
        // The lock covers the parse alone. Afterwards the document is a local object that no other
        // thread can reach.
        const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
        document.Parse(xmlText.c_str());
    }

    // The parser calls a text without any markup an empty document.
    if (document.Error() && (TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY == document.ErrorId()))
        return this->ConfigurationError(nullptr, DescribeNonXmlText(xmlText), STATUS_CODE_FAILURE);

    if (document.Error())
    {
        std::ostringstream message;
        message << "not a readable XML file: " << document.ErrorDesc() << " at line " << document.ErrorRow() << ", column "
                << document.ErrorCol();
        return this->ConfigurationError(nullptr, message.str(), STATUS_CODE_FAILURE);
    }

    // Null when the document has no element at all, which the loop and the root test below both
    // allow for.
    const TiXmlElement *const pRootElement(document.RootElement());

    // TinyXML ends a declaration at its first ">", so the declarations inside a DOCTYPE's subset end the document
    // early, before its root element, without an error of its own.
    for (const TiXmlNode *pXmlNode = document.FirstChild(); !pRootElement && pXmlNode; pXmlNode = pXmlNode->NextSibling())
    {
        // TinyXML keeps such a declaration as an unknown node whose value lacks the opening "<",
        // hence the comparison of its first 8 characters with "!DOCTYPE". The bracket tells an
        // internal subset from a plain DOCTYPE, which falls through to the root test.
        if (pXmlNode->ToUnknown() && (0 == pXmlNode->ValueStr().compare(0, 8, "!DOCTYPE")) &&
            (std::string::npos != pXmlNode->ValueStr().find('[')))
        {
            return this->ConfigurationError(nullptr,
                                            "not a usable XML file: the DOCTYPE at line " + std::to_string(pXmlNode->Row()) +
                                                " has an internal subset (\"[...]\"), which the XML reader cannot read",
                                            STATUS_CODE_FAILURE);
        }
    }

    // The root may be null here; the null test has to stay first, and ConfigurationError then
    // names no element.
    if (!pRootElement || ("kestova" != pRootElement->ValueStr()))
        return this->ConfigurationError(pRootElement, "the root element must be <kestova>", STATUS_CODE_INVALID_PARAMETER);

    // Comes first because it also rejects unknown elements, before any plugin or algorithm has
    // been given its settings.
    const StatusCode frameworkStatusCode(this->ReadFrameworkSettings(pRootElement));

    if (STATUS_CODE_SUCCESS != frameworkStatusCode)
        return frameworkStatusCode;

    // Plugins are configured, initialised and chosen before the first algorithm is created, so
    // algorithms find them ready when they read their settings.
    const StatusCode pluginStatusCode(this->ReadPluginSettings(pRootElement));

    if (STATUS_CODE_SUCCESS != pluginStatusCode)
        return pluginStatusCode;

    // Takes only direct children of the root, in document order, which becomes the order of
    // m_topLevelAlgorithms.
    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement("algorithm"); pXmlElement;
         pXmlElement = pXmlElement->NextSiblingElement("algorithm"))
    {
        std::string instanceName;
        const StatusCode statusCode(this->CreateAlgorithm(pXmlElement, instanceName));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;

        // Appended only after the algorithm is complete. While it is being created, the size of
        // this vector is therefore its own step number: 0 for the first, 1 for the second.
        // NoteReadings relies on that.
        m_topLevelAlgorithms.push_back(m_algorithmsByName.at(instanceName));
    }

    // Reached only when every step succeeded; an early return leaves the flag as it was.
    m_isConfigured = true;
    return STATUS_CODE_SUCCESS;
}

// Checks the names of all elements below the root and then reads the framework's own settings.
// Plugin and algorithm elements are only recognised here and read later.
StatusCode RunConfigurationReader::ReadFrameworkSettings(const TiXmlElement *const pRootElement)
{
    // A new element directly below the root has to be entered here as well, or the configuration
    // is refused. The same names serve as candidates for the suggestion.
    static const std::vector<std::string> knownElements{"IsMonitoringEnabled",
                                                        "ShouldDisplayAlgorithmInfo",
                                                        "MonitoringOutputDirectory",
                                                        "SeedRandomEnginesPerEvent",
                                                        "PseudoLayerPlugin",
                                                        "EnergyCorrectionPlugin",
                                                        "ParticleIdPlugin",
                                                        "ElectromagneticEnergyCorrections",
                                                        "HadronicEnergyCorrections",
                                                        "MuonParticleId",
                                                        "algorithm"};

    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement(); pXmlElement;
         pXmlElement = pXmlElement->NextSiblingElement())
    {
        bool isKnown(false);

        for (const std::string &knownElement : knownElements)
            isKnown = isKnown || (knownElement == pXmlElement->ValueStr());

        if (!isKnown)
            return this->ConfigurationError(pXmlElement,
                                            "unknown element" + DidYouMean(pXmlElement->ValueStr(), knownElements, "<", ">"),
                                            STATUS_CODE_INVALID_PARAMETER);
    }

    // The handle takes a non-const element, though nothing here alters the document through it.
    const TiXmlHandle rootHandle(const_cast<TiXmlElement *>(pRootElement));

    // Pairs each key with the address of its setting, so another true-or-false setting needs one
    // more row here and its name in the list above.
    const std::pair<const char *, bool *> switches[]{
        {"IsMonitoringEnabled", &m_settings.m_isMonitoringEnabled},
        {"ShouldDisplayAlgorithmInfo", &m_settings.m_shouldDisplayAlgorithmInfo},
        {"SeedRandomEnginesPerEvent", &m_settings.m_shouldSeedRandomEnginesPerEvent}};

    for (const auto &[key, pTarget] : switches)
    {
        bool &target(*pTarget);

        // Only FAILURE ends the reading; with any other status the loop goes on to the next
        // switch.
        if (STATUS_CODE_FAILURE == XmlHelper::ReadValue(rootHandle, key, target))
            return this->ConfigurationError(rootHandle.FirstChildElement(key).ToElement(), "expected true, false, 1 or 0",
                                            STATUS_CODE_FAILURE);
    }

    if (const TiXmlElement *const pDirectoryElement = pRootElement->FirstChildElement("MonitoringOutputDirectory"))
    {
        const char *const pText(pDirectoryElement->GetText());

        // GetText gives null for an element without text, so the pointer has to be tested before a
        // string is made of it. Leaving the element out is allowed and keeps the present folder.
        if (!pText || std::string(pText).empty())
            return this->ConfigurationError(pDirectoryElement, "expected a folder name", STATUS_CODE_INVALID_PARAMETER);

        m_settings.m_monitoringOutputDirectory = pText;
    }

    return STATUS_CODE_SUCCESS;
}

// Works in two passes. The first matches the plugin elements with registered plugins and finds
// clashes; the second configures and initialises every registered plugin, named in the
// configuration or not. No plugin sees its settings until all plugin elements have been checked.
StatusCode RunConfigurationReader::ReadPluginSettings(const TiXmlElement *const pRootElement)
{
    static const std::map<std::string, PluginKind> settingsElements{{"PseudoLayerPlugin", PluginKind::PseudoLayer},
                                                                    {"EnergyCorrectionPlugin", PluginKind::EnergyCorrection},
                                                                    {"ParticleIdPlugin", PluginKind::ParticleId}};

    // Keyed by the type attribute, which is also the key in the registry, so the second pass can
    // look up each plugin's element.
    std::map<std::string, const TiXmlElement *> settingsByName;

    for (const TiXmlElement *pXmlElement = pRootElement->FirstChildElement(); pXmlElement;
         pXmlElement = pXmlElement->NextSiblingElement())
    {
        const auto kindIter(settingsElements.find(pXmlElement->ValueStr()));

        if (settingsElements.end() == kindIter)
            continue;

        const char *const pType(pXmlElement->Attribute("type"));
        // A missing type attribute is treated as a name that is not registered, and both end in
        // the error below. Only the suggestion needs a name to start from.
        const auto pluginIter(pType ? m_contentRegistry.GetPlugins().find(pType) : m_contentRegistry.GetPlugins().end());

        if (m_contentRegistry.GetPlugins().end() == pluginIter)
            return this->ConfigurationError(pXmlElement,
                                            "no plugin of that name is registered" +
                                                (pType ? DidYouMean(pType, m_contentRegistry.GetPluginNames()) : std::string()),
                                            STATUS_CODE_NOT_FOUND);

        // The element name fixes the kind: a registered energy-correction plugin inside
        // <ParticleIdPlugin> is refused here. This check is also what makes the static_cast
        // further down valid.
        if (pluginIter->second.m_kind != kindIter->second)
            return this->ConfigurationError(pXmlElement, "the plugin of that name is of another kind",
                                            STATUS_CODE_INVALID_PARAMETER);

        // emplace does not replace an existing entry, and its second value is false then, which
        // reveals a repeated type.
        if (!settingsByName.emplace(pType, pXmlElement).second)
            return this->ConfigurationError(pXmlElement, "the plugin is configured twice", STATUS_CODE_ALREADY_PRESENT);

        // Two elements for the same plugin were caught above, so this meets a second pseudo-layer
        // plugin of another type.
        if ((PluginKind::PseudoLayer == kindIter->second) && m_pluginManager.m_pPseudoLayerPlugin)
            return this->ConfigurationError(pXmlElement, "only one pseudo-layer plugin can be chosen",
                                            STATUS_CODE_ALREADY_PRESENT);

        // Naming a pseudo-layer plugin is enough to choose it. The other kinds are chosen by
        // separate elements in ChoosePlugins.
        if (PluginKind::PseudoLayer == kindIter->second)
            m_pluginManager.m_pPseudoLayerPlugin = static_cast<const PseudoLayerPlugin *>(pluginIter->second.m_pPlugin.get());
    }

    // Every registered plugin is adopted and configured, with an empty element when the configuration has none for it.
    TiXmlElement emptyElement("plugin");

    for (auto &nameAndPlugin : m_contentRegistry.GetPlugins())
    {
        const auto settingsIter(settingsByName.find(nameAndPlugin.first));
        // The address of emptyElement doubles as a mark for a plugin without an element of its
        // own; the error below uses it to avoid describing an element that is not in the file.
        const TiXmlElement *const pXmlElement((settingsByName.end() == settingsIter) ? &emptyElement : settingsIter->second);
        Process &plugin(*nameAndPlugin.second.m_pPlugin);
        // Has to precede ReadSettings, so that the plugin already has its instance and names while
        // it reads. A plugin bears its registered name both as type and as instance name.
        this->Adopt(plugin, nameAndPlugin.first, nameAndPlugin.first);

        std::string failureDetail;
        const StatusCode readStatusCode(
            this->ReadProcessSettings(plugin, *pXmlElement, "plugin \"" + nameAndPlugin.first + "\"", failureDetail));

        if (STATUS_CODE_SUCCESS != readStatusCode)
        {
            return this->ConfigurationError(pXmlElement == &emptyElement ? nullptr : pXmlElement,
                                            "plugin \"" + nameAndPlugin.first + "\": ReadSettings returned " +
                                                StatusCodeToString(readStatusCode) + failureDetail,
                                            readStatusCode);
        }

        // Each plugin is initialised straight after its own settings, so those later in the loop
        // have not been configured at this point.
        const StatusCode initializeStatusCode(plugin.Initialize());

        if (STATUS_CODE_SUCCESS != initializeStatusCode)
        {
            return this->ConfigurationError(nullptr,
                                            "plugin \"" + nameAndPlugin.first + "\": Initialize returned " +
                                                StatusCodeToString(initializeStatusCode),
                                            initializeStatusCode);
        }
    }

    // Comes after the loop, so the chains and the muon plugin are set up from plugins that are
    // already initialised.
    return this->ChoosePlugins(pRootElement);
}

// Records which of the registered plugins are used for which purpose. All three elements are
// optional, and a missing one leaves its chain or pointer as it was.
StatusCode RunConfigurationReader::ChoosePlugins(const TiXmlElement *const pRootElement)
{
    if (const TiXmlElement *const pXmlElement = pRootElement->FirstChildElement("ElectromagneticEnergyCorrections"))
    {
        const StatusCode statusCode(
            this->ReadPluginChain(pXmlElement, m_pluginManager.m_energyCorrections.m_electromagneticChain));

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

        // An empty element gives no names and "A B" gives two; both are refused, since there is
        // one place for a muon plugin.
        if (1 != names.size())
            return this->ConfigurationError(pXmlElement, "expected the name of one particle-id plugin",
                                            STATUS_CODE_INVALID_PARAMETER);

        const auto pluginIter(m_contentRegistry.GetPlugins().find(names.front()));

        // The kind may be looked at only after the iterator is known to be valid. An existing
        // plugin of another kind is reported like an unknown one, so that the cast below holds.
        if ((m_contentRegistry.GetPlugins().end() == pluginIter) || (PluginKind::ParticleId != pluginIter->second.m_kind))
            return this->ConfigurationError(pXmlElement,
                                            "no particle-id plugin \"" + names.front() + "\" is registered" +
                                                DidYouMean(names.front(), m_contentRegistry.GetPluginNames()),
                                            STATUS_CODE_NOT_FOUND);

        m_pluginManager.m_particleId.m_pMuonPlugin = static_cast<const ParticleIdPlugin *>(pluginIter->second.m_pPlugin.get());
    }

    return STATUS_CODE_SUCCESS;
}

// Appends the named energy-correction plugins to the chain in the order in which they are written.
// An element without text adds nothing. If a name is refused, those before it are already in the
// chain.
StatusCode RunConfigurationReader::ReadPluginChain(const TiXmlElement *const pXmlElement,
                                                   std::vector<const EnergyCorrectionPlugin *> &chain)
{
    StringVector names;
    XmlHelper::TokenizeString(pXmlElement->GetText() ? pXmlElement->GetText() : "", names, " ");

    for (const std::string &name : names)
    {
        const auto pluginIter(m_contentRegistry.GetPlugins().find(name));

        if ((m_contentRegistry.GetPlugins().end() == pluginIter) || (PluginKind::EnergyCorrection != pluginIter->second.m_kind))
            return this->ConfigurationError(pXmlElement,
                                            "no energy-correction plugin \"" + name + "\" is registered" +
                                                DidYouMean(name, m_contentRegistry.GetPluginNames()),
                                            STATUS_CODE_NOT_FOUND);

        // The chain borrows the pointer while the registry goes on holding the plugin, which is
        // why DeleteProcesses empties the chains before the registry.
        chain.push_back(static_cast<const EnergyCorrectionPlugin *>(pluginIter->second.m_pPlugin.get()));
    }

    return STATUS_CODE_SUCCESS;
}

// Gives a process its instance, type and name. Plugins, algorithms and tools all get these before
// their ReadSettings is called.
void RunConfigurationReader::Adopt(Process &process, const std::string &type, const std::string &instanceName) const
{
    process.m_pKestova = &m_kestovaImpl.GetKestova();
    process.m_type = type;
    process.m_instanceName = instanceName;
}

// Uses the name attribute if there is one and otherwise numbers the type. The count starts at 0
// and is raised before use, so two unnamed elements of type T become T_1 and T_2. A named element
// in between does not use up a number.
std::string RunConfigurationReader::MakeInstanceName(const TiXmlElement *const pXmlElement, const std::string &type)
{
    if (const char *const pName = pXmlElement->Attribute("name"))
        return pName;

    return type + "_" + std::to_string(++m_nInstancesByType[type]);
}

// Reads the settings of one process under an audit. On failure it puts the explanation into
// failureDetail for the caller's message; on success it records warnings and list names instead.
// Exceptions from the process are not caught here.
StatusCode RunConfigurationReader::ReadProcessSettings(Process &process, const TiXmlElement &xmlElement, const std::string &owner,
                                                       std::string &failureDetail)
{
    // Has to exist before ReadSettings runs, as it is asked afterwards what that call read and
    // what it left unread.
    SettingsAudit settingsAudit(xmlElement);
    const StatusCode statusCode(process.ReadSettings(TiXmlHandle(const_cast<TiXmlElement *>(&xmlElement))));
    const std::vector<const TiXmlElement *> unreadElements(settingsAudit.GetUnreadElements());

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        const std::string description(settingsAudit.DescribeFailure(statusCode));

        // Without a description failureDetail stays empty, and the caller's message ends with the
        // status name.
        if (description.empty())
            return statusCode;

        // Starts with ": " because callers append it directly to the name of the status.
        failureDetail = ": " + description;

        // A setting that is missing may stand there under another name.
        if (STATUS_CODE_NOT_FOUND == statusCode)
        {
            // Listing the unread elements puts a misspelt key next to the missing setting in the
            // same message.
            for (const TiXmlElement *const pUnreadElement : unreadElements)
                failureDetail +=
                    "; no setting reads <" + pUnreadElement->ValueStr() + "> at line " + std::to_string(pUnreadElement->Row());
        }

        return statusCode;
    }

    // Warnings are recorded only after a complete reading. After a failure, elements may be unread
    // merely because the process stopped early.
    this->NoteReadings(settingsAudit, unreadElements, owner);
    return STATUS_CODE_SUCCESS;
}

// Turns the audit of a successful reading into warnings about unread elements and partly read
// values, and keeps the list names for CheckListNames.
void RunConfigurationReader::NoteReadings(const SettingsAudit &settingsAudit,
                                          const std::vector<const TiXmlElement *> &unreadElements, const std::string &owner)
{
    // The names asked for and not found are what a misspelt setting most likely means.
    std::vector<std::string> namesNotFound;

    for (const SettingsAudit::Reading &reading : settingsAudit.GetReadings())
    {
        // If a process asked in vain for "HitListName" and <HitListNam> was left unread, the
        // warning suggests <HitListName>: the distance is 1, and ten letters allow 10 / 4 = 2.
        if (STATUS_CODE_NOT_FOUND == reading.m_statusCode)
            namesNotFound.push_back(reading.m_name);
    }

    // Collected with their line numbers first, because unread elements and partial readings come
    // from two separate loops but are to be reported in file order.
    std::vector<std::pair<int, std::string>> warningsByLine;

    for (const TiXmlElement *const pUnreadElement : unreadElements)
    {
        warningsByLine.emplace_back(pUnreadElement->Row(), "<" + pUnreadElement->ValueStr() + ">: no setting of " + owner +
                                                               " reads it" +
                                                               DidYouMean(pUnreadElement->ValueStr(), namesNotFound, "<", ">"));
    }

    for (const SettingsAudit::Reading &reading : settingsAudit.GetReadings())
    {
        // Readings that failed or have no element offer neither a text nor a line to report. This
        // also keeps the GetText call below from a null element.
        if ((STATUS_CODE_SUCCESS != reading.m_statusCode) || !reading.m_pElement)
            continue;

        const SettingReading &what(reading.m_reading);
        const char *const pText(reading.m_pElement->GetText());

        // A piece is present when only part of a value was understood. The warning gives the part
        // read and the part dropped, and adds the whole element text only where the piece is not
        // already all of it.
        if (!what.m_piece.empty())
        {
            warningsByLine.emplace_back(reading.m_pElement->Row(),
                                        "<" + reading.m_name + ">: " + owner + " reads only \"" + what.m_pieceRead + "\" of \"" +
                                            what.m_piece + "\"" +
                                            ((pText && (what.m_piece != pText)) ? " in \"" + std::string(pText) + "\"" : "") +
                                            ", not \"" + what.m_pieceDropped + "\"");
        }

        if (IsListNameSetting(reading.m_name))
        {
            // The last field is the step, the number of top-level algorithms completed so far.
            // Whatever is read while one of them is being created shares its step, and settings of
            // plugins get step 0.
            m_listNameSettings.push_back(ListNameSetting{owner, reading.m_name, what.m_value, reading.m_pElement->Row(),
                                                         IsSavedListNameSetting(reading.m_name), m_topLevelAlgorithms.size()});
        }
    }

    // The sort is stable, so warnings for the same line keep their order: unread elements first,
    // then partial readings.
    std::stable_sort(warningsByLine.begin(), warningsByLine.end(),
                     [](const auto &lhs, const auto &rhs) { return lhs.first < rhs.first; });

    for (const auto &[line, warning] : warningsByLine)
        m_configurationWarnings.push_back(m_configurationFileName + ": line " + std::to_string(line) + ": " + warning);
}

// Creates one algorithm from its element, up to and including Initialize, and returns its name
// through instanceName. The object is registered and owned before its settings are read, so after
// a failure it remains until DeleteProcesses.
StatusCode RunConfigurationReader::CreateAlgorithm(const TiXmlElement *const pXmlElement, std::string &instanceName)
{
    const char *const pType(pXmlElement->Attribute("type"));

    if (!pType)
        return this->ConfigurationError(pXmlElement, "an algorithm needs a type attribute", STATUS_CODE_INVALID_PARAMETER);

    const AlgorithmFactory *const pFactory(m_contentRegistry.FindAlgorithmFactory(pType));

    // A type that is registered as a tool gets a hint about the <tool> element in place of a
    // spelling suggestion.
    if (!pFactory)
        return this->ConfigurationError(pXmlElement,
                                        "no algorithm of that type is registered" +
                                            (m_contentRegistry.FindAlgorithmToolFactory(pType)
                                                 ? std::string(" (it is an algorithm tool, made by a <tool> element)")
                                                 : DidYouMean(pType, m_contentRegistry.GetAlgorithmTypes())),
                                        STATUS_CODE_NOT_FOUND);

    instanceName = this->MakeInstanceName(pXmlElement, pType);

    // Also catches a clash between a given name and a generated one: an element named "T_1"
    // followed by the first unnamed element of type T is refused.
    if (m_algorithmsByName.count(instanceName) > 0)
        return this->ConfigurationError(pXmlElement, "an algorithm named \"" + instanceName + "\" already exists",
                                        STATUS_CODE_ALREADY_PRESENT);

    std::unique_ptr<Algorithm> pAlgorithm(pFactory->CreateAlgorithm());

    if (!pAlgorithm)
        return this->ConfigurationError(pXmlElement, "the factory made no algorithm", STATUS_CODE_FAILURE);

    // The reference is taken now because the pointer is moved away below, while the algorithm
    // itself stays where it is.
    Algorithm &algorithm(*pAlgorithm);
    this->Adopt(algorithm, pType, instanceName);
    this->NoteEventToEventState(pXmlElement, pType, false);
    // Has to come before the move, after which pAlgorithm is null and get() would register nothing
    // useful.
    m_algorithmsByName.emplace(instanceName, pAlgorithm.get());
    m_algorithms.push_back(std::move(pAlgorithm));

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    // Follows the progress for the message. An exception in Initialize makes it "Initialize threw
    // StatusCodeException", and the name of the status is added after that.
    std::string stage("ReadSettings");
    std::string failureDetail;

    try
    {
        statusCode = this->ReadProcessSettings(algorithm, *pXmlElement, "algorithm \"" + instanceName + "\" (type " + pType + ")",
                                               failureDetail);

        if (STATUS_CODE_SUCCESS == statusCode)
        {
            stage = "Initialize";
            statusCode = algorithm.Initialize();
        }
    }
    catch (const StatusCodeException &exception)
    {
        // The exception is reduced to its status, so thrown and returned failures are reported in
        // the same way below.
        statusCode = exception.GetStatusCode();
        stage += " threw StatusCodeException";
    }

    if (STATUS_CODE_SUCCESS != statusCode)
        return this->ConfigurationError(pXmlElement, stage + " returned " + StatusCodeToString(statusCode) + failureDetail,
                                        statusCode);

    return STATUS_CODE_SUCCESS;
}

// Creates one algorithm tool, much as CreateAlgorithm does an algorithm. Most failures are not
// reported as the last error here but added as a detail, which the next ConfigurationError shows
// in parentheses.
StatusCode RunConfigurationReader::CreateAlgorithmTool(const TiXmlElement *const pXmlElement, AlgorithmTool *&pAlgorithmTool)
{
    const char *const pType(pXmlElement->Attribute("type"));
    // A missing type leads to the same branch as an unknown one; the null test keeps the registry
    // from being asked for a null name.
    const AlgorithmToolFactory *const pFactory(pType ? m_contentRegistry.FindAlgorithmToolFactory(pType) : nullptr);

    if (!pFactory)
    {
        this->AddConfigurationDetail(
            XmlHelper::DescribeElement(pXmlElement) + ": no algorithm tool of that type is registered" +
            (!pType                                            ? std::string()
             : m_contentRegistry.FindAlgorithmFactory(pType) ? std::string(" (it is an algorithm, made by an <algorithm> element)")
                                                               : DidYouMean(pType, m_contentRegistry.GetAlgorithmToolTypes())));
        return STATUS_CODE_NOT_FOUND;
    }

    std::unique_ptr<AlgorithmTool> pTool(pFactory->CreateAlgorithmTool());

    if (!pTool)
        return STATUS_CODE_FAILURE;

    // Follows the null check because the tool is dereferenced. The numbering of unnamed elements
    // is shared with algorithms but kept per type.
    this->Adopt(*pTool, pType, this->MakeInstanceName(pXmlElement, pType));
    this->NoteEventToEventState(pXmlElement, pType, true);
    AlgorithmTool &tool(*pTool);
    // The reader takes ownership before the settings are read, so a tool that fails is still
    // deleted with the others.
    m_algorithmTools.push_back(std::move(pTool));

    std::string failureDetail;
    StatusCode statusCode(this->ReadProcessSettings(
        tool, *pXmlElement, "tool \"" + tool.GetInstanceName() + "\" (type " + pType + ")", failureDetail));

    if (STATUS_CODE_SUCCESS == statusCode)
        statusCode = tool.Initialize();

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        this->AddConfigurationDetail(XmlHelper::DescribeElement(pXmlElement) + ": " + StatusCodeToString(statusCode) + failureDetail);
        return statusCode;
    }

    // Set only at the very end, so the caller's pointer does not change when anything above fails.
    pAlgorithmTool = &tool;
    return STATUS_CODE_SUCCESS;
}

// Remembers the elements whose type is registered as keeping state from one event to the next.
// isTool goes along with the type because algorithms and tools are registered separately.
void RunConfigurationReader::NoteEventToEventState(const TiXmlElement *const pXmlElement, const std::string &type,
                                                   const bool isTool)
{
    const EventToEventState state(m_contentRegistry.GetEventToEventState(type, isTool));

    if (EventToEventState::NONE != state)
        m_eventToEventStateHolders.push_back(EventToEventStateHolder{XmlHelper::DescribeElement(pXmlElement), type, state});
}

// Compares every list name asked for with the names saved and returns one finding for each that
// cannot be there in time. If the first algorithm asks for "A" and the second saves it, 1 <= 0 is
// false and a finding results; the other way round, 0 <= 1 holds and there is none.
std::vector<std::string> RunConfigurationReader::CheckListNames() const
{
    // The lists an algorithm may ask for: the input lists, and those saved by the algorithms before it or in its own
    // step (a top-level algorithm with its daughters and tools, which save and ask in an order only they know).
    std::vector<std::string> savedNames{"Input"};
    std::vector<std::string> findings;

    for (const ListNameSetting &asked : m_listNameSettings)
    {
        // Saved names are not themselves checked; they serve only as answers to the names asked
        // for.
        if (asked.m_isSaved)
            continue;

        const ListNameSetting *pFirstSaving(nullptr);
        bool isSavedBefore("Input" == asked.m_listName);

        for (const ListNameSetting &saved : m_listNameSettings)
        {
            if (!saved.m_isSaved || (saved.m_listName != asked.m_listName))
                continue;

            // Keeps the first saving in reading order, which is the one the message names.
            pFirstSaving = pFirstSaving ? pFirstSaving : &saved;
            // The comparison includes equality, so a list saved anywhere within the same step
            // counts as available.
            isSavedBefore = isSavedBefore || (saved.m_step <= asked.m_step);
        }

        if (isSavedBefore)
            continue;

        std::string finding(m_configurationFileName + ": line " + std::to_string(asked.m_line) + ": <" + asked.m_setting + ">: " +
                            asked.m_owner + " asks for the list \"" + asked.m_listName + "\", ");

        if (pFirstSaving)
        {
            finding += "which only a later algorithm saves: " + pFirstSaving->m_owner + " at line " +
                       std::to_string(pFirstSaving->m_line);
        }
        else
        {
            // Saved names are offered whatever their step, since at this point no saving matches
            // the name exactly.
            std::vector<std::string> candidates{"Input"};

            for (const ListNameSetting &saved : m_listNameSettings)
            {
                if (saved.m_isSaved)
                    candidates.push_back(saved.m_listName);
            }

            finding += "which no algorithm saves and which is not an input list" + DidYouMean(asked.m_listName, candidates);
        }

        findings.push_back(finding);
    }

    return findings;
}

// Returns null for an unknown name. The reader keeps ownership, and the pointer is valid until
// DeleteProcesses.
Algorithm *RunConfigurationReader::FindAlgorithm(const std::string &instanceName) const
{
    const auto iter(m_algorithmsByName.find(instanceName));
    return (m_algorithmsByName.end() == iter) ? nullptr : iter->second;
}

// Takes down everything the configuration made: algorithms first, then tools, then plugins.
// Pointers obtained from FindAlgorithm or CreateAlgorithmTool must not be used afterwards.
void RunConfigurationReader::DeleteProcesses()
{
    // Later processes may use earlier ones while they go (a parent its daughters and tools), so the newest go first.
    while (!m_algorithms.empty())
        m_algorithms.pop_back();

    // The map and the top-level list hold plain pointers to the algorithms just deleted, so
    // neither may keep its entries.
    m_algorithmsByName.clear();
    m_topLevelAlgorithms.clear();

    while (!m_algorithmTools.empty())
        m_algorithmTools.pop_back();

    // The plugin manager only borrows its plugins. Its pointers and chains are emptied before the
    // registry drops the entries, so that none is left pointing to a deleted plugin.
    m_pluginManager.m_pPseudoLayerPlugin = nullptr;
    m_pluginManager.m_particleId.m_pMuonPlugin = nullptr;
    m_pluginManager.m_energyCorrections.m_electromagneticChain.clear();
    m_pluginManager.m_energyCorrections.m_hadronicChain.clear();
    m_contentRegistry.GetPlugins().clear();
}

} // namespace kestova
