#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace brellis_test
{

/// Runs one of the browser tests' scripts (tests/browser) with Node.js, its output going to the log file; gives its
/// exit status, or -1 when it could not run.
inline int RunNodeScript(const std::string &scriptName, const std::vector<std::string> &arguments, const std::string &logFile)
{
    const std::string script(std::string(BRELLIS_SOURCE_DIR) + "/tests/browser/" + scriptName);
    std::vector<char *> argv{const_cast<char *>("node"), const_cast<char *>(script.c_str())};

    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));

    argv.push_back(nullptr);
    const pid_t pid(fork());

    if (pid == 0)
    {
        std::FILE *const pLog(std::freopen(logFile.c_str(), "w", stdout));

        if (pLog)
            dup2(fileno(pLog), STDERR_FILENO);

        execvp("node", argv.data());
        std::perror("node");
        _exit(127);
    }

    int status(0);
    return ((pid > 0) && (waitpid(pid, &status, 0) == pid) && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

} // namespace brellis_test
