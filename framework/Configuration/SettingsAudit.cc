/*
 * Ties a record to an XML element through its user data, fills it as readers look up settings, and
 * answers from it afterwards. Of climbs from a handle to the nearest record, NoteReading adds to
 * it, and DescribeFailure and GetUnreadElements evaluate it. The record keeps plain pointers into
 * the XML tree, so both questions must be asked while the tree exists.
 */
#include "Configuration/SettingsAudit.h"

namespace kestova
{

namespace
{

// Only the address counts, as the marker in a tag; the value is not read.
const char AUDIT_TAG = 0;

/// Texts longer than this are cut in messages.
constexpr std::size_t MAX_QUOTED_TEXT = 60;

} // namespace

SettingsAudit::SettingsAudit(const TiXmlElement &element) : m_element(element), m_tag{&AUDIT_TAG, this}
{
    const_cast<TiXmlElement &>(m_element).SetUserData(&m_tag);
}

SettingsAudit::~SettingsAudit()
{
    // A later lookup must not follow a pointer to the destroyed tag, so the element has to outlive
    // the audit.
    const_cast<TiXmlElement &>(m_element).SetUserData(nullptr);
}

SettingsAudit *SettingsAudit::OnElement(const TiXmlElement *const pXmlElement)
{
    const Tag *const pTag(pXmlElement ? static_cast<const Tag *>(pXmlElement->GetUserData()) : nullptr);
    return (pTag && (&AUDIT_TAG == pTag->m_pMarker)) ? pTag->m_pAudit : nullptr;
}

SettingsAudit *SettingsAudit::Of(const TiXmlHandle &xmlHandle)
{
    for (const TiXmlNode *pXmlNode = xmlHandle.ToElement(); pXmlNode && pXmlNode->ToElement(); pXmlNode = pXmlNode->Parent())
    {
        if (SettingsAudit *const pSettingsAudit = OnElement(pXmlNode->ToElement()))
            return pSettingsAudit;
    }

    return nullptr;
}

void SettingsAudit::NoteReading(const TiXmlHandle &xmlHandle, const std::string &name, const TiXmlElement *const pXmlElement,
                                const StatusCode statusCode, const SettingReading &reading, const bool isProcessList)
{
    // A reading under a sub-element reads that sub-element and every one around it up to this audit's element.
    for (const TiXmlNode *pXmlNode = xmlHandle.ToElement(); pXmlNode && (pXmlNode != &m_element); pXmlNode = pXmlNode->Parent())
    {
        m_readElements.insert(pXmlNode->ToElement());
        // The second set lets AddUnreadElements descend: a reading of B under sub-element A puts A
        // in both sets and B in the first alone, so an unread sibling of B is still reported.
        m_readThroughElements.insert(pXmlNode->ToElement());
    }

    if (pXmlElement)
        m_readElements.insert(pXmlElement);

    m_readings.push_back(Reading{name, pXmlElement, statusCode, reading, isProcessList});
}

std::string SettingsAudit::DescribeFailure(const StatusCode statusCode) const
{
    // A differing code means that the failure did not come from the last reading, so nothing is
    // claimed about it.
    if ((STATUS_CODE_SUCCESS == statusCode) || m_readings.empty() || (statusCode != m_readings.back().m_statusCode))
        return std::string();

    const Reading &last(m_readings.back());

    if (!last.m_pElement)
        return "the required setting <" + last.m_name + "> is missing";

    const char *const pText(last.m_pElement->GetText());
    std::string text(pText ? pText : "");

    if (text.size() > MAX_QUOTED_TEXT)
        text = text.substr(0, MAX_QUOTED_TEXT) + "...";

    return "the setting <" + last.m_name + "> at line " + std::to_string(last.m_pElement->Row()) + " holds " +
           (pText ? "\"" + text + "\"" : std::string("no text")) + ", not " + last.m_reading.m_expected;
}

void SettingsAudit::AddUnreadElements(const TiXmlElement &parent, std::vector<const TiXmlElement *> &unreadElements) const
{
    for (const TiXmlElement *pXmlElement = parent.FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        if (0 == m_readElements.count(pXmlElement))
        {
            // An unread element stands for its whole content; its children are not listed as well.
            unreadElements.push_back(pXmlElement);
        }
        else if (m_readThroughElements.count(pXmlElement) > 0)
        {
            this->AddUnreadElements(*pXmlElement, unreadElements);
        }
    }
}

std::vector<const TiXmlElement *> SettingsAudit::GetUnreadElements() const
{
    std::vector<const TiXmlElement *> unreadElements;
    this->AddUnreadElements(m_element, unreadElements);
    return unreadElements;
}

} // namespace kestova
