#pragma once

#include <string>

namespace kestova
{

/// TinyXML parses and deletes nested elements recursively, so a text that nests elements deeply enough overflows the
/// stack. XML from outside (run configurations, event files) is measured before it is parsed and refused beyond this
/// depth, far beyond any that a run configuration or an event needs.
constexpr unsigned int MAX_XML_NESTING_DEPTH = 256;

/// Whether elements in the text nest deeper than maxDepth: every start tag not yet closed counts, whether or not it is
/// ever closed; comments, CDATA sections, processing instructions, declarations and quoted attribute values are
/// skipped. When true, lineNumber is the line (from 1) of the start tag that went too deep.
bool IsXmlNestedDeeperThan(const std::string &text, const unsigned int maxDepth, unsigned int &lineNumber);

} // namespace kestova
