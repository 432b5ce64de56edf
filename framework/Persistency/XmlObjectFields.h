#pragma once

#include "Xml/tinyxml.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestova
{

/// The fields of the object element being read from an XML event file. The writer lays out each standard field as
/// <Name>text</Name>; the standard fields that lead the element in that plain form (a text of printable ASCII, not
/// blank, without references) are taken straight from its text, and only the rest of it (a hit factory's fields) is
/// parsed, under the element's own start tag. An element laid out otherwise is parsed whole. Either way a field's text
/// is that of the element's first child of that name, as TinyXML reads it with its white space kept.
class XmlObjectFields
{
public:
    XmlObjectFields();
    ~XmlObjectFields();
    XmlObjectFields(const XmlObjectFields &) = delete;
    XmlObjectFields &operator=(const XmlObjectFields &) = delete;

    /// Takes the fields of the element, whose text begins with its start tag and ends with its end tag, and whose
    /// standard fields are those named. The byte after the text must be writable (it is put back as it was). False
    /// when the element does not parse, with TinyXML's description and the line within the element.
    bool Read(char *const pText, const std::size_t size, const std::vector<std::string> &standardNames,
              std::string &errorDescription, int &errorLine);

    /// The element as TinyXML holds it: the whole element, or its start tag with what follows the plain fields, which
    /// is what a hit factory then finds in it.
    const TiXmlElement &GetElement() const { return *m_pElement; }

    /// Whether the element is the one of the object last read.
    bool IsElement(const TiXmlElement *const pElement) const { return pElement && (pElement == m_pElement); }

    /// The text of the element's first child of that name; false when there is none.
    bool GetText(const std::string &name, std::string_view &text);

    /// The text of the element's first child of that name, as TinyXML holds it; false when there is none.
    static bool GetElementText(const TiXmlElement &element, const std::string &name, std::string &text);

private:
    struct PlainField
    {
        std::string_view m_name;
        std::string_view m_text;
    };

    /// Takes the leading plain standard fields; gives where the rest of the element begins.
    std::size_t TakePlainFields(const std::string_view text, const std::size_t contentStart,
                                const std::vector<std::string> &standardNames);

    bool Parse(char *const pText, const std::size_t size, std::string &errorDescription, int &errorLine);

    std::vector<PlainField> m_plainFields;
    std::size_t m_iNextField; ///< where the next field asked for most likely is, in the writer's order
    bool m_hasRepeatedName;   ///< whether a name leads twice, so that the first must be searched for
    std::unique_ptr<TiXmlDocument> m_pDocument;
    std::unique_ptr<TiXmlElement> m_pBareElement; ///< the element of an object whose fields are all plain
    const TiXmlElement *m_pElement;
    std::string m_restText;    ///< the start tag and the rest, parsed on their own
    std::string m_elementText; ///< the text of a field found in the element, kept from field to field
};

} // namespace kestova
