/*
 * Turns one table of event descriptions into a binary and an XML file per entry. For each file,
 * main calls WriteSeed with the writer type, which configures a fresh framework instance, creates
 * the objects of one event, writes them and resets before the next. No event is processed, so the
 * files hold the input just as it was created. A failure travels up as false and stops the program
 * at the first seed that cannot be written.
 */
#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileWriter.h"

#include <iostream>
#include <string>
#include <vector>

using namespace kestova;

// Writes the seed event files of the event-file fuzz targets with the framework's own writers:
//   brellis-write-seed-events FOLDER_FOR_BINARY_FILES FOLDER_FOR_XML_FILES
// Each seed is small (libFuzzer mutates small inputs best) and together they hold every kind of record: plain and
// custom hits of every enumeration, tracks, MC particles, empty events and texts that XML must escape.

namespace
{

/// What one seed event holds.
struct SeedEvent
{
    unsigned int m_nPlainHits;
    // One custom hit is made per string, so an empty string still counts as a hit.
    std::vector<std::string> m_customHitProperties;
    unsigned int m_nTracks;
    unsigned int m_nMCParticles;
};

// A null pProperty asks for a plain hit; a pointer to an empty string still gives a custom one.
bool AddHit(const Kestova &kestova, const unsigned int index, const std::string *const pProperty)
{
    ExampleCaloHitParameters parameters;
    parameters.m_positionVector = CartesianVector(1.5f * static_cast<float>(index), -2.f, 0.25f + static_cast<float>(index));
    parameters.m_expectedDirection = CartesianVector(0.f, 0.6f, 0.8f);
    parameters.m_cellNormalVector = CartesianVector(0.f, 0.f, 1.f);
    // The remainder keeps the value between 0 and POINTING however large index grows; the hit type
    // and region below are bounded in the same way.
    parameters.m_cellGeometry = static_cast<CellGeometry>(index % (POINTING + 1));
    parameters.m_cellSize0 = 1.f;
    parameters.m_cellSize1 = 2.f;
    parameters.m_cellThickness = 0.5f;
    parameters.m_nCellRadiationLengths = 0.1f;
    parameters.m_nCellInteractionLengths = 0.01f;
    parameters.m_time = 3.f;
    // Adding 1 keeps the energy of the first hit above zero: index 0 gives 0.001, index 2 gives
    // 0.003.
    parameters.m_inputEnergy = 0.001f * static_cast<float>(index + 1);
    parameters.m_mipEquivalentEnergy = 1.f;
    parameters.m_electromagneticEnergy = 0.5f;
    parameters.m_hadronicEnergy = 0.75f;
    parameters.m_isDigital = (1 == index % 2);
    parameters.m_hitType = static_cast<HitType>(index % (HIT_CUSTOM + 1));
    parameters.m_hitRegion = static_cast<HitRegion>(index % (SINGLE_REGION + 1));
    parameters.m_layer = index;
    parameters.m_isInOuterSamplingLayer = (0 == index % 3);
    // A made-up address that serves as an identifier, 0x1002 for index 2. Tracks start at 0x2000
    // and MC particles at 0x3000, so the three ranges stay apart for indices below 0x1000.
    parameters.m_pParentAddress = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(0x1000 + index));

    if (!pProperty)
        return STATUS_CODE_SUCCESS == KestovaApi::CreateCaloHit(kestova, parameters);

    parameters.m_additionalProperty = *pProperty;
    return STATUS_CODE_SUCCESS == KestovaApi::CreateCaloHit(kestova, parameters, ExampleCaloHitFactory());
}

// Fills both parameter sets whatever the flags say; the flags decide only which are handed to the
// framework. Even indices give a track of id 211 and charge 1 with an MC particle of id 22, odd
// ones -11 and charge -1 with 13.
bool AddTrackAndMCParticle(const Kestova &kestova, const unsigned int index, const bool addTrack, const bool addMCParticle)
{
    object_creation::TrackParameters track;
    track.m_d0 = 0.5f;
    track.m_z0 = -1.f;
    track.m_particleId = (0 == index % 2) ? 211 : -11;
    track.m_charge = (0 == index % 2) ? 1 : -1;
    track.m_mass = 0.13957f;
    track.m_momentumAtDca = CartesianVector(1.f, 2.f, 3.f);
    track.m_positionAtStart = CartesianVector(0.f, 0.f, 0.f);
    track.m_positionAtEnd = CartesianVector(100.f, 200.f, 300.f);
    track.m_pParentAddress = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(0x2000 + index));

    object_creation::MCParticleParameters mcParticle;
    mcParticle.m_energy = 20.f;
    mcParticle.m_momentum = CartesianVector(0.f, 3.f, 19.f);
    mcParticle.m_vertex = CartesianVector(0.f, 0.f, -5.f);
    mcParticle.m_endpoint = CartesianVector(1.f, 30.f, 190.f);
    mcParticle.m_particleId = (0 == index % 2) ? 22 : 13;
    mcParticle.m_pParentAddress = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(0x3000 + index));

    // An object that was not asked for counts as success, while a refused track returns false
    // before the MC particle is tried.
    return (!addTrack || (STATUS_CODE_SUCCESS == KestovaApi::CreateTrack(kestova, track))) &&
           (!addMCParticle || (STATUS_CODE_SUCCESS == KestovaApi::CreateMCParticle(kestova, mcParticle)));
}

// WRITER must be constructible from a file name and offer WriteEvent, GetLastErrorMessage and
// Close, as both file writers do.
template <typename WRITER>
bool WriteSeed(const std::string &fileName, const std::vector<SeedEvent> &events)
{
    Kestova kestova;

    // Settings may be read once per instance, so each file needs its own. The empty configuration
    // names no algorithms.
    if ((STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova)) ||
        (STATUS_CODE_SUCCESS != KestovaApi::ReadSettingsFromString(kestova, "<kestova/>")))
        return false;

    WRITER writer(fileName);

    for (const SeedEvent &event : events)
    {
        // Declared outside the loop because the custom hits carry on the count: in "mixed-event"
        // the plain hits take 0 and 1 and the custom hit takes 2, so their parent addresses
        // differ.
        unsigned int index(0);

        for (; index < event.m_nPlainHits; ++index)
        {
            if (!AddHit(kestova, index, nullptr))
                return false;
        }

        for (const std::string &property : event.m_customHitProperties)
        {
            if (!AddHit(kestova, index++, &property))
                return false;
        }

        // Runs up to the larger of the two counts. With one track and no MC particles there is a
        // single pass that adds only the track.
        for (unsigned int iObject = 0; (iObject < event.m_nTracks) || (iObject < event.m_nMCParticles); ++iObject)
        {
            if (!AddTrackAndMCParticle(kestova, iObject, iObject < event.m_nTracks, iObject < event.m_nMCParticles))
                return false;
        }

        // The reset must follow the write, since it deletes the objects being written; without it
        // the next event would also contain those of this one.
        if ((STATUS_CODE_SUCCESS != writer.WriteEvent(kestova)) || (STATUS_CODE_SUCCESS != KestovaApi::Reset(kestova)))
        {
            std::cerr << writer.GetLastErrorMessage() << std::endl;
            return false;
        }
    }

    // The status of closing decides the result, so a failure at that last step is not taken for a
    // finished seed.
    return STATUS_CODE_SUCCESS == writer.Close();
}

} // namespace

// Exits with 2 for a wrong argument count, 1 when a seed cannot be written and 0 when all are.
int main(int argc, char *argv[])
{
    if (3 != argc)
    {
        std::cerr << "Usage: brellis-write-seed-events FOLDER_FOR_BINARY_FILES FOLDER_FOR_XML_FILES" << std::endl;
        return 2;
    }

    // The inner values follow the field order of SeedEvent: plain hits, custom properties, tracks,
    // MC particles. "no-events" has an empty event list, whereas "empty-event" has one event with
    // nothing in it.
    const std::vector<std::pair<std::string, std::vector<SeedEvent>>> seeds{
        {"no-events", {}},
        {"empty-event", {{0, {}, 0, 0}}},
        {"plain-hits", {{3, {}, 0, 0}}},
        {"custom-hits", {{0, {"ExampleAdditionalProperty", ""}, 0, 0}}},
        {"tracks-and-mc-particles", {{0, {}, 2, 2}}},
        {"mixed-event", {{2, {"ExampleAdditionalProperty"}, 1, 1}}},
        {"several-events", {{1, {}, 0, 0}, {0, {"second"}, 1, 0}, {0, {}, 0, 1}}},
        {"escaped-texts", {{0, {"a < b & c > \"d\" 'e'", "  ", " padded\ttext\n", "\xC3\xA9t\xC3\xA9"}, 0, 0}}},
    };

    const std::string binaryFolder(argv[1]), xmlFolder(argv[2]);

    for (const auto &[name, events] : seeds)
    {
        // The entry name becomes the file name in both folders, as in mixed-event.bin and
        // mixed-event.xml. The XML file is not attempted when the binary one fails.
        if (!WriteSeed<BinaryFileWriter>(binaryFolder + "/" + name + ".bin", events) ||
            !WriteSeed<XmlFileWriter>(xmlFolder + "/" + name + ".xml", events))
        {
            std::cerr << "brellis-write-seed-events: cannot write the seed " << name << std::endl;
            return 1;
        }
    }

    return 0;
}
