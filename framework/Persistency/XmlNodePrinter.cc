/*
 * Turns TinyXML nodes into indented text, appended to the caller's string as TinyXML walks the
 * tree. VisitEnter writes a start tag and moves the depth one level in, the Visit overloads write
 * the leaves at that depth, and VisitExit moves back out and writes the end tag. A flag set in
 * VisitEnter lets a lone text share its element's line: Visit and VisitExit then leave out the
 * indents and line breaks around it.
 */
#include "XmlNodePrinter.h"

namespace kestova
{

void XmlNodePrinter::AppendStartTag(const TiXmlElement &element, const int depth, std::string &text)
{
    AppendIndent(depth, text);
    text += '<';
    text += element.ValueStr();

    for (const TiXmlAttribute *pAttribute = element.FirstAttribute(); pAttribute; pAttribute = pAttribute->Next())
    {
        text += ' ';
        pAttribute->Print(nullptr, 0, &text);
    }

    text += '>';
}

bool XmlNodePrinter::VisitEnter(const TiXmlElement &element, const TiXmlAttribute *)
{
    const TiXmlNode *const pFirstChild(element.FirstChild());

    if (!pFirstChild)
    {
        AppendStartTag(element, m_depth, m_text);
        // The tag just appended ends in '>', which becomes a space here, so an element A without
        // children is printed as "<A />".
        m_text.back() = ' ';
        m_text += "/>\n";
    }
    else
    {
        AppendStartTag(element, m_depth, m_text);
        const TiXmlText *const pText(pFirstChild->ToText());
        // A lone CDATA section does not count, because Visit puts it on a line of its own.
        m_isSimpleText = pText && !pText->CDATA() && (element.LastChild() == pFirstChild);

        if (!m_isSimpleText)
            m_text += '\n';
    }

    // Raised for a childless element too, since VisitExit lowers it before looking for children.
    ++m_depth;
    return true;
}

bool XmlNodePrinter::VisitExit(const TiXmlElement &element)
{
    --m_depth;

    if (!element.FirstChild())
        return true;

    if (m_isSimpleText)
    {
        m_isSimpleText = false;
    }
    else
    {
        AppendIndent(m_depth, m_text);
    }

    m_text += "</";
    m_text += element.ValueStr();
    m_text += ">\n";
    return true;
}

bool XmlNodePrinter::Visit(const TiXmlDeclaration &declaration)
{
    AppendIndent(m_depth, m_text);
    declaration.Print(nullptr, 0, &m_text);
    m_text += '\n';
    return true;
}

bool XmlNodePrinter::Visit(const TiXmlText &text)
{
    if (text.CDATA())
    {
        AppendIndent(m_depth, m_text);
        m_text += "<![CDATA[";
        m_text += text.ValueStr();
        m_text += "]]>\n";
        return true;
    }

    std::string encoded;
    TiXmlBase::EncodeString(text.ValueStr(), &encoded);

    if (m_isSimpleText)
    {
        m_text += encoded;
        return true;
    }

    AppendIndent(m_depth, m_text);
    m_text += encoded;
    m_text += '\n';
    return true;
}

bool XmlNodePrinter::Visit(const TiXmlComment &comment)
{
    AppendIndent(m_depth, m_text);
    m_text += "<!--";
    m_text += comment.ValueStr();
    m_text += "-->\n";
    return true;
}

bool XmlNodePrinter::Visit(const TiXmlUnknown &unknown)
{
    AppendIndent(m_depth, m_text);
    m_text += '<';
    m_text += unknown.ValueStr();
    m_text += ">\n";
    return true;
}

} // namespace kestova
