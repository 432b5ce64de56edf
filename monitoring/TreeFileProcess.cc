/*
 * Drives a separate program over a Unix socket pair, so that a crash or stall there becomes an
 * error here. Most calls build a frame and give it to Request, which sends it and waits for one
 * reply; ReadEntries instead takes a stream of batches until the closing frame. Send starts the
 * program if none runs, and Transfer does the polling in both directions. A file is written in
 * order: CreateFile or UpdateFile, then BeginTree, values and EndTree for each tree, then
 * CloseFile. A crash, timeout or failed start is kept in m_endReason and fails later requests too;
 * a refusal is not.
 */
#include "TreeFileProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestova
{

using namespace TreeFileProtocol;

namespace
{

const char *const PROGRAM_NAME("kestova-tree-file");

/// The entries of one variable in one frame when a whole tree is written, as libhdf5 is given them in one write.
const std::size_t WRITE_BATCH_SIZE(65536);

// Its address lies in the library that holds this code, which is how GetProgramPath finds that
// library's folder.
void Anchor() {}

std::string GetEndOfProcess(const int status)
{
    if (WIFSIGNALED(status))
        return std::string("it crashed (") + strsignal(WTERMSIG(status)) + ")";

    return "it ended without a result (exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
}

/// Sends what the socket takes of the bytes, without waiting; the descriptor fd (unless -1) goes with the first of them.
ssize_t SendBytes(const int socketFd, const char *const pBytes, const std::size_t nBytes, const int fd)
{
    // MSG_NOSIGNAL turns a write to a program that has ended into an EPIPE error, where SIGPIPE
    // could end the whole run. MSG_DONTWAIT keeps a full socket from blocking past the deadline
    // that Transfer watches.
    if (fd < 0)
        return send(socketFd, pBytes, nBytes, MSG_NOSIGNAL | MSG_DONTWAIT);

    iovec bytes{const_cast<char *>(pBytes), nBytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr *const pHeader(CMSG_FIRSTHDR(&message));
    pHeader->cmsg_level = SOL_SOCKET;
    pHeader->cmsg_type = SCM_RIGHTS;
    pHeader->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(pHeader), &fd, sizeof(int));
    return sendmsg(socketFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

pid_t WaitFor(const pid_t pid, int &status)
{
    pid_t result(-1);

    while (((result = waitpid(pid, &status, 0)) < 0) && (EINTR == errno))
    {
    }

    return result;
}

} // namespace

TreeFileProcess::TreeFileProcess(const double stallSeconds, const std::string &programPath) :
    m_stallSeconds(stallSeconds), m_programPath(programPath)
{
}

TreeFileProcess::~TreeFileProcess()
{
    this->Stop(false);
}

std::string TreeFileProcess::GetProgramPath()
{
    // dladdr names the file that holds Anchor; realpath then follows links, so that the program is
    // looked for beside the real library and not beside a link to it.
    Dl_info info;

    if ((0 == dladdr(reinterpret_cast<void *>(&Anchor), &info)) || !info.dli_fname)
        return std::string();

    char *const pLibraryPath(realpath(info.dli_fname, nullptr));

    if (!pLibraryPath)
        return std::string();

    std::string folder(pLibraryPath);
    std::free(pLibraryPath);
    folder.erase(folder.find_last_of('/') + 1);

    for (const std::string &candidate :
         {folder + PROGRAM_NAME, folder + BRELLIS_LIBDIR_TO_LIBEXECDIR + "/brellis/" + PROGRAM_NAME})
    {
        if (0 == access(candidate.c_str(), X_OK))
            return candidate;
    }

    return std::string();
}

bool TreeFileProcess::Start(std::string &error)
{
    if (m_pid > 0)
        return true;

    if (m_programPath.empty())
        return this->Fail(NOT_STARTED,
                          std::string("the tree-file program ") + PROGRAM_NAME +
                              " is neither beside the monitoring library nor in libexec/brellis of its prefix",
                          error);

    int fds[2] = {-1, -1};

    // Close-on-exec keeps both ends out of other programs that the run starts. A copy held there
    // would keep the socket open after this side closes it, and the program would not see the end
    // of its input.
    if (0 != socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds))
        return this->Fail(NOT_STARTED, "the tree-file program cannot be started: " + std::string(std::strerror(errno)), error);

    // The program's end goes to descriptor 3; a number above that keeps the descriptors set up before it untouched.
    const int childFd(fcntl(fds[1], F_DUPFD_CLOEXEC, 10));
    close(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // dup2 leaves descriptor 3 without close-on-exec, so it survives into the program; descriptors
    // from 4 up are closed, so that none of the run's open files are held there.
    posix_spawn_file_actions_adddup2(&actions, childFd, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);

    // Signals as a new program's, whatever this thread blocks or this process ignores; a group of its own, so that a
    // Ctrl-C meant for the run leaves the save that the run then makes.
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);

    const std::string parentPid(std::to_string(getpid()));
    char *const arguments[] = {const_cast<char *>(m_programPath.c_str()), const_cast<char *>("--serve"),
                               const_cast<char *>(parentPid.c_str()), nullptr};
    pid_t pid(-1);
    const int result((childFd < 0) ? errno
                                   : posix_spawn(&pid, m_programPath.c_str(), &actions, &attributes, arguments, environ));

    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    if (childFd >= 0)
        close(childFd);

    if (0 != result)
    {
        close(fds[0]);
        return this->Fail(NOT_STARTED,
                          "the tree-file program \"" + m_programPath + "\" cannot be started: " + std::strerror(result), error);
    }

    m_pid = pid;
    m_fd = fds[0];
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // Bytes left from a program stopped in mid-frame would garble the first reply of the new one.
    m_received = FrameBuffer();
    return true;
}

void TreeFileProcess::Stop(const bool isKilled)
{
    // A positive m_pid means that a program runs and that m_fd is open. Both are reset together,
    // so a second Stop, or the destructor after a crash, does nothing.
    if (m_pid <= 0)
        return;

    if (isKilled)
        kill(m_pid, SIGKILL);

    close(m_fd);
    m_fd = -1;

    // An idle program ends as soon as its socket closes; one that does not is stopped.
    int status(0);
    const auto deadline(std::chrono::steady_clock::now() + std::chrono::duration<double>(m_stallSeconds));
    // The pause doubles so that a quick end costs little: 50, 100, 200 and so on up to 12800
    // microseconds, then 20000, the cap, in place of 25600.
    auto pause(std::chrono::microseconds(50));

    while (!isKilled && (0 == waitpid(m_pid, &status, WNOHANG)))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_pid, SIGKILL);
            break;
        }

        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }

    WaitFor(m_pid, status);
    m_pid = -1;
}

bool TreeFileProcess::Fail(const Failure failure, const std::string &reason, std::string &error)
{
    // The program is not stopped for a refusal, so the next request can still use it. The other
    // failures set m_endReason, which makes Send repeat the reason rather than start a new program
    // that knows nothing of the file being written.
    m_failure = failure;
    error = reason;

    if (REFUSED != failure)
        m_endReason = reason;

    return false;
}

bool TreeFileProcess::Transfer(const bool isSending, const char *pBytes, std::size_t nBytes, int fdToPass, std::string &error)
{
    // The limit is on silence, not on the whole transfer: progress moves it on, and each call
    // starts it afresh, so the time that a consumer spends between two batches is not counted.
    auto deadline(std::chrono::steady_clock::now() + std::chrono::duration<double>(m_stallSeconds));

    while (!isSending || (nBytes > 0))
    {
        const long remaining(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());

        if (remaining < 0)
        {
            this->Stop(true);
            return this->Fail(TIMED_OUT,
                              "it made no progress for " + std::to_string(static_cast<long>(m_stallSeconds + 0.5)) +
                                  " s and was stopped",
                              error);
        }

        // Input is watched while sending too: a program blocked on writing to a full socket would
        // stop reading, and both sides would wait for each other. What arrives is kept in
        // m_received for Receive.
        pollfd pollFd{m_fd, static_cast<short>(POLLIN | (isSending ? POLLOUT : 0)), 0};
        // The remaining time is cut to whole milliseconds, so 0.4 ms left reads 0; the added 1
        // makes poll wait rather than spin with a zero timeout.
        const int nReady(poll(&pollFd, 1, static_cast<int>(std::min<long>(remaining + 1, INT_MAX))));

        if (nReady <= 0)
            continue;

        bool isProgressing(false), isGone(false);

        if (pollFd.revents & (POLLIN | POLLHUP | POLLERR))
        {
            const std::size_t chunkSize(1 << 20);
            const ssize_t nRead(recv(m_fd, m_received.Reserve(chunkSize), chunkSize, MSG_DONTWAIT));
            isGone = (0 == nRead) || ((nRead < 0) && (EAGAIN != errno) && (EINTR != errno));
            isProgressing = nRead > 0;

            if (isProgressing)
                m_received.Added(static_cast<std::size_t>(nRead));
        }

        if (!isGone && isSending && (pollFd.revents & POLLOUT))
        {
            const ssize_t nSent(SendBytes(m_fd, pBytes, nBytes, fdToPass));
            isGone = (nSent < 0) && (EAGAIN != errno) && (EINTR != errno);

            if (nSent > 0)
            {
                // The descriptor went with the first byte sent.
                fdToPass = -1;
                isProgressing = true;
                pBytes += nSent;
                nBytes -= static_cast<std::size_t>(nSent);
            }
        }

        if (isGone)
        {
            // The program closes its end only by ending.
            close(m_fd);
            m_fd = -1;
            int status(0);
            WaitFor(m_pid, status);
            // The process is reaped by now, so its number may be reused; with m_pid reset, a later
            // Stop cannot signal a stranger.
            m_pid = -1;
            return this->Fail(CRASHED, GetEndOfProcess(status), error);
        }

        if (isProgressing)
            deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_stallSeconds);

        // A receiver looks for a whole frame after each piece.
        if (!isSending && isProgressing)
            return true;
    }

    return true;
}

bool TreeFileProcess::Send(const std::string &frame, std::string &error, const int fdToPass)
{
    if (!m_endReason.empty())
        return this->Fail(m_failure, m_endReason, error);

    return this->Start(error) && this->Transfer(true, frame.data(), frame.size(), fdToPass, error);
}

bool TreeFileProcess::Receive(char &kind, std::string &body, std::string &error)
{
    const char *pBody(nullptr);
    std::size_t bodySize(0);

    while (true)
    {
        // One read may bring several frames, so the buffer is searched before more is awaited.
        // Heartbeats are dropped here, but their bytes count as progress in Transfer, so a long
        // operation that sends them does not time out.
        while (m_received.Next(kind, pBody, bodySize))
        {
            if (HEARTBEAT != kind)
            {
                body.assign(pBody, bodySize);
                return true;
            }
        }

        if (!this->Transfer(false, nullptr, 0, -1, error))
            return false;
    }
}

bool TreeFileProcess::Request(const std::string &frame, std::string &error, const int fdToPass)
{
    char kind(0);
    std::string body;

    if (!this->Send(frame, error, fdToPass) || !this->Receive(kind, body, error))
        return false;

    FrameReader reader(body.data(), body.size());
    std::string reason;

    // A FAILED frame whose reason cannot be read falls through to the next check, which stops the
    // program.
    if ((FAILED == kind) && reader.Get(reason))
        return this->Fail(REFUSED, reason, error);

    if (DONE != kind)
    {
        this->Stop(true);
        return this->Fail(CRASHED, "it sent a reply out of turn", error);
    }

    m_failure = NONE;
    m_reply = body;
    return true;
}

bool TreeFileProcess::ListTrees(const std::string &fileName, std::vector<TreeDescription> &trees, std::string &error)
{
    if (!this->Request(FrameWriter(LIST_TREES).Add(fileName).Finish(), error))
        return false;

    FrameReader reader(m_reply.data(), m_reply.size());
    std::uint64_t nTrees(0);
    trees.clear();
    bool isRead(reader.Get(nTrees));

    // The count comes from the program, so no memory is set aside for it: the loop ends at the
    // first description that cannot be read, however large nTrees is.
    for (std::uint64_t i = 0; isRead && (i < nTrees); ++i)
    {
        trees.emplace_back();
        isRead = reader.Get(trees.back());
    }

    if (!isRead || !reader.IsAtEnd())
    {
        this->Stop(true);
        return this->Fail(CRASHED, "it sent a malformed list of trees", error);
    }

    return true;
}

bool TreeFileProcess::ReadEntries(const std::string &fileName, const std::string &treeName, const std::uint64_t first,
                                  const std::uint64_t maxEntries, const std::size_t batchEntries,
                                  const BatchConsumer &consumer, std::string &error)
{
    // A batch size of 0 is raised to 1, since batches of no entries would never get through the
    // tree.
    if (!this->Send(FrameWriter(READ_ENTRIES)
                        .Add(fileName)
                        .Add(treeName)
                        .Add(first)
                        .Add(maxEntries)
                        .Add(static_cast<std::uint64_t>(std::max<std::size_t>(batchEntries, 1)))
                        .Finish(),
                    error))
        return false;

    while (true)
    {
        char kind(0);
        std::string body;

        if (!this->Receive(kind, body, error))
            return false;

        FrameReader reader(body.data(), body.size());

        if (DONE == kind)
        {
            m_failure = NONE;
            return true;
        }

        std::string reason;

        if ((FAILED == kind) && reader.Get(reason))
            return this->Fail(REFUSED, reason, error);

        std::uint64_t batchFirst(0), nEntries(0), nVariables(0);
        std::vector<TreeVariable> variables;
        bool isRead((BATCH == kind) && reader.Get(batchFirst) && reader.Get(nEntries) && reader.Get(nVariables));

        for (std::uint64_t i = 0; isRead && (i < nVariables); ++i)
        {
            std::string name;
            // GetColumn appends to variables, so back() is read only after it succeeds. A column
            // of another length than nEntries is refused here because the Tree constructor takes
            // the count as given.
            isRead = reader.Get(name) && reader.GetColumn(name, variables) && (variables.back().GetNEntries() == nEntries);
        }

        if (!isRead || !reader.IsAtEnd())
        {
            this->Stop(true);
            return this->Fail(CRASHED, "it sent a malformed batch of entries", error);
        }

        const Tree batch(treeName, static_cast<std::size_t>(nEntries), std::move(variables));

        if (!consumer(batch, batchFirst, error))
        {
            // The rest of the reading is of no use: the program is stopped rather than waited for.
            this->Stop(true);
            // No end reason is set, so the next request starts a new program; the error text is
            // the consumer's own.
            m_failure = REFUSED;
            return false;
        }
    }
}

// The open descriptor travels with the request's first byte. The program receives a duplicate, so
// fd stays the caller's to close.
bool TreeFileProcess::CreateFile(const int fd, const std::string &fileName, std::string &error)
{
    return this->Request(FrameWriter(CREATE_FILE).Add(fileName).Finish(), error, fd);
}

bool TreeFileProcess::UpdateFile(const int fd, const std::string &fileName, std::string &error)
{
    return this->Request(FrameWriter(UPDATE_FILE).Add(fileName).Finish(), error, fd);
}

bool TreeFileProcess::BeginTree(const TreeDescription &tree, std::string &error)
{
    // Kept for WriteEntries, which places each variable of a batch by its index in this
    // description, the index that the VALUES frames carry.
    m_tree = tree;
    m_variableIndices.clear();

    for (std::size_t i = 0; i < tree.m_variables.size(); ++i)
        m_variableIndices.emplace(tree.m_variables[i].m_name, i);

    return this->Request(FrameWriter(BEGIN_TREE).Add(tree).Finish(), error);
}

bool TreeFileProcess::WriteValues(const std::size_t variableIndex, const TreeVariable &values, const std::size_t first,
                                  const std::size_t nEntries, std::string &error)
{
    // With 10 entries, first 8 and nEntries 3 give 11, so the call is refused, naming entries 8 to
    // 10, before anything is sent.
    if (first + nEntries > values.GetNEntries())
        return this->Fail(REFUSED,
                          "variable \"" + values.GetName() + "\" has no entries " + std::to_string(first) + " to " +
                              std::to_string(first + nEntries - 1),
                          error);

    return this->Request(
        FrameWriter(VALUES).Add(static_cast<std::uint64_t>(variableIndex)).AddColumn(values, first, nEntries).Finish(), error);
}

bool TreeFileProcess::WriteEntries(const Tree &batch, std::string &error)
{
    std::vector<const TreeVariable *> batchVariables(m_tree.m_variables.size(), nullptr);

    for (const TreeVariable &variable : batch.GetVariables())
    {
        const auto iter(m_variableIndices.find(variable.GetName()));

        if (m_variableIndices.end() == iter)
            return this->Fail(REFUSED, "variable \"" + variable.GetName() + "\" is not one of the tree's", error);

        batchVariables[iter->second] = &variable;
    }

    for (std::size_t i = 0; i < batchVariables.size(); ++i)
    {
        const VariableDescription &variable(m_tree.m_variables[i]);
        // A variable that the batch lacks still needs its share of entries, or its later values
        // would slip against the other columns: for a batch of 500 it gets 500 zeros or empty
        // vectors. For a variable that is present this object holds nothing and is not used.
        const TreeVariable empty(variable.m_name, variable.m_type, batchVariables[i] ? 0 : batch.GetNEntries());
        const TreeVariable &values(batchVariables[i] ? *batchVariables[i] : empty);

        if (!this->WriteValues(i, values, 0, batch.GetNEntries(), error))
            return false;
    }

    return true;
}

bool TreeFileProcess::WriteTree(const Tree &tree, std::string &error)
{
    TreeDescription description{tree.GetName(), tree.GetNEntries(), {}};

    for (const TreeVariable &variable : tree.GetVariables())
        description.m_variables.push_back(VariableDescription{variable.GetName(), variable.GetType()});

    if (!this->BeginTree(description, error))
        return false;

    for (std::size_t i = 0; i < tree.GetVariables().size(); ++i)
    {
        // A variable goes out whole before the next begins. With 150000 entries the frames start
        // at 0, 65536 and 131072, the last holding 18928; a tree without entries sends none.
        for (std::size_t start = 0; start < tree.GetNEntries(); start += WRITE_BATCH_SIZE)
        {
            if (!this->WriteValues(i, tree.GetVariables()[i], start, std::min(WRITE_BATCH_SIZE, tree.GetNEntries() - start),
                                   error))
                return false;
        }
    }

    return this->EndTree(error);
}

bool TreeFileProcess::EndTree(std::string &error)
{
    return this->Request(FrameWriter(END_TREE).Finish(), error);
}

// True only once the program has answered DONE, which TreeFileMerger::Merge waits for before it
// commits the file.
bool TreeFileProcess::CloseFile(std::string &error)
{
    return this->Request(FrameWriter(CLOSE_FILE).Finish(), error);
}

} // namespace kestova
