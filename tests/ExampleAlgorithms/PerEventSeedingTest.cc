/*
 * Checks how event numbers and the SeedRandomEnginesPerEvent setting govern the random draws, by
 * comparing the hit positions recorded in separate framework instances. Constructing a SeededChain
 * configures it and sets its first event number; Run then processes events, each adding one entry
 * to m_events. Entry i thus belongs to the event numbered first + i, which is how entries of
 * different chains are matched. The last test leaves out the random algorithms and looks only at
 * the numbering.
 */
#include "FrameworkHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestova;
using namespace brellis_test;

namespace
{

const std::string SEED_PER_EVENT("<SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>");

/// The two algorithms with a random engine, one after the other: 20 new hits, of which about half are kept. The probe
/// records, per event, the positions of the kept hits, which depend on the draws of both engines.
class SeededChain : public FrameworkHarness
{
public:
    SeededChain(const std::string &frameworkSettings, const unsigned int firstEventNumber)
    {
        this->RegisterProbe("Record",
                            [this](const Algorithm &algorithm)
                            {
                                const CaloHitList *pCaloHitList(nullptr);
                                RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(algorithm, pCaloHitList));
                                std::vector<float> coordinates;

                                for (const CaloHit *const pCaloHit : *pCaloHitList)
                                {
                                    // Each hit adds its x and z, so comparing two vectors compares
                                    // the number of kept hits, their order and their positions at
                                    // once.
                                    coordinates.push_back(pCaloHit->GetPositionVector().GetX());
                                    coordinates.push_back(pCaloHit->GetPositionVector().GetZ());
                                }

                                // Added even when no hit was kept, so that the index in m_events
                                // stays in step with the event.
                                m_events.push_back(coordinates);
                                return STATUS_CODE_SUCCESS;
                            });
        this->Configure("<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>20</NCaloHitsToMake>"
                        "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
                        "<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.5</HitSelectionFraction>"
                        "<OutputListName>Kept</OutputListName></algorithm><algorithm type=\"Record\"/>",
                        frameworkSettings);
        // Has to come before the first event is processed, as the number cannot be changed inside
        // one. The check is non-fatal because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::SetEventNumber(this->GetKestova(), firstEventNumber));
    }

    // Returns void as ASSERT_EQ requires. A failure ends only this method and not the calling
    // test, which may then find fewer entries in m_events than it asked for.
    void Run(const unsigned int nEvents)
    {
        for (unsigned int iEvent = 0; iEvent < nEvents; ++iEvent)
        {
            ASSERT_EQ(STATUS_CODE_SUCCESS, this->ProcessEvent());
            ASSERT_EQ(STATUS_CODE_SUCCESS, this->Reset());
        }
    }

    std::vector<std::vector<float>> m_events;
};

} // namespace

TEST(PerEventSeeding, AnEventsDrawsDependOnItsNumberAloneNotOnTheEventsBefore)
{
    SeededChain wholeRun(SEED_PER_EVENT, 0);
    wholeRun.Run(6);
    // Starts at number 4 with fresh engines, whereas wholeRun gets there after four events of
    // draws. Entries 0 and 1 here are events 4 and 5 of the whole run.
    SeededChain slice(SEED_PER_EVENT, 4);
    slice.Run(2);

    // The sizes are checked fatally because the lines below index into both vectors.
    ASSERT_EQ(6u, wholeRun.m_events.size());
    ASSERT_EQ(2u, slice.m_events.size());
    EXPECT_EQ(wholeRun.m_events[4], slice.m_events[0]);
    EXPECT_EQ(wholeRun.m_events[5], slice.m_events[1]);

    // Each event starts the engines afresh: events do not repeat one another.
    EXPECT_NE(wholeRun.m_events[0], wholeRun.m_events[1]);
    // Two empty records would compare equal whatever the engines did, so at least one event is
    // shown to have kept hits.
    EXPECT_FALSE(wholeRun.m_events[0].empty());
}

TEST(PerEventSeeding, WithoutTheSettingTheEnginesRunOnWhateverTheEventNumbers)
{
    SeededChain wholeRun("", 0);
    wholeRun.Run(3);
    SeededChain numberedFromTen("", 10);
    numberedFromTen.Run(3);
    SeededChain seeded(SEED_PER_EVENT, 0);
    seeded.Run(1);

    // Numbers 0 to 2 and 10 to 12 give the same three records: without the setting the engines
    // start alike in every new framework and ignore the number.
    EXPECT_EQ(wholeRun.m_events, numberedFromTen.m_events);
    EXPECT_NE(wholeRun.m_events[1], wholeRun.m_events[0]);
    // Seeding for event 0 is not the same as leaving the engines in their initial state.
    EXPECT_NE(wholeRun.m_events[0], seeded.m_events[0]);
}

TEST(PerEventSeeding, EventNumbersFollowOnAndCannotChangeInsideAnEvent)
{
    FrameworkHarness harness;
    std::vector<unsigned int> numbers;
    // Starts as success so that the refusal expected at the end can only have come from the probe.
    StatusCode insideStatusCode(STATUS_CODE_SUCCESS);
    harness.RegisterProbe("Number",
                          [&](const Algorithm &algorithm)
                          {
                              numbers.push_back(algorithm.GetKestova().GetEventNumber());
                              // The refusal is stored and not returned, so the event itself still
                              // succeeds. The 99 must not show up among the recorded numbers.
                              insideStatusCode = KestovaApi::SetEventNumber(algorithm.GetKestova(), 99);
                              return STATUS_CODE_SUCCESS;
                          });
    harness.Configure("<algorithm type=\"Number\"/>");

    for (const unsigned int eventNumber : {0u, 7u})
    {
        // The first round sets no number, which shows that counting starts at 0 by itself. The two
        // rounds record 0, 1 and then 7, 8.
        if (eventNumber > 0)
        {
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::SetEventNumber(harness.GetKestova(), eventNumber));
        }

        for (int iEvent = 0; iEvent < 2; ++iEvent)
        {
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.ProcessEvent());
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }
    }

    EXPECT_EQ((std::vector<unsigned int>{0, 1, 7, 8}), numbers);
    EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, insideStatusCode);
    // Counts the events really processed, so the jump to 7 does not affect it.
    EXPECT_EQ(4u, KestovaApi::GetNEventsProcessed(harness.GetKestova()));
}
