/*
 * Checks the command line of a merge of slice files and then runs the merge that fits their kind.
 * The checks go from cheap to costly: arguments, time limit, the output's name, the kind of each
 * slice, and last the slice records. Each failure ends the program with one message on standard
 * error and its own exit code. Only when all checks have passed does MergeTreeFiles or
 * MergeEventFiles start, and both can be stopped by a signal.
 */
#include "InterruptSignals.h"
#include "SliceMerger.h"
#include "SliceRecord.h"

#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace brellis_tools;

namespace
{

// The exit codes listed at the end must agree with the return statements of main.
const char *const
    USAGE("Usage: brellis-merge-slices OUTPUT SLICE...\n"
          "       brellis-merge-slices OUTPUT --slices-from LIST\n"
          "\n"
          "Merges the output files of the slices of a run, given in slice order (brellis-run --skip K --events N for\n"
          "consecutive K), into OUTPUT, the file that the whole run would have written:\n"
          "  tree files (HDF5): every tree's entries, slice after slice, as one tree;\n"
          "  event files (binary or XML, told by each file itself): every event, slice after slice, in the kind that\n"
          "  OUTPUT's name asks for (XML for a name ending in .xml, binary otherwise).\n"
          "Each slice must have beside it the slice record that brellis-run --skip writes (SLICE.slice), and the\n"
          "slices must fit: one run configuration and one input, each run complete and its file as it wrote it, each\n"
          "slice starting where the one before it ends (only empty slices after one that reached the end of the\n"
          "input). Slices that overlap, leave a gap, come out of order or do not fit otherwise are refused, with one\n"
          "line naming the file and why, and nothing is written.\n"
          "--slices-from LIST reads the slices' names from the file LIST, one a line, for more slices than a command\n"
          "line can hold.\n"
          "OUTPUT must not exist yet: it is written under a temporary name and takes its name only when complete.\n"
          "\n"
          "KESTOVA_TREE_SAVE_TIMEOUT in the environment sets the seconds that a tree save may go without progress\n"
          "(default 30).\n"
          "\n"
          "SIGINT or SIGTERM stops the merge and removes what it had written (a second one ends it at once).\n"
          "\n"
          "Exit codes: 0 merged; 2 bad command line or KESTOVA_TREE_SAVE_TIMEOUT; 4 a slice cannot be read or OUTPUT\n"
          "cannot be written; 130 or 143 stopped by SIGINT or SIGTERM.\n");

/// The slices named by the lines of the file listName, one a line; false, with the reason, when it cannot be read or
/// holds an empty line (which names no file).
bool ReadSliceList(const std::string &listName, std::vector<std::string> &sliceFileNames, std::string &error)
{
    std::ifstream list(listName);

    if (!list)
    {
        error = listName + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }

    std::string line;

    for (unsigned int iLine = 1; std::getline(list, line); ++iLine)
    {
        if (line.empty())
        {
            error = listName + ": line " + std::to_string(iLine) + " is empty, where a slice file was to be named";
            return false;
        }

        // Keeps the order of the list, which is taken as the slice order.
        sliceFileNames.push_back(line);
    }

    // The loop ends in the same way at the end of the file and on a read error; only bad() tells
    // them apart. Without this test a list cut short would pass as a complete one.
    if (list.bad())
    {
        error = listName + ": cannot be read to its end";
        return false;
    }

    // main takes the first slice without a further test, so an empty list must be refused here.
    if (sliceFileNames.empty())
    {
        error = listName + ": names no slice file";
        return false;
    }

    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Leaves out the program's name, so arguments[0] is OUTPUT and arguments[1] the first slice or
    // the list option.
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    // Has to come before the test for two arguments, which would refuse a lone --help.
    if ((1 == arguments.size()) && (("--help" == arguments.front()) || ("-h" == arguments.front())))
    {
        std::cout << USAGE;
        return 0;
    }

    if (arguments.size() < 2)
    {
        std::cerr << "brellis-merge-slices: needs the output file and at least one slice file (see brellis-merge-slices --help)"
                  << std::endl;
        return 2;
    }

    // Tree files are merged by tree saves, whose time limit comes from the environment.
    const std::string timeoutProblem(kestova::KestovaMonitoringApi::GetTreeSaveTimeoutProblem());

    // Tested for event files too, as the kind of the slices is not known until later.
    if (!timeoutProblem.empty())
    {
        std::cerr << "brellis-merge-slices: " << timeoutProblem << std::endl;
        return 2;
    }

    const std::string &fileName(arguments.front());
    std::vector<std::string> sliceFileNames;

    if (fileName.empty())
    {
        std::cerr << "brellis-merge-slices: the output file's name is empty" << std::endl;
        return 2;
    }

    const std::string LIST_OPTION("--slices-from"), LIST_OPTION_IS(LIST_OPTION + "=");
    // The option is recognised only straight after OUTPUT, as "--slices-from LIST" or
    // "--slices-from=LIST". The search from position 0 accepts the second form only at the start
    // of the argument.
    const bool isListGiven((LIST_OPTION == arguments[1]) || (0 == arguments[1].rfind(LIST_OPTION_IS, 0)));

    if (isListGiven)
    {
        const bool isValueSeparate(LIST_OPTION == arguments[1]);
        // A missing LIST becomes an empty name, which the test below refuses. In the joined form
        // the name is what follows the "=": "--slices-from=runs.txt" gives "runs.txt".
        const std::string listName(isValueSeparate ? ((arguments.size() > 2) ? arguments[2] : "")
                                                   : arguments[1].substr(LIST_OPTION_IS.size()));
        std::string listError;

        // The separate form needs exactly three arguments, the joined form two; one more would be
        // a slice named beside the list.
        if ((arguments.size() != (isValueSeparate ? 3u : 2u)) || listName.empty())
        {
            std::cerr << "brellis-merge-slices: --slices-from needs the name of one file listing the slices, and no slice "
                         "after it (see brellis-merge-slices --help)"
                      << std::endl;
            return 2;
        }

        if (!ReadSliceList(listName, sliceFileNames, listError))
        {
            std::cerr << "brellis-merge-slices: --slices-from: " << listError << std::endl;
            return 2;
        }
    }
    else
    {
        sliceFileNames.assign(arguments.begin() + 1, arguments.end());
    }

    std::error_code errorCode;

    // symlink_status looks at the link itself, so a symbolic link that points nowhere also counts
    // as existing. With an error code given, it reports a failure there instead of throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(fileName, errorCode)))
    {
        std::cerr << "brellis-merge-slices: " << fileName << ": exists; the merged file is written only under a new name"
                  << std::endl;
        return 4;
    }

    const SliceMerger::FileKind kind(SliceMerger::GetFileKind(sliceFileNames.front()));

    // The first slice sets the kind for all. It equals itself, so for it only the second half of
    // the test matters, which refuses a missing or unknown file. After two tree files, an event
    // file is refused as not of the kind of the first slice.
    for (const std::string &sliceFileName : sliceFileNames)
    {
        const SliceMerger::FileKind sliceKind(SliceMerger::GetFileKind(sliceFileName));

        if ((sliceKind != kind) || ((SliceMerger::TREE_FILE != sliceKind) && (SliceMerger::EVENT_FILE != sliceKind)))
        {
            std::cerr << "brellis-merge-slices: " << sliceFileName
                      << ((SliceMerger::MISSING_FILE == sliceKind)   ? ": missing"
                          : (SliceMerger::UNKNOWN_FILE == sliceKind) ? ": neither a tree file nor an event file"
                                                                     : ": not of the kind of the first slice")
                      << std::endl;
            return 4;
        }
    }

    // SIGINT or SIGTERM (scancel, a time limit) stops the merge, which then removes its working file rather than
    // leaving it beside the output; a second signal ends the program at once.
    const brellis_run::InterruptSignals interruptSignals;
    // Handed to the merge functions, so that they can ask during the work whether a signal has
    // come.
    const auto isStopped([] { return 0 != brellis_run::InterruptSignals::GetSignal(); });
    std::string error;

    if (!brellis_run::SliceRecord::CheckSlices(sliceFileNames, error))
    {
        std::cerr << "brellis-merge-slices: " << error << std::endl;
        return 4;
    }

    // A signal may already have come while the slices were checked; then neither merge is started
    // and error stays empty.
    const bool isMerged(!isStopped() && ((SliceMerger::TREE_FILE == kind)
                                             ? kestova::KestovaMonitoringApi::MergeTreeFiles(sliceFileNames, fileName, error, isStopped)
                                             : SliceMerger::MergeEventFiles(sliceFileNames, fileName, error, isStopped)));

    // Tested before the general failure below, because error may be empty when a signal stopped
    // the merge. A signal that comes once the merge has succeeded changes nothing: the result is
    // still 0.
    if (const int signalNumber = brellis_run::InterruptSignals::GetSignal(); !isMerged && (0 != signalNumber))
    {
        std::cerr << "brellis-merge-slices: " << ((SIGINT == signalNumber) ? "SIGINT" : "SIGTERM") << " stopped the merge; "
                  << fileName << " is not written" << std::endl;
        // The shell's convention for a program ended by a signal: 128 + 2 = 130 for SIGINT, 128 +
        // 15 = 143 for SIGTERM.
        return 128 + signalNumber;
    }

    if (!isMerged)
    {
        std::cerr << "brellis-merge-slices: " << error << std::endl;
        return 4;
    }

    return 0;
}
