#include "IsolatedCall.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestova
{

namespace
{

const char HEARTBEAT_MARK('.');
const char SUCCESS_MARK('+');
const char FAILURE_MARK('-');

/// The seconds a child may take to start, and how often it is started.
const double MAX_START_SECONDS(2.);
const unsigned int MAX_ATTEMPTS(3);

void WriteAll(const int fd, const char *pBytes, std::size_t nBytes)
{
    while (nBytes > 0)
    {
        const ssize_t nWritten(write(fd, pBytes, nBytes));

        if ((nWritten < 0) && (EINTR == errno))
            continue;

        if (nWritten <= 0)
            return;

        pBytes += nWritten;
        nBytes -= static_cast<std::size_t>(nWritten);
    }
}

[[noreturn]] void RunChild(const IsolatedCall::Work &work, const int resultFd)
{
    // A child outliving a caller killed outright would finish a file that nobody puts in place.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);

    // A crash ends the child by its signal, whatever handlers the caller had (a sanitizer's or a fuzzer's report of a
    // crash inside the library would be no finding of the caller's).
    for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(signalNumber, &action, nullptr);
    }

    // A lock that another thread of the caller held at the fork stays locked in the child. glibc's allocator guards
    // against that, a sanitizer's may not: allocations of many sizes come first, and the first heartbeat tells the
    // caller that they did not block.
    for (std::size_t size = 16; size <= (std::size_t(1) << 20); size += size / 4)
        std::free(std::malloc(size));

    WriteAll(resultFd, &HEARTBEAT_MARK, 1);
    std::string error;
    bool isDone(false);

    try
    {
        isDone = work([resultFd]() { WriteAll(resultFd, &HEARTBEAT_MARK, 1); }, error);
    }
    catch (const std::exception &exception)
    {
        error = exception.what();
    }

    const std::string result((isDone ? SUCCESS_MARK : FAILURE_MARK) + error);
    WriteAll(resultFd, result.data(), result.size());
    _exit(0);
}

} // namespace

IsolatedCall::Outcome IsolatedCall::Run(const Work &work, const double stallSeconds, std::string &message)
{
    // The child inherits whatever output is still buffered; any exit path that flushes it there (a sanitizer's
    // exit handler does) would print it a second time.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    // A child that blocks before it starts (see RunChild) is a lock of the fork's, not the work's: it is tried again.
    const double startSeconds(std::min(stallSeconds, MAX_START_SECONDS));
    bool hasStarted(false);

    for (unsigned int attempt = 1; attempt < MAX_ATTEMPTS; ++attempt)
    {
        const Outcome outcome(RunOnce(work, startSeconds, stallSeconds, hasStarted, message));

        if ((TIMED_OUT != outcome) || hasStarted)
            return outcome;
    }

    return RunOnce(work, stallSeconds, stallSeconds, hasStarted, message);
}

IsolatedCall::Outcome IsolatedCall::RunOnce(const Work &work, const double startSeconds, const double stallSeconds,
                                            bool &hasStarted, std::string &message)
{
    hasStarted = false;

    int fds[2] = {-1, -1};
    const pid_t pid((0 == pipe2(fds, O_CLOEXEC)) ? fork() : -1);

    if (pid < 0)
    {
        if (fds[0] >= 0)
        {
            close(fds[0]);
            close(fds[1]);
        }

        return work([]() {}, message) ? SUCCEEDED : FAILED;
    }

    if (0 == pid)
    {
        close(fds[0]);
        RunChild(work, fds[1]);
    }

    close(fds[1]);
    const auto stallTime(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(stallSeconds)));
    auto deadline(std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(startSeconds)));
    std::string result;
    bool isTimedOut(false);

    while (true)
    {
        const auto remaining(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));

        if (remaining.count() <= 0)
        {
            isTimedOut = true;
            break;
        }

        pollfd pollFd{fds[0], POLLIN, 0};
        const int nReady(poll(&pollFd, 1, static_cast<int>(remaining.count()) + 1));

        if ((nReady < 0) && (EINTR == errno))
            continue;

        if (nReady <= 0)
            continue;

        char buffer[4096];
        const ssize_t nRead(read(fds[0], buffer, sizeof(buffer)));

        if ((nRead < 0) && (EINTR == errno))
            continue;

        if (nRead <= 0)
            break;

        for (ssize_t i = 0; i < nRead; ++i)
        {
            if (result.empty() && (HEARTBEAT_MARK == buffer[i]))
                continue;

            result.push_back(buffer[i]);
        }

        hasStarted = true;
        deadline = std::chrono::steady_clock::now() + stallTime;
    }

    close(fds[0]);

    if (isTimedOut)
        kill(pid, SIGKILL);

    int status(0);

    while ((waitpid(pid, &status, 0) < 0) && (EINTR == errno))
    {
    }

    if (isTimedOut)
    {
        message = "it made no progress for " + std::to_string(static_cast<long>(stallSeconds + 0.5)) + " s and was stopped";
        return TIMED_OUT;
    }

    if (WIFSIGNALED(status))
    {
        message = std::string("it crashed (") + strsignal(WTERMSIG(status)) + ")";
        return CRASHED;
    }

    if (result.empty() || !WIFEXITED(status) || (0 != WEXITSTATUS(status)))
    {
        message = "it ended without a result (exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return CRASHED;
    }

    message = result.substr(1);
    return (SUCCESS_MARK == result[0]) ? SUCCEEDED : FAILED;
}

} // namespace kestova
