#include "DumpOptions.h"
#include "DumpPrinter.h"
#include "EventFileDump.h"
#include "TreeFileDump.h"

#include "EventFiles.h"

#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "Persistency/Persistency.h"

#include <filesystem>
#include <iostream>
#include <streambuf>

using namespace brellis_dump;
using kestova::BINARY;
using kestova::FileType;
using kestova::Persistency;
using kestova::XML;

namespace
{

/// A stream buffer that keeps nothing.
class DiscardingBuffer : public std::streambuf
{
protected:
    int overflow(const int character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char *, const std::streamsize n) override { return n; }
};

/// Sends what is written to std::cout nowhere while it lives, and gives std::cout its own buffer back at its end, which
/// comes before the standard streams are flushed at the program's exit.
class DiscardedStandardOutput
{
public:
    DiscardedStandardOutput() : m_pStandardOutput(std::cout.rdbuf(&m_discardingBuffer)) {}
    ~DiscardedStandardOutput() { std::cout.rdbuf(m_pStandardOutput); }

    DiscardedStandardOutput(const DiscardedStandardOutput &) = delete;
    DiscardedStandardOutput &operator=(const DiscardedStandardOutput &) = delete;

    /// Where std::cout wrote before.
    std::streambuf *GetStandardOutput() const { return m_pStandardOutput; }

private:
    DiscardingBuffer m_discardingBuffer;
    std::streambuf *m_pStandardOutput;
};

} // namespace

int main(int argc, char *argv[])
{
    // Unbound from C's stdio, std::cout's buffer is its own rather than a call of fwrite for every piece. The dump
    // writes to standard output through a stream of its own. What content prints on std::cout while the framework
    // reads (a hit factory's failure report block) would break the JSON, and the reader's one-line message says it.
    std::ios::sync_with_stdio(false);
    const DiscardedStandardOutput discardedStandardOutput;
    std::ostream out(discardedStandardOutput.GetStandardOutput());

    DumpOptions options;
    std::string error;

    if (!ParseDumpOptions(argc, argv, options, error))
    {
        std::cerr << "brellis-dump: " << ForTerminal(error) << " (see brellis-dump --help)" << std::endl;
        return EXIT_USAGE;
    }

    if (options.m_showHelp)
    {
        out << GetDumpUsage();
        return EXIT_OK;
    }

    const std::unique_ptr<DumpPrinter> pPrinter(options.m_isJson ? DumpPrinter::MakeJsonPrinter(out)
                                                                 : DumpPrinter::MakeTextPrinter(out));

    // Neither reader can read a folder, a FIFO or a device, and opening a FIFO would wait for a writer.
    const std::string kindProblem(brellis_run::GetEventFileKindProblem(options.m_fileName));

    if (!kindProblem.empty())
    {
        std::cerr << "brellis-dump: " << ForTerminal(options.m_fileName) << ": " << kindProblem << std::endl;
        return EXIT_UNREADABLE;
    }

    const FileType fileType(Persistency::DetectFileType(options.m_fileName));
    const bool isEventFile((BINARY == fileType) || (XML == fileType) || !std::filesystem::exists(options.m_fileName));

    if (!isEventFile && options.m_isNEventsGiven)
    {
        std::cerr << "brellis-dump: --events chooses the events of an event file; " << ForTerminal(options.m_fileName)
                  << " is no event file (the entries of a tree file are chosen with --skip and --entries)" << std::endl;
        return EXIT_USAGE;
    }

    // The program that reads tree files works under the time limit of tree saves, which comes from the environment.
    const std::string timeoutProblem(isEventFile ? std::string() : kestova::KestovaMonitoringApi::GetTreeSaveTimeoutProblem());

    if (!timeoutProblem.empty())
    {
        std::cerr << "brellis-dump: " << ForTerminal(timeoutProblem) << std::endl;
        return EXIT_USAGE;
    }

    if (!(isEventFile ? EventFileDump::Dump(options, *pPrinter, error) : TreeFileDump::Dump(options, *pPrinter, error)))
    {
        out.flush();
        std::cerr << "brellis-dump: " << ForTerminal(error) << std::endl;
        return EXIT_UNREADABLE;
    }

    return EXIT_OK;
}
