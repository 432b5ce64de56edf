#pragma once

#include "Xml/tinyxml.h"

#include <string>

namespace kestova
{

/// Prints TinyXML nodes as TinyXML's own printer does with an indent of four spaces, but starting at a depth of its
/// own: the writer prints a hit's factory fields as part of a file that it writes piece by piece, never as a whole tree.
class XmlNodePrinter : public TiXmlVisitor
{
public:
    /// Appends the printed nodes to text; the outermost node is printed at the given depth.
    XmlNodePrinter(std::string &text, const int depth) : m_text(text), m_depth(depth) {}

    /// The start tag of the element alone, without a line break, as if it had children.
    static void AppendStartTag(const TiXmlElement &element, const int depth, std::string &text);

    bool VisitEnter(const TiXmlElement &element, const TiXmlAttribute *pFirstAttribute) override;
    bool VisitExit(const TiXmlElement &element) override;
    bool Visit(const TiXmlDeclaration &declaration) override;
    bool Visit(const TiXmlText &text) override;
    bool Visit(const TiXmlComment &comment) override;
    bool Visit(const TiXmlUnknown &unknown) override;

private:
    static void AppendIndent(const int depth, std::string &text) { text.append(4 * static_cast<std::size_t>(depth), ' '); }

    std::string &m_text;
    int m_depth;
    bool m_isSimpleText = false; ///< inside an element whose only child is a text, printed on the element's line
};

} // namespace kestova
