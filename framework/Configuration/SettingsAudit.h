#pragma once

#include "Kestova/StatusCodes.h"
#include "Xml/tinyxml.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace kestova
{

/// What the settings readers made of one object's XML element while the object's ReadSettings runs: which child
/// elements a reader asked for, and what came of the last reading. From it the framework names the setting at which a
/// failed ReadSettings stopped, and the child elements that no setting read (a misspelt optional setting, say). It hangs
/// on the element, as the element's user data, for as long as it lives, so that the readers (XmlHelper), which see only
/// a handle on the element, can find it; an element without one (a document of a test's own) is read as before.
class SettingsAudit
{
public:
    explicit SettingsAudit(const TiXmlElement &element);
    ~SettingsAudit();

    SettingsAudit(const SettingsAudit &) = delete;
    SettingsAudit &operator=(const SettingsAudit &) = delete;

    /// The audit hanging on the element that the handle holds; null when there is none.
    static SettingsAudit *Of(const TiXmlHandle &xmlHandle);

    /// A reader looked for the child of that name and found the element (null when there is none), with that result.
    /// pExpected describes a text the reader would have taken ("a number").
    void NoteReading(const std::string &name, const TiXmlElement *const pXmlElement, const StatusCode statusCode,
                     const char *const pExpected);

    /// For a ReadSettings that failed with the code: what the last reading says about the setting at fault, when that
    /// reading failed with the same code ("the required setting <OutputListName> is missing"); empty otherwise.
    std::string DescribeFailure(const StatusCode statusCode) const;

    /// The child elements that no reader asked for, in document order.
    std::vector<const TiXmlElement *> GetUnreadElements() const;

private:
    /// What the element's user data points to: the audit, behind a marker that says so, so that user data set by
    /// anyone else is never taken for an audit.
    struct Tag
    {
        const void *m_pMarker;
        SettingsAudit *m_pAudit;
    };

    const TiXmlElement &m_element;
    Tag m_tag;
    std::unordered_set<const TiXmlElement *> m_readElements;
    std::string m_lastName;
    const TiXmlElement *m_pLastElement = nullptr;
    StatusCode m_lastStatusCode = STATUS_CODE_SUCCESS;
    std::string m_lastExpected;
};

} // namespace kestova
