#pragma once

#include <mutex>

namespace kestova
{

/// TinyXML keeps its white-space switch (TiXmlBase::SetCondenseWhiteSpace) process-wide, and an event file's reader
/// turns it off for its parses: every parse of the framework holds this lock, so that instances on other threads never
/// parse with the switch of another's parse.
std::mutex &GetXmlParseMutex();

} // namespace kestova
