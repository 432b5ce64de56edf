#pragma once

#include <string>

namespace kestova
{

/// Limits that XML from outside (run configurations, event files) must keep before it is parsed, far beyond what a
/// configuration or an event needs: TinyXML parses and deletes nested elements recursively, so deep nesting overflows
/// the stack, and it checks each attribute against every earlier one of its element, so many attributes take
/// quadratic time.
constexpr unsigned int MAX_XML_NESTING_DEPTH = 256;
constexpr unsigned int MAX_XML_ATTRIBUTES = 64;

/// What in the text breaks a limit ("elements nest more than 256 deep at line 3", "an element has more than 64
/// attributes at line 3"); empty when nothing does. Every start tag not yet closed counts towards the depth, whether
/// or not it is ever closed; comments, CDATA sections, processing instructions, declarations and quoted attribute
/// values are skipped.
std::string FindXmlLimitBreach(const std::string &text, const unsigned int maxDepth = MAX_XML_NESTING_DEPTH,
                               const unsigned int maxAttributes = MAX_XML_ATTRIBUTES);

} // namespace kestova
