#pragma once

#include "Persistency/FileWriter.h"

#include <string>
#include <type_traits>

namespace kestova
{

/// Writes a binary event file. Numbers are written as their bytes lie in memory (little-endian on x86-64) with no tag
/// or padding; a bool as one byte, 0 or 1; a string as its length (4 bytes, as an unsigned int) and then its
/// characters, with no terminating zero. The file is the header (the 16 characters "KestovaEventFile", then the format
/// version as an unsigned int) followed by one record per event.
class BinaryFileWriter : public FileWriter
{
public:
    /// Opens the file, replacing any file of that name, and writes the header; see GetOpenStatus.
    explicit BinaryFileWriter(const std::string &fileName);
    ~BinaryFileWriter();

    /// Appends one field. Inside WriteEvent (from a hit factory's Write) it joins the event being written; outside,
    /// it goes to the file before the next event, or at Close. STATUS_CODE_SUCCESS, or STATUS_CODE_FAILURE once the
    /// writer is closed or its file has failed. A string longer than an unsigned int can count is refused with
    /// STATUS_CODE_INVALID_PARAMETER, writing nothing.
    template <typename T>
    StatusCode WriteVariable(const T &t);

private:
    StatusCode WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList, const MCParticleList &mcParticleList,
                                 const CaloHitFactory *const pCaloHitFactory) override;
    StatusCode CloseFile() override;

    StatusCode WriteBytes(const void *const pBytes, const std::size_t nBytes);
    StatusCode WriteCaloHit(const CaloHit *const pCaloHit, const CaloHitFactory *const pCaloHitFactory);
    void WriteTrack(const Track *const pTrack);
    void WriteMCParticle(const MCParticle *const pMCParticle);
};

template <typename T>
inline StatusCode BinaryFileWriter::WriteVariable(const T &t)
{
    static_assert(std::is_arithmetic<T>::value, "binary fields are numbers, bools and strings");
    return this->WriteBytes(&t, sizeof(T));
}

template <>
StatusCode BinaryFileWriter::WriteVariable(const bool &t);

template <>
StatusCode BinaryFileWriter::WriteVariable(const std::string &t);

} // namespace kestova
