/*
 * Runs brellis-dump as a separate process in a scratch folder and gathers its exit code and both
 * output streams, which tests can then split into lines.
 */
#pragma once

#include "ClientProcess.h"
#include "ScratchDirectory.h"

#include <sstream>
#include <string>
#include <vector>

namespace brellis_test
{

/// What a run of brellis-dump (the program of the build) gave.
struct DumpRun
{
    int m_exitCode;
    std::string m_stdout;
    std::string m_stderr;
};

inline DumpRun RunDump(const ScratchDirectory &directory, const std::vector<std::string> &arguments)
{
    ClientProcess process(arguments, directory.GetPath(), ClientProcess::NO_TERMINAL, 0, -1, "tools/dump/brellis-dump");
    // The output is collected only after the process has ended.
    const int exitCode(process.Wait());
    return DumpRun{exitCode, process.GetStdout(), process.GetStderr()};
}

inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);

    // A closing newline adds no empty last line, and empty text gives no lines.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

} // namespace brellis_test
