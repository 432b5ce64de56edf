#include "Configuration/SettingsAudit.h"

namespace kestova
{

namespace
{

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
    const_cast<TiXmlElement &>(m_element).SetUserData(nullptr);
}

SettingsAudit *SettingsAudit::Of(const TiXmlHandle &xmlHandle)
{
    const TiXmlElement *const pXmlElement(xmlHandle.ToElement());
    const Tag *const pTag(pXmlElement ? static_cast<const Tag *>(pXmlElement->GetUserData()) : nullptr);
    return (pTag && (&AUDIT_TAG == pTag->m_pMarker)) ? pTag->m_pAudit : nullptr;
}

void SettingsAudit::NoteReading(const std::string &name, const TiXmlElement *const pXmlElement, const StatusCode statusCode,
                                const char *const pExpected)
{
    if (pXmlElement)
        m_readElements.insert(pXmlElement);

    m_lastName = name;
    m_pLastElement = pXmlElement;
    m_lastStatusCode = statusCode;
    m_lastExpected = pExpected;
}

std::string SettingsAudit::DescribeFailure(const StatusCode statusCode) const
{
    if ((STATUS_CODE_SUCCESS == statusCode) || (statusCode != m_lastStatusCode))
        return std::string();

    if (!m_pLastElement)
        return "the required setting <" + m_lastName + "> is missing";

    const char *const pText(m_pLastElement->GetText());
    std::string text(pText ? pText : "");

    if (text.size() > MAX_QUOTED_TEXT)
        text = text.substr(0, MAX_QUOTED_TEXT) + "...";

    return "the setting <" + m_lastName + "> at line " + std::to_string(m_pLastElement->Row()) + " holds " +
           (pText ? "\"" + text + "\"" : std::string("no text")) + ", not " + m_lastExpected;
}

std::vector<const TiXmlElement *> SettingsAudit::GetUnreadElements() const
{
    std::vector<const TiXmlElement *> unreadElements;

    for (const TiXmlElement *pXmlElement = m_element.FirstChildElement(); pXmlElement;
         pXmlElement = pXmlElement->NextSiblingElement())
    {
        if (0 == m_readElements.count(pXmlElement))
            unreadElements.push_back(pXmlElement);
    }

    return unreadElements;
}

} // namespace kestova
