/*
 * Writes events as binary records: a marker, a 64-bit length, then the hits, the tracks and the MC
 * particles, each group led by its count. The constructor opens the file and writes the format
 * header, after which WriteEventContent lays out one event at a time in the output. Fixed-size
 * records are filled with the Put helpers between GetRoom and Advance, which take the same size.
 * Lengths known only afterwards are reserved as zero and patched by offset. Numbers keep the
 * machine's own byte order.
 */
#include "Persistency/BinaryFileWriter.h"

#include "BinaryFormat.h"
#include "BufferedFileOutput.h"
#include "Objects/CaloHit.h"
#include "Objects/MCParticle.h"
#include "Objects/Track.h"

#include <cstring>
#include <limits>

namespace kestova
{

namespace
{

// The argument's type decides how many bytes are written, so changing a getter's return type
// changes the record. memcpy allows a value to start at an unaligned position, as happens after a
// one-byte flag. The returned position is where the next field goes.
template <typename T>
char *Put(char *const pBytes, const T value)
{
    std::memcpy(pBytes, &value, sizeof(T));
    return pBytes + sizeof(T);
}

// A non-template overload wins over the template for a bool, which fixes the field at one byte, 0
// or 1, whatever sizeof(bool) is.
char *Put(char *const pBytes, const bool value)
{
    *pBytes = value ? 1 : 0;
    return pBytes + 1;
}

// Going component by component keeps the class's memory layout out of the file.
char *Put(char *pBytes, const CartesianVector &vector)
{
    pBytes = Put(pBytes, vector.GetX());
    pBytes = Put(pBytes, vector.GetY());
    return Put(pBytes, vector.GetZ());
}

// Widening to 64 bits gives the field 8 bytes even where pointers have 4.
char *PutAddress(char *const pBytes, const void *const pAddress)
{
    return Put(pBytes, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pAddress)));
}

} // namespace

BinaryFileWriter::BinaryFileWriter(const std::string &fileName) : FileWriter(fileName, BINARY)
{
    this->SetOpenStatus(this->OpenFile());

    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return;

    const unsigned int version(FILE_FORMAT_VERSION);
    std::string header(BINARY_FORMAT_TAG);
    // The size is passed explicitly because the version's bytes may include zeros, at which a
    // C-string append would stop.
    header.append(reinterpret_cast<const char *>(&version), sizeof(version));
    // A failed header write replaces the success that opening the file had set.
    this->SetOpenStatus(this->WriteToFile(header.data(), header.size()));
}

BinaryFileWriter::~BinaryFileWriter()
{
    this->Close();
}

template <>
StatusCode BinaryFileWriter::WriteVariable(const bool &t)
{
    const unsigned char byte(t ? 1 : 0);
    return this->WriteBytes(&byte, 1);
}

// Stores the length first and then the characters without a terminator, so embedded zeros survive
// and an empty string is just a length of 0. The size check comes before any output, so a string
// that is too long leaves no partial field.
template <>
StatusCode BinaryFileWriter::WriteVariable(const std::string &t)
{
    if (t.size() > std::numeric_limits<unsigned int>::max())
        return this->Fail(STATUS_CODE_INVALID_PARAMETER,
                          "a string of " + std::to_string(t.size()) + " characters is too long for a string field");

    const unsigned int stringSize(static_cast<unsigned int>(t.size()));
    RETURN_ON_FAILURE_IN_FUNCTION("WriteVariable<std::basic_string<char> >", this->WriteVariable(stringSize));
    return this->WriteBytes(t.data(), t.size());
}

// Success means that the bytes were handed to the output. A failure that the output notes while
// appending is caught by the HasFailed check of the next call.
StatusCode BinaryFileWriter::WriteBytes(const void *const pBytes, const std::size_t nBytes)
{
    if (this->IsClosed() || this->HasFileFailed() || this->GetOutput().HasFailed())
        return STATUS_CODE_FAILURE;

    this->GetOutput().Append(pBytes, nBytes);
    return STATUS_CODE_SUCCESS;
}

// Counts are checked before anything is written, since narrowing them to unsigned int would
// otherwise lose their high bits. Only hits can stop the event halfway, and then the record's
// length field is still 0.
StatusCode BinaryFileWriter::WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                               const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory)
{
    if ((caloHitList.size() > std::numeric_limits<unsigned int>::max()) ||
        (trackList.size() > std::numeric_limits<unsigned int>::max()) ||
        (mcParticleList.size() > std::numeric_limits<unsigned int>::max()))
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "the event holds more objects of a kind than a count field can hold");

    // The record's length is put in front once the record is written.
    BufferedFileOutput &output(this->GetOutput());
    // The 16 bytes reserved are the 4-byte marker, the 8-byte length, zero for now, and the 4-byte
    // hit count.
    char *pBytes(output.GetRoom(BINARY_EVENT_HEADER_SIZE + 4));
    std::memcpy(pBytes, BINARY_EVENT_MARKER, sizeof(BINARY_EVENT_MARKER));
    pBytes = Put(pBytes + sizeof(BINARY_EVENT_MARKER), std::uint64_t(0));
    Put(pBytes, static_cast<unsigned int>(caloHitList.size()));
    output.Advance(BINARY_EVENT_HEADER_SIZE + 4);

    for (std::size_t iHit = 0; iHit < caloHitList.size(); ++iHit)
    {
        // Hits are numbered from 1 in the context, which is cleared after the loop so that it no
        // longer points at the last hit.
        this->SetObjectInContext("calo hit", static_cast<unsigned int>(iHit + 1));
        const StatusCode statusCode(this->WriteCaloHit(caloHitList[iHit], pCaloHitFactory));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    this->SetObjectInContext(nullptr, 0);
    const unsigned int nTracks(static_cast<unsigned int>(trackList.size()));
    output.Append(&nTracks, sizeof(nTracks));

    for (const Track *const pTrack : trackList)
        this->WriteTrack(pTrack);

    const unsigned int nMCParticles(static_cast<unsigned int>(mcParticleList.size()));
    output.Append(&nMCParticles, sizeof(nMCParticles));

    for (const MCParticle *const pMCParticle : mcParticleList)
        this->WriteMCParticle(pMCParticle);

    // The length leaves out the marker and the length field itself. An event without objects takes
    // 16 + 4 + 4 = 24 bytes, so 24 - 12 = 12 is stored.
    const std::uint64_t recordSize(output.GetEventSize() - BINARY_EVENT_HEADER_SIZE);
    output.PatchEvent(sizeof(BINARY_EVENT_MARKER), &recordSize, sizeof(recordSize));
    return STATUS_CODE_SUCCESS;
}

// A hit without factory fields ends after its standard fields; the leading flag tells whether a
// length and the factory's block follow. A custom hit without a factory is refused before any of
// its bytes are written.
StatusCode BinaryFileWriter::WriteCaloHit(const CaloHit *const pCaloHit, const CaloHitFactory *const pCaloHitFactory)
{
    const bool hasFactoryFields(IsCustomCaloHit(pCaloHit));

    if (hasFactoryFields && !pCaloHitFactory)
        return this->FailForMissingCaloHitFactory(pCaloHit);

    BufferedFileOutput &output(this->GetOutput());
    // The fields put below must add up to exactly this size, 103 bytes, because Advance moves by
    // the constant and not by what was put.
    char *pBytes(output.GetRoom(BINARY_CALO_HIT_MIN_SIZE));
    pBytes = Put(pBytes, hasFactoryFields);
    pBytes = Put(pBytes, pCaloHit->GetPositionVector());
    pBytes = Put(pBytes, pCaloHit->GetExpectedDirection());
    pBytes = Put(pBytes, pCaloHit->GetCellNormalVector());
    pBytes = Put(pBytes, static_cast<unsigned int>(pCaloHit->GetCellGeometry()));
    pBytes = Put(pBytes, pCaloHit->GetCellSize0());
    pBytes = Put(pBytes, pCaloHit->GetCellSize1());
    pBytes = Put(pBytes, pCaloHit->GetCellThickness());
    pBytes = Put(pBytes, pCaloHit->GetNCellRadiationLengths());
    pBytes = Put(pBytes, pCaloHit->GetNCellInteractionLengths());
    pBytes = Put(pBytes, pCaloHit->GetTime());
    pBytes = Put(pBytes, pCaloHit->GetInputEnergy());
    pBytes = Put(pBytes, pCaloHit->GetMipEquivalentEnergy());
    pBytes = Put(pBytes, pCaloHit->GetElectromagneticEnergy());
    pBytes = Put(pBytes, pCaloHit->GetHadronicEnergy());
    pBytes = Put(pBytes, pCaloHit->IsDigital());
    pBytes = Put(pBytes, static_cast<unsigned int>(pCaloHit->GetHitType()));
    pBytes = Put(pBytes, static_cast<unsigned int>(pCaloHit->GetHitRegion()));
    pBytes = Put(pBytes, pCaloHit->GetLayer());
    pBytes = Put(pBytes, pCaloHit->IsInOuterSamplingLayer());
    PutAddress(pBytes, pCaloHit->GetParentAddress());
    output.Advance(BINARY_CALO_HIT_MIN_SIZE);

    if (!hasFactoryFields)
        return STATUS_CODE_SUCCESS;

    // The length of the factory's fields is put in front of them once they are written.
    const std::uint64_t lengthOffset(output.GetEventSize());
    const unsigned int lengthPlaceholder(0);
    output.Append(&lengthPlaceholder, sizeof(lengthPlaceholder));
    const StatusCode statusCode(this->WriteFactoryFields(*pCaloHitFactory, pCaloHit));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // If the first hit's length field lies at offset 119 (16 + 103) and the factory writes 10
    // bytes, the event size is 133 and the block size 133 - 119 - 4 = 10.
    const std::uint64_t blockSize(output.GetEventSize() - lengthOffset - sizeof(unsigned int));

    // Tested while still 64 bits wide, because a block of 4294967296 bytes would narrow to a
    // length of 0.
    if (blockSize > std::numeric_limits<unsigned int>::max())
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "the hit factory wrote more bytes than a hit record can hold");

    const unsigned int blockSizeField(static_cast<unsigned int>(blockSize));
    output.PatchEvent(lengthOffset, &blockSizeField, sizeof(blockSizeField));
    return STATUS_CODE_SUCCESS;
}

// The fields and their order make up the 64 bytes of BINARY_TRACK_SIZE, so a field added here
// needs the constant changed with it.
void BinaryFileWriter::WriteTrack(const Track *const pTrack)
{
    char *pBytes(this->GetOutput().GetRoom(BINARY_TRACK_SIZE));
    pBytes = Put(pBytes, pTrack->GetD0());
    pBytes = Put(pBytes, pTrack->GetZ0());
    pBytes = Put(pBytes, pTrack->GetParticleId());
    pBytes = Put(pBytes, pTrack->GetCharge());
    pBytes = Put(pBytes, pTrack->GetMass());
    pBytes = Put(pBytes, pTrack->GetMomentumAtDca());
    pBytes = Put(pBytes, pTrack->GetPositionAtStart());
    pBytes = Put(pBytes, pTrack->GetPositionAtEnd());
    PutAddress(pBytes, pTrack->GetParentAddress());
    this->GetOutput().Advance(BINARY_TRACK_SIZE);
}

// Works like WriteTrack, with 52 bytes for each particle.
void BinaryFileWriter::WriteMCParticle(const MCParticle *const pMCParticle)
{
    char *pBytes(this->GetOutput().GetRoom(BINARY_MC_PARTICLE_SIZE));
    pBytes = Put(pBytes, pMCParticle->GetEnergy());
    pBytes = Put(pBytes, pMCParticle->GetMomentum());
    pBytes = Put(pBytes, pMCParticle->GetVertex());
    pBytes = Put(pBytes, pMCParticle->GetEndpoint());
    pBytes = Put(pBytes, pMCParticle->GetParticleId());
    PutAddress(pBytes, pMCParticle->GetParentAddress());
    this->GetOutput().Advance(BINARY_MC_PARTICLE_SIZE);
}

// Nothing is left to write at the end, since each event's length is patched as soon as its content
// is complete.
StatusCode BinaryFileWriter::CloseFile()
{
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
