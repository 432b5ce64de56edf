#include "EventFileFuzzing.h"

#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

using namespace brellis_fuzz;

// An XML file may be laid out in many ways, so its events written again need not give its bytes; but they must give a
// file that reads back whole, with the same events, and writes again to the very same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *pData, std::size_t size)
{
    const FuzzingEnvironment &environment(FuzzingEnvironment::Get());
    const std::string path(environment.GetPath("input.xml")), rewrittenPath(environment.GetPath("rewritten.xml")),
        secondPath(environment.GetPath("rewritten-again.xml"));
    FuzzingEnvironment::WriteFile(path, pData, size);

    const ReadOutcome outcome(ReadProcessAndRewrite<kestova::XmlFileReader, kestova::XmlFileWriter>(path, rewrittenPath, true));

    if (!outcome.m_isOpened)
        return 0;

    const ReadOutcome second(
        ReadProcessAndRewrite<kestova::XmlFileReader, kestova::XmlFileWriter>(rewrittenPath, secondPath, false));

    if (!second.m_isOpened || !second.m_isCleanEnd)
        FuzzingEnvironment::Fail("the events read, written again, do not read back whole");

    if (FuzzingEnvironment::ReadFile(rewrittenPath) != FuzzingEnvironment::ReadFile(secondPath))
        FuzzingEnvironment::Fail("the events read back from a written file write again to other bytes");

    return 0;
}
