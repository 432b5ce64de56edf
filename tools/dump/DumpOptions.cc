/*
 * Turns the command line of the dump tool into DumpOptions and holds its help text. The arguments
 * are first split into words, where a value joined to its option by "=" is a marked word of its
 * own. One pass then matches options, takes the counts that follow them and gathers the other
 * words as file names; the check for a single file comes after it. On failure the options may be
 * partly filled, so they count only when the result is true.
 */
#include "DumpOptions.h"

#include "CommandLine.h"

#include <vector>

namespace brellis_dump
{

using brellis_run::CommandLineWord;

bool ParseDumpOptions(int argc, const char *const argv[], DumpOptions &options, std::string &errorMessage)
{
    const std::vector<CommandLineWord> words(brellis_run::SplitCommandLine(argc, argv));
    std::vector<std::string> fileNames;

    for (std::size_t index = 0; index < words.size(); ++index)
    {
        const std::string &argument(words[index].m_text);
        // A next word that starts with "--" is taken as the next option, unless it is an inline
        // value. So "--entries --json" lacks a value, while "--entries -5" has one, which is left
        // to ParseCount.
        const bool hasValue((index + 1 < words.size()) &&
                            (words[index + 1].m_isInlineValue || (0 != words[index + 1].m_text.rfind("--", 0))));

        // A count option steps over its value, so an inline value met here belongs to an option
        // that takes none, as in "--json=1"; the word before it is that option.
        if (words[index].m_isInlineValue)
        {
            errorMessage = words[index - 1].m_text + " takes no value, not \"" + argument + "\"";
            return false;
        }

        if (("--help" == argument) || ("-h" == argument))
        {
            // The pass goes on, so a bad argument after --help is still an error.
            options.m_showHelp = true;
        }
        else if ("--json" == argument)
        {
            options.m_isJson = true;
        }
        else if (("--entries" == argument) || ("--skip" == argument) || ("--events" == argument))
        {
            unsigned int count(0);
            // "all" is not taken for a skip, so "--skip all" goes on to ParseCount like other
            // text.
            const bool isAll(hasValue && ("all" == words[index + 1].m_text) && ("--skip" != argument));

            if (!isAll && (!hasValue || !brellis_run::ParseCount(words[index + 1].m_text, count)))
            {
                errorMessage = argument + " needs a whole number from 0 to 999999999" +
                               (("--skip" == argument) ? std::string() : std::string(" or \"all\"")) +
                               (hasValue ? ", not \"" + words[index + 1].m_text + "\"" : std::string());
                return false;
            }

            if ("--skip" == argument)
            {
                options.m_nToSkip = count;
            }
            else if ("--events" == argument)
            {
                // ~0u stands for no limit and lies above 999999999, the largest count the message
                // offers.
                options.m_nEventsToShow = isAll ? ~0u : count;
                options.m_isNEventsGiven = true;
            }
            else
            {
                options.m_nEntriesToShow = isAll ? ~0u : count;
            }

            ++index;
        }
        else if ((argument.size() > 1) && ('-' == argument[0]))
        {
            errorMessage = "unknown option \"" + argument + "\"";
            return false;
        }
        else
        {
            // A lone "-" is too short for an option and lands here as a file name.
            fileNames.push_back(argument);
        }
    }

    // Help needs no file, so this comes before the check of the file count.
    if (options.m_showHelp)
        return true;

    if (1 != fileNames.size())
    {
        errorMessage = fileNames.empty() ? "needs the file to dump" : "dumps one file, not " + std::to_string(fileNames.size());
        return false;
    }

    options.m_fileName = fileNames.front();
    return true;
}

// The defaults and exit codes in this text repeat those of DumpOptions and ExitCode, so a change
// there belongs here too.
std::string GetDumpUsage()
{
    return "Usage: brellis-dump [OPTIONS] FILE\n"
           "\n"
           "Shows what an event file (binary or XML) or a tree file (HDF5) holds, as the file itself tells:\n"
           "  an event file: each event with its counts of calo hits (and of custom ExampleCaloHits among them),\n"
           "  tracks and MC particles, a table of the first objects of each kind, and the totals of the file; the\n"
           "  whole file is read, so that a damaged one is found;\n"
           "  a tree file: each tree with its number of entries, its variables and their types, and a table of its\n"
           "  first entries; the program that reads tree files (kestova-tree-file) reads them, not this one.\n"
           "A damaged file shows what was read before the fault, and the reader's message says what is wrong and\n"
           "where. Events, objects and entries are counted from 0 (the event readers' messages count from 1).\n"
           "\n"
           "Options:\n"
           "  --entries N   show the first N objects of each kind per event, or N entries of each tree (default 5;\n"
           "                \"all\" for every one, 0 for the counts alone)\n"
           "  --skip K      start at event K, or at entry K of each tree (default 0)\n"
           "  --events N    show N events of an event file, from the first one shown (default all, also \"all\")\n"
           "  --json        write one JSON document for machines, with every field of each object shown, in place of\n"
           "                the tables; a damaged file gives what was read before the fault and its \"error\"\n"
           "  -h, --help    show this text\n"
           "An option's value may follow it after \"=\" (--entries=10).\n"
           "KESTOVA_TREE_SAVE_TIMEOUT in the environment sets the seconds that the reading of a tree file may go\n"
           "without progress (default 30).\n"
           "\n"
           "Exit codes: 0 the file was read whole; 2 bad command line or KESTOVA_TREE_SAVE_TIMEOUT; 4 the file\n"
           "cannot be read or is damaged (one line on standard error names the file and the fault).\n";
}

} // namespace brellis_dump
