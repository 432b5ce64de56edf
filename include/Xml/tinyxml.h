#pragma once

// The system's TinyXML (built with its STL interface), offered to framework and content code in namespace kestova.
#include <tinyxml.h>

namespace kestova
{
using ::TiXmlAttribute;
using ::TiXmlBase;
using ::TiXmlComment;
using ::TiXmlDeclaration;
using ::TiXmlDocument;
using ::TiXmlElement;
using ::TiXmlHandle;
using ::TiXmlNode;
using ::TiXmlPrinter;
using ::TiXmlText;
} // namespace kestova
