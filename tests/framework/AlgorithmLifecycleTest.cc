/*
 * Checks when the framework creates, configures, runs and deletes algorithms, and that instances
 * of one type stay separate. A recording algorithm and its factory append a line to a shared log
 * at each step, and the tests compare that log with the expected sequence. The log is held by
 * reference and written to even by the destructor, so it has to outlive the framework. The
 * remaining tests use the AccessLists algorithm, once straight from its factory and once through
 * configured runs.
 */
#include "ExampleAlgorithms/AccessListsAlgorithm.h"

#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestova;
using namespace brellis_test;

namespace
{

typedef std::vector<std::string> Log;

/// Writes each step of its life to a log, naming itself by instance name once the framework has given it one.
class RecordingAlgorithm : public Algorithm
{
public:
    RecordingAlgorithm(Log &log, const Kestova &expectedKestova) : m_log(log), m_expectedKestova(expectedKestova)
    {
        m_log.push_back("construct");
    }

    ~RecordingAlgorithm() override { m_log.push_back("delete " + this->GetInstanceName()); }

private:
    StatusCode ReadSettings(const TiXmlHandle) override
    {
        // Compares addresses: the algorithm must already be tied to the very instance that
        // registered its factory, not just to some instance, when its settings are read.
        const bool isBound(&this->GetKestova() == &m_expectedKestova);
        m_log.push_back("ReadSettings " + this->GetType() + " " + this->GetInstanceName() + (isBound ? " bound" : " unbound"));
        return STATUS_CODE_SUCCESS;
    }

    StatusCode Initialize() override
    {
        m_log.push_back("Initialize " + this->GetInstanceName());
        return STATUS_CODE_SUCCESS;
    }

    StatusCode Run() override
    {
        m_log.push_back("Run " + this->GetInstanceName());
        return STATUS_CODE_SUCCESS;
    }

    Log &m_log;
    const Kestova &m_expectedKestova;
};

class RecordingFactory : public AlgorithmFactory
{
public:
    RecordingFactory(Log &log, const Kestova &kestova) : m_log(log), m_kestova(kestova) {}

    Algorithm *CreateAlgorithm() const override
    {
        m_log.push_back("factory");
        return new RecordingAlgorithm(m_log, m_kestova);
    }

private:
    Log &m_log;
    const Kestova &m_kestova;
};

} // namespace

TEST(AlgorithmLifecycle, FrameworkCreatesBindsConfiguresInitializesRunsAndDeletesInOrder)
{
    // Declared outside the inner block so that the deletions logged when the harness goes can
    // still be checked afterwards.
    Log log;
    {
        FrameworkHarness harness(false);
        const Kestova &kestova(harness.GetKestova());
        ASSERT_EQ(STATUS_CODE_SUCCESS,
                  KestovaApi::RegisterAlgorithmFactory(kestova, "Recorder", new RecordingFactory(log, kestova)));
        // The second element has no name, so the framework makes one from the type and a number.
        // The named instance takes no number: the result is Recorder_1, just as when it is the
        // sole algorithm in the next test.
        harness.Configure("<algorithm type=\"Recorder\" name=\"First\"/><algorithm type=\"Recorder\"/>");
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
        log.push_back("end of run");
    }

    // Each algorithm is created, configured and initialized before the next one is created. The
    // second event adds only Run lines, so Reset neither deletes nor initializes again, and
    // deletion goes in reverse order of creation.
    EXPECT_EQ((Log{"factory", "construct", "ReadSettings Recorder First bound", "Initialize First", "factory", "construct",
                   "ReadSettings Recorder Recorder_1 bound", "Initialize Recorder_1", "Run First", "Run Recorder_1", "Run First",
                   "Run Recorder_1", "end of run", "delete Recorder_1", "delete First"}),
              log);
}

TEST(AlgorithmLifecycle, EndRunDeletesTheAlgorithmsAndRefusesFurtherEvents)
{
    Log log;
    FrameworkHarness harness(false);
    const Kestova &kestova(harness.GetKestova());
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(kestova, "Recorder", new RecordingFactory(log, kestova)));
    harness.Configure("<algorithm type=\"Recorder\"/>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(kestova));
    EXPECT_EQ("delete Recorder_1", log.back());

    // Emptied so that the last check proves the refused event and the repeated EndRun, which still
    // succeeds, ran and deleted nothing.
    log.clear();
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, harness.ProcessEvent());
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::EndRun(kestova));
    EXPECT_TRUE(log.empty());
}

TEST(AlgorithmLifecycle, FactoryMakesADistinctUnboundAlgorithmEachCall)
{
    const brellis::AccessListsAlgorithm::Factory factory;
    // No framework adopts these two, so the test owns and deletes them itself.
    const std::unique_ptr<Algorithm> pFirst(factory.CreateAlgorithm()), pSecond(factory.CreateAlgorithm());
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(pFirst.get(), pSecond.get());

    for (const Algorithm *const pAlgorithm : {pFirst.get(), pSecond.get()})
    {
        EXPECT_TRUE(pAlgorithm->GetType().empty());
        EXPECT_TRUE(pAlgorithm->GetInstanceName().empty());

        try
        {
            (void)pAlgorithm->GetKestova();
            ADD_FAILURE() << "an algorithm never adopted gave a framework instance";
        }
        catch (const StatusCodeException &exception)
        {
            EXPECT_EQ(STATUS_CODE_NOT_INITIALIZED, exception.GetStatusCode());
        }
    }
}

TEST(AlgorithmLifecycle, AlgorithmsOfOneFactoryKeepTheirOwnSettings)
{
    // Only the first instance asks for a named list, so each event makes one GetList call.
    FrameworkHarness harness;
    harness.Configure("<algorithm type=\"AccessLists\"><RequestedCaloHitListName>Input</RequestedCaloHitListName></algorithm>"
                      "<algorithm type=\"AccessLists\"/>");
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
    // One asking instance times two events gives 2. Both instances ask for the current pfo list,
    // so two instances times two events gives 4 below.
    EXPECT_EQ(2u, KestovaApi::GetContentCallCount(harness.GetKestova(), "GetList<CaloHit>"));
    EXPECT_EQ(4u, KestovaApi::GetContentCallCount(harness.GetKestova(), "GetCurrentList<Pfo>"));
}
