/*
 * Decodes the records of a binary event file and hands the calo hits, tracks and MC particles in
 * them to the matching Create methods. The constructor opens the file and checks its tag and
 * version; after that, a call of ReadEventContent takes the one record that begins at m_position.
 * ReadBytes copies from a buffered window of the file and advances m_position, while
 * ReadCaloHitFields can also decode a hit's standard fields straight from that window. The methods
 * share m_position and m_readLimit: the limit is the end of the file, narrowed to the current
 * record and then to a hit's factory fields, so that a wrong size or count is caught inside the
 * part it belongs to. Fields carry no names in the file, so the order of the reads is the format.
 */
#include "Persistency/BinaryFileReader.h"

#include "BinaryFormat.h"
#include "BufferedFileInput.h"
#include "PassOnFailure.h"

#include <cstring>
#include <memory>

namespace kestova
{

namespace
{

/// Takes the fields of a record in turn from bytes in memory.
class FieldDecoder
{
public:
    // Neither the pointer nor the number of bytes behind it is checked here; the caller must hold
    // enough bytes for the Takes that follow, and keep them in place meanwhile.
    explicit FieldDecoder(const char *const pBytes) : m_pBytes(pBytes) {}

    template <typename T>
    T Take()
    {
        // Copied with memcpy, as a field may begin at an address that is not aligned for T.
        T value;
        std::memcpy(&value, m_pBytes, sizeof(T));
        m_pBytes += sizeof(T);
        return value;
    }

    CartesianVector TakeVector()
    {
        // x and y are taken in declarations of their own, since the order in which function
        // arguments are evaluated is unspecified; with a single Take left among the arguments, z
        // is certain to come last.
        const float x(this->Take<float>()), y(this->Take<float>());
        return CartesianVector(x, y, this->Take<float>());
    }

    // An address has 64 bits in the file whatever the size of a pointer here. It is only turned
    // into a pointer value, not followed.
    const void *TakeAddress() { return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(this->Take<std::uint64_t>())); }

private:
    const char *m_pBytes;
};

// Reads a plain T first and assigns it afterwards, so an input whose read fails keeps what it had.
// T is named by the caller, as it fixes how many bytes are taken from the file.
template <typename T, typename INPUT>
StatusCode ReadInput(BinaryFileReader &fileReader, INPUT &input)
{
    T value{};
    KESTOVA_PASS_ON_FAILURE(fileReader.ReadVariable(value));
    input = value;
    return STATUS_CODE_SUCCESS;
}

} // namespace

// A failure is recorded as the open status, not thrown, so the object exists even when the file
// could not be opened or its header was refused.
BinaryFileReader::BinaryFileReader(const std::string &fileName) :
    FileReader(fileName, BINARY), m_fileSize(0), m_position(0), m_readLimit(0)
{
    const StatusCode openStatusCode(this->OpenFile(m_fileSize));

    if (STATUS_CODE_SUCCESS != openStatusCode)
    {
        this->SetOpenStatus(openStatusCode);
        return;
    }

    // Has to come before ReadHeader: with the limit still at 0, no byte would count as left to
    // read.
    m_readLimit = m_fileSize;
    this->SetOpenStatus(this->ReadHeader());
}

// Leaves m_position just behind the version, where the first event record begins.
StatusCode BinaryFileReader::ReadHeader()
{
    const std::uint64_t headerSize(BINARY_FORMAT_TAG.size() + sizeof(unsigned int));
    std::string tag(BINARY_FORMAT_TAG.size(), '\0');

    // The size is tested first, so that a file shorter than the tag, even an empty one, is
    // reported as being of another kind and not as a field that runs past the end.
    if ((m_fileSize < tag.size()) || (STATUS_CODE_SUCCESS != this->ReadBytes(&tag[0], tag.size())) || (tag != BINARY_FORMAT_TAG))
    {
        const FileType fileType(DetectFileType(this->GetFileName()));
        return this->Fail(STATUS_CODE_FAILURE,
                          "is not a binary event file: " +
                              ((XML == fileType) ? std::string("it looks like XML (an XML event file is read with XmlFileReader)")
                                                 : "it does not begin with the tag " + BINARY_FORMAT_TAG));
    }

    // Reached when the tag is right but the version does not fit behind it: with a 4-byte version,
    // a file holding the tag and 2 more bytes ends up here.
    if (m_fileSize < headerSize)
    {
        return this->Fail(STATUS_CODE_FAILURE, "is a binary event file, but the file ends inside its header, which needs " +
                                                   std::to_string(headerSize) + " bytes: it has " + std::to_string(m_fileSize));
    }

    unsigned int version(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(version));

    // Only the very same version is read; an older one is refused as well as a newer one.
    if (FILE_FORMAT_VERSION != version)
    {
        return this->Fail(STATUS_CODE_FAILURE, "is a binary event file of format version " + std::to_string(version) +
                                                   ", but this reader reads version " + std::to_string(FILE_FORMAT_VERSION));
    }

    return STATUS_CODE_SUCCESS;
}

// Copies the next nBytes and moves m_position past them. The position moves only on success, so a
// message made after a failure here still names the offset where the field begins.
StatusCode BinaryFileReader::ReadBytes(void *const pBytes, const std::size_t nBytes)
{
    // Compared with what is left instead of adding nBytes to the position, as such a sum could
    // wrap round for a huge nBytes.
    if (nBytes > this->GetBytesLeft())
    {
        return this->Fail(STATUS_CODE_FAILURE, "a field of " + std::to_string(nBytes) + " bytes at byte offset " +
                                                   std::to_string(m_position) + " runs past the end of the " +
                                                   ((m_readLimit == m_fileSize) ? "file" : "record") + " (" +
                                                   std::to_string(this->GetBytesLeft()) + " bytes left)");
    }

    if (0 == nBytes)
        return STATUS_CODE_SUCCESS;

    // The sizes were checked against the file's, so a file that reads short has changed or failed.
    BufferedFileInput &input(this->GetInput());

    // The window is loaded only when it lacks the bytes, and asked again after loading, since a
    // load that succeeds may still have brought fewer bytes than wanted.
    if (!input.Holds(m_position, nBytes) && (!input.Load(m_position, nBytes) || !input.Holds(m_position, nBytes)))
    {
        // Leaves nothing before the limit, so further reads fail at the check above until
        // ReadFactoryFields or ReadEventContent sets the limit again.
        m_readLimit = m_position;
        return this->Fail(STATUS_CODE_FAILURE, "reading failed at byte offset " + std::to_string(m_position));
    }

    std::memcpy(pBytes, input.GetBytes(m_position), nBytes);
    m_position += nBytes;
    return STATUS_CODE_SUCCESS;
}

// A bool is one byte in the file, whatever its size in memory. It is read as an unsigned char
// because a bool holding anything but 0 or 1 has no defined value. The position has already moved
// on when the value is judged, hence the - 1: a 2 found at offset 40 leaves m_position at 41 and
// is reported at 40.
template <>
StatusCode BinaryFileReader::ReadVariable(bool &t)
{
    unsigned char byte(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadBytes(&byte, 1));

    if (byte > 1)
        return this->Fail(STATUS_CODE_FAILURE,
                          "a bool field at byte offset " + std::to_string(m_position - 1) + " holds " + std::to_string(byte));

    t = (1 == byte);
    return STATUS_CODE_SUCCESS;
}

// A string is its length as an unsigned int followed by that many characters with no terminator,
// so "track" takes 4 + 5 = 9 bytes. The text is built apart and moved into t at the end, which
// leaves t unchanged on failure.
template <>
StatusCode BinaryFileReader::ReadVariable(std::string &t)
{
    unsigned int stringSize(0);
    RETURN_ON_FAILURE_IN_FUNCTION("ReadVariable<std::basic_string<char> >", this->ReadVariable(stringSize));

    // ReadBytes would refuse such a length too, but only after a string of that size had been
    // allocated; a damaged length can claim up to 4 GiB.
    if (stringSize > this->GetBytesLeft())
    {
        return this->Fail(STATUS_CODE_FAILURE, "a string field of " + std::to_string(stringSize) + " characters at byte offset " +
                                                   std::to_string(m_position - sizeof(unsigned int)) +
                                                   " runs past the end of the " +
                                                   ((m_readLimit == m_fileSize) ? "file" : "record") + " (" +
                                                   std::to_string(this->GetBytesLeft()) + " bytes left)");
    }

    std::string value(stringSize, '\0');
    KESTOVA_PASS_ON_FAILURE(this->ReadBytes(&value[0], stringSize));
    t = std::move(value);
    return STATUS_CODE_SUCCESS;
}

// Reads one record: marker, 64-bit record size, then the hits, tracks and MC particles, each group
// led by its count. Objects are passed on as soon as they are read, so when a later one fails, the
// earlier ones have already gone to their Create methods.
StatusCode BinaryFileReader::ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    // An event that failed returned early and left the limit at the end of its record or lower.
    m_readLimit = m_fileSize;

    // Ending exactly between two records is the normal end of the file, told by
    // STATUS_CODE_NOT_FOUND without an error message. Even one stray byte makes it a cut file
    // below.
    if (0 == this->GetBytesLeft())
        return STATUS_CODE_NOT_FOUND;

    if (this->GetBytesLeft() < BINARY_EVENT_HEADER_SIZE)
    {
        return this->Fail(STATUS_CODE_FAILURE, "the file is cut inside the event: only " + std::to_string(this->GetBytesLeft()) +
                                                   " bytes remain at byte offset " + std::to_string(m_position));
    }

    char marker[sizeof(BINARY_EVENT_MARKER)];
    KESTOVA_PASS_ON_FAILURE(this->ReadBytes(marker, sizeof(marker)));

    if (0 != std::memcmp(marker, BINARY_EVENT_MARKER, sizeof(marker)))
        return this->Fail(STATUS_CODE_FAILURE, "no event record begins at byte offset " +
                                                   std::to_string(m_position - sizeof(marker)) + " (damaged file)");

    std::uint64_t recordSize(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(recordSize));

    // Must precede the addition below: once the size is known to fit in the file, position plus
    // size can neither wrap round nor pass the end.
    if (recordSize > this->GetBytesLeft())
    {
        return this->Fail(STATUS_CODE_FAILURE, "the file is cut inside the event: its record needs " +
                                                   std::to_string(recordSize) + " bytes from byte offset " +
                                                   std::to_string(m_position) + ", but only " +
                                                   std::to_string(this->GetBytesLeft()) + " remain");
    }

    // With the position at 100 in a file of 600 bytes, a record of 400 sets the limit to 500, and
    // no field of this event can then be taken from the next one.
    m_readLimit = m_position + recordSize;

    unsigned int nCaloHits(0);
    // Hits are counted with their smallest size, as those with factory fields are longer; tracks
    // and MC particles have a fixed one.
    KESTOVA_PASS_ON_FAILURE(this->ReadCount(BINARY_CALO_HIT_MIN_SIZE, nCaloHits));

    for (unsigned int iHit = 0; iHit < nCaloHits; ++iHit)
    {
        // Counted from 1 in messages, so the first hit is "calo hit 1".
        this->SetObjectInContext("calo hit", iHit + 1);
        KESTOVA_PASS_ON_FAILURE(this->ReadCaloHit(kestova, pCaloHitFactory));
    }

    // Without this, a failure in reading the number of tracks would be blamed on the last hit.
    this->SetObjectInContext(nullptr, 0);
    unsigned int nTracks(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadCount(BINARY_TRACK_SIZE, nTracks));

    for (unsigned int iTrack = 0; iTrack < nTracks; ++iTrack)
    {
        this->SetObjectInContext("track", iTrack + 1);
        KESTOVA_PASS_ON_FAILURE(this->ReadTrack(kestova));
    }

    this->SetObjectInContext(nullptr, 0);
    unsigned int nMCParticles(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadCount(BINARY_MC_PARTICLE_SIZE, nMCParticles));

    for (unsigned int iMCParticle = 0; iMCParticle < nMCParticles; ++iMCParticle)
    {
        this->SetObjectInContext("MC particle", iMCParticle + 1);
        KESTOVA_PASS_ON_FAILURE(this->ReadMCParticle(kestova));
    }

    this->SetObjectInContext(nullptr, 0);

    // A record must be used up exactly; bytes left over mean that its size and its contents
    // disagree.
    if (0 != this->GetBytesLeft())
        return this->Fail(STATUS_CODE_FAILURE, "the event's record holds " + std::to_string(this->GetBytesLeft()) +
                                                   " bytes beyond its contents (damaged file)");

    m_readLimit = m_fileSize;
    return STATUS_CODE_SUCCESS;
}

// Refuses a count that cannot be true before the caller starts its loop. With 1000 bytes left and
// records of at least 100, a count of 10 passes and 11 is refused, as 1100 > 1000. The product is
// formed in 64 bits, as in 32 a large count could wrap round to a small number and pass. A count
// of 0 passes.
StatusCode BinaryFileReader::ReadCount(const std::uint64_t minRecordSize, unsigned int &count)
{
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(count));

    if (static_cast<std::uint64_t>(count) * minRecordSize > this->GetBytesLeft())
    {
        return this->Fail(STATUS_CODE_FAILURE, "the event claims " + std::to_string(count) + " records of at least " +
                                                   std::to_string(minRecordSize) + " bytes, but only " +
                                                   std::to_string(this->GetBytesLeft()) + " bytes remain in it");
    }

    return STATUS_CODE_SUCCESS;
}

// The hit's first byte tells whether fields of a hit factory follow the standard ones, which
// selects the record to fill and the factory given to CreateCaloHit.
StatusCode BinaryFileReader::ReadCaloHit(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    bool hasFactoryFields(false);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(hasFactoryFields));

    // Every standard field is read for every hit, so a record refilled from hit to hit holds nothing of the last.
    if (!hasFactoryFields)
    {
        KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(this->GetPlainCaloHitParameters()));
        return this->CreateCaloHit(kestova, this->GetPlainCaloHitParameters(), nullptr);
    }

    // Success here has to mean that there are both a factory and a record, as both pointers are
    // dereferenced right after.
    object_creation::CaloHitParameters *pParameters(nullptr);
    KESTOVA_PASS_ON_FAILURE(this->GetFactoryCaloHitParameters(pCaloHitFactory, pParameters));
    KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(*pParameters));
    // Comes after the standard fields, as in the file, so the factory's Read is given parameters
    // that already hold them.
    KESTOVA_PASS_ON_FAILURE(this->ReadFactoryFields(*pCaloHitFactory, *pParameters));
    return this->CreateCaloHit(kestova, *pParameters, pCaloHitFactory);
}

// The quick way and the slow way must take the same fields in the same order and accept the same
// values; a change to one needs the same change to the other.
StatusCode BinaryFileReader::ReadCaloHitFields(object_creation::CaloHitParameters &parameters)
{
    // The standard fields are taken at once from the window when it holds them and they hold no value out of range;
    // otherwise field by field, which tells what is wrong and where.
    constexpr std::size_t FIELDS_SIZE(BINARY_CALO_HIT_MIN_SIZE - 1);
    BufferedFileInput &input(this->GetInput());

    // The bytes left are tested first, so that fields reaching beyond the record are never
    // decoded, even when the window holds them. A failed load is no error yet: the slow way tries
    // again and reports it.
    if ((FIELDS_SIZE <= this->GetBytesLeft()) &&
        (input.Holds(m_position, FIELDS_SIZE) || (input.Load(m_position, FIELDS_SIZE) && input.Holds(m_position, FIELDS_SIZE))))
    {
        // The decoder moves its own pointer and not m_position, so the slow way can still start
        // from the first field. What it takes must add up to FIELDS_SIZE: 36 bytes for three
        // vectors, 4 for the geometry, 40 for ten floats, 1 + 12 + 1 for the two flags and the
        // three integers between them, and 8 for the address, 102 in all.
        FieldDecoder decoder(input.GetBytes(m_position));
        const CartesianVector positionVector(decoder.TakeVector()), expectedDirection(decoder.TakeVector()),
            cellNormalVector(decoder.TakeVector());
        const unsigned int cellGeometry(decoder.Take<unsigned int>());
        float values[10];

        for (float &value : values)
            value = decoder.Take<float>();

        const unsigned char isDigital(decoder.Take<unsigned char>());
        // Declarators of one declaration are initialised from left to right, so the three numbers
        // are taken in file order.
        const unsigned int hitType(decoder.Take<unsigned int>()), hitRegion(decoder.Take<unsigned int>()),
            layer(decoder.Take<unsigned int>());
        const unsigned char isInOuterSamplingLayer(decoder.Take<unsigned char>());
        const void *const pParentAddress(decoder.TakeAddress());

        // Tested before anything is assigned, and before the numbers are cast to enumerations and
        // bools. The bounds are inclusive here, while ReadEnumeration is given the same ones plus
        // 1.
        if ((cellGeometry <= POINTING) && (isDigital <= 1) && (hitType <= HIT_CUSTOM) && (hitRegion <= SINGLE_REGION) &&
            (isInOuterSamplingLayer <= 1))
        {
            parameters.m_positionVector = positionVector;
            parameters.m_expectedDirection = expectedDirection;
            parameters.m_cellNormalVector = cellNormalVector;
            parameters.m_cellGeometry = static_cast<CellGeometry>(cellGeometry);
            parameters.m_cellSize0 = values[0];
            parameters.m_cellSize1 = values[1];
            parameters.m_cellThickness = values[2];
            parameters.m_nCellRadiationLengths = values[3];
            parameters.m_nCellInteractionLengths = values[4];
            parameters.m_time = values[5];
            parameters.m_inputEnergy = values[6];
            parameters.m_mipEquivalentEnergy = values[7];
            parameters.m_electromagneticEnergy = values[8];
            parameters.m_hadronicEnergy = values[9];
            parameters.m_isDigital = (1 == isDigital);
            parameters.m_hitType = static_cast<HitType>(hitType);
            parameters.m_hitRegion = static_cast<HitRegion>(hitRegion);
            parameters.m_layer = layer;
            parameters.m_isInOuterSamplingLayer = (1 == isInOuterSamplingLayer);
            parameters.m_pParentAddress = pParentAddress;
            // The one place where the quick way moves the position, by all the fields at once.
            m_position += FIELDS_SIZE;
            return STATUS_CODE_SUCCESS;
        }
    }

    // Reached when the record has too few bytes left, when the window cannot supply them, or when
    // a value is out of range. The fields before the failing one have been assigned by then.
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_positionVector));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_expectedDirection));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_cellNormalVector));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration(POINTING + 1, parameters.m_cellGeometry));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_cellSize0));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_cellSize1));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_cellThickness));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_nCellRadiationLengths));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_nCellInteractionLengths));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_time));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_inputEnergy));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_mipEquivalentEnergy));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_electromagneticEnergy));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_hadronicEnergy));
    KESTOVA_PASS_ON_FAILURE(ReadInput<bool>(*this, parameters.m_isDigital));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration(HIT_CUSTOM + 1, parameters.m_hitType));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration(SINGLE_REGION + 1, parameters.m_hitRegion));
    KESTOVA_PASS_ON_FAILURE(ReadInput<unsigned int>(*this, parameters.m_layer));
    KESTOVA_PASS_ON_FAILURE(ReadInput<bool>(*this, parameters.m_isInOuterSamplingLayer));
    return this->ReadAddress(parameters.m_pParentAddress);
}

// Reads the size of the factory's block and lets the factory read within it. The factory gets this
// same reader, so its reads move m_position and are held by m_readLimit like all others.
StatusCode BinaryFileReader::ReadFactoryFields(const CaloHitFactory &caloHitFactory,
                                               object_creation::CaloHitParameters &parameters)
{
    unsigned int blockSize(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(blockSize));

    if (blockSize > this->GetBytesLeft())
    {
        return this->Fail(STATUS_CODE_FAILURE, "the hit's factory fields claim " + std::to_string(blockSize) +
                                                   " bytes, but only " + std::to_string(this->GetBytesLeft()) +
                                                   " remain in the event");
    }

    // Kept so that the limit can go back to the record's end; the block was just found to fit, so
    // blockEnd does not lie beyond it.
    const std::uint64_t eventLimit(m_readLimit);
    const std::uint64_t blockEnd(m_position + blockSize);
    m_readLimit = blockEnd;
    // An earlier message would otherwise look like one from the factory's Read, and the check for
    // an empty message below would not notice that the factory gave none.
    this->ClearLastErrorMessage();
    const StatusCode statusCode(caloHitFactory.Read(parameters, *this));
    // Restored before the status is looked at, so that it happens on failure too.
    m_readLimit = eventLimit;

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        if (this->GetLastErrorMessage().empty())
            return this->Fail(statusCode, "the hit factory's Read failed (" + StatusCodeToString(statusCode) + ")");

        return statusCode;
    }

    // Reading less than the block is an error as well, as the next hit would begin in the middle
    // of this one's fields.
    if (m_position != blockEnd)
    {
        // The start of the block is blockEnd - blockSize. For a block of 24 bytes from 1000 to
        // 1024, a factory that stops at 1016 has read 1016 + 24 - 1024 = 16 of the 24.
        return this->Fail(STATUS_CODE_FAILURE,
                          "the hit factory read " + std::to_string(m_position + blockSize - blockEnd) + " of the " +
                              std::to_string(blockSize) +
                              " bytes of the hit's factory fields (was the file written with another hit factory?)");
    }

    return STATUS_CODE_SUCCESS;
}

// Takes five 4-byte numbers, three vectors of 12 bytes and an 8-byte address, 64 bytes in all.
// BINARY_TRACK_SIZE has to agree with this, or ReadCount would misjudge how many tracks fit.
StatusCode BinaryFileReader::ReadTrack(const Kestova &kestova)
{
    object_creation::TrackParameters parameters;
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_d0));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_z0));
    KESTOVA_PASS_ON_FAILURE(ReadInput<int>(*this, parameters.m_particleId));
    KESTOVA_PASS_ON_FAILURE(ReadInput<int>(*this, parameters.m_charge));
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_mass));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_momentumAtDca));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_positionAtStart));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_positionAtEnd));
    KESTOVA_PASS_ON_FAILURE(this->ReadAddress(parameters.m_pParentAddress));
    return this->CreateTrack(kestova, parameters);
}

// Takes 4 + 36 + 4 + 8 = 52 bytes, with which BINARY_MC_PARTICLE_SIZE has to agree. The particle
// id comes after the vectors here, not before them as in a track.
StatusCode BinaryFileReader::ReadMCParticle(const Kestova &kestova)
{
    object_creation::MCParticleParameters parameters;
    KESTOVA_PASS_ON_FAILURE(ReadInput<float>(*this, parameters.m_energy));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_momentum));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_vertex));
    KESTOVA_PASS_ON_FAILURE(this->ReadCartesianVector(parameters.m_endpoint));
    KESTOVA_PASS_ON_FAILURE(ReadInput<int>(*this, parameters.m_particleId));
    KESTOVA_PASS_ON_FAILURE(this->ReadAddress(parameters.m_pParentAddress));
    return this->CreateMCParticle(kestova, parameters);
}

// The vector is assigned only once all three components have been read, so a failure leaves it as
// it was.
StatusCode BinaryFileReader::ReadCartesianVector(InputCartesianVector &vector)
{
    float x(0.f), y(0.f), z(0.f);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(x));
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(y));
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(z));
    vector = CartesianVector(x, y, z);
    return STATUS_CODE_SUCCESS;
}

// Takes 64 bits in every case, as FieldDecoder::TakeAddress does; where pointers are shorter, the
// cast drops the upper bits.
StatusCode BinaryFileReader::ReadAddress(InputAddress &address)
{
    std::uint64_t value(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(value));
    address = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(value));
    return STATUS_CODE_SUCCESS;
}

// nEnumerators is the highest value plus 1, so the enumeration must run from 0 without gaps for
// the check to be exact. The number is tested before the cast, and value is left alone when it is
// refused. The message goes back over the field just read: one at offset 200 leaves m_position at
// 204 and is reported at 200.
template <typename ENUM>
StatusCode BinaryFileReader::ReadEnumeration(const unsigned int nEnumerators, KestovaInputType<ENUM> &value)
{
    unsigned int number(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(number));

    if (number >= nEnumerators)
    {
        return this->Fail(STATUS_CODE_FAILURE,
                          "an enumeration field at byte offset " + std::to_string(m_position - sizeof(number)) + " holds " +
                              std::to_string(number) + ", beyond its " + std::to_string(nEnumerators) + " values");
    }

    value = static_cast<ENUM>(number);
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
