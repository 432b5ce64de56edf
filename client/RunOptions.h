#pragma once

#include <string>
#include <vector>

namespace brellis_run
{

/// Exit codes of brellis-run.
enum ExitCode
{
    EXIT_OK = 0,               ///< every event succeeded
    EXIT_EVENT_FAILED = 1,     ///< an algorithm failed or threw; the events before it are kept
    EXIT_USAGE = 2,            ///< the command line is wrong
    EXIT_CONFIGURATION = 3,    ///< the run configuration cannot be read or used
    EXIT_INPUT_OUTPUT = 4,     ///< an event file cannot be read or written
    EXIT_MONITORING_OUTPUT = 5 ///< a monitoring output (its folder, a picture, a tree file) cannot be written
};

/// A run stopped by SIGINT or SIGTERM exits with 128 plus the signal's number (130, 143) once its end has run.

/// The most framework instances that --threads may ask for.
constexpr unsigned int MAX_THREADS = 256;

/// What the command line asks for.
struct RunOptions
{
    std::string m_configFileName;                ///< the run configuration; the shipped default when not given
    unsigned int m_nEvents = 5;                  ///< events to process
    bool m_isNEventsGiven = false;               ///< whether --events was given
    unsigned int m_nEventsToSkip = 0;            ///< events of the run before the first one processed (--skip)
    bool m_isSkipGiven = false;                  ///< whether --skip was given: the run is a slice, and records it
    unsigned int m_nThreads = 1;                 ///< framework instances processing events at the same time (--threads)
    std::string m_inputFileName;                 ///< the event file whose events are the input; none when empty
    std::string m_outputFileName;                ///< the event file that receives every processed event; none when empty
    std::vector<std::string> m_contentLibraries; ///< the content libraries to load (--load), in order
    bool m_isStrict = false;                     ///< whether a setting that nothing reads is an error (--strict)
    bool m_isTiming = false;                     ///< whether each algorithm's time is measured and reported (--timing)
    bool m_showHelp = false;
    bool m_isListing = false;                    ///< --list: tell what is registered and stop
    std::string m_describeType;                  ///< --describe TYPE: tell the settings that the type reads and stop
    bool m_isChecking = false;                   ///< --check: read and check the configuration, process no event
};

/// Parses the arguments; false with a message for anything it cannot use.
bool ParseRunOptions(int argc, const char *const argv[], RunOptions &options, std::string &errorMessage);

/// The text of --help.
std::string GetUsage();

/// The shipped default configuration: beside an installed program, else in the source tree.
std::string FindDefaultConfiguration(const char *const argv0);

} // namespace brellis_run
