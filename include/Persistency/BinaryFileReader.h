#pragma once

#include "Persistency/FileReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace kestova
{

/// Reads a binary event file (see BinaryFileWriter for the forms). Every length and count read from the file is
/// checked against what the file, or the event being read, can still hold before anything is read or allocated.
class BinaryFileReader : public FileReader
{
public:
    /// Opens the file and checks its header: a file of another kind, or of another format version, is refused with
    /// STATUS_CODE_FAILURE and a message saying what it is; see GetOpenStatus.
    explicit BinaryFileReader(const std::string &fileName);

    /// Reads one field. Inside ReadEvent (from a hit factory's Read) it reads from the hit's factory fields and
    /// never past them; outside, from the file. STATUS_CODE_SUCCESS, or STATUS_CODE_FAILURE, with t unchanged, when
    /// the field runs past the end of what may be read (or the file fails), or a bool is neither 0 nor 1.
    template <typename T>
    StatusCode ReadVariable(T &t);

private:
    StatusCode ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory) override;

    StatusCode ReadHeader();
    StatusCode ReadBytes(void *const pBytes, const std::size_t nBytes);
    StatusCode ReadCount(const std::uint64_t minRecordSize, unsigned int &count);
    StatusCode ReadCaloHit(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory);
    StatusCode ReadCaloHitFields(object_creation::CaloHitParameters &parameters);
    StatusCode ReadFactoryFields(const CaloHitFactory &caloHitFactory, object_creation::CaloHitParameters &parameters);
    StatusCode ReadTrack(const Kestova &kestova);
    StatusCode ReadMCParticle(const Kestova &kestova);
    StatusCode ReadCartesianVector(InputCartesianVector &vector);
    StatusCode ReadAddress(InputAddress &address);
    template <typename ENUM>
    StatusCode ReadEnumeration(const unsigned int nEnumerators, KestovaInputType<ENUM> &value);

    std::uint64_t GetBytesLeft() const { return m_readLimit - m_position; }

    std::uint64_t m_fileSize;
    std::uint64_t m_position;
    std::uint64_t m_readLimit;

};

template <typename T>
inline StatusCode BinaryFileReader::ReadVariable(T &t)
{
    static_assert(std::is_arithmetic<T>::value, "binary fields are numbers, bools and strings");
    T value;
    const StatusCode statusCode(this->ReadBytes(&value, sizeof(T)));

    if (STATUS_CODE_SUCCESS == statusCode)
        t = value;

    return statusCode;
}

template <>
StatusCode BinaryFileReader::ReadVariable(bool &t);

template <>
StatusCode BinaryFileReader::ReadVariable(std::string &t);

} // namespace kestova
