#pragma once

#include <string>

namespace brellis_dump
{

/// Exit codes of brellis-dump.
enum ExitCode
{
    EXIT_OK = 0,        ///< the file was read whole
    EXIT_USAGE = 2,     ///< the command line is wrong
    EXIT_UNREADABLE = 4 ///< the file cannot be read, or is damaged: what was read before the fault is shown
};

/// What the command line asks for.
struct DumpOptions
{
    std::string m_fileName;             ///< the event file or tree file to dump
    unsigned int m_nToSkip = 0;         ///< events (or entries of each tree) before the first shown (--skip)
    unsigned int m_nEventsToShow = ~0u; ///< events shown after those skipped (--events); all by default
    bool m_isNEventsGiven = false;      ///< whether --events was given, which a tree file has no use for
    unsigned int m_nEntriesToShow = 5;  ///< objects of each kind per event, or entries of each tree, shown (--entries)
    bool m_isJson = false;              ///< JSON for machines instead of readable tables (--json)
    bool m_showHelp = false;
};

/// Parses the arguments; false with a message for anything it cannot use.
bool ParseDumpOptions(int argc, const char *const argv[], DumpOptions &options, std::string &errorMessage);

/// The text of --help.
std::string GetDumpUsage();

} // namespace brellis_dump
