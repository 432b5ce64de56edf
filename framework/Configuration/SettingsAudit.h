#pragma once

#include "Helpers/XmlHelper.h"
#include "Kestova/StatusCodes.h"
#include "Xml/tinyxml.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace kestova
{

/// What the settings readers made of one object's XML element while the object's ReadSettings runs: which child
/// elements a reader asked for, and what came of each reading. From it the framework names the setting at which a
/// failed ReadSettings stopped, the child elements that no setting read (a misspelt optional setting, say), the texts
/// read only in part, and what a type reads (--describe). It hangs on the element, as the element's user data, for as
/// long as it lives, so that the readers (XmlHelper), which see only a handle on the element, can find it; a reading
/// through a handle on an element inside it (a sub-element that content reads its settings from) finds it too. An
/// element without one (a document of a test's own) is read as before.
class SettingsAudit
{
public:
    /// One reading, in the order they were made.
    struct Reading
    {
        std::string m_name;                            ///< the child asked for
        const TiXmlElement *m_pElement;                ///< the element found; null when there is none
        StatusCode m_statusCode;                       ///< what came of it
        SettingReading m_reading;                      ///< what the reader said of it
        bool m_isProcessList;                          ///< a list of daughter algorithms or tools
    };

    explicit SettingsAudit(const TiXmlElement &element);
    ~SettingsAudit();

    SettingsAudit(const SettingsAudit &) = delete;
    SettingsAudit &operator=(const SettingsAudit &) = delete;

    /// The audit hanging on the element that the handle holds, or on the nearest element around it that has one; null
    /// when there is none.
    static SettingsAudit *Of(const TiXmlHandle &xmlHandle);

    /// A reader looked, under the element the handle holds, for the child of that name and found the element (null
    /// when there is none), with that result.
    void NoteReading(const TiXmlHandle &xmlHandle, const std::string &name, const TiXmlElement *const pXmlElement,
                     const StatusCode statusCode, const SettingReading &reading, const bool isProcessList = false);

    /// For a ReadSettings that failed with the code: what the last reading says about the setting at fault, when that
    /// reading failed with the same code ("the required setting <OutputListName> is missing"); empty otherwise.
    std::string DescribeFailure(const StatusCode statusCode) const;

    /// The child elements that no reader asked for, in document order, also those inside a child that readings went
    /// through (the sub-element of a reading through a handle on it).
    std::vector<const TiXmlElement *> GetUnreadElements() const;

    const std::vector<Reading> &GetReadings() const { return m_readings; }

private:
    /// What the element's user data points to: the audit, behind a marker that says so, so that user data set by
    /// anyone else is never taken for an audit.
    struct Tag
    {
        const void *m_pMarker;
        SettingsAudit *m_pAudit;
    };

    static SettingsAudit *OnElement(const TiXmlElement *const pXmlElement);
    void AddUnreadElements(const TiXmlElement &parent, std::vector<const TiXmlElement *> &unreadElements) const;

    const TiXmlElement &m_element;
    Tag m_tag;
    std::unordered_set<const TiXmlElement *> m_readElements;
    std::unordered_set<const TiXmlElement *> m_readThroughElements; ///< sub-elements that readings were made under
    std::vector<Reading> m_readings;
};

} // namespace kestova
