#include "FuzzingEnvironment.h"

#include "Api/KestovaApi.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace brellis_fuzz;
using namespace kestova;

namespace
{

/// Hits that content may make in an event: a configuration asking for more (a count of 4294967295 hits is a valid
/// setting) describes a long run, not a fault, so the framework refuses the next hit once and that event ends there.
const unsigned int MAX_CONTENT_HITS(2000);

/// Whether every file that the configuration can name stays inside the scratch folder. Paths come from texts
/// (MonitoringOutputDirectory, FileName, ...): an input whose texts could hold a '/' (one not part of a tag's "</" or
/// "/>", or a character reference) could make the run write anywhere, and is not run.
bool IsConfinedToTheScratchFolder(const std::string &text)
{
    if (std::string::npos != text.find("&#"))
        return false;

    for (std::size_t position = text.find('/'); std::string::npos != position; position = text.find('/', position + 1))
    {
        const bool isClosingTag((position > 0) && ('<' == text[position - 1]));
        const bool isEmptyElementTag((position + 1 < text.size()) && ('>' == text[position + 1]));

        if (!isClosingTag && !isEmptyElementTag)
            return false;
    }

    return true;
}

} // namespace

// The input is a run configuration for a framework instance with the example content registered, as brellis-run
// registers it. An accepted configuration then processes two events of example input, so that the Run paths of
// whatever it configured (and the monitoring output it asks for) run too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *pData, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(pData), size);

    if (!IsConfinedToTheScratchFolder(text))
        return -1;

    const FuzzingEnvironment &environment(FuzzingEnvironment::Get());
    environment.ClearScratchFolder();
    {
        Kestova kestova;
        FuzzingEnvironment::RegisterContent(kestova);

        const StatusCode statusCode(KestovaApi::ReadSettingsFromString(kestova, text, "fuzzed.xml"));

        if ((STATUS_CODE_SUCCESS != statusCode) && KestovaApi::GetLastErrorMessage(kestova).empty())
            FuzzingEnvironment::Fail("a refused configuration gives no message");

        // Two events, so that what content keeps from one event to the next (random engines, trees, picture numbers)
        // is used again.
        for (unsigned int iEvent = 0; (STATUS_CODE_SUCCESS == statusCode) && (iEvent < 2); ++iEvent)
        {
            if (STATUS_CODE_SUCCESS !=
                KestovaApi::FailContentCall(kestova, "CaloHit::Create", STATUS_CODE_OUT_OF_RANGE, MAX_CONTENT_HITS))
                FuzzingEnvironment::Fail("the hit limit cannot be set");

            FuzzingEnvironment::AddExampleInput(kestova);
            const StatusCode eventStatusCode(KestovaApi::ProcessEvent(kestova));

            if ((STATUS_CODE_SUCCESS != eventStatusCode) && KestovaApi::GetLastErrorMessage(kestova).empty())
                FuzzingEnvironment::Fail("a failed event gives no message");

            (void)KestovaApi::Reset(kestova);
        }

        if ((STATUS_CODE_SUCCESS != statusCode) && (STATUS_CODE_NOT_ALLOWED != KestovaApi::ProcessEvent(kestova)))
            FuzzingEnvironment::Fail("an event is processed after the configuration was refused");

        // Ending the run deletes the algorithms, which is when trees are saved.
        (void)KestovaApi::EndRun(kestova);
        KestovaMonitoringApi::Release(kestova);
    }

    return 0;
}
