#pragma once

#include "DumpOptions.h"
#include "DumpPrinter.h"

#include <string>

namespace brellis_dump
{

/// Dumps an event file, binary or XML as the file itself tells, through the framework's readers: every event is read
/// into a framework instance with the example content's hit factory, so that custom hits come back with their fields.
/// Each event that the options choose gets its counts of calo hits (custom ones among them), tracks and MC particles
/// and tables of their first objects; the end gives the totals of the whole file, which is read to its end.
class EventFileDump
{
public:
    /// Dumps options.m_fileName. False with the reader's message (one line naming the file) when the file cannot be
    /// opened, or stops being readable: what was read before the fault has been printed, and the printer told of it.
    static bool Dump(const DumpOptions &options, DumpPrinter &printer, std::string &failure);
};

} // namespace brellis_dump
