/*
 * Reads an event file to its end, counts the objects of each event and hands the chosen events to
 * a DumpPrinter. The event loop in Dump fills one ObjectCounts per event, adds it to the file's
 * totals, and for a chosen event prints a group with three tables. PrintTable turns each object
 * into a DumpRecord through the Describe overload for its type. The printer's calls must nest:
 * BeginFile, then for each group BeginGroup, its tables and EndGroup, and EndFile last, also after
 * a fault in the middle of the file.
 */
#include "EventFileDump.h"

#include "EventFiles.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "Objects/CaloHit.h"
#include "Objects/MCParticle.h"
#include "Objects/Track.h"

#include <algorithm>
#include <cstdint>

namespace brellis_dump
{

using namespace kestova;

namespace
{

/// The counts of one event, or of the whole file.
struct ObjectCounts
{
    // Includes the hits counted in m_nExampleCaloHits, so the two must not be added together.
    unsigned long long m_nCaloHits = 0;
    unsigned long long m_nExampleCaloHits = 0;
    unsigned long long m_nTracks = 0;
    unsigned long long m_nMCParticles = 0;

    // Adds field by field; a counter added to this struct must also be added here, or the file's
    // totals will miss it.
    ObjectCounts &operator+=(const ObjectCounts &other)
    {
        m_nCaloHits += other.m_nCaloHits;
        m_nExampleCaloHits += other.m_nExampleCaloHits;
        m_nTracks += other.m_nTracks;
        m_nMCParticles += other.m_nMCParticles;
        return *this;
    }

    /// "50 calo hits (50 of them ExampleCaloHit), 2 tracks, 1 MC particle"
    std::string Describe() const
    {
        // The part in brackets is left out when the event has no ExampleCaloHit: 50 plain hits, 2
        // tracks and 1 particle give "50 calo hits, 2 tracks, 1 MC particle".
        return Count(m_nCaloHits, "calo hit", "calo hits") +
               ((m_nExampleCaloHits > 0) ? " (" + std::to_string(m_nExampleCaloHits) + " of them ExampleCaloHit)" : "") + ", " +
               Count(m_nTracks, "track", "tracks") + ", " + Count(m_nMCParticles, "MC particle", "MC particles");
    }

    // Unlike Describe, this adds nExampleCaloHits even when it is 0, so the summary of every event
    // and the totals have the same keys.
    void AddTo(DumpRecord &record) const
    {
        record.Add("nCaloHits", DumpValue::Unsigned(m_nCaloHits))
            .Add("nExampleCaloHits", DumpValue::Unsigned(m_nExampleCaloHits))
            .Add("nTracks", DumpValue::Unsigned(m_nTracks))
            .Add("nMCParticles", DumpValue::Unsigned(m_nMCParticles));
    }
};

// Uses the enumerator's number as an index into names, whose length N is deduced from the array. A
// number beyond the array is shown as itself: with the nine hit types below, 7 gives "TPC_3D" and
// 9 gives the number 9. A negative value becomes a huge index, fails the same test, and is cast
// back to the negative number.
template <typename ENUM, std::size_t N>
DumpValue EnumeratorName(const ENUM value, const char *const (&names)[N])
{
    const std::size_t index(static_cast<std::size_t>(value));
    return (index < N) ? DumpValue::Text(names[index]) : DumpValue::Integer(static_cast<long long>(index));
}

/// A parent address as the event files keep it, a 64-bit number.
DumpValue Address(const void *const pAddress)
{
    // The pointer is only turned into a number, never followed, so it need not point to anything
    // in this process.
    return DumpValue::Unsigned(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pAddress)));
}

DumpValue Vector(const CartesianVector &vector)
{
    return DumpValue::Vector(vector.GetX(), vector.GetY(), vector.GetZ());
}

/// Every field of a hit under its name in XML event files; the table shows those that tell hits apart.
void Describe(const CaloHit &caloHit, DumpRecord &record)
{
    // The order must be that of the framework's enumerators, as EnumeratorName looks names up by
    // number. The arrays are static and hold literals, so the text views made from them stay
    // valid.
    static const char *const HIT_TYPES[]{"TRACKER",    "ECAL",       "HCAL",   "MUON",      "TPC_VIEW_U",
                                         "TPC_VIEW_V", "TPC_VIEW_W", "TPC_3D", "HIT_CUSTOM"};
    static const char *const HIT_REGIONS[]{"BARREL", "ENDCAP", "SINGLE_REGION"};
    static const char *const CELL_GEOMETRIES[]{"RECTANGULAR", "POINTING"};
    // Null for a plain CaloHit; both the Class and the AdditionalProperty fields depend on it.
    const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(&caloHit));
    record.Add("Class", DumpValue::Text(pExampleCaloHit ? "ExampleCaloHit" : "CaloHit"))
        .Add("PositionVector", Vector(caloHit.GetPositionVector()))
        .Add("ExpectedDirection", Vector(caloHit.GetExpectedDirection()), false)
        .Add("CellNormalVector", Vector(caloHit.GetCellNormalVector()), false)
        .Add("CellGeometry", EnumeratorName(caloHit.GetCellGeometry(), CELL_GEOMETRIES), false)
        .Add("CellSize0", DumpValue::Float(caloHit.GetCellSize0()), false)
        .Add("CellSize1", DumpValue::Float(caloHit.GetCellSize1()), false)
        .Add("CellThickness", DumpValue::Float(caloHit.GetCellThickness()), false)
        .Add("NCellRadiationLengths", DumpValue::Float(caloHit.GetNCellRadiationLengths()), false)
        .Add("NCellInteractionLengths", DumpValue::Float(caloHit.GetNCellInteractionLengths()), false)
        .Add("Time", DumpValue::Float(caloHit.GetTime()))
        .Add("InputEnergy", DumpValue::Float(caloHit.GetInputEnergy()))
        .Add("MipEquivalentEnergy", DumpValue::Float(caloHit.GetMipEquivalentEnergy()), false)
        .Add("ElectromagneticEnergy", DumpValue::Float(caloHit.GetElectromagneticEnergy()), false)
        .Add("HadronicEnergy", DumpValue::Float(caloHit.GetHadronicEnergy()))
        .Add("IsDigital", DumpValue::Bool(caloHit.IsDigital()), false)
        .Add("HitType", EnumeratorName(caloHit.GetHitType(), HIT_TYPES))
        .Add("HitRegion", EnumeratorName(caloHit.GetHitRegion(), HIT_REGIONS), false)
        .Add("Layer", DumpValue::Integer(caloHit.GetLayer()))
        .Add("IsInOuterSamplingLayer", DumpValue::Bool(caloHit.IsInOuterSamplingLayer()), false)
        .Add("ParentAddress", Address(caloHit.GetParentAddress()), false)
        .Add("AdditionalProperty",
             pExampleCaloHit ? DumpValue::Text(pExampleCaloHit->GetAdditionalProperty()) : DumpValue::None());
}

// Adds the same fields for every track, as the rows of one table must agree; only the parent
// address is kept out of the readable table.
void Describe(const Track &track, DumpRecord &record)
{
    record.Add("D0", DumpValue::Float(track.GetD0()))
        .Add("Z0", DumpValue::Float(track.GetZ0()))
        .Add("ParticleId", DumpValue::Integer(track.GetParticleId()))
        .Add("Charge", DumpValue::Integer(track.GetCharge()))
        .Add("Mass", DumpValue::Float(track.GetMass()))
        .Add("MomentumAtDca", Vector(track.GetMomentumAtDca()))
        .Add("PositionAtStart", Vector(track.GetPositionAtStart()))
        .Add("PositionAtEnd", Vector(track.GetPositionAtEnd()))
        .Add("ParentAddress", Address(track.GetParentAddress()), false);
}

void Describe(const MCParticle &mcParticle, DumpRecord &record)
{
    record.Add("Energy", DumpValue::Float(mcParticle.GetEnergy()))
        .Add("Momentum", Vector(mcParticle.GetMomentum()))
        .Add("Vertex", Vector(mcParticle.GetVertex()))
        .Add("Endpoint", Vector(mcParticle.GetEndpoint()))
        .Add("ParticleId", DumpValue::Integer(mcParticle.GetParticleId()))
        .Add("ParentAddress", Address(mcParticle.GetParentAddress()), false);
}

// Works for any indexable list of pointers whose objects have a Describe overload above. An empty
// list, or nEntriesToShow of 0, still gives a table, with no rows but with its full count. With 50
// hits and 10 entries to show, rows 0 to 9 of 50 are printed.
template <typename LIST>
void PrintTable(const LIST &list, const char *const noun, const char *const jsonKey, const unsigned int nEntriesToShow,
                DumpPrinter &printer)
{
    const std::size_t nRows(std::min<std::size_t>(list.size(), nEntriesToShow));
    DumpRecord record;
    printer.BeginTable(noun, jsonKey, 0, nRows, list.size());

    for (std::size_t index = 0; index < nRows; ++index)
    {
        record.Clear();
        Describe(*list[index], record);
        printer.Row(record);
    }

    printer.EndTable();
}

} // namespace

// The result is whether failure is still empty at the end, so the caller must pass it in empty.
bool EventFileDump::Dump(const DumpOptions &options, DumpPrinter &printer, std::string &failure)
{
    const std::unique_ptr<FileReader> pFileReader(brellis_run::OpenEventFileReader(options.m_fileName, failure));

    if (!pFileReader)
        return false;

    // The instance makes the hits of the file, custom ones through the example content's factory.
    const Kestova kestova;

    // Comes before BeginFile, so that a failure here leaves the printer untouched, as a file that
    // cannot be opened does.
    if (STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova))
    {
        failure = "the example content could not be registered";
        return false;
    }

    // The properties hold only a view of this string, so it must live until BeginFile returns.
    const std::string format(Persistency::FileTypeToString(pFileReader->GetFileType()));
    DumpRecord properties;
    properties.Add("format", DumpValue::Text(format)).Add("formatVersion", DumpValue::Integer(Persistency::FILE_FORMAT_VERSION));
    printer.BeginFile(options.m_fileName, format + " event file", properties, "events");

    ObjectCounts totals;
    unsigned int nEvents(0);

    // STATUS_CODE_NOT_FOUND marks the end of the file. nEvents is the index of the current event,
    // from 0, and also the number of events finished so far: a break skips the increment, so a
    // fault in the fourth event leaves it at 3.
    for (StatusCode statusCode(pFileReader->ReadEvent(kestova)); STATUS_CODE_NOT_FOUND != statusCode;
         statusCode = pFileReader->ReadEvent(kestova), ++nEvents)
    {
        if (STATUS_CODE_SUCCESS != statusCode)
        {
            failure = pFileReader->GetLastErrorMessage();
            break;
        }

        const CaloHitList *pCaloHitList(nullptr);
        const TrackList *pTrackList(nullptr);
        const MCParticleList *pMCParticleList(nullptr);

        if (STATUS_CODE_SUCCESS != KestovaApi::GetInputLists(kestova, pCaloHitList, pTrackList, pMCParticleList))
        {
            failure = options.m_fileName + ": event " + std::to_string(nEvents) + ": its lists cannot be had";
            break;
        }

        ObjectCounts counts;
        counts.m_nCaloHits = pCaloHitList->size();
        counts.m_nExampleCaloHits = static_cast<unsigned long long>(std::count_if(
            pCaloHitList->begin(), pCaloHitList->end(),
            [](const CaloHit *const pCaloHit) { return nullptr != dynamic_cast<const ExampleCaloHit *>(pCaloHit); }));
        counts.m_nTracks = pTrackList->size();
        counts.m_nMCParticles = pMCParticleList->size();
        // Added before the choice below, so that events that are skipped or lie beyond the last
        // one shown still count in the totals.
        totals += counts;

        // The first test keeps the subtraction from going below zero. Skipping 2 and showing 3
        // chooses events 2, 3 and 4: for event 4, 4 - 2 = 2 is below 3, for event 5 the difference
        // is 3. No sum of the two options is formed, which could overflow.
        if ((nEvents >= options.m_nToSkip) && (nEvents - options.m_nToSkip < options.m_nEventsToShow))
        {
            DumpRecord summary;
            summary.Add("event", DumpValue::Integer(nEvents));
            counts.AddTo(summary);
            printer.BeginGroup("event " + std::to_string(nEvents) + ": " + counts.Describe(), summary);
            PrintTable(*pCaloHitList, "calo hits", "caloHits", options.m_nEntriesToShow, printer);
            PrintTable(*pTrackList, "tracks", "tracks", options.m_nEntriesToShow, printer);
            PrintTable(*pMCParticleList, "MC particles", "mcParticles", options.m_nEntriesToShow, printer);
            printer.EndGroup();
        }

        (void)KestovaApi::Reset(kestova);
    }

    DumpRecord totalsRecord;
    totalsRecord.Add("nEvents", DumpValue::Integer(nEvents));
    totals.AddTo(totalsRecord);
    // Reached after a fault too, so that the printer can finish its document and report the
    // failure with the counts gathered until then.
    printer.EndFile(ForTerminal(options.m_fileName) + ": " + Count(nEvents, "event", "events") +
                        (failure.empty() ? ", " : " read whole before the fault, ") + totals.Describe(),
                    totalsRecord, failure);
    return failure.empty();
}

} // namespace brellis_dump
