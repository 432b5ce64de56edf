/*
 * Turns the program's arguments into a RunOptions or one error message, and supplies the help text
 * and the path of the default configuration. Parsing first flattens the arguments into a list of
 * words, with a parallel list of flags for values given after "=", then walks the words once, an
 * option with a value stepping over it. Fields are set as their options are met, and the
 * combination of options is judged after the walk. Parsing does not look up the default
 * configuration: without --config the file name stays as the caller passed it, and
 * FindDefaultConfiguration is a separate call.
 */
#include "RunOptions.h"

#include "CommandLine.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace brellis_run
{

namespace
{

// Tests by opening the file for reading, so permissions count as well as existence; the temporary
// stream closes it again at once. The content is not looked at.
bool IsReadable(const std::string &fileName)
{
    return std::ifstream(fileName).good();
}

} // namespace

// Stops at the first word it cannot use. Options is not reset first and is filled along the way,
// so after false it may hold the settings of the words before the bad one. The program name in
// originalArgv[0] must be there, as it is copied before anything is checked.
bool ParseRunOptions(int originalArgc, const char *const originalArgv[], RunOptions &options, std::string &errorMessage)
{
    // "--opt=value" is read as "--opt value"; a value given so to an option that takes none is refused.
    std::vector<std::string> words{originalArgv[0]};
    // Runs parallel to words, so the two must grow together. The program name takes the first
    // place with false, which keeps the indices equal to those of an ordinary argv.
    std::vector<bool> isInlineValue{false};

    for (const CommandLineWord &word : SplitCommandLine(originalArgc, originalArgv))
    {
        words.push_back(word.m_text);
        isInlineValue.push_back(word.m_isInlineValue);
    }

    // These pointers lead into the strings of words, so words must not be added to or changed from
    // here on.
    std::vector<const char *> wordPointers;

    for (const std::string &word : words)
        wordPointers.push_back(word.c_str());

    // Counted after the split: "--events=10" is one argument of the program but two words here.
    const int argc(static_cast<int>(words.size()));
    const char *const *const argv(wordPointers.data());

    // An option that takes a value moves index on to it, so the top of the loop meets a value only
    // when the option before did not consume it.
    for (int index = 1; index < argc; ++index)
    {
        // A flagged word seen here was left over by an option without a value. With
        // "--strict=yes", index 1 sets the strict flag and index 2 finds "yes", which is refused
        // by naming the word before it. Index 0 is never flagged or visited, so index - 1 is
        // always valid.
        if (isInlineValue[index])
        {
            errorMessage = std::string(argv[index - 1]) + " takes no value, not \"" + argv[index] + "\"";
            return false;
        }

        const std::string argument(argv[index]);
        // An empty value ("--input=", "--config ''") names nothing, and taken as no option at all it would run
        // something else than was asked (the default configuration, generated events, no event file).
        const bool hasValue((index + 1 < argc) && ('\0' != argv[index + 1][0]));

        if (("--help" == argument) || ("-h" == argument))
        {
            // Parsing goes on after this, so a wrong argument later in the line still makes the
            // call fail.
            options.m_showHelp = true;
        }
        else if ("--strict" == argument)
        {
            options.m_isStrict = true;
        }
        else if ("--list" == argument)
        {
            options.m_isListing = true;
        }
        else if ("--check" == argument)
        {
            options.m_isChecking = true;
        }
        else if ("--describe" == argument)
        {
            if (!hasValue)
            {
                errorMessage = "--describe needs the name of an algorithm, tool or plugin type, one of those that --list gives";
                return false;
            }

            // The increment consumes the value, so the loop does not read it as an option. As an
            // empty value was refused above, a non-empty m_describeType is enough to tell that
            // --describe was given.
            options.m_describeType = argv[++index];
        }
        else if ("--timing" == argument)
        {
            options.m_isTiming = true;
        }
        else if ("--config" == argument)
        {
            if (!hasValue)
            {
                errorMessage = "--config needs a file name";
                return false;
            }

            options.m_configFileName = argv[++index];
        }
        else if (("--events" == argument) || ("--skip" == argument) || ("--threads" == argument))
        {
            const bool isThreads("--threads" == argument);
            // Filled by ParseCount and copied to the options only once the whole condition below
            // has passed.
            unsigned int count(0);

            // The order matters: hasValue guards the access to the next word, and count is
            // compared only after ParseCount has accepted the text. The bounds tested here are for
            // --threads alone: 256 passes, while 0 and 257 are refused.
            if (!hasValue || !ParseCount(argv[index + 1], count) || (isThreads && ((count < 1) || (count > MAX_THREADS))))
            {
                // The rejected text is quoted only if there is one: "--threads 300" ends in "from
                // 1 to 256, not "300"", while a --threads at the end of the line stops after the
                // range.
                errorMessage = argument +
                               (isThreads ? " needs a whole number from 1 to " + std::to_string(MAX_THREADS)
                                          : std::string(" needs a whole number from 0 to 999999999")) +
                               (hasValue ? std::string(", not \"") + argv[index + 1] + "\"" : std::string());
                return false;
            }

            if ("--events" == argument)
            {
                options.m_nEvents = count;
                // The flag is needed because m_nEvents starts at 5, so the number alone cannot
                // tell "--events 5" from no --events.
                options.m_isNEventsGiven = true;
            }
            else
            {
                (isThreads ? options.m_nThreads : options.m_nEventsToSkip) = count;
                // Set even for "--skip 0", which leaves the count at its default but still marks
                // the run as a slice. The "or" keeps a --threads that comes after --skip from
                // clearing the mark.
                options.m_isSkipGiven = options.m_isSkipGiven || !isThreads;
            }

            // Steps over the number only now, as the lines above still read it at index + 1 and
            // the option at index.
            ++index;
        }
        else if (("--input" == argument) || ("--write-events" == argument))
        {
            if (!hasValue)
            {
                errorMessage = argument + " needs a file name";
                return false;
            }

            // A reference, so that the assignment below lands in the field that belongs to the
            // option. When an option is repeated, the last name wins.
            std::string &fileName(("--input" == argument) ? options.m_inputFileName : options.m_outputFileName);
            fileName = argv[++index];
        }
        else if ("--load" == argument)
        {
            if (!hasValue)
            {
                errorMessage = "--load needs the file name of a shared library";
                return false;
            }

            // Appended rather than assigned: repeating --load adds a library, and the order of the
            // command line is kept.
            options.m_contentLibraries.push_back(argv[++index]);
        }
        else
        {
            // Also reached by a bare word that follows no option expecting a value, since there
            // are no positional arguments.
            errorMessage = "unknown argument \"" + argument + "\"";
            return false;
        }
    }

    // Checked after the loop so that the order of the options does not matter. The sum counts
    // different modes, not words: "--list --check" gives 2 and is refused, "--list --list" gives 1
    // and passes. --help is not counted.
    if ((options.m_isListing ? 1 : 0) + (options.m_describeType.empty() ? 0 : 1) + (options.m_isChecking ? 1 : 0) > 1)
    {
        errorMessage = "--list, --describe and --check each stop before any event: give one of them";
        return false;
    }

    return true;
}

// The thread limit is spliced in from MAX_THREADS, but the other numbers are plain text: the
// default of 5 events and the exit codes have to be kept in step with RunOptions and ExitCode by
// hand.
std::string GetUsage()
{
    return "Usage: brellis-run [--config FILE] [--events N] [--skip N] [--threads N] [--input FILE]\n"
           "                   [--write-events FILE] [--load LIBRARY]... [--strict] [--timing]\n"
           "       brellis-run --list | --describe TYPE  [--load LIBRARY]...\n"
           "       brellis-run --check [--config FILE] [--load LIBRARY]... [--threads N] [--skip N]\n"
           "\n"
           "Runs the algorithms of a run configuration over events with the Brellis example content.\n"
           "\n"
           "  --config FILE        the run configuration (default: the shipped example chain, default.xml)\n"
           "  --events N           number of events to process (default: 5, or every event of the --input file)\n"
           "  --skip N             start at event N of the run: skip the first N events of the --input file, or\n"
           "                       number the generated events from N; with --events, a slice of a run that\n"
           "                       gives the same events as the whole run (docs/scaling.md); the run then writes\n"
           "                       beside its event file and each tree file a slice record, NAME.slice, which\n"
           "                       brellis-merge-slices checks\n"
           "  --threads N          process N events at the same time, each in a framework instance of its own;\n"
           "                       what each event prints and writes is kept in event order, so the outputs are\n"
           "                       those of one thread (default 1, at most " +
           std::to_string(MAX_THREADS) +
           ")\n"
           "  --input FILE         take the input of successive events from an event file, binary or XML (told by\n"
           "                       the file itself); a file with fewer events than --events asks ends the run after\n"
           "                       its last event, a file cut inside an event is an error\n"
           "  --write-events FILE  write every processed event, with the hits made during it, to an event file: XML\n"
           "                       for a name ending in .xml, binary otherwise; it takes that name when the run ends,\n"
           "                       replacing only an empty file or an event file\n"
           "  --load LIBRARY       load a content library of one's own (a shared library) beside the example content:\n"
           "                       its BrellisRegisterContent function registers its algorithms, tools and plugins\n"
           "                       before the run configuration is read; repeatable, loaded in order. A name with a\n"
           "                       \"/\" is a path (./libMine.so); one without is looked up as the dynamic loader does\n"
           "  --strict             make a setting that no algorithm, tool or plugin reads (a misspelt one, say), or\n"
           "                       whose text holds more than the value read (\"1e3\" read as 1), an error of the run\n"
           "                       configuration rather than a warning\n"
           "  --timing             time each algorithm in each event: at the end, a table on standard error of each\n"
           "                       algorithm (daughters under their parents) with its calls, total, mean and largest\n"
           "                       time per event and share of the events' time, and each event's times in the\n"
           "                       tab-separated file brellis-timing.tsv, in the monitoring output folder (in the\n"
           "                       folder the job runs in when monitoring is off); with --threads, times are per event\n"
           "                       as in one thread\n"
           "  --list               list every algorithm, tool and plugin type that is registered (the example content\n"
           "                       and each --load library), one line each with what it does, and stop\n"
           "  --describe TYPE      list the settings that the type reads, in the order it reads them, with the text\n"
           "                       each takes, its default and whether it is required, and stop. They are found by\n"
           "                       running the type's ReadSettings on empty settings, then again with a value for\n"
           "                       each required one it stops at: settings read only when another has a value it is\n"
           "                       not given, or read other than through the settings readers, are not seen\n"
           "  --check              read the run configuration, make every algorithm, tool and plugin and read their\n"
           "                       settings, then check the names of the lists that algorithms ask for (an input\n"
           "                       list or one saved by an algorithm before, in a setting named ...ListName; one in\n"
           "                       ...OutputListName is saved); tell each finding in one line, a setting that nothing\n"
           "                       reads or that is read in part included, and process no event (exit 0 when clean,\n"
           "                       3 otherwise). With --threads or --skip, also whether the run can be split\n"
           "  --help               show this text\n"
           "\n"
           "An option's value may also follow it after \"=\": --events=10.\n"
           "\n"
           "A configuration with an algorithm or tool that carries a random engine from event to event\n"
           "(CreateAdditionalCaloHits, SelectHitSubset), or whose type's registration does not declare what it carries,\n"
           "is refused with --skip or --threads above 1 unless it sets\n"
           "<SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>, which seeds each event's draws from its number.\n"
           "\n"
           "SIGINT (Ctrl-C) or SIGTERM ends the run after the current event (with --threads, after the next event in\n"
           "event order; those after it are dropped): trees are saved and the event file is completed as at any end of\n"
           "a run; a second signal ends the program at once. On a terminal, standard error shows the events done while\n"
           "the run lasts.\n"
           "\n"
           "KESTOVA_TREE_SAVE_TIMEOUT in the environment sets the seconds that a tree save may go without progress,\n"
           "and wait for another process's save of the same file (default 30).\n"
           "\n"
           "Exit codes: 0 every event succeeded; 1 an algorithm failed (earlier events are kept);\n"
           "2 bad command line or KESTOVA_TREE_SAVE_TIMEOUT; 3 the run configuration or a --load library cannot be read or used;\n"
           "4 an event file cannot be read or written; 5 a monitoring output (its folder, a picture, a tree file)\n"
           "or the --timing file cannot be written;\n"
           "130 stopped by SIGINT, 143 stopped by SIGTERM (after the end of the run).\n";
}

// Tries the folder tree around the executable, then the source tree, then falls back on the
// configured installation folder.
std::string FindDefaultConfiguration(const char *const argv0)
{
    char executablePath[PATH_MAX] = {};
    // On Linux this link leads to the running executable, also when the program was found through
    // PATH and argv0 holds no folder. readlink adds no terminating null, hence the use of length
    // below.
    const ssize_t length(readlink("/proc/self/exe", executablePath, sizeof(executablePath) - 1));
    // readlink gives -1 on failure, and argv0 then stands in for the path.
    std::string executableFolder(length > 0 ? std::string(executablePath, static_cast<std::size_t>(length)) : std::string(argv0));
    // Keeps the final slash: "/opt/bin/brellis-run" becomes "/opt/bin/". Without a slash, npos + 1
    // wraps to 0 and the folder is empty, which makes the path below relative to the current
    // folder.
    executableFolder = executableFolder.substr(0, executableFolder.find_last_of('/') + 1);

    const std::string installed(executableFolder + "../share/brellis/config/default.xml");

    if (IsReadable(installed))
        return installed;

    // The macro must expand to a string literal, since it is joined to the file name by literal
    // concatenation.
    if (IsReadable(BRELLIS_SOURCE_CONFIG_DIR "/default.xml"))
        return BRELLIS_SOURCE_CONFIG_DIR "/default.xml";

    // Returned without a test, so the caller always gets a name but must still handle a file that
    // cannot be read.
    return BRELLIS_INSTALLED_CONFIG_DIR "/default.xml";
}

} // namespace brellis_run
