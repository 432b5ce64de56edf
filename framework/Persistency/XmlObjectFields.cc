#include "XmlObjectFields.h"

#include "Configuration/XmlLimits.h"
#include "Configuration/XmlParsing.h"
#include "XmlText.h"

#include <algorithm>

namespace kestova
{

namespace
{

/// Keeps the white space of texts for the parses within its life: TinyXML otherwise trims and condenses it. The switch
/// is TinyXML's own, process-wide one, and is put back as it was; the parse lock is held meanwhile.
class WhiteSpaceKeeper
{
public:
    WhiteSpaceKeeper() : m_lock(GetXmlParseMutex()), m_wasCondensed(TiXmlBase::IsWhiteSpaceCondensed())
    {
        TiXmlBase::SetCondenseWhiteSpace(false);
    }
    ~WhiteSpaceKeeper() { TiXmlBase::SetCondenseWhiteSpace(m_wasCondensed); }
    WhiteSpaceKeeper(const WhiteSpaceKeeper &) = delete;
    WhiteSpaceKeeper &operator=(const WhiteSpaceKeeper &) = delete;

private:
    const std::lock_guard<std::mutex> m_lock;
    const bool m_wasCondensed;
};

bool IsNameCharacter(const char c)
{
    return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9')) || ('_' == c);
}

/// Printable ASCII and spaces, without '<' and '&', not blank: a text that TinyXML reads as it stands.
bool IsPlainText(const std::string_view text)
{
    bool isBlank(true);

    for (const char c : text)
    {
        if ((c < ' ') || (c > '~') || ('&' == c))
            return false;

        isBlank = isBlank && (' ' == c);
    }

    return !isBlank;
}

} // namespace

XmlObjectFields::XmlObjectFields() :
    m_iNextField(0), m_hasRepeatedName(false), m_pDocument(std::make_unique<TiXmlDocument>()), m_pElement(nullptr)
{
}

XmlObjectFields::~XmlObjectFields() = default;

bool XmlObjectFields::Read(char *const pText, const std::size_t size, const std::vector<std::string> &standardNames,
                           std::string &errorDescription, int &errorLine)
{
    const std::string_view text(pText, size);
    m_plainFields.clear();
    m_iNextField = 0;
    m_hasRepeatedName = false;

    // The start tag (whose attribute values may hold a '>'), and the name that the end tag must close.
    const XmlPiece startTag(ReadXmlPiece(text, 0));
    const std::size_t startTagEnd(startTag.m_isComplete ? startTag.m_end - 1 : std::string_view::npos);
    std::size_t nameEnd(1);

    while ((nameEnd < size) && IsNameCharacter(text[nameEnd]))
        ++nameEnd;

    const std::string_view name(text.substr(1, nameEnd - 1));
    const std::size_t restStart((XmlPiece::START_TAG == startTag.m_kind) && startTag.m_isComplete
                                    ? this->TakePlainFields(text, startTagEnd + 1, standardNames)
                                    : 0);

    if (m_plainFields.empty())
        return this->Parse(pText, size, errorDescription, errorLine);

    // All fields plain under a bare start tag: nothing is left to parse.
    const std::size_t endTagStart(SkipXmlWhiteSpace(text, restStart));

    if ((startTagEnd == nameEnd) && (size - endTagStart == name.size() + 3) && (0 == text.compare(endTagStart, 2, "</")) &&
        (0 == text.compare(endTagStart + 2, name.size(), name)))
    {
        if (!m_pBareElement || (m_pBareElement->ValueStr() != name))
            m_pBareElement = std::make_unique<TiXmlElement>(std::string(name));

        m_pElement = m_pBareElement.get();
        return true;
    }

    m_restText.assign(text.substr(0, startTagEnd + 1));
    m_restText.append(text.substr(restStart));
    std::string restErrorDescription;
    int restErrorLine(0);

    if (this->Parse(&m_restText[0], m_restText.size(), restErrorDescription, restErrorLine))
        return true;

    // The rest alone would tell the wrong line: the whole element tells the right one.
    m_plainFields.clear();
    return this->Parse(pText, size, errorDescription, errorLine);
}

std::size_t XmlObjectFields::TakePlainFields(const std::string_view text, const std::size_t contentStart,
                                             const std::vector<std::string> &standardNames)
{
    std::size_t position(contentStart);

    while (true)
    {
        const std::size_t tagStart(SkipXmlWhiteSpace(text, position));

        if ((tagStart >= text.size()) || ('<' != text[tagStart]))
            return position;

        std::size_t nameEnd(tagStart + 1);

        while ((nameEnd < text.size()) && IsNameCharacter(text[nameEnd]))
            ++nameEnd;

        const std::string_view name(text.substr(tagStart + 1, nameEnd - tagStart - 1));
        const std::size_t iExpected(m_plainFields.size());
        const bool isStandardName((iExpected < standardNames.size() && (name == standardNames[iExpected])) ||
                                  (standardNames.end() != std::find(standardNames.begin(), standardNames.end(), name)));

        if (name.empty() || !isStandardName || (nameEnd >= text.size()) || ('>' != text[nameEnd]))
            return position;

        const std::size_t textStart(nameEnd + 1);
        const std::size_t textEnd(text.find('<', textStart));

        if ((std::string_view::npos == textEnd) || (0 != text.compare(textEnd, 2, "</")) ||
            (0 != text.compare(textEnd + 2, name.size(), name)) || (textEnd + 2 + name.size() >= text.size()) ||
            ('>' != text[textEnd + 2 + name.size()]) || !IsPlainText(text.substr(textStart, textEnd - textStart)))
            return position;

        for (const PlainField &plainField : m_plainFields)
            m_hasRepeatedName = m_hasRepeatedName || (plainField.m_name == name);

        m_plainFields.push_back(PlainField{name, text.substr(textStart, textEnd - textStart)});
        position = textEnd + 3 + name.size();
    }
}

bool XmlObjectFields::Parse(char *const pText, const std::size_t size, std::string &errorDescription, int &errorLine)
{
    // The parser reads the text in place, its end marked by a zero byte for the time of the parse. Lines and columns
    // are counted (a third of the parse) only to tell where a text that fails to parse is wrong.
    const char formerEnd(pText[size]);
    pText[size] = '\0';
    TiXmlDocument &document(*m_pDocument);

    for (const int tabSize : {0, 4})
    {
        const WhiteSpaceKeeper whiteSpaceKeeper;
        document.Clear();
        document.SetTabSize(tabSize);
        document.Parse(pText, nullptr, TIXML_ENCODING_UTF8);

        if (!document.Error() && document.RootElement())
            break;
    }

    pText[size] = formerEnd;
    m_pElement = document.RootElement();

    if (!document.Error() && m_pElement)
        return true;

    errorDescription = document.ErrorDesc();
    errorLine = document.ErrorRow();
    m_pElement = m_pBareElement ? m_pBareElement.get() : nullptr;
    return false;
}

bool XmlObjectFields::GetText(const std::string &name, std::string_view &text)
{
    // The writer's order is tried first; a name that leads twice is searched for from the first field on.
    if (!m_hasRepeatedName && (m_iNextField < m_plainFields.size()) && (m_plainFields[m_iNextField].m_name == name))
    {
        text = m_plainFields[m_iNextField++].m_text;
        return true;
    }

    for (const PlainField &plainField : m_plainFields)
    {
        if (plainField.m_name == name)
        {
            text = plainField.m_text;
            return true;
        }
    }

    if (!m_pElement || !GetElementText(*m_pElement, name, m_elementText))
        return false;

    text = m_elementText;
    return true;
}

bool XmlObjectFields::GetElementText(const TiXmlElement &element, const std::string &name, std::string &text)
{
    const TiXmlElement *const pXmlElement(element.FirstChildElement(name));

    if (!pXmlElement)
        return false;

    text.clear();

    for (const TiXmlNode *pXmlNode = pXmlElement->FirstChild(); pXmlNode; pXmlNode = pXmlNode->NextSibling())
    {
        if (const TiXmlText *const pXmlText = pXmlNode->ToText())
            text += pXmlText->ValueStr();
    }

    return true;
}

} // namespace kestova
