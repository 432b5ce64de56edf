// kestova-tree-file: the one process that runs libhdf5 for the monitoring library. libhdf5 does not guard against
// damaged files (one can crash it or make it loop) and is not safe from several threads, so the library starts this
// program (TreeFileProcess) for its tree files, talks to it over one socket and stops it when it makes no progress.

#include "Hdf5TreeReader.h"
#include "Hdf5TreeWriter.h"
#include "TreeFileProtocol.h"

#include <hdf5.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace kestova;
using namespace kestova::TreeFileProtocol;

namespace
{

/// The descriptor of the socket to the library, set up by TreeFileProcess.
const int CHANNEL_FD(3);

/// The most descriptors taken in with one read of the socket; the library sends one with each file to write.
const std::size_t MAX_RECEIVED_FDS(4);

/// The most entries of one batch sent to a reader.
const std::uint64_t MAX_BATCH_ENTRIES(1 << 20);

const char *const USAGE("usage: kestova-tree-file --serve PARENT_PID\n"
                        "The monitoring library of Kestova starts this program to read and write tree files (HDF5) in a\n"
                        "process of their own; it serves requests on descriptor 3 and is not meant to be run by hand.\n");

/// Sends a frame, or ends the program when the library is gone.
void Send(const std::string &frame)
{
    const char *pBytes(frame.data());
    std::size_t nBytes(frame.size());

    while (nBytes > 0)
    {
        const ssize_t nSent(send(CHANNEL_FD, pBytes, nBytes, MSG_NOSIGNAL));

        if ((nSent < 0) && (EINTR == errno))
            continue;

        if (nSent <= 0)
            _exit(0);

        pBytes += nSent;
        nBytes -= static_cast<std::size_t>(nSent);
    }
}

void SendHeartbeat()
{
    Send(FrameWriter(HEARTBEAT).Finish());
}

/// Waits for the next request, taking the descriptors that come with it (in the order sent) into receivedFds; false
/// once the library has closed its end.
bool Receive(FrameBuffer &buffer, std::deque<int> &receivedFds, char &kind, const char *&pBody, std::size_t &bodySize)
{
    while (!buffer.Next(kind, pBody, bodySize))
    {
        const std::size_t chunkSize(1 << 16);
        iovec bytes{buffer.Reserve(chunkSize), chunkSize};
        alignas(cmsghdr) char control[CMSG_SPACE(MAX_RECEIVED_FDS * sizeof(int))];
        msghdr message = {};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t nRead(recvmsg(CHANNEL_FD, &message, MSG_CMSG_CLOEXEC));

        if ((nRead < 0) && (EINTR == errno))
            continue;

        for (cmsghdr *pHeader = (nRead < 0) ? nullptr : CMSG_FIRSTHDR(&message); pHeader;
             pHeader = CMSG_NXTHDR(&message, pHeader))
        {
            if ((SOL_SOCKET != pHeader->cmsg_level) || (SCM_RIGHTS != pHeader->cmsg_type))
                continue;

            const std::size_t nFds((pHeader->cmsg_len - CMSG_LEN(0)) / sizeof(int));

            for (std::size_t i = 0; i < nFds; ++i)
            {
                int fd(-1);
                std::memcpy(&fd, CMSG_DATA(pHeader) + i * sizeof(int), sizeof(int));
                receivedFds.push_back(fd);
            }
        }

        if (nRead <= 0)
            return false;

        buffer.Added(static_cast<std::size_t>(nRead));
    }

    return true;
}

/// The descriptor sent with a request that writes a file, which the request then owns; -1 when none came.
int TakeReceivedFd(std::deque<int> &receivedFds)
{
    if (receivedFds.empty())
        return -1;

    const int fd(receivedFds.front());
    receivedFds.pop_front();
    return fd;
}

bool ListTrees(FrameReader &request, std::string &reply, std::string &error)
{
    std::string path;

    if (!request.Get(path) || !request.IsAtEnd())
    {
        error = "malformed request";
        return false;
    }

    hid_t fileId(-1);
    std::vector<TreeDescription> trees;

    if (!Hdf5TreeReader::OpenFile(path, fileId, error))
        return false;

    const Hdf5Handle file(fileId, H5Fclose);

    if (!Hdf5TreeReader::ListTrees(file.Get(), &SendHeartbeat, trees, error))
        return false;

    FrameWriter frame(DONE);
    frame.Add(static_cast<std::uint64_t>(trees.size()));

    for (const TreeDescription &tree : trees)
        frame.Add(tree);

    reply = frame.Finish();
    return true;
}

bool ReadEntries(FrameReader &request, std::string &error)
{
    std::string path, treeName;
    std::uint64_t first(0), maxEntries(0), batchEntries(0);

    if (!request.Get(path) || !request.Get(treeName) || !request.Get(first) || !request.Get(maxEntries) ||
        !request.Get(batchEntries) || !request.IsAtEnd() || (0 == batchEntries))
    {
        error = "malformed request";
        return false;
    }

    hid_t fileId(-1);

    if (!Hdf5TreeReader::OpenFile(path, fileId, error))
        return false;

    const Hdf5Handle file(fileId, H5Fclose);
    bool isTree(false);
    TreeDescription tree;

    if (!Hdf5TreeReader::DescribeTree(file.Get(), treeName, isTree, tree, error))
        return false;

    if (!isTree)
    {
        error = "the file holds no tree \"" + treeName + "\"";
        return false;
    }

    Hdf5TreeReader reader(file.Get(), tree);
    const std::uint64_t end((first >= tree.m_nEntries) ? first : first + std::min(maxEntries, tree.m_nEntries - first));
    batchEntries = std::min(batchEntries, MAX_BATCH_ENTRIES);

    for (std::uint64_t start = first; start < end; start += batchEntries)
    {
        const std::size_t nEntries(static_cast<std::size_t>(std::min(batchEntries, end - start)));
        Tree batch(treeName);

        if (!reader.Read(start, nEntries, batch, error))
            return false;

        FrameWriter frame(BATCH);
        frame.Add(start).Add(static_cast<std::uint64_t>(nEntries)).Add(static_cast<std::uint64_t>(batch.GetVariables().size()));

        for (const TreeVariable &variable : batch.GetVariables())
            frame.Add(variable.GetName()).AddColumn(variable, 0, nEntries);

        Send(frame.Finish());
    }

    return true;
}

/// Does what the request asks; the reply is DONE unless the work gives one of its own.
bool Serve(Hdf5TreeWriter &writer, const char kind, FrameReader &request, std::deque<int> &receivedFds, std::string &reply,
           std::string &error)
{
    std::string path;
    TreeDescription tree;
    std::uint64_t variableIndex(0);
    std::vector<TreeVariable> values;
    const int fd(((CREATE_FILE == kind) || (UPDATE_FILE == kind)) ? TakeReceivedFd(receivedFds) : -1);
    const bool isFileRequest((fd >= 0) && request.Get(path) && request.IsAtEnd());

    if ((fd >= 0) && !isFileRequest)
        close(fd);

    switch (kind)
    {
    case CREATE_FILE:
        return isFileRequest ? writer.CreateFile(fd, path, error) : false;
    case UPDATE_FILE:
        return isFileRequest ? writer.UpdateFile(fd, path, &SendHeartbeat, error) : false;
    case BEGIN_TREE:
        return request.Get(tree) && request.IsAtEnd() ? writer.BeginTree(tree, &SendHeartbeat, error) : false;
    case VALUES:
        return request.Get(variableIndex) && request.GetColumn("", values) && request.IsAtEnd()
                   ? writer.WriteValues(static_cast<std::size_t>(variableIndex), values.front(), error)
                   : false;
    case END_TREE:
        return request.IsAtEnd() ? writer.EndTree(error) : false;
    case CLOSE_FILE:
        return request.IsAtEnd() ? writer.CloseFile(&SendHeartbeat, error) : false;
    case LIST_TREES:
        return ListTrees(request, reply, error);
    case READ_ENTRIES:
        return ReadEntries(request, error);
    default:
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if ((2 == argc) && (std::string("--help") == argv[1]))
    {
        std::fputs(USAGE, stdout);
        return 0;
    }

    struct stat channelStat;
    char *pEnd(nullptr);
    const long parentPid(3 == argc ? std::strtol(argv[2], &pEnd, 10) : 0);

    if ((3 != argc) || (std::string("--serve") != argv[1]) || (parentPid <= 0) || ('\0' != *pEnd) ||
        (0 != fstat(CHANNEL_FD, &channelStat)) || !S_ISSOCK(channelStat.st_mode))
    {
        std::fputs(USAGE, stderr);
        return 2;
    }

    // A program outliving a library killed outright would finish a file that nobody puts in place.
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    if (getppid() != static_cast<pid_t>(parentPid))
        return 1;

    // A crash ends the program by its signal, which the library reports, whatever a sanitizer's runtime set up for it:
    // a report of a crash inside libhdf5 would tell the library nothing more.
    for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(signalNumber, &action, nullptr);
    }

    // A write beyond the file-size limit fails with EFBIG, which libhdf5 reports, rather than ending the program.
    signal(SIGXFSZ, SIG_IGN);

    // Every failure is told in one line of the program's own, never as libhdf5's printed error stack.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);

    Hdf5TreeWriter writer;
    FrameBuffer buffer;
    std::deque<int> receivedFds;
    char kind(0);
    const char *pBody(nullptr);
    std::size_t bodySize(0);

    while (Receive(buffer, receivedFds, kind, pBody, bodySize))
    {
        FrameReader request(pBody, bodySize);
        std::string reply(FrameWriter(DONE).Finish()), error;

        if (!Serve(writer, kind, request, receivedFds, reply, error))
            reply = FrameWriter(FAILED).Add(error.empty() ? std::string("malformed request") : error).Finish();

        Send(reply);
    }

    // libhdf5's exit handlers, which can crash after a failed close, never run.
    _exit(0);
}
