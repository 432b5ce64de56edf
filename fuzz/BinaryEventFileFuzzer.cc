#include "EventFileFuzzing.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"

using namespace brellis_fuzz;

// Binary event files are written in one form only, so the events read whole from any file, written again, give the
// file's own bytes up to the end of its last complete event, and all of them when it ended cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *pData, std::size_t size)
{
    const FuzzingEnvironment &environment(FuzzingEnvironment::Get());
    const std::string path(environment.GetPath("input.bin")), rewrittenPath(environment.GetPath("rewritten.bin"));
    FuzzingEnvironment::WriteFile(path, pData, size);

    const ReadOutcome outcome(
        ReadProcessAndRewrite<kestova::BinaryFileReader, kestova::BinaryFileWriter>(path, rewrittenPath, false));

    if (!outcome.m_isOpened)
        return 0;

    const std::string input(reinterpret_cast<const char *>(pData), size);
    const std::string rewritten(FuzzingEnvironment::ReadFile(rewrittenPath));

    if (0 != input.compare(0, rewritten.size(), rewritten))
        FuzzingEnvironment::Fail("the events read, written again, differ from the file's own bytes");

    if (outcome.m_isCleanEnd && (rewritten.size() != input.size()))
        FuzzingEnvironment::Fail("the file ended cleanly, but its events written again are shorter than the file");

    return 0;
}
