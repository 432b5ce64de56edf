/*
 * Checks the times and call counts that the framework reports for each algorithm instance of an
 * event, using algorithms that sleep for known times. The fixture configures a sleeping probe
 * named First, then a parent that runs its own sleeping daughter twice. Timing has to be switched
 * on before the times can be asked for, and they are read after an event is processed and before
 * the reset. A flag in the fixture makes the probes fail, to show what is reported for instances
 * that were not reached.
 */
#include "FrameworkHarness.h"

#include "Helpers/XmlHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kestova;
using namespace brellis_test;

namespace
{

// A sleep lasts at least as long as asked but may last longer, so the tests set lower bounds on
// the times and no upper ones.
const std::chrono::milliseconds PARENT_SLEEP(4), DAUGHTER_SLEEP(2);

/// Sleeps, then runs each of its daughters twice.
class SleepingParent : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new SleepingParent; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle xmlHandle) override
    {
        // Fills the names from the Daughters element, and Run later uses them to call the
        // daughters.
        return XmlHelper::ProcessAlgorithmList(*this, xmlHandle, "Daughters", m_daughterNames);
    }

    StatusCode Run() override
    {
        std::this_thread::sleep_for(PARENT_SLEEP);

        for (const std::string &daughterName : m_daughterNames)
        {
            for (int iRun = 0; iRun < 2; ++iRun)
            {
                const StatusCode statusCode(KestovaContentApi::RunDaughterAlgorithm(*this, daughterName));

                // The first failure ends the run and is passed on, so the remaining daughter calls
                // are left out.
                if (STATUS_CODE_SUCCESS != statusCode)
                    return statusCode;
            }
        }

        return STATUS_CODE_SUCCESS;
    }

    StringVector m_daughterNames;
};

class AlgorithmTiming : public testing::Test
{
protected:
    void SetUp() override
    {
        // One probe serves both First and Inner. It captures the fixture and reads the flag at
        // each call, so a test can change the outcome between events.
        m_harness.RegisterProbe("Sleep", [this](const Algorithm &) {
            std::this_thread::sleep_for(DAUGHTER_SLEEP);
            return m_isFailing ? STATUS_CODE_FAILURE : STATUS_CODE_SUCCESS;
        });
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(m_harness.GetKestova(), "Parent", new SleepingParent::Factory));
        // Both types must be registered by now, since the settings refer to them. The parent is
        // given no name, and the tests expect it to be reported as Parent_1.
        m_harness.Configure("<algorithm type=\"Sleep\" name=\"First\"/>"
                            "<algorithm type=\"Parent\"><Daughters><algorithm type=\"Sleep\" name=\"Inner\"/></Daughters></algorithm>");
    }

    FrameworkHarness m_harness;
    bool m_isFailing = false; ///< whether the sleeping algorithms fail
};

double Seconds(const std::chrono::milliseconds milliseconds)
{
    // Converts to fractional seconds, the unit of the reported times: 4 ms becomes 0.004.
    return std::chrono::duration<double>(milliseconds).count();
}

} // namespace

TEST_F(AlgorithmTiming, EachInstanceIsTimedInsideItsParentPerEvent)
{
    std::vector<AlgorithmTime> times;
    double eventSeconds(0.);
    // With timing still off the request is refused, and it is refused again at the end once timing
    // is switched off.
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaApi::GetEventAlgorithmTimes(m_harness.GetKestova(), times, eventSeconds));
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::SetAlgorithmTiming(m_harness.GetKestova(), true));

    for (int iEvent = 0; iEvent < 2; ++iEvent)
    {
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetEventAlgorithmTimes(m_harness.GetKestova(), times, eventSeconds));
        ASSERT_EQ(3u, times.size());
        // Instances come in the order of the settings, a parent before its daughter. The
        // references are bound anew for each event because the vector is filled again.
        const AlgorithmTime &first(times[0]), &parent(times[1]), &inner(times[2]);

        // The counts are the event's own, not the run's.
        EXPECT_EQ("First", first.m_name);
        EXPECT_EQ("Sleep", first.m_type);
        EXPECT_EQ(0u, first.m_depth);
        EXPECT_EQ(1u, first.m_nCalls);
        EXPECT_EQ("Parent_1", parent.m_name);
        EXPECT_EQ(1u, parent.m_nCalls);
        // A daughter's name carries its parent's as a path, and its depth is one more.
        EXPECT_EQ("Parent_1/Inner", inner.m_name);
        EXPECT_EQ(1u, inner.m_depth);
        // One call of the parent makes two of the daughter. The second event must give 2 again,
        // not 4.
        EXPECT_EQ(2u, inner.m_nCalls);

        EXPECT_GE(first.m_seconds, Seconds(DAUGHTER_SLEEP));
        EXPECT_GE(inner.m_seconds, 2 * Seconds(DAUGHTER_SLEEP));
        // A parent's time includes its daughters': at least 4 ms of its own and 2 * 2 ms inside,
        // so 8 ms or more.
        EXPECT_GE(parent.m_seconds, Seconds(PARENT_SLEEP) + inner.m_seconds);
        // Only the top-level times are added, as Inner is already within its parent: at least 2 +
        // 8 = 10 ms.
        EXPECT_GE(eventSeconds, first.m_seconds + parent.m_seconds);
        ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());
    }

    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::SetAlgorithmTiming(m_harness.GetKestova(), false));
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, KestovaApi::GetEventAlgorithmTimes(m_harness.GetKestova(), times, eventSeconds));
}

TEST_F(AlgorithmTiming, AnInstanceThatDidNotRunInTheEventIsListedWithNoCalls)
{
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::SetAlgorithmTiming(m_harness.GetKestova(), true));
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, m_harness.Reset());

    // The first algorithm fails in the second event, so that the parent and its daughter do not run.
    m_isFailing = true;
    EXPECT_EQ(STATUS_CODE_FAILURE, m_harness.ProcessEvent());
    std::vector<AlgorithmTime> times;
    double eventSeconds(0.);
    // The times can be read even though the event failed.
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetEventAlgorithmTimes(m_harness.GetKestova(), times, eventSeconds));
    ASSERT_EQ(3u, times.size());
    // The failed call still counts as a call.
    EXPECT_EQ(1u, times[0].m_nCalls);
    EXPECT_EQ(0u, times[1].m_nCalls);
    // Exactly zero, so nothing is left over from the first event, in which the parent did run.
    EXPECT_EQ(0., times[1].m_seconds);
    EXPECT_EQ(0u, times[2].m_nCalls);
}
