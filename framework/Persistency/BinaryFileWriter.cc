#include "Persistency/BinaryFileWriter.h"

#include "BinaryFormat.h"
#include "Objects/CaloHit.h"
#include "Objects/MCParticle.h"
#include "Objects/Track.h"

#include <cstring>
#include <limits>

namespace kestova
{

BinaryFileWriter::BinaryFileWriter(const std::string &fileName) : FileWriter(fileName, BINARY), m_hasFileFailed(false)
{
    m_file.open(fileName, std::ios::binary | std::ios::trunc);

    if (!m_file)
    {
        this->SetOpenStatus(this->Fail(STATUS_CODE_FAILURE, "cannot be opened for writing"));
        return;
    }

    const unsigned int version(FILE_FORMAT_VERSION);
    m_pendingBytes.append(BINARY_FORMAT_TAG);
    this->SetOpenStatus(this->WriteVariable(version));

    if (STATUS_CODE_SUCCESS == this->GetOpenStatus())
        this->SetOpenStatus(this->Commit());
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

StatusCode BinaryFileWriter::WriteBytes(const void *const pBytes, const std::size_t nBytes)
{
    if (this->IsClosed() || m_hasFileFailed)
        return STATUS_CODE_FAILURE;

    m_pendingBytes.append(static_cast<const char *>(pBytes), nBytes);
    return STATUS_CODE_SUCCESS;
}

template <typename T>
void BinaryFileWriter::Patch(const std::size_t offset, const T value)
{
    std::memcpy(&m_pendingBytes[offset], &value, sizeof(T));
}

StatusCode BinaryFileWriter::Commit()
{
    if (m_hasFileFailed)
        return this->Fail(STATUS_CODE_FAILURE, "the file failed earlier");

    if (!m_pendingBytes.empty())
    {
        m_file.write(m_pendingBytes.data(), static_cast<std::streamsize>(m_pendingBytes.size()));
        m_pendingBytes.clear();
    }

    m_file.flush();

    if (!m_file)
    {
        m_hasFileFailed = true;
        return this->Fail(STATUS_CODE_FAILURE, "writing to the file failed");
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode BinaryFileWriter::WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                               const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory)
{
    // Fields written outside an event go first, so that a failing event can be dropped whole.
    const StatusCode commitStatusCode(this->Commit());

    if (STATUS_CODE_SUCCESS != commitStatusCode)
        return commitStatusCode;

    if ((caloHitList.size() > std::numeric_limits<unsigned int>::max()) ||
        (trackList.size() > std::numeric_limits<unsigned int>::max()) ||
        (mcParticleList.size() > std::numeric_limits<unsigned int>::max()))
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "the event holds more objects of a kind than a count field can hold");

    m_pendingBytes.append(BINARY_EVENT_MARKER, sizeof(BINARY_EVENT_MARKER));
    m_pendingBytes.append(8, '\0');
    m_pendingBytes.reserve(BINARY_EVENT_HEADER_SIZE + 12 + caloHitList.size() * (BINARY_CALO_HIT_MIN_SIZE + 8) +
                           trackList.size() * BINARY_TRACK_SIZE + mcParticleList.size() * BINARY_MC_PARTICLE_SIZE);

    StatusCode statusCode(this->WriteVariable(static_cast<unsigned int>(caloHitList.size())));

    for (std::size_t iHit = 0; (STATUS_CODE_SUCCESS == statusCode) && (iHit < caloHitList.size()); ++iHit)
    {
        this->SetObjectInContext("calo hit", static_cast<unsigned int>(iHit + 1));
        statusCode = this->WriteCaloHit(caloHitList[iHit], pCaloHitFactory);
    }

    if (STATUS_CODE_SUCCESS == statusCode)
    {
        this->SetObjectInContext(nullptr, 0);
        statusCode = this->WriteVariable(static_cast<unsigned int>(trackList.size()));
    }

    for (std::size_t iTrack = 0; (STATUS_CODE_SUCCESS == statusCode) && (iTrack < trackList.size()); ++iTrack)
    {
        this->SetObjectInContext("track", static_cast<unsigned int>(iTrack + 1));
        statusCode = this->WriteTrack(trackList[iTrack]);
    }

    if (STATUS_CODE_SUCCESS == statusCode)
    {
        this->SetObjectInContext(nullptr, 0);
        statusCode = this->WriteVariable(static_cast<unsigned int>(mcParticleList.size()));
    }

    for (std::size_t iMCParticle = 0; (STATUS_CODE_SUCCESS == statusCode) && (iMCParticle < mcParticleList.size()); ++iMCParticle)
    {
        this->SetObjectInContext("MC particle", static_cast<unsigned int>(iMCParticle + 1));
        statusCode = this->WriteMCParticle(mcParticleList[iMCParticle]);
    }

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        m_pendingBytes.clear();
        return statusCode;
    }

    this->SetObjectInContext(nullptr, 0);
    this->Patch(sizeof(BINARY_EVENT_MARKER), static_cast<std::uint64_t>(m_pendingBytes.size() - BINARY_EVENT_HEADER_SIZE));
    return this->Commit();
}

StatusCode BinaryFileWriter::WriteCaloHit(const CaloHit *const pCaloHit, const CaloHitFactory *const pCaloHitFactory)
{
    const bool hasFactoryFields(IsCustomCaloHit(pCaloHit));

    if (hasFactoryFields && !pCaloHitFactory)
        return this->FailForMissingCaloHitFactory(pCaloHit);

    // Cannot fail: the event is still being gathered in memory.
    this->WriteVariable(hasFactoryFields);
    this->WriteCartesianVector(pCaloHit->GetPositionVector());
    this->WriteCartesianVector(pCaloHit->GetExpectedDirection());
    this->WriteCartesianVector(pCaloHit->GetCellNormalVector());
    this->WriteVariable(static_cast<unsigned int>(pCaloHit->GetCellGeometry()));
    this->WriteVariable(pCaloHit->GetCellSize0());
    this->WriteVariable(pCaloHit->GetCellSize1());
    this->WriteVariable(pCaloHit->GetCellThickness());
    this->WriteVariable(pCaloHit->GetNCellRadiationLengths());
    this->WriteVariable(pCaloHit->GetNCellInteractionLengths());
    this->WriteVariable(pCaloHit->GetTime());
    this->WriteVariable(pCaloHit->GetInputEnergy());
    this->WriteVariable(pCaloHit->GetMipEquivalentEnergy());
    this->WriteVariable(pCaloHit->GetElectromagneticEnergy());
    this->WriteVariable(pCaloHit->GetHadronicEnergy());
    this->WriteVariable(pCaloHit->IsDigital());
    this->WriteVariable(static_cast<unsigned int>(pCaloHit->GetHitType()));
    this->WriteVariable(static_cast<unsigned int>(pCaloHit->GetHitRegion()));
    this->WriteVariable(pCaloHit->GetLayer());
    this->WriteVariable(pCaloHit->IsInOuterSamplingLayer());
    this->WriteAddress(pCaloHit->GetParentAddress());

    if (!hasFactoryFields)
        return STATUS_CODE_SUCCESS;

    const std::size_t lengthOffset(m_pendingBytes.size());
    this->WriteVariable(0u);
    const StatusCode statusCode(this->WriteFactoryFields(*pCaloHitFactory, pCaloHit));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    const std::size_t blockSize(m_pendingBytes.size() - lengthOffset - sizeof(unsigned int));

    if (blockSize > std::numeric_limits<unsigned int>::max())
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "the hit factory wrote more bytes than a hit record can hold");

    this->Patch(lengthOffset, static_cast<unsigned int>(blockSize));
    return STATUS_CODE_SUCCESS;
}

StatusCode BinaryFileWriter::WriteTrack(const Track *const pTrack)
{
    this->WriteVariable(pTrack->GetD0());
    this->WriteVariable(pTrack->GetZ0());
    this->WriteVariable(pTrack->GetParticleId());
    this->WriteVariable(pTrack->GetCharge());
    this->WriteVariable(pTrack->GetMass());
    this->WriteCartesianVector(pTrack->GetMomentumAtDca());
    this->WriteCartesianVector(pTrack->GetPositionAtStart());
    this->WriteCartesianVector(pTrack->GetPositionAtEnd());
    return this->WriteAddress(pTrack->GetParentAddress());
}

StatusCode BinaryFileWriter::WriteMCParticle(const MCParticle *const pMCParticle)
{
    this->WriteVariable(pMCParticle->GetEnergy());
    this->WriteCartesianVector(pMCParticle->GetMomentum());
    this->WriteCartesianVector(pMCParticle->GetVertex());
    this->WriteCartesianVector(pMCParticle->GetEndpoint());
    this->WriteVariable(pMCParticle->GetParticleId());
    return this->WriteAddress(pMCParticle->GetParentAddress());
}

StatusCode BinaryFileWriter::WriteCartesianVector(const CartesianVector &vector)
{
    this->WriteVariable(vector.GetX());
    this->WriteVariable(vector.GetY());
    return this->WriteVariable(vector.GetZ());
}

StatusCode BinaryFileWriter::WriteAddress(const void *const pAddress)
{
    return this->WriteVariable(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pAddress)));
}

StatusCode BinaryFileWriter::CloseFile()
{
    const StatusCode statusCode(this->Commit());
    m_file.close();

    if ((STATUS_CODE_SUCCESS == statusCode) && m_file.fail())
        return this->Fail(STATUS_CODE_FAILURE, "closing the file failed");

    return statusCode;
}

} // namespace kestova
