/*
 * Runs one AccessLists algorithm inside a test framework and checks which content calls it makes,
 * in what order, and what a failing call does. AccessListsRun builds the configuration, processes
 * an event while capturing standard output, and resets the framework, while the per-name call
 * counters keep adding up over its events. Tests arm a failure through KestovaApi::FailContentCall
 * before processing, then compare the returned status, the printed report and the counters.
 */
#include "Instance/ContentCalls.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestova;
using namespace brellis_test;

namespace
{

// A final newline adds no empty entry, so a three-line report ending in a newline gives three
// strings.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);

    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

// Sums over the whole name table, so a call that a test did not expect still changes the total.
unsigned int CountAllContentCalls(const Kestova &kestova)
{
    unsigned int nCalls(0);

    for (const char *const pName : ContentCalls::GetNames())
        nCalls += KestovaApi::GetContentCallCount(kestova, pName);

    return nCalls;
}

/// A framework configured with one AccessLists algorithm, with the given settings.
class AccessListsRun
{
public:
    explicit AccessListsRun(const std::string &settings = std::string())
    {
        m_harness.Configure("<algorithm type=\"AccessLists\">" + settings + "</algorithm>");
    }

    StatusCode ProcessEvent(std::string &output)
    {
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        // The status leaves the lambda by reference, because CaptureStdout hands back the printed
        // text. The output string is overwritten, so it holds the text of the latest event alone.
        output = CaptureStdout([&]() { statusCode = m_harness.ProcessEvent(); });
        (void)m_harness.Reset();
        return statusCode;
    }

    const Kestova &GetKestova() const { return m_harness.GetKestova(); }
    unsigned int GetCount(const std::string &callName) const
    {
        return KestovaApi::GetContentCallCount(this->GetKestova(), callName);
    }

    FrameworkHarness m_harness;
};

} // namespace

TEST(ContentCalls, AccessListsMakesExactlySixCallsWithoutARequestedList)
{
    // The second setting is an element unrelated to the requested list; it must change neither the
    // calls nor the output.
    for (const std::string &settings : {std::string(), std::string("<Other>x</Other>")})
    {
        AccessListsRun run(settings);
        std::string output;
        ASSERT_EQ(STATUS_CODE_SUCCESS, run.ProcessEvent(output));
        EXPECT_EQ("", output);
        // A total of six together with one call for each of the six types below rules out any
        // further content call.
        EXPECT_EQ(6u, CountAllContentCalls(run.GetKestova()));

        for (const std::string type : {"CaloHit", "MCParticle", "Track", "Cluster", "Vertex", "Pfo"})
            EXPECT_EQ(1u, run.GetCount("GetCurrentList<" + type + ">")) << type;
    }
}

TEST(ContentCalls, AccessListsFetchesARequestedListThatExists)
{
    AccessListsRun run("<RequestedCaloHitListName>Input</RequestedCaloHitListName>");
    std::string output;
    ASSERT_EQ(STATUS_CODE_SUCCESS, run.ProcessEvent(output));
    EXPECT_EQ("", output);
    EXPECT_EQ(7u, CountAllContentCalls(run.GetKestova()));
    EXPECT_EQ(1u, run.GetCount("GetList<CaloHit>"));
}

TEST(ContentCalls, FirstFailingStepIsReportedAndEndsTheRun)
{
    // The rows stand in the order in which the algorithm makes its calls, which the count checks
    // below rely on. The second string is the call as the report prints it, argument names
    // included, so renaming a variable in the algorithm changes the expected text.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"GetCurrentList<CaloHit>", "KestovaContentApi::GetCurrentList(*this, pCurrentCaloHitList)"},
        {"GetCurrentList<MCParticle>", "KestovaContentApi::GetCurrentList(*this, pMCParticleList)"},
        {"GetCurrentList<Track>", "KestovaContentApi::GetCurrentList(*this, pTrackList)"},
        {"GetCurrentList<Cluster>", "KestovaContentApi::GetCurrentList(*this, pCurrentClusterList)"},
        {"GetCurrentList<Vertex>", "KestovaContentApi::GetCurrentList(*this, pCurrentVertexList)"},
        {"GetCurrentList<Pfo>", "KestovaContentApi::GetCurrentList(*this, pCurrentPfoList)"},
        {"GetList<CaloHit>", "KestovaContentApi::GetList(*this, m_requestedCaloHitListName, pNamedCaloHitList)"}};

    // A new run for each step starts the counters at zero and leaves no failure armed by the step
    // before.
    for (std::size_t iStep = 0; iStep < steps.size(); ++iStep)
    {
        SCOPED_TRACE(steps[iStep].first);
        AccessListsRun run("<RequestedCaloHitListName>Input</RequestedCaloHitListName>");
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::FailContentCall(run.GetKestova(), steps[iStep].first, STATUS_CODE_OUT_OF_RANGE));

        std::string output;
        EXPECT_EQ(STATUS_CODE_OUT_OF_RANGE, run.ProcessEvent(output));
        const std::vector<std::string> lines(SplitLines(output));
        ASSERT_EQ(3u, lines.size()) << output;
        EXPECT_EQ(steps[iStep].second + " return STATUS_CODE_OUT_OF_RANGE", lines[0]);
        EXPECT_EQ("    in function: Run", lines[1]);
        // Position 0 means that the line begins with this text. The folder and the line number are
        // left open, so moving code within the algorithm's source does not break the test.
        EXPECT_EQ(0u, lines[2].find("    in file:     ")) << lines[2];
        EXPECT_NE(std::string::npos, lines[2].find("AccessListsAlgorithm.cc line#: ")) << lines[2];

        // The failing call is counted; nothing after it is made.
        EXPECT_EQ(iStep + 1, CountAllContentCalls(run.GetKestova()));

        // An unknown name also counts as zero, but each name here is armed in its own pass of the
        // outer loop, which would reject a misspelt one.
        for (std::size_t iLater = iStep + 1; iLater < steps.size(); ++iLater)
            EXPECT_EQ(0u, run.GetCount(steps[iLater].first)) << steps[iLater].first;

        const std::string &message(KestovaApi::GetLastErrorMessage(run.GetKestova()));
        EXPECT_NE(std::string::npos, message.find("AccessLists")) << message;
    }
}

TEST(ContentCalls, MissingRequestedListFailsTheLastStepWithNotFound)
{
    AccessListsRun run("<RequestedCaloHitListName>NoSuchList</RequestedCaloHitListName>");
    std::string output;
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, run.ProcessEvent(output));
    const std::vector<std::string> lines(SplitLines(output));
    ASSERT_EQ(3u, lines.size()) << output;
    EXPECT_EQ("KestovaContentApi::GetList(*this, m_requestedCaloHitListName, pNamedCaloHitList) return STATUS_CODE_NOT_FOUND",
              lines[0]);
}

TEST(ContentCalls, ArmedFailureFiresOnceAfterTheCallsItLetsPass)
{
    AccessListsRun run;
    // The last argument is the number of calls let through first: events 0 and 1 pass, event 2
    // fails at its Vertex call, and event 3 passes because the failure is spent.
    ASSERT_EQ(STATUS_CODE_SUCCESS,
              KestovaApi::FailContentCall(run.GetKestova(), "GetCurrentList<Vertex>", STATUS_CODE_FAILURE, 2));
    std::string output;
    std::vector<StatusCode> statusCodes;

    for (unsigned int iEvent = 0; iEvent < 4; ++iEvent)
        statusCodes.push_back(run.ProcessEvent(output));

    EXPECT_EQ((std::vector<StatusCode>{STATUS_CODE_SUCCESS, STATUS_CODE_SUCCESS, STATUS_CODE_FAILURE, STATUS_CODE_SUCCESS}),
              statusCodes);
    EXPECT_EQ(4u, run.GetCount("GetCurrentList<Vertex>"));
    // The Pfo call follows the Vertex call, so the failing event never reaches it: four events
    // give three calls.
    EXPECT_EQ(3u, run.GetCount("GetCurrentList<Pfo>"));
}

TEST(ContentCalls, FailContentCallRefusesWhatItCannotArm)
{
    AccessListsRun run;
    const Kestova &kestova(run.GetKestova());

    // Refused are a name without its type, an unknown type, a different letter case, and calls
    // that return no status to fail with.
    for (const std::string name : {"GetCurrentList", "GetCurrentList<Hit>", "getcurrentlist<Track>", "", "IsAvailable<CaloHit>",
                                   "IsAvailable<Cluster>", "IsAvailable<Vertex>", "IsMuon"})
        EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, KestovaApi::FailContentCall(kestova, name, STATUS_CODE_FAILURE)) << name;

    EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, KestovaApi::FailContentCall(kestova, "GetCurrentList<Track>", STATUS_CODE_SUCCESS));
    EXPECT_EQ(0u, KestovaApi::GetContentCallCount(kestova, "NoSuchCall"));

    // Every other name is accepted.
    for (const char *const pName : ContentCalls::GetNames())
    {
        // Has no value until FromName succeeds, so the assertion must come before CanFail reads
        // it.
        ContentCall call;
        ASSERT_TRUE(ContentCalls::FromName(pName, call));

        if (ContentCalls::CanFail(call))
        {
            EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::FailContentCall(kestova, pName, STATUS_CODE_NOT_ALLOWED)) << pName;
        }
    }
}
