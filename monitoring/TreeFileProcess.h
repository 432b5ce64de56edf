#pragma once

#include "Tree.h"
#include "TreeFileProtocol.h"

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestova
{

/// Tree files (HDF5) read and written by the program kestova-tree-file, the one process that runs libhdf5: this library
/// never calls it. libhdf5 does not guard against damaged files (a damaged file can crash it or make it loop), is not
/// safe from several threads, and a copy of a threaded process forked to run it can stall on a lock that another thread
/// held at the fork; the program is started with posix_spawn instead, inherits only its socket to this object (and
/// standard error), runs in a process group of its own (a Ctrl-C at the terminal is for the run, which still saves its
/// trees) and dies with the thread that started it. A request that crashes it, or goes stallSeconds without progress
/// (then it is killed), fails with Failure CRASHED or TIMED_OUT; a failure of libhdf5 or of the file is REFUSED, with
/// libhdf5's reason in one line. After CRASHED, TIMED_OUT or NOT_STARTED every further request fails at once.
///
/// How to use it (every call returns false with the reason in error, never printing anything):
///
///     TreeFileProcess process(TreeFileSaver::GetStallSeconds());
///     std::vector<TreeDescription> trees;                       // name, entry count, variables (name, type)
///     process.ListTrees("slice-0.h5", trees, error);             // the file's trees, in the order of their names
///     process.ReadEntries("slice-0.h5", "T", 0, UINT64_MAX, 10000,
///         [&](const Tree &batch, const std::uint64_t first, std::string &error) { ...; return true; }, error);
///                                                                // entries from the first asked for, in batches
///     process.CreateFile(workingFile.GetDescriptor(), workingFile.GetPath(), error);
///                                                                // or UpdateFile for an existing file
///     process.BeginTree(TreeDescription{"T", nEntries, variables}, error);
///     process.WriteEntries(batch, error);                        // as often as needed, nEntries in all
///     process.EndTree(error);
///     process.CloseFile(error);                                  // trees written into an existing file read back
///
/// A Tree passed to ReadEntries' consumer is a batch: its entries are the file's entries first to first + n - 1, its
/// variables the tree's in the order of their names. A file with a user block, or any other HDF5 file, is read alike;
/// its objects that are no tree (a group with the attribute "entries" and one dataset per variable) are passed over,
/// and every failure of libhdf5 is an error. A tree being written gives its entry count first; each variable's
/// entries then come in order, all variables of a batch at a time (WriteEntries) or variable after variable
/// (WriteValues), and a variable left out of a batch gets 0 or an empty vector for its entries. Use one object from
/// one thread, the thread that made its first request; several objects (a reader and a writer) may work side by side.
class TreeFileProcess
{
public:
    enum Failure
    {
        NONE,
        REFUSED,     ///< libhdf5 or the file said no; the error is the reason
        CRASHED,     ///< the program ended without an answer: "it crashed (Segmentation fault)", ...
        TIMED_OUT,   ///< "it made no progress for 30 s and was stopped"
        NOT_STARTED, ///< "the tree-file program ... cannot be started: ..."
    };

    /// Called with each batch of entries read, in order; false (with an error) stops the reading.
    using BatchConsumer = std::function<bool(const Tree &batch, const std::uint64_t first, std::string &error)>;

    /// The program is started at the first request. Without a program path, it is the one found beside this library
    /// (in a build) or in libexec/brellis of its prefix (once installed).
    explicit TreeFileProcess(const double stallSeconds, const std::string &programPath = GetProgramPath());
    ~TreeFileProcess();

    TreeFileProcess(const TreeFileProcess &) = delete;
    TreeFileProcess &operator=(const TreeFileProcess &) = delete;

    /// The trees of the file.
    bool ListTrees(const std::string &fileName, std::vector<TreeDescription> &trees, std::string &error);

    /// Reads up to maxEntries entries of the tree from entry first on, batchEntries at a time (at most 2^20), handing
    /// each batch to the consumer. Refused when the file holds no tree of that name.
    bool ReadEntries(const std::string &fileName, const std::string &treeName, const std::uint64_t first,
                     const std::uint64_t maxEntries, const std::size_t batchEntries, const BatchConsumer &consumer,
                     std::string &error);

    /// The file open at fd (for reading and writing) as a new file for the trees written next: what it holds is cut
    /// away. The program is handed the descriptor and writes the very file open there, whatever is put at its name
    /// meanwhile (a link to another file of this user's, say); fileName is that name, which the program opens only
    /// where /proc is not mounted. The descriptor stays this object's caller's.
    bool CreateFile(const int fd, const std::string &fileName, std::string &error);

    /// The HDF5 file open at fd (for reading and writing), changed in place, as CreateFile hands it over: each tree
    /// written replaces the tree of its name (an object of that name that is no tree is refused) and everything else
    /// stays. Use it on a private copy only.
    bool UpdateFile(const int fd, const std::string &fileName, std::string &error);

    bool BeginTree(const TreeDescription &tree, std::string &error);

    /// The next entries of every variable of the tree: those of the batch (a variable of the tree's is matched by
    /// name, and must have its type), 0 or empty vectors for a variable the batch has not.
    bool WriteEntries(const Tree &batch, std::string &error);

    /// The next entries [first, first + nEntries) of the tree's variable variableIndex, taken from values.
    bool WriteValues(const std::size_t variableIndex, const TreeVariable &values, const std::size_t first,
                     const std::size_t nEntries, std::string &error);

    /// Writes the whole tree (its variables one after the other): BeginTree, WriteValues, EndTree.
    bool WriteTree(const Tree &tree, std::string &error);

    /// Ends the tree begun; each variable must have had all its entries.
    bool EndTree(std::string &error);

    /// Closes the file written (flushed by libhdf5, not yet synced to disk); trees written into an existing file are
    /// read back and must hold what was written.
    bool CloseFile(std::string &error);

    /// What went wrong in the last request that failed.
    Failure GetFailure() const { return m_failure; }

    /// The program beside this library, or in libexec/brellis of its prefix; empty when neither is there.
    static std::string GetProgramPath();

private:
    bool Start(std::string &error);
    /// Sends the frame (with the descriptor fdToPass, unless -1) and waits for its answer.
    bool Request(const std::string &frame, std::string &error, const int fdToPass = -1);
    bool Send(const std::string &frame, std::string &error, const int fdToPass = -1);
    bool Receive(char &kind, std::string &body, std::string &error);
    /// Sends the bytes (the descriptor fdToPass with the first of them, unless -1), taking in what comes meanwhile, or
    /// (not sending) waits for some bytes; either within the time limit, which each byte moved starts again.
    bool Transfer(const bool isSending, const char *pBytes, std::size_t nBytes, int fdToPass, std::string &error);
    bool Fail(const Failure failure, const std::string &reason, std::string &error);
    void Stop(const bool isKilled);

    double m_stallSeconds;
    std::string m_programPath;
    pid_t m_pid = -1;
    int m_fd = -1;
    Failure m_failure = NONE;
    std::string m_endReason;
    std::string m_reply;
    TreeFileProtocol::FrameBuffer m_received;
    TreeDescription m_tree;
    std::map<std::string, std::size_t> m_variableIndices;
};

} // namespace kestova
