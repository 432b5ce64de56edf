/*
 * Writes events to temporary files in the binary and XML forms, reads them back, and checks that
 * every object returns unchanged and that cut, damaged or foreign files end in a status and a
 * message. The typed fixture runs the same tests for both forms through the BinaryFiles and
 * XmlFiles traits, while the plain tests below cover what belongs to one form. Events are built in
 * a FrameworkHarness, written, and then cleared with Reset, since whatever stays in the instance
 * would join the next event. Expected and read events are compared list by list in order, so the
 * order of creation matters too.
 */
#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <typeinfo>

using namespace kestova;
using namespace brellis_test;

namespace
{

// Traits that select the writer and reader for the typed tests, along with the two places where
// the forms differ: what may be dropped at a file's end, and how densely the cut test samples
// positions.
struct BinaryFiles
{
    typedef BinaryFileWriter Writer;
    typedef BinaryFileReader Reader;
    static std::string Suffix() { return ".bin"; }

    /// Where a file may end without losing an event: the binary form has no white space between events.
    static std::size_t TrimEnd(const std::string &, const std::size_t end) { return end; }

    /// Every cut position is tried.
    static std::size_t CutStep() { return 1; }
};

// The XML counterpart of BinaryFiles; it needs the same member names, because the fixture and the
// cut test use them through the template parameter.
struct XmlFiles
{
    typedef XmlFileWriter Writer;
    typedef XmlFileReader Reader;
    static std::string Suffix() { return ".xml"; }

    /// White space between elements carries nothing, so a cut inside it loses nothing.
    static std::size_t TrimEnd(const std::string &bytes, std::size_t end)
    {
        // The cast matters because std::isspace is undefined for negative values, which a plain
        // char above 127 may have. If everything before end is white space, the result is 0.
        while ((end > 0) && std::isspace(static_cast<unsigned char>(bytes[end - 1])))
            --end;

        return end;
    }

    /// Every third cut position is tried (and those next to each event's end): each tag is still cut inside, and the
    /// file is ten times the binary one.
    static std::size_t CutStep() { return 3; }
};

// Makes a parent address out of a plain number. It serves as an identifier to compare after
// reading and is never dereferenced here.
const void *Address(const std::uint64_t value)
{
    return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(value));
}

/// A hit record whose every field differs from the others and from the defaults, so that a swap or a loss shows.
void FillDistinctCaloHit(object_creation::CaloHitParameters &parameters, const unsigned int index)
{
    // The index shifts a few fields, so that two hits of one event differ and a change of their
    // order shows.
    const float offset(static_cast<float>(index));
    // Negative zero and the largest float test the limits of the number format: a text form with
    // too few digits or a dropped sign would not give them back. For index 3 the first coordinate
    // is 3.1.
    parameters.m_positionVector = CartesianVector(0.1f + offset, -0.f, std::numeric_limits<float>::max());
    // 1e-40f lies below the smallest normal float, so it survives only if subnormal values are
    // written and read without being flushed to zero. The second coordinate is that smallest
    // normal value itself.
    parameters.m_expectedDirection = CartesianVector(1e-40f, std::numeric_limits<float>::min(), -3.25f);
    parameters.m_cellNormalVector = CartesianVector(4.f, 5.f, 6.f + offset);
    parameters.m_cellGeometry = POINTING;
    parameters.m_cellSize0 = 7.f;
    parameters.m_cellSize1 = 8.f;
    parameters.m_cellThickness = 9.f;
    parameters.m_nCellRadiationLengths = 10.f;
    parameters.m_nCellInteractionLengths = 11.f;
    parameters.m_time = 12.5f;
    parameters.m_inputEnergy = 13.f;
    parameters.m_mipEquivalentEnergy = 14.f;
    parameters.m_electromagneticEnergy = 15.f;
    parameters.m_hadronicEnergy = 16.f + offset;
    parameters.m_isDigital = true;
    parameters.m_hitType = HCAL;
    parameters.m_hitRegion = ENDCAP;
    parameters.m_layer = 17 + index;
    parameters.m_isInOuterSamplingLayer = true;
    // The high bits are set, so a reader that went through a 32-bit or a signed number would
    // return another address. Adding the index gives each hit of an event its own address.
    parameters.m_pParentAddress = Address(0xFFFFFFFFFFFF0000ull + index);
}

void AddPlainCaloHit(const Kestova &kestova, const unsigned int index)
{
    object_creation::CaloHitParameters parameters;
    FillDistinctCaloHit(parameters, index);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, parameters));
}

// Creates a hit of the derived type, which carries one extra string. The fields of the base record
// are filled by the same helper as for a plain hit, so the two kinds differ in their type and in
// this property.
void AddExampleCaloHit(const Kestova &kestova, const unsigned int index, const std::string &additionalProperty)
{
    ExampleCaloHitParameters parameters;
    FillDistinctCaloHit(parameters, index);
    parameters.m_additionalProperty = additionalProperty;
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, parameters, ExampleCaloHitFactory()));
}

// Tracks differ by index in the last momentum component and in the parent address. Their addresses
// start at 100 and those of the MC particles at 200, so with the few objects used here the two
// kinds do not share one.
void AddDistinctTrack(const Kestova &kestova, const unsigned int index)
{
    object_creation::TrackParameters parameters;
    parameters.m_d0 = 0.5f;
    parameters.m_z0 = -0.25f;
    parameters.m_particleId = -211;
    parameters.m_charge = -1;
    parameters.m_mass = 0.13957f;
    parameters.m_momentumAtDca = CartesianVector(1.f, 2.f, 3.f + static_cast<float>(index));
    parameters.m_positionAtStart = CartesianVector(4.f, 5.f, 6.f);
    parameters.m_positionAtEnd = CartesianVector(7.f, 8.f, 9.f);
    parameters.m_pParentAddress = Address(100 + index);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateTrack(kestova, parameters));
}

void AddDistinctMCParticle(const Kestova &kestova, const unsigned int index)
{
    object_creation::MCParticleParameters parameters;
    parameters.m_energy = 91.1876f;
    parameters.m_momentum = CartesianVector(-1.f, -2.f, -3.f);
    parameters.m_vertex = CartesianVector(0.f, 0.f, static_cast<float>(index));
    // The large and the tiny value need an exponent in the text form; fixed notation with a few
    // decimals would lose the second one.
    parameters.m_endpoint = CartesianVector(1e30f, -1e-30f, 2.f);
    parameters.m_particleId = 23;
    parameters.m_pParentAddress = Address(200 + index);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateMCParticle(kestova, parameters));
}

// Compares floats for exact equality, not within a tolerance, because both file forms must return
// the very value that was written.
void ExpectSameCaloHit(const CaloHit *const pExpected, const CaloHit *const pRead)
{
    // On a dereferenced polymorphic pointer typeid gives the dynamic type, so a custom hit that
    // came back as a plain one fails here, even if all the shared fields match.
    EXPECT_EQ(typeid(*pExpected), typeid(*pRead));
    EXPECT_EQ(pExpected->GetPositionVector(), pRead->GetPositionVector());
    // Negative and positive zero compare equal, so the equality above cannot notice a lost sign.
    // The y coordinate is the one that FillDistinctCaloHit sets to -0.f.
    EXPECT_TRUE(std::signbit(pRead->GetPositionVector().GetY()) == std::signbit(pExpected->GetPositionVector().GetY()));
    EXPECT_EQ(pExpected->GetExpectedDirection(), pRead->GetExpectedDirection());
    EXPECT_EQ(pExpected->GetCellNormalVector(), pRead->GetCellNormalVector());
    EXPECT_EQ(pExpected->GetCellGeometry(), pRead->GetCellGeometry());
    EXPECT_EQ(pExpected->GetCellSize0(), pRead->GetCellSize0());
    EXPECT_EQ(pExpected->GetCellSize1(), pRead->GetCellSize1());
    EXPECT_EQ(pExpected->GetCellThickness(), pRead->GetCellThickness());
    EXPECT_EQ(pExpected->GetNCellRadiationLengths(), pRead->GetNCellRadiationLengths());
    EXPECT_EQ(pExpected->GetNCellInteractionLengths(), pRead->GetNCellInteractionLengths());
    EXPECT_EQ(pExpected->GetTime(), pRead->GetTime());
    EXPECT_EQ(pExpected->GetInputEnergy(), pRead->GetInputEnergy());
    EXPECT_EQ(pExpected->GetMipEquivalentEnergy(), pRead->GetMipEquivalentEnergy());
    EXPECT_EQ(pExpected->GetElectromagneticEnergy(), pRead->GetElectromagneticEnergy());
    EXPECT_EQ(pExpected->GetHadronicEnergy(), pRead->GetHadronicEnergy());
    EXPECT_EQ(pExpected->IsDigital(), pRead->IsDigital());
    EXPECT_EQ(pExpected->GetHitType(), pRead->GetHitType());
    EXPECT_EQ(pExpected->GetHitRegion(), pRead->GetHitRegion());
    EXPECT_EQ(pExpected->GetLayer(), pRead->GetLayer());
    EXPECT_EQ(pExpected->IsInOuterSamplingLayer(), pRead->IsInOuterSamplingLayer());
    EXPECT_EQ(pExpected->GetParentAddress(), pRead->GetParentAddress());

    const ExampleCaloHit *const pExpectedExample(dynamic_cast<const ExampleCaloHit *>(pExpected));
    const ExampleCaloHit *const pReadExample(dynamic_cast<const ExampleCaloHit *>(pRead));

    // For plain hits both casts give null and there is no property to compare. If just one of them
    // is null, the types differ, which the typeid check has already reported.
    if (pExpectedExample && pReadExample)
    {
        EXPECT_EQ(pExpectedExample->GetAdditionalProperty(), pReadExample->GetAdditionalProperty());
    }
}

void ExpectSameTrack(const Track *const pExpected, const Track *const pRead)
{
    EXPECT_EQ(pExpected->GetD0(), pRead->GetD0());
    EXPECT_EQ(pExpected->GetZ0(), pRead->GetZ0());
    EXPECT_EQ(pExpected->GetParticleId(), pRead->GetParticleId());
    EXPECT_EQ(pExpected->GetCharge(), pRead->GetCharge());
    EXPECT_EQ(pExpected->GetMass(), pRead->GetMass());
    EXPECT_EQ(pExpected->GetMomentumAtDca(), pRead->GetMomentumAtDca());
    EXPECT_EQ(pExpected->GetPositionAtStart(), pRead->GetPositionAtStart());
    EXPECT_EQ(pExpected->GetPositionAtEnd(), pRead->GetPositionAtEnd());
    EXPECT_EQ(pExpected->GetParentAddress(), pRead->GetParentAddress());
}

void ExpectSameMCParticle(const MCParticle *const pExpected, const MCParticle *const pRead)
{
    EXPECT_EQ(pExpected->GetEnergy(), pRead->GetEnergy());
    EXPECT_EQ(pExpected->GetMomentum(), pRead->GetMomentum());
    EXPECT_EQ(pExpected->GetVertex(), pRead->GetVertex());
    EXPECT_EQ(pExpected->GetEndpoint(), pRead->GetEndpoint());
    EXPECT_EQ(pExpected->GetParticleId(), pRead->GetParticleId());
    EXPECT_EQ(pExpected->GetParentAddress(), pRead->GetParentAddress());
}

/// Every object of the two instances' current input, in order.
void ExpectSameInput(const Kestova &expected, const Kestova &read)
{
    const CaloHitList *pExpectedHits(nullptr), *pReadHits(nullptr);
    const TrackList *pExpectedTracks(nullptr), *pReadTracks(nullptr);
    const MCParticleList *pExpectedMCParticles(nullptr), *pReadMCParticles(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(expected, pExpectedHits, pExpectedTracks, pExpectedMCParticles));
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(read, pReadHits, pReadTracks, pReadMCParticles));
    // The sizes must agree before the loops run, because these index both lists with the expected
    // size. A failed ASSERT leaves this helper alone; the calling test carries on.
    ASSERT_EQ(pExpectedHits->size(), pReadHits->size());
    ASSERT_EQ(pExpectedTracks->size(), pReadTracks->size());
    ASSERT_EQ(pExpectedMCParticles->size(), pReadMCParticles->size());

    for (std::size_t iHit = 0; iHit < pExpectedHits->size(); ++iHit)
        ExpectSameCaloHit(pExpectedHits->at(iHit), pReadHits->at(iHit));

    for (std::size_t iTrack = 0; iTrack < pExpectedTracks->size(); ++iTrack)
        ExpectSameTrack(pExpectedTracks->at(iTrack), pReadTracks->at(iTrack));

    for (std::size_t iMCParticle = 0; iMCParticle < pExpectedMCParticles->size(); ++iMCParticle)
        ExpectSameMCParticle(pExpectedMCParticles->at(iMCParticle), pReadMCParticles->at(iMCParticle));
}

// Returns one entry per hit in list order. The placeholder for a plain hit keeps the positions
// aligned, so a custom hit read back as a plain one shows up as a wrong string, not as a missing
// entry.
std::vector<std::string> ReadProperties(const Kestova &kestova)
{
    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    // A function that returns a value cannot use ASSERT_EQ, which returns without one, so a
    // failure is recorded here and the function continues.
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::GetInputLists(kestova, pCaloHitList, pTrackList, pMCParticleList));
    std::vector<std::string> properties;

    for (const CaloHit *const pCaloHit : *pCaloHitList)
    {
        const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pCaloHit));
        properties.push_back(pExampleCaloHit ? pExampleCaloHit->GetAdditionalProperty() : "(plain hit)");
    }

    return properties;
}

/// Fills one of three different events: mixed plain and custom hits with tracks and MC particles, an empty event, and
/// custom hits alone.
void FillEvent(const Kestova &kestova, const unsigned int iEvent)
{
    // Index 1 matches neither branch and adds nothing: that is the empty event. Calling this twice
    // with the same index gives equal events, which lets the tests rebuild what they wrote as the
    // expected value.
    if (0 == iEvent)
    {
        AddPlainCaloHit(kestova, 0);
        AddExampleCaloHit(kestova, 1, "ExampleAdditionalProperty");
        AddPlainCaloHit(kestova, 2);
        AddExampleCaloHit(kestova, 3, "two words");
        AddDistinctTrack(kestova, 0);
        AddDistinctTrack(kestova, 1);
        AddDistinctMCParticle(kestova, 0);
    }
    else if (2 == iEvent)
    {
        // An empty property is still a property: the hit must come back as a custom one holding an
        // empty string.
        AddExampleCaloHit(kestova, 4, "");
        AddExampleCaloHit(kestova, 5, "last");
    }
}

} // namespace

// The base of the typed tests. Each test gets a new fixture object and so its own temporary file,
// with the suffix of the form under test.
template <typename FILES>
class EventFileRoundTrip : public testing::Test
{
protected:
    typedef typename FILES::Writer Writer;
    typedef typename FILES::Reader Reader;

    EventFileRoundTrip() : m_file(FILES::Suffix()) {}

    /// Writes the properties as the custom hits of one event.
    void WriteProperties(const std::vector<std::string> &properties)
    {
        FrameworkHarness harness;
        // The writer is destroyed when this function returns, so the caller opens a file whose
        // writing is over. No hit factory is set on it here; the harness is created with its
        // default argument, unlike in the test of missing factories.
        Writer writer(m_file.GetName());

        for (unsigned int iHit = 0; iHit < properties.size(); ++iHit)
            AddExampleCaloHit(harness.GetKestova(), iHit, properties[iHit]);

        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova())) << writer.GetLastErrorMessage();
    }

    TemporaryFile m_file;
};

// Each TYPED_TEST runs once per type in this list; another file form would need its own traits
// struct here.
typedef testing::Types<BinaryFiles, XmlFiles> FileKinds;
TYPED_TEST_SUITE(EventFileRoundTrip, FileKinds);

TYPED_TEST(EventFileRoundTrip, EveryFieldOfEveryObjectComesBackAsWritten)
{
    // Two separate instances, so the objects read can be compared with freshly built ones and
    // cannot be mistaken for them.
    FrameworkHarness writingHarness;
    FrameworkHarness readingHarness;
    {
        typename TestFixture::Writer writer(this->m_file.GetName());
        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.GetOpenStatus());

        for (unsigned int iEvent = 0; iEvent < 3; ++iEvent)
        {
            FillEvent(writingHarness.GetKestova(), iEvent);
            ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(writingHarness.GetKestova())) << writer.GetLastErrorMessage();
            // Without this reset, the second event would hold the objects of the first as well.
            ASSERT_EQ(STATUS_CODE_SUCCESS, writingHarness.Reset());
        }

        EXPECT_EQ(3u, writer.GetNEventsWritten());
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.Close());
    }

    typename TestFixture::Reader reader(this->m_file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus()) << reader.GetLastErrorMessage();

    for (unsigned int iEvent = 0; iEvent < 3; ++iEvent)
    {
        SCOPED_TRACE("event " + std::to_string(iEvent));
        // The written objects are gone after the resets above, so the same event is built anew to
        // serve as the expected one.
        FillEvent(writingHarness.GetKestova(), iEvent);
        ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(readingHarness.GetKestova())) << reader.GetLastErrorMessage();
        ExpectSameInput(writingHarness.GetKestova(), readingHarness.GetKestova());
        ASSERT_EQ(STATUS_CODE_SUCCESS, writingHarness.Reset());
        ASSERT_EQ(STATUS_CODE_SUCCESS, readingHarness.Reset());
    }

    // The end of the file is a lasting state: asking again gives the same answer, and neither
    // attempt raises the count of events read.
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(readingHarness.GetKestova()));
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(readingHarness.GetKestova()));
    EXPECT_EQ(3u, reader.GetNEventsRead());
}

TYPED_TEST(EventFileRoundTrip, PropertiesComeBackUnchanged)
{
    // Strings that a text form easily changes: white space at the edges or alone, carriage returns
    // that XML parsers turn into line feeds, markup characters, and the end mark of a CDATA
    // section. The text &amp; must come back as these five characters, which fails if it is
    // written unescaped or decoded twice.
    const std::vector<std::string> properties{"ExampleAdditionalProperty",
                                              "",
                                              "two words",
                                              "  leading and trailing  ",
                                              "   ",
                                              "\t",
                                              " \r\n ",
                                              "line\nbreak\r\nand tab\tinside",
                                              "<&>\"' ]]> &amp; &#x41;",
                                              "\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80"};
    this->WriteProperties(properties);

    FrameworkHarness harness;
    typename TestFixture::Reader reader(this->m_file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
    EXPECT_EQ(properties, ReadProperties(harness.GetKestova()));
}

TYPED_TEST(EventFileRoundTrip, FileReadsBackUpToItsLastEventWhileTheWriterIsOpen)
{
    FrameworkHarness writingHarness;
    // Stays open during the reads below, without a call to Close. The test thus needs WriteEvent
    // to have put each whole event into the file by the time it returns.
    typename TestFixture::Writer writer(this->m_file.GetName());

    for (unsigned int iEvent = 0; iEvent < 2; ++iEvent)
    {
        FillEvent(writingHarness.GetKestova(), iEvent);
        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(writingHarness.GetKestova()));
        ASSERT_EQ(STATUS_CODE_SUCCESS, writingHarness.Reset());
    }

    FrameworkHarness readingHarness;
    typename TestFixture::Reader reader(this->m_file.GetName());
    EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(readingHarness.GetKestova())) << reader.GetLastErrorMessage();
    EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(readingHarness.GetKestova())) << reader.GetLastErrorMessage();
    // What normally closes the file may still be missing, yet this must read as the end of the
    // events, not as damage. The second event is the empty one, and it counts as an event.
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(readingHarness.GetKestova()));
}

TYPED_TEST(EventFileRoundTrip, CutAnywhereEndsWithTheEventsBeforeTheCutAndAStatus)
{
    // File sizes after the header and after each written event, in rising order. For two events
    // this gives three entries, and the entry at index n is the shortest file that holds n
    // complete events.
    std::vector<std::size_t> boundaries;
    {
        FrameworkHarness harness;
        typename TestFixture::Writer writer(this->m_file.GetName());
        // The header must already be in the file when the constructor returns; otherwise this
        // first entry would be too small and the checks of short headers below would shift.
        boundaries.push_back(this->m_file.ReadBytes().size());

        // The step of 2 takes events 0 and 2 and leaves out the empty one.
        for (unsigned int iEvent = 0; iEvent < 3; iEvent += 2)
        {
            FillEvent(harness.GetKestova(), iEvent);
            ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
            boundaries.push_back(this->m_file.ReadBytes().size());
        }
    }

    const std::string bytes(this->m_file.ReadBytes());

    // For XML, the line break after an element is cut off each entry, so a file that lacks only
    // this white space still counts as ending at the boundary. For the binary form the entries
    // stay as they are.
    for (std::size_t &boundary : boundaries)
        boundary = TypeParam::TrimEnd(bytes, boundary);

    TemporaryFile cutFile(TypeParam::Suffix());
    FrameworkHarness harness;

    std::vector<std::size_t> cuts;

    for (std::size_t cut = 0; cut < boundaries.back(); cut += TypeParam::CutStep())
        cuts.push_back(cut);

    // Adds the bytes around each boundary, which a step of 3 may miss. The minimum keeps the cuts
    // from reaching past the last event, into what the writer adds on closing. Positions that
    // occur twice just repeat a check.
    for (const std::size_t boundary : boundaries)
        cuts.insert(cuts.end(), {boundary - 1, boundary, std::min(boundary + 1, boundaries.back())});

    for (const std::size_t cut : cuts)
    {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        cutFile.WriteBytes(bytes.substr(0, cut));
        typename TestFixture::Reader reader(cutFile.GetName());

        // The cut lies inside the header, so the reader must refuse the file when opening it, and
        // there is no event to try.
        if (TypeParam::TrimEnd(bytes, cut) < boundaries.front())
        {
            EXPECT_NE(STATUS_CODE_SUCCESS, reader.GetOpenStatus());
            EXPECT_EQ(0u, reader.GetLastErrorMessage().find(cutFile.GetName() + ": ")) << reader.GetLastErrorMessage();
            continue;
        }

        StatusCode statusCode(STATUS_CODE_SUCCESS);

        while (STATUS_CODE_SUCCESS == statusCode)
        {
            statusCode = reader.ReadEvent(harness.GetKestova());
            // The reset follows failed reads as well, because one harness serves all the cuts and
            // nothing may be carried over to the next file.
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }

        const std::size_t trimmedCut(TypeParam::TrimEnd(bytes, cut));
        const bool isAtBoundary(std::find(boundaries.begin(), boundaries.end(), trimmedCut) != boundaries.end());
        // upper_bound finds the first boundary beyond the cut, and the one before it gives the
        // number of complete events. With boundaries 20, 500 and 700, a cut at 600 finds index 2
        // and gives 1; a cut at 500 also gives 1. The result cannot fall below 0, since cuts
        // before the first boundary were handled above.
        const unsigned int nCompleteEvents(static_cast<unsigned int>(
            std::upper_bound(boundaries.begin(), boundaries.end(), trimmedCut) - boundaries.begin() - 1));
        EXPECT_EQ(nCompleteEvents, reader.GetNEventsRead());
        // A file that ends between events looks like a complete shorter file, so NOT_FOUND is
        // right there. Within an event, the reader must report damage instead.
        EXPECT_EQ(isAtBoundary ? STATUS_CODE_NOT_FOUND : STATUS_CODE_FAILURE, statusCode);

        if (!isAtBoundary)
        {
            // Messages number events from 1, so the event that was cut is the one after the
            // complete ones.
            EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find("event " + std::to_string(nCompleteEvents + 1)))
                << reader.GetLastErrorMessage();
        }
    }
}

TYPED_TEST(EventFileRoundTrip, CustomHitNeedsAHitFactoryOnBothSides)
{
    {
        // The argument false gives an instance without a hit factory, so the writer and the reader
        // must be given their own.
        FrameworkHarness bareHarness(false);
        typename TestFixture::Writer writer(this->m_file.GetName());
        AddExampleCaloHit(bareHarness.GetKestova(), 0, "needs a factory");
        EXPECT_EQ(STATUS_CODE_NOT_ALLOWED, writer.WriteEvent(bareHarness.GetKestova()));
        EXPECT_NE(std::string::npos, writer.GetLastErrorMessage().find("event 1, calo hit 1: ")) << writer.GetLastErrorMessage();

        writer.SetCaloHitFactory(std::make_unique<ExampleCaloHitFactory>());
        // The hit is still in the instance, as no reset came between, so this is a second attempt
        // at the same event. The count of 1 shows that the refused attempt was not counted.
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(bareHarness.GetKestova())) << writer.GetLastErrorMessage();
        EXPECT_EQ(1u, writer.GetNEventsWritten());
    }

    FrameworkHarness bareHarness(false);
    {
        typename TestFixture::Reader reader(this->m_file.GetName());
        EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadEvent(bareHarness.GetKestova()));
        EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find("no hit factory was set")) << reader.GetLastErrorMessage();
        // A failed read does not move on: the second call gives the failure again, not the end of
        // the file.
        EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadEvent(bareHarness.GetKestova()));
    }
    // Clears whatever the failed reads may have left, so the list checked at the end holds just
    // the hit of the successful read.
    ASSERT_EQ(STATUS_CODE_SUCCESS, bareHarness.Reset());

    // A new reader starts again at the first event. The factory is handed over by unique_ptr, so
    // the reader owns it, and it must be set before the event is read.
    typename TestFixture::Reader reader(this->m_file.GetName());
    reader.SetCaloHitFactory(std::make_unique<ExampleCaloHitFactory>());
    EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(bareHarness.GetKestova())) << reader.GetLastErrorMessage();
    EXPECT_EQ(std::vector<std::string>{"needs a factory"}, ReadProperties(bareHarness.GetKestova()));
}

TEST(XmlEventFile, StringThatXmlCannotCarryIsRefusedAndTheFileStaysWhole)
{
    TemporaryFile file(".xml");
    FrameworkHarness harness;
    {
        XmlFileWriter writer(file.GetName());
        // A good event comes first, so the reading part below can show that the refusals after it
        // did not damage what was already in the file.
        FillEvent(harness.GetKestova(), 2);
        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());

        // A zero byte, a control character and byte sequences that do not form characters XML
        // allows. The first is built from a count and a character, because a literal would end at
        // the zero.
        for (const std::string &property : {std::string(1, '\0'), std::string("bell\x07"), std::string("\xE9t\xE9"),
                                            std::string("\xEF\xBF\xBE"), std::string("\xED\xA0\x80"), std::string("\xC0\xAF")})
        {
            SCOPED_TRACE(property);
            // The acceptable hit comes first, so the refusal arrives when part of the event has
            // been processed. That part must not reach the file.
            AddExampleCaloHit(harness.GetKestova(), 0, "fine");
            AddExampleCaloHit(harness.GetKestova(), 1, property);
            const std::string output(
                CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, writer.WriteEvent(harness.GetKestova())); }));
            // The report starts with the failing call inside the hit factory, so the text depends
            // on the argument spelling in ExampleCaloHitFactory's Write.
            EXPECT_EQ(0u,
                      output.find("xmlFileWriter.WriteVariable(\"AdditionalProperty\", pExampleCaloHit->GetAdditionalProperty()) "
                                  "return STATUS_CODE_INVALID_PARAMETER\n    in function: Write\n"));
            // The number stays at event 2 for all the strings in this loop, because refused events
            // are not counted. The bad hit is the second one of its event.
            EXPECT_NE(std::string::npos, writer.GetLastErrorMessage().find("event 2, calo hit 2: "))
                << writer.GetLastErrorMessage();
            EXPECT_NE(std::string::npos, writer.GetLastErrorMessage().find("XML cannot carry it"))
                << writer.GetLastErrorMessage();
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }

        // This becomes the second event of the file and shows that the writer remains usable after
        // several refusals.
        FillEvent(harness.GetKestova(), 0);
        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    XmlFileReader reader(file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
    EXPECT_EQ((std::vector<std::string>{"", "last"}), ReadProperties(harness.GetKestova()));
    ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
    // Event 0 has two plain and two custom hits. Together with the end of file checked next, this
    // shows that the refused events left nothing behind.
    EXPECT_EQ(4u, ReadProperties(harness.GetKestova()).size());
    EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(harness.GetKestova()));
}

TEST(BinaryEventFile, ZeroBytesInsideAPropertyRoundTrip)
{
    TemporaryFile file(".bin");
    FrameworkHarness harness;
    // The explicit length keeps the zero bytes: 4 letters, a zero, 6 letters and a zero make 12.
    // Without it, the string would stop after "zero".
    const std::string property("zero\0inside\0", 12);
    {
        BinaryFileWriter writer(file.GetName());
        AddExampleCaloHit(harness.GetKestova(), 0, property);
        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
        ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
    }

    BinaryFileReader reader(file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
    EXPECT_EQ(std::vector<std::string>{property}, ReadProperties(harness.GetKestova()));
}

namespace
{

// A file's full contents and a part of the message with which the reader must turn it down.
struct RefusedFile
{
    std::string m_contents;
    std::string m_messagePart;
};

// Refusal happens in the constructor, so the open status and the message are checked before any
// read. The message must begin with the file name, so that a user with several files can tell
// which one is meant.
template <typename READER>
void ExpectRefused(const std::vector<RefusedFile> &refusedFiles)
{
    for (const RefusedFile &refusedFile : refusedFiles)
    {
        SCOPED_TRACE(refusedFile.m_contents);
        TemporaryFile file(".events");
        file.WriteBytes(refusedFile.m_contents);
        READER reader(file.GetName());
        EXPECT_EQ(STATUS_CODE_FAILURE, reader.GetOpenStatus());
        EXPECT_EQ(0u, reader.GetLastErrorMessage().find(file.GetName() + ": ")) << reader.GetLastErrorMessage();
        EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find(refusedFile.m_messagePart))
            << reader.GetLastErrorMessage();

        FrameworkHarness harness;
        // Reading after a failed open must return a failure too, not the status for the end of the
        // events.
        EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadEvent(harness.GetKestova()));
    }
}

const std::string EMPTY_XML_EVENT_FILE("<?xml version=\"1.0\" ?>\n<KestovaEventFile version=\"1\">\n</KestovaEventFile>\n");
// Well-formed XML of another purpose: it gets past a check for XML and has to be told apart by its
// root element.
const std::string RUN_CONFIGURATION("<kestova>\n    <algorithm type=\"AccessLists\"/>\n</kestova>\n");

} // namespace

TEST(BinaryEventFile, FileOfAnotherKindOrVersionIsRefused)
{
    // The tag has 16 characters and a 4-byte version follows, which makes the 20 bytes of the
    // header. The last three rows therefore test a tag that is one byte short, a tag without a
    // version, and a version that lacks one byte. Contents with zero bytes need an explicit
    // length, or they would end at the first zero.
    ExpectRefused<BinaryFileReader>(
        {{"", "is not a binary event file"},
         {"hello\n", "does not begin with the tag KestovaEventFile"},
         {EMPTY_XML_EVENT_FILE, "it looks like XML"},
         {RUN_CONFIGURATION, "it looks like XML"},
         {std::string("KestovaEventFile\x02\x00\x00\x00", 20), "format version 2, but this reader reads version 1"},
         {"KestovaEventFil", "does not begin with the tag KestovaEventFile"},
         {"KestovaEventFile", "the file ends inside its header, which needs 20 bytes: it has 16"},
         {std::string("KestovaEventFile\x01\x00\x00", 19), "the file ends inside its header, which needs 20 bytes: it has 19"}});
}

TEST(XmlEventFile, FileOfAnotherKindOrVersionIsRefused)
{
    // The header is looked for within the first 4096 bytes. The fillers of 5000 characters go
    // beyond this limit, once inside a comment and once as blank lines before the root element,
    // and each case has its own message.
    ExpectRefused<XmlFileReader>(
        {{"", "is not an XML event file"},
         {"hello\n", "it is not XML"},
         {BinaryHeaderBytes(), "it is a binary event file"},
         {RUN_CONFIGURATION, "its root element is <kestova>"},
         {"<?xml version=\"1.0\" ?>\n<KestovaEventFile version=\"2\">\n</KestovaEventFile>\n", "format version 2"},
         {"<KestovaEventFile>\n</KestovaEventFile>\n", "records no format version"},
         // Files shorter than the part of a file that the header must lie in end before what is looked for.
         {"<?xml version=\"1.0\"?>\n<!-- A comment", "the file ends inside its prolog"},
         {"<?xml version=\"1.0\"?>\n", "the file ends before its root element"},
         {"<KestovaEventFile version=\"1\"", "the file ends inside the start tag of its root element"},
         {"<!--" + std::string(5000, ' '), "its prolog does not end within its first 4096 bytes"},
         {std::string(5000, '\n') + "<KestovaEventFile version=\"1\">", "no root element begins within its first 4096 bytes"}});
}

TEST(XmlEventFile, EmptyFileHoldsNoEvent)
{
    // A root element without content may be written as a pair of tags or as one self-closing tag;
    // both mean a valid file with no events.
    for (const std::string &contents : {EMPTY_XML_EVENT_FILE, std::string("<KestovaEventFile version=\"1\"/>")})
    {
        TemporaryFile file(".xml");
        file.WriteBytes(contents);
        XmlFileReader reader(file.GetName());
        FrameworkHarness harness;
        EXPECT_EQ(STATUS_CODE_NOT_FOUND, reader.ReadEvent(harness.GetKestova())) << reader.GetLastErrorMessage();
    }
}

namespace
{

/// The bytes of a binary file of one event holding one custom hit with the property "abc", one track and one MC
/// particle.
std::string OneEventBinaryFile()
{
    TemporaryFile file(".bin");
    FrameworkHarness harness;
    {
        // The inner scope ends the writer before the bytes are taken, so the result is a finished
        // file.
        BinaryFileWriter writer(file.GetName());
        AddExampleCaloHit(harness.GetKestova(), 0, "abc");
        AddDistinctTrack(harness.GetKestova(), 0);
        AddDistinctMCParticle(harness.GetKestova(), 0);
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
    }
    return file.ReadBytes();
}

// Overwrites bytes in place without changing the length, so offsets worked out from the undamaged
// file remain right. The range must lie within the string for this to hold.
void Patch(std::string &bytes, const std::size_t offset, const std::string &patch)
{
    bytes.replace(offset, patch.size(), patch);
}

} // namespace

TEST(BinaryEventFile, DamagedLengthsAndValuesEndInAStatusAndAMessage)
{
    const std::string original(OneEventBinaryFile());
    const std::size_t eventStart(BinaryHeaderBytes().size());
    // An event starts with a 4-byte tag and an 8-byte length; the 4-byte count of hits follows at
    // offset 12. With the 20-byte header, the first hit begins at byte 36.
    const std::size_t hitStart(eventStart + 12 + 4);
    // The characters of the property come right after their 4-byte length. Another 4 bytes before
    // that stands the size of all the factory's fields, which is 4 + 3 = 7 here.
    const std::size_t propertyLengthOffset(original.find("abc") - 4);
    // The single MC particle is the last record of the file. It takes 52 bytes: energy 4, three
    // vectors of 12 each, particle id 4 and address 8. Its 4-byte count stands just before it, so
    // adding a field to the record changes this offset.
    const std::size_t mcParticleCountOffset(original.size() - 52 - 4);

    struct Damage
    {
        std::size_t m_offset;
        std::string m_bytes;
        std::string m_messagePart;
    };

    // The 36 in the enumeration row skips the three vectors that follow the hit's first byte. A
    // property length of 2 makes the factory read 4 + 2 = 6 of its 7 bytes, and an MC particle
    // count of 0 leaves the last record unread. Huge lengths must be checked against the bytes
    // present before they are used.
    const std::vector<Damage> damages{
        {eventStart, "EVNX", "no event record begins at byte offset 20"},
        {eventStart + 4, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8), "the file is cut inside the event"},
        {eventStart + 12, std::string("\xFF\xFF\xFF\xFF", 4), "the event claims 4294967295 records"},
        {hitStart, std::string("\x02", 1), "calo hit 1: a bool field"},
        {hitStart + 1 + 36, std::string("\x09\x00\x00\x00", 4), "calo hit 1: an enumeration field"},
        {propertyLengthOffset - 4, std::string("\xFF\xFF\xFF\x7F", 4), "calo hit 1: the hit's factory fields claim"},
        {propertyLengthOffset, std::string("\xFF\xFF\xFF\xFF", 4), "calo hit 1: a string field of 4294967295 characters"},
        {propertyLengthOffset, std::string("\x02\x00\x00\x00", 4), "the hit factory read 6 of the 7 bytes"},
        {mcParticleCountOffset, std::string("\x00\x00\x00\x00", 4), "bytes beyond its contents"},
    };

    for (const Damage &damage : damages)
    {
        SCOPED_TRACE(damage.m_messagePart);
        // Starts from the undamaged bytes in each pass, so the damages do not add up.
        std::string bytes(original);
        Patch(bytes, damage.m_offset, damage.m_bytes);
        TemporaryFile file(".bin");
        file.WriteBytes(bytes);

        FrameworkHarness harness;
        BinaryFileReader reader(file.GetName());
        StatusCode statusCode(STATUS_CODE_SUCCESS);
        // Captured so that reports printed during the failing read do not clutter the test output;
        // the text itself is not checked.
        CaptureStdout([&]() { statusCode = reader.ReadEvent(harness.GetKestova()); });
        EXPECT_EQ(STATUS_CODE_FAILURE, statusCode);
        EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find(damage.m_messagePart)) << reader.GetLastErrorMessage();
        EXPECT_EQ(0u, reader.GetLastErrorMessage().find(file.GetName() + ": event 1")) << reader.GetLastErrorMessage();
    }
}

TEST(XmlEventFile, DamagedEventsEndInAStatusAndAMessage)
{
    const std::string header("<?xml version=\"1.0\" ?>\n<KestovaEventFile version=\"1\">\n");
    std::string hit;
    {
        TemporaryFile file(".xml");
        FrameworkHarness harness;
        XmlFileWriter writer(file.GetName());
        AddPlainCaloHit(harness.GetKestova(), 0);
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova()));
        // Read while the writer is still open, which works because the event is in the file once
        // WriteEvent returns.
        const std::string bytes(file.ReadBytes());
        // The 10 is the length of the closing tag, so the piece runs from the opening tag through
        // the closing one.
        hit = bytes.substr(bytes.find("<CaloHit>"), bytes.find("</CaloHit>") + 10 - bytes.find("<CaloHit>"));
    }

    // Returns a changed copy and leaves the sample hit as it is. If the text to replace does not
    // occur, find gives npos and replace throws std::out_of_range, so a change in the writer's
    // layout stops the test instead of letting it run on undamaged text.
    auto replaced = [&](const std::string &from, const std::string &to)
    {
        std::string text(hit);
        text.replace(text.find(from), from.size(), to);
        return text;
    };

    const std::vector<std::pair<std::string, std::string>> events{
        {"<Event><CaloHit></Event>", "the event is not well-formed XML"},
        {"<Event>" + replaced("<Time>12.5</Time>", "") + "</Event>", "calo hit 1: the field <Time> is missing"},
        {"<Event>" + replaced("<Time>12.5</Time>", "<Time>12abc</Time>") + "</Event>",
         "<Time> holds \"12abc\", which does not convert"},
        {"<Event>" + replaced("<HitType>2</HitType>", "<HitType>9</HitType>") + "</Event>",
         "<HitType> holds 9, beyond its 9 values"},
        {"<Event>" + replaced("<Layer>17</Layer>", "<Layer>-1</Layer>") + "</Event>", "<Layer> holds \"-1\""},
        {"<Event>" + replaced("<CellSize0>7</CellSize0>", "<CellSize0>nan</CellSize0>") + "</Event>",
         "a field holds a value that the framework refuses (STATUS_CODE_INVALID_PARAMETER)"},
        {"<Event>" + replaced("<CaloHit>", "<CaloHit FactoryFields=\"maybe\">") + "</Event>", "FactoryFields holds \"maybe\""},
        {"<Event><Cluster/></Event>", "unknown element <Cluster>"},
        {"<Event>" + replaced("<Time>12.5</Time>", std::string("<Time>12.5</Time>\0", 18)) + "</Event>",
         "the event holds a zero byte"},
        {"<Other/>", "where an <Event> element should begin"},
        // Gaps longer than the reader's window, which it passes a window at a time.
        {"<Event>\n<!--" + std::string(3 << 20, 'x') + "\n-->\n<CaloHit></Event>", "line 4 of the event"},
        {"<Event><!--" + std::string(3 << 20, 'x') + std::string(1, '\0') + "--></Event>", "the event holds a zero byte"},
        {"<Event>" + std::string(3 << 20, '\n') + "<!--" + std::string(3 << 20, '-'), "the file is cut inside the event"},
        {std::string(3 << 20, ' ') + "<!--" + std::string(3 << 20, 'x'), "the file is cut inside a comment"},
        {std::string(3 << 20, '\n') + "x<Event/>",
         "the file holds no element at byte offset " + std::to_string(header.size() + (3 << 20))},
    };

    for (const auto &event : events)
    {
        SCOPED_TRACE(event.second);
        TemporaryFile file(".xml");
        // The closing tag of the root is added even after an unfinished comment or event; there it
        // becomes part of that comment or event and does not complete it.
        file.WriteBytes(header + event.first + "\n</KestovaEventFile>\n");
        FrameworkHarness harness;
        XmlFileReader reader(file.GetName());
        // The header is intact in every row, so opening must succeed and the damage must come to
        // light when the event is read.
        ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus()) << reader.GetLastErrorMessage();
        const StatusCode statusCode(reader.ReadEvent(harness.GetKestova()));
        EXPECT_NE(STATUS_CODE_SUCCESS, statusCode);
        // A damaged event must not pass for the end of the file, since a caller looping until
        // NOT_FOUND would then take the file as complete.
        EXPECT_NE(STATUS_CODE_NOT_FOUND, statusCode);
        EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find(event.second)) << reader.GetLastErrorMessage();
    }
}

TEST(XmlEventFile, EventBeyondTheParsersLimitsEndsInAStatusBeforeItIsParsed)
{
    // Nested events, or elements nested inside an event, took the parser's recursion past the end of the stack; many
    // attributes on one element took it quadratic time, each checked against every earlier one.
    std::string nestedEvents, nestedElements, attributes;

    // 100000 is far beyond both limits. The nested events get their closing tags in the loop
    // below, while the nested CaloHit elements never do, so the depth must be noticed even though
    // the element tree is incomplete.
    for (unsigned int i = 0; i < 100000; ++i)
    {
        nestedEvents += "<Event>";
        nestedElements += "<CaloHit>";
        attributes += " a" + std::to_string(i) + "=\"1\"";
    }

    for (unsigned int i = 0; i < 100000; ++i)
        nestedEvents += "</Event>";

    const std::string header("<?xml version=\"1.0\" ?>\n<KestovaEventFile version=\"1\">\n");
    const std::string deep("elements nest more than 256 deep at line 1");
    const std::vector<std::pair<std::string, std::string>> cases{
        {nestedEvents, deep},
        {"<Event>" + nestedElements + "</Event>", deep},
        {"<Event>\n<CaloHit" + attributes + "/></Event>", "an element has more than 64 attributes at line 2"}};

    for (const auto &[event, breach] : cases)
    {
        TemporaryFile file(".xml");
        // An empty event comes first, to show that events before the bad one can still be read. It
        // also makes the bad one event 2 in the message.
        file.WriteBytes(header + "<Event/>\n" + event + "\n</KestovaEventFile>\n");
        FrameworkHarness harness;
        XmlFileReader reader(file.GetName());
        ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus()) << reader.GetLastErrorMessage();
        EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadEvent(harness.GetKestova()));
        EXPECT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadEvent(harness.GetKestova()));
        // The whole message is compared, so changing its wording or either limit means changing
        // the expected text here.
        EXPECT_EQ(file.GetName() + ": event 2: the event is not usable XML: " + breach + " of the event (damaged file)",
                  reader.GetLastErrorMessage());
    }
}

namespace
{

/// Replaces every count-th occurrence of from (the first included) with to.
std::string ReplaceEvery(std::string text, const std::string &from, const std::string &to, const unsigned int count)
{
    // Counts occurrences from 0. With a count of 3, those numbered 0, 3 and 6 are replaced. The
    // count must not be 0, as it is used as a divisor, and the text searched for must not be
    // empty, or the search would not advance.
    unsigned int iFound(0);

    for (std::size_t position = text.find(from); std::string::npos != position; position = text.find(from, position))
    {
        if (0 == iFound++ % count)
        {
            text.replace(position, from.size(), to);
            // Continues behind the inserted text, which often contains the text searched for:
            // replacing <CaloHit> with <CaloHit><!-- plain --> would otherwise find the same tag
            // again without end.
            position += to.size();
        }
        else
        {
            position += from.size();
        }
    }

    return text;
}

/// Every event of the file, read into its own framework instance.
std::vector<std::unique_ptr<FrameworkHarness>> ReadEvents(const std::string &fileName)
{
    std::vector<std::unique_ptr<FrameworkHarness>> harnesses;
    XmlFileReader reader(fileName);

    while (true)
    {
        // The instance has to exist before the read that fills it, so one more is made than there
        // are events. The last, which received no event, is removed when the read reports the end.
        harnesses.push_back(std::make_unique<FrameworkHarness>());
        const StatusCode statusCode(reader.ReadEvent(harnesses.back()->GetKestova()));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            // Any status other than the end of the file is recorded as a test failure, yet the
            // events read so far are still returned.
            EXPECT_EQ(STATUS_CODE_NOT_FOUND, statusCode) << reader.GetLastErrorMessage();
            harnesses.pop_back();
            return harnesses;
        }
    }
}

} // namespace

TEST(XmlEventFile, LayoutsOtherThanTheWritersReadTheSame)
{
    // The reader takes fields laid out as the writer lays them out straight from the text, and parses the rest: any
    // other layout of the same fields must give the same objects.
    const std::string referenceFileName(BRELLIS_SOURCE_DIR "/tests/framework/Persistency/reference-files/events.xml");
    std::ifstream referenceFile(referenceFileName, std::ios::binary);
    // The extra parentheses around the first argument keep the compiler from taking this line for
    // a function declaration.
    const std::string original((std::istreambuf_iterator<char>(referenceFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(original.empty());

    // Builds filler with 3 MiB of spaces followed by a comment of about the same size, so that
    // both the white space and the comment are longer than the reader's window.
    std::string gap("\n\t\r " + std::string(3 << 20, ' ') + "<!-- ");

    // 3 << 18 repeats of 4 characters make 3 MiB. The pattern has single hyphens and -> but never
    // two hyphens in a row, so it comes close to the end of a comment again and again without
    // being one.
    for (unsigned int iPart = 0; iPart < (3 << 18); ++iPart)
        gap += "x->-";

    gap += " -->\n<!---->";
    // None of these changes may alter a value. The character reference and the CDATA section put a
    // 0 before the digits that are there, so 17 becomes 017 and still means 17. The added Time and
    // D0 elements hold 7, but they follow the first ones, which must win.
    std::vector<std::pair<std::string, std::string>> layouts{
        {"comment before the fields", ReplaceEvery(original, "<CaloHit>", "<CaloHit><!-- plain -->", 2)},
        {"comment between fields", ReplaceEvery(original, "<Time>", "<!-- here --><Time>", 3)},
        {"character reference", ReplaceEvery(original, "<Layer>", "<Layer>&#x30;", 2)},
        {"CDATA section", ReplaceEvery(original, "<HitType>", "<HitType><![CDATA[0]]>", 2)},
        {"field with an attribute", ReplaceEvery(original, "<D0>", "<D0 unit=\"mm\">", 1)},
        {"other element first",
         ReplaceEvery(original, "<CaloHit FactoryFields=\"true\">", "<CaloHit FactoryFields=\"true\"><Extra>1</Extra>", 3)},
        {"field repeated after the first",
         ReplaceEvery(original, "</ParentAddress>", "</ParentAddress><Time>7</Time><D0>7</D0>", 2)},
        {"no indentation", ReplaceEvery(original, "\n        ", "", 1)},
        {"white space and comments longer than the reader's window between events and between objects",
         ReplaceEvery(ReplaceEvery(original, "</Event>\n", "</Event>\n" + gap, 1), "</Track>", "</Track>" + gap, 1)}};

    // The reader's first window is the file's first block: comments whose end lies across its end, in each way.
    const std::size_t firstEventEnd(original.find("</Event>\n") + 9);

    // With 1, the first block ends after the first hyphen of the comment's end; with 2, after both
    // hyphens; with 3, exactly behind the closing bracket.
    for (const std::size_t nBytesBeforeTheEnd : {1u, 2u, 3u})
    {
        // The 4 is the length of the comment's opening mark. Everything before the comment's end
        // then adds up to 1 MiB minus the chosen number of bytes, which requires the first event
        // to be much shorter than 1 MiB.
        const std::size_t fillerSize((std::size_t(1) << 20) - nBytesBeforeTheEnd - firstEventEnd - 4);
        layouts.emplace_back(
            "comment whose end begins " + std::to_string(nBytesBeforeTheEnd) + " bytes before the first block's end",
            original.substr(0, firstEventEnd) + "<!--" + std::string(fillerSize, 'x') + "-->" + original.substr(firstEventEnd));
    }

    // The expected objects come from the same reader and the unchanged file, so this test shows
    // that the layouts agree with each other; it does not show that the values themselves are
    // right.
    const std::vector<std::unique_ptr<FrameworkHarness>> expected(ReadEvents(referenceFileName));
    ASSERT_EQ(4u, expected.size());

    for (const auto &[layout, text] : layouts)
    {
        SCOPED_TRACE(layout);
        // Guards against a replacement that found nothing: the text would equal the reference
        // file, and the comparison would pass without testing the layout.
        ASSERT_NE(original, text);
        TemporaryFile file(".xml");
        file.WriteBytes(text);
        const std::vector<std::unique_ptr<FrameworkHarness>> read(ReadEvents(file.GetName()));
        ASSERT_EQ(expected.size(), read.size());

        // The event counts were found equal just above, so indexing both vectors by the expected
        // size stays within bounds.
        for (std::size_t iEvent = 0; iEvent < expected.size(); ++iEvent)
            ExpectSameInput(expected[iEvent]->GetKestova(), read[iEvent]->GetKestova());
    }
}
