#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brellis_test
{

/// brellis-run (or another program, given by its path in the build folder or by an absolute path) running as a child
/// process in a folder of the test's. Its standard output goes to the file "stdout"
/// there; its standard error to the file "stderr", or to a terminal (a pseudo-terminal whose other end this object
/// reads), or, with both on the terminal, standard output too. A non-zero address-space limit (in bytes) makes memory
/// run out in the program beyond it.
class ClientProcess
{
public:
    enum Terminal
    {
        NO_TERMINAL,     ///< both streams to files
        STDERR_TERMINAL, ///< standard error to the terminal
        BOTH_TERMINAL    ///< standard output and error to the terminal
    };

    /// An addressSpaceLimit above zero limits the program's memory; a fileSizeLimit of zero or more makes writes beyond
    /// that size fail (EFBIG), as on a full disk.
    ClientProcess(const std::vector<std::string> &arguments, const std::string &folder, const Terminal terminal = NO_TERMINAL,
                  const rlim_t addressSpaceLimit = 0, const long fileSizeLimit = -1,
                  const std::string &programPath = "client/brellis-run") :
        m_folder(folder)
    {
        int terminalSlave(-1);

        if ((NO_TERMINAL != terminal) && (0 != openpty(&m_terminalMaster, &terminalSlave, nullptr, nullptr, nullptr)))
            ADD_FAILURE() << "no pseudo-terminal";

        m_pid = fork();

        if (0 == m_pid)
        {
            if (0 != chdir(folder.c_str()))
                _exit(120);

            const int stdoutFd((BOTH_TERMINAL == terminal) ? terminalSlave : open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644));
            const int stderrFd((NO_TERMINAL != terminal) ? terminalSlave : open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644));
            const int stdinFd(open("/dev/null", O_RDONLY));

            if ((stdoutFd < 0) || (stderrFd < 0) || (stdinFd < 0))
                _exit(121);

            dup2(stdinFd, STDIN_FILENO);
            dup2(stdoutFd, STDOUT_FILENO);
            dup2(stderrFd, STDERR_FILENO);
            setenv("TERM", "xterm", 1);
            const rlimit limit{addressSpaceLimit, addressSpaceLimit};

            if ((addressSpaceLimit > 0) && (0 != setrlimit(RLIMIT_AS, &limit)))
                _exit(123);

            if (fileSizeLimit >= 0)
            {
                const rlimit fileSize{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &fileSize);
            }

            const std::string program(('/' == programPath.front()) ? programPath
                                                                        : std::string(BRELLIS_BINARY_DIR) + "/" + programPath);
            std::vector<char *> argv{const_cast<char *>(program.c_str())};

            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));

            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(122);
        }

        if (terminalSlave >= 0)
            close(terminalSlave);

        EXPECT_GT(m_pid, 0);
    }

    ~ClientProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }

        if (m_terminalMaster >= 0)
            close(m_terminalMaster);
    }

    ClientProcess(const ClientProcess &) = delete;
    ClientProcess &operator=(const ClientProcess &) = delete;

    /// Waits until the text has appeared on the standard output file, or on the terminal; false if the program ended
    /// first or the time ran out.
    bool WaitFor(const std::string &text, const std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        const auto deadline(std::chrono::steady_clock::now() + timeout);

        while (std::chrono::steady_clock::now() < deadline)
        {
            this->ReadTerminal(10);

            if ((std::string::npos != this->GetStdout().find(text)) || (std::string::npos != m_terminalOutput.find(text)))
                return true;

            if (this->HasEnded())
                return false;
        }

        return false;
    }

    void Signal(const int signalNumber) const { kill(m_pid, signalNumber); }

    pid_t GetPid() const { return m_pid; }

    /// Waits for the program to end: its exit code, or minus the number of the signal that killed it.
    int Wait()
    {
        while (!this->HasEnded())
            this->ReadTerminal(10);

        while (this->ReadTerminal(0))
        {
        }

        return m_exitCode;
    }

    std::string GetStdout() const { return ReadFile(m_folder + "/stdout"); }
    std::string GetStderr() const { return ReadFile(m_folder + "/stderr"); }
    const std::string &GetTerminalOutput() const { return m_terminalOutput; }

private:
    bool HasEnded()
    {
        if (m_pid <= 0)
            return true;

        int status(0);

        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;

        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        m_pid = -1;
        return true;
    }

    /// Reads what the terminal holds, waiting up to timeoutMs for it; false when there was nothing.
    bool ReadTerminal(const int timeoutMs)
    {
        if (m_terminalMaster < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return false;
        }

        pollfd pollFd{m_terminalMaster, POLLIN, 0};

        if ((poll(&pollFd, 1, timeoutMs) <= 0) || !(pollFd.revents & POLLIN))
            return false;

        char buffer[4096];
        const ssize_t nBytes(read(m_terminalMaster, buffer, sizeof(buffer)));

        if (nBytes <= 0)
            return false;

        m_terminalOutput.append(buffer, static_cast<std::size_t>(nBytes));
        return true;
    }

    static std::string ReadFile(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string m_folder;
    pid_t m_pid = -1;
    int m_terminalMaster = -1;
    int m_exitCode = -1;
    std::string m_terminalOutput;
};

/// What the program wrote to standard error before the summary that ends every run ("brellis-run: 3 events processed
/// in 0.12 s" and the lines after it), for tests of the messages of a run; on a terminal, what came before it on its
/// line (the progress bar's last clearing) is kept.
inline std::string WithoutSummary(const std::string &stderrText)
{
    std::smatch match;

    if (!std::regex_search(stderrText, match, std::regex("(^|\n|\033\\[K)brellis-run: [0-9]+ events? processed in ")))
        return stderrText;

    return stderrText.substr(0, match.position(0) + match.length(1));
}

/// The summary alone.
inline std::string SummaryOf(const std::string &stderrText)
{
    return stderrText.substr(WithoutSummary(stderrText).size());
}

} // namespace brellis_test
