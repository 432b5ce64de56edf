#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/AlgorithmTool.h"
#include "Kestova/KestovaSettings.h"
#include "Plugins/PluginManager.h"
#include "Xml/tinyxml.h"

#include "Instance/ContentRegistry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestova
{

class KestovaImpl;
class SettingsAudit;

/// Reads the run configuration into the processes of a run: the framework settings, the registered plugins adopted,
/// configured and chosen, and each <algorithm type="..."> made through its factory, adopted, configured and initialised,
/// with the daughters and tools its settings ask for. It owns the algorithms and tools it makes, and names every error
/// by the file and the element.
class RunConfigurationReader
{
public:
    RunConfigurationReader(KestovaImpl &kestovaImpl, ContentRegistry &contentRegistry, KestovaSettings &settings,
                           PluginManager &pluginManager);
    RunConfigurationReader(const RunConfigurationReader &) = delete;
    RunConfigurationReader &operator=(const RunConfigurationReader &) = delete;

    /// Reads the configuration, once: the algorithms made from its top-level <algorithm> elements run in order.
    StatusCode ReadSettings(const std::string &xmlText, const std::string &fileName);

    /// Creates, adopts, configures and initialises the algorithm an <algorithm type="..."> element describes.
    StatusCode CreateAlgorithm(const TiXmlElement *const pXmlElement, std::string &instanceName);

    /// The same for a <tool type="..."> element; the framework keeps the tool.
    StatusCode CreateAlgorithmTool(const TiXmlElement *const pXmlElement, AlgorithmTool *&pAlgorithmTool);

    /// Records a run-configuration error that the framework found before reading the file's contents.
    StatusCode FileError(const std::string &fileName, const std::string &message, const StatusCode statusCode);

    /// Extra detail for the message of the configuration error being reported (an unknown type, say).
    void AddConfigurationDetail(const std::string &detail);

    Algorithm *FindAlgorithm(const std::string &instanceName) const;
    const std::vector<Algorithm *> &GetTopLevelAlgorithms() const { return m_topLevelAlgorithms; }

    bool HasReadSettings() const { return m_hasReadSettings; }
    bool IsConfigured() const { return m_isConfigured; }
    const std::string &GetConfigurationText() const { return m_configurationText; }

    /// One line for each child element of an algorithm, tool or plugin that no setting of its ReadSettings read, and
    /// for each setting whose text holds more than the value read, in the order of the objects read and, for each,
    /// of the lines: "run.xml: line 7: <MinHitEnergi>: no setting of algorithm "CountHits_1" (type CountHits) reads
    /// it (did you mean <MinHitEnergy>?)", "run.xml: line 9: <FileName>: algorithm "WriteTree_1" (type WriteTree)
    /// reads only "my" of "my trees.h5", not "trees.h5"". What follows from them is the client's to say.
    const std::vector<std::string> &GetConfigurationWarnings() const { return m_configurationWarnings; }

    /// The algorithms and tools made so far whose type may carry state from event to event, in the order made.
    const std::vector<EventToEventStateHolder> &GetEventToEventStateHolders() const { return m_eventToEventStateHolders; }
    /// One line for each list that an algorithm (with its daughters and tools) asks for by name before an earlier
    /// algorithm saves it, or that no algorithm saves and that is not an input list: "run.xml: line 4:
    /// <RequestedCaloHitListName>: algorithm "AccessLists_1" (type AccessLists) asks for the list "Clusterz", which no
    /// algorithm saves and which is not an input list (did you mean "Clusters"?)". A setting names a list when its key
    /// ends in "ListName", one that its algorithm saves when the key ends in "OutputListName".
    std::vector<std::string> CheckListNames() const;

    /// Gives the process its framework instance, type and instance name.
    void Adopt(Process &process, const std::string &type, const std::string &instanceName) const;

    /// Deletes the algorithms (newest first), then the tools, then the plugins, and forgets the plugins chosen.
    void DeleteProcesses();

private:
    typedef ContentRegistry::PluginKind PluginKind;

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
    StatusCode ReadProcessSettings(Process &process, const TiXmlElement &xmlElement, const std::string &owner,
                                   std::string &failureDetail);
    /// After a successful ReadSettings: a warning for each unread element and each text read only in part, in the
    /// order of their lines, and the settings that name lists (CheckListNames).
    void NoteReadings(const SettingsAudit &settingsAudit, const std::vector<const TiXmlElement *> &unreadElements,
                      const std::string &owner);
    std::string MakeInstanceName(const TiXmlElement *const pXmlElement, const std::string &type);

    /// Notes the element's algorithm or tool when its type may carry state from event to event.
    void NoteEventToEventState(const TiXmlElement *const pXmlElement, const std::string &type, const bool isTool);
    /// A setting read that names a list (CheckListNames).
    struct ListNameSetting
    {
        std::string m_owner;     ///< "algorithm "X_1" (type X)"
        std::string m_setting;   ///< the key
        std::string m_listName;  ///< the value read
        int m_line;              ///< the setting's line
        bool m_isSaved;          ///< a list that the owner saves, not one it asks for
        std::size_t m_step;      ///< the top-level algorithm (counted from 0) that the owner belongs to
    };

    KestovaImpl &m_kestovaImpl;
    ContentRegistry &m_contentRegistry;
    KestovaSettings &m_settings;
    PluginManager &m_pluginManager;

    std::vector<std::unique_ptr<Algorithm>> m_algorithms;
    std::map<std::string, Algorithm *> m_algorithmsByName;
    std::vector<Algorithm *> m_topLevelAlgorithms;
    std::vector<std::unique_ptr<AlgorithmTool>> m_algorithmTools;
    std::map<std::string, unsigned int> m_nInstancesByType;

    std::string m_configurationFileName;
    std::string m_configurationText; ///< the run configuration as read
    std::string m_configurationDetail;
    std::vector<std::string> m_configurationWarnings;
    std::vector<EventToEventStateHolder> m_eventToEventStateHolders;
    std::vector<ListNameSetting> m_listNameSettings;
    bool m_hasReadSettings = false;
    bool m_isConfigured = false; ///< the run configuration was read without error
};

} // namespace kestova
