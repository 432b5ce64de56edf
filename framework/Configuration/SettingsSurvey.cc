/*
 * Learns a type's settings by trial runs on elements built here. Describe obtains the process and
 * has it adopted, then lets ReadOnce run its ReadSettings pass after pass, adding the setting that
 * each pass lacked. Every pass gets a new element and replaces the readings of the one before, so
 * the descriptions come from the last pass. The process itself is the same throughout.
 */
#include "Configuration/SettingsSurvey.h"

// Up to the instance: the process described is adopted by it, so that its readers of daughters and tools can run.
#include "Instance/KestovaImpl.h"
#include "Configuration/NearestName.h"
#include "Configuration/SettingsAudit.h"

#include <algorithm>
#include <memory>

namespace kestova
{

namespace
{

/// A text that every reader takes: a number, a whole number, a text and a switch.
const char *const SUPPLIED_VALUE("1");

/// Passes are bounded by the settings a ReadSettings can stop at; this many is far beyond any.
constexpr std::size_t MAX_PASSES = 256;

// A required setting that stopped one pass and is given to the following ones, as an element with
// text or, for a list, an empty one.
struct SuppliedSetting
{
    std::string m_name;
    bool m_isList;
};

/// Runs the ReadSettings once on an element holding the supplied settings; the readings made and the status.
StatusCode ReadOnce(Process &process, const std::string &tag, const std::vector<SuppliedSetting> &supplied,
                    std::vector<SettingsAudit::Reading> &readings)
{
    TiXmlElement element(tag);

    for (const SuppliedSetting &setting : supplied)
    {
        TiXmlElement child(setting.m_name);

        // An empty list element is found, so its reading succeeds, and it has no children from
        // which daughters or tools would be made.
        if (!setting.m_isList)
            child.LinkEndChild(new TiXmlText(SUPPLIED_VALUE));

        // InsertEndChild stores a copy, so the local child may go at the end of this turn.
        element.InsertEndChild(child);
    }

    StatusCode statusCode(STATUS_CODE_SUCCESS);
    {
        // Built after the element and destroyed before it, because the audit's destructor still
        // writes to the element.
        SettingsAudit settingsAudit(element);

        try
        {
            statusCode = process.ReadSettings(TiXmlHandle(&element));
        }
        catch (const StatusCodeException &exception)
        {
            // A thrown code counts like a returned one, so a pass that throws for a missing
            // required setting can still be followed by another.
            statusCode = exception.GetStatusCode();
        }
        catch (const std::exception &)
        {
            statusCode = STATUS_CODE_FAILURE;
        }

        readings = settingsAudit.GetReadings();
    }

    // The elements of this pass go with it.
    for (SettingsAudit::Reading &reading : readings)
        reading.m_pElement = nullptr;

    return statusCode;
}

} // namespace

SettingsSurvey::SettingsSurvey(KestovaImpl &kestovaImpl, const ContentRegistry &contentRegistry, RunConfigurationReader &reader) :
    m_kestovaImpl(kestovaImpl), m_contentRegistry(contentRegistry), m_reader(reader)
{
}

StatusCode SettingsSurvey::Describe(const std::string &type, std::vector<SettingDescription> &settings, std::string &stopReason) const
{
    if (m_kestovaImpl.IsRunEnded())
    {
        m_kestovaImpl.SetLastErrorMessage("the run has ended");
        return STATUS_CODE_NOT_ALLOWED;
    }

    // These own a newly made algorithm or tool until Describe returns; pProcess merely points to
    // the object in use.
    std::unique_ptr<Algorithm> pAlgorithm;
    std::unique_ptr<AlgorithmTool> pAlgorithmTool;
    Process *pProcess(nullptr);
    std::string tag;

    if (const AlgorithmFactory *const pFactory = m_contentRegistry.FindAlgorithmFactory(type))
    {
        pAlgorithm.reset(pFactory->CreateAlgorithm());
        pProcess = pAlgorithm.get();
        tag = "algorithm";
    }
    else if (const AlgorithmToolFactory *const pToolFactory = m_contentRegistry.FindAlgorithmToolFactory(type))
    {
        pAlgorithmTool.reset(pToolFactory->CreateAlgorithmTool());
        pProcess = pAlgorithmTool.get();
        tag = "tool";
    }
    else
    {
        const ContentRegistry::PluginMap &plugins(m_contentRegistry.GetPlugins());
        const auto pluginIter(plugins.find(type));
        // No new object is made for a plugin: ReadSettings runs on the one that the registry
        // holds.
        pProcess = (plugins.end() == pluginIter) ? nullptr : pluginIter->second.m_pPlugin.get();
        tag = "plugin";

        if (!pProcess)
        {
            std::vector<std::string> names;

            for (const RegisteredContent &content : m_contentRegistry.GetCatalogue())
                names.push_back(content.m_name);

            m_kestovaImpl.SetLastErrorMessage("no algorithm, tool or plugin \"" + type + "\" is registered" + DidYouMean(type, names));
            return STATUS_CODE_NOT_FOUND;
        }
    }

    // Reached with null only when a factory gave none, as a missing plugin has already returned
    // above.
    if (!pProcess)
    {
        m_kestovaImpl.SetLastErrorMessage("the factory of \"" + type + "\" made nothing");
        return STATUS_CODE_FAILURE;
    }

    m_reader.Adopt(*pProcess, type, type);

    std::vector<SuppliedSetting> supplied;
    std::vector<SettingsAudit::Reading> readings;
    stopReason.clear();

    // With required settings A and B, the first pass stops at A, the second has A and stops at B,
    // and the third has both and succeeds, leaving readings of both.
    for (std::size_t iPass = 0; iPass < MAX_PASSES; ++iPass)
    {
        const StatusCode statusCode(ReadOnce(*pProcess, tag, supplied, readings));

        if (STATUS_CODE_SUCCESS == statusCode)
            break;

        const bool isStoppedAtMissing(!readings.empty() && (STATUS_CODE_NOT_FOUND == statusCode) &&
                                      (STATUS_CODE_NOT_FOUND == readings.back().m_statusCode));
        // A setting that was supplied and is still reported missing, such as one looked for inside
        // a sub-element, would stop every further pass at the same place.
        const bool isNew(isStoppedAtMissing &&
                         std::none_of(supplied.begin(), supplied.end(),
                                      [&](const SuppliedSetting &setting) { return setting.m_name == readings.back().m_name; }));

        if (!isNew)
        {
            // Stopping early is no failure of Describe: the settings seen so far are still
            // returned with success, and the reason tells that they may be incomplete.
            stopReason = "ReadSettings returned " + StatusCodeToString(statusCode) +
                         (supplied.empty() ? std::string(" with no settings")
                                           : std::string(" with the value \"") + SUPPLIED_VALUE + "\" (or an empty list) for each required one");
            break;
        }

        supplied.push_back(SuppliedSetting{readings.back().m_name, readings.back().m_isProcessList});
    }

    settings.clear();

    for (const SettingsAudit::Reading &reading : readings)
    {
        // A name read more than once is described by its first reading.
        if (std::any_of(settings.begin(), settings.end(), [&](const SettingDescription &setting) { return setting.m_name == reading.m_name; }))
            continue;

        const bool isRequired(std::any_of(supplied.begin(), supplied.end(),
                                          [&](const SuppliedSetting &setting) { return setting.m_name == reading.m_name; }));
        // An optional setting absent from the last pass kept the value that its reader reported,
        // which is its default. A required one was supplied with a value, and a list has no value
        // to show.
        const bool hasDefault(!isRequired && !reading.m_isProcessList && (STATUS_CODE_NOT_FOUND == reading.m_statusCode));
        settings.push_back(SettingDescription{reading.m_name, reading.m_reading.m_expected, isRequired, hasDefault,
                                              hasDefault ? reading.m_reading.m_value : std::string()});
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
