#pragma once

#include "Kestova/KestovaTypes.h"
#include "Persistency/Persistency.h"

#include <memory>

namespace kestova
{

class BufferedFileOutput;
class Kestova;

/// Writes whole events to an event file, one per call. Each event is written as it goes, through a block of memory of
/// fixed size, and is in the file before WriteEvent returns, so that a file whose writer stopped early (a crash, a
/// killed job) still reads back up to its last complete event; an event whose writing fails is taken out of the file
/// again and leaves nothing of itself there.
class FileWriter : public Persistency
{
public:
    ~FileWriter();

    /// Writes the instance's current event: every hit, track and MC particle of its "Input" lists
    /// (KestovaApi::GetInputLists), hits made by content during the event included. For each hit the standard fields
    /// come first, then, for a hit of a custom type, what the hit factory's Write gives; the writer's own factory when
    /// one was set, otherwise the one the client set with KestovaApi::SetCaloHitFactory. A custom hit without a
    /// factory to write it is refused (STATUS_CODE_NOT_ALLOWED), as is anything after Close.
    StatusCode WriteEvent(const Kestova &kestova);

    /// Completes the file and closes it; later writes are refused. Called by the destructor when not called before.
    StatusCode Close();

    /// Writes the fields of custom hits through this factory instead of the client's; the writer owns it.
    void SetCaloHitFactory(std::unique_ptr<const CaloHitFactory> pCaloHitFactory);

    /// The number of events written whole so far.
    unsigned int GetNEventsWritten() const { return m_nEventsWritten; }

protected:
    FileWriter(const std::string &fileName, const FileType fileType);

    /// Opens the writer's file, replacing any file of that name; a failure message names what went wrong.
    StatusCode OpenFile();

    /// Where the bytes of the file go; between events, what is added goes to the file with the next event or at Close.
    BufferedFileOutput &GetOutput() const { return *m_pOutput; }

    /// Adds the bytes and writes out what is pending.
    StatusCode WriteToFile(const char *const pBytes, const std::size_t nBytes);

    /// Writes the objects of one event to the output; pCaloHitFactory is null when none was set. The event is written
    /// out when it succeeds, and taken out of the file again when it fails.
    virtual StatusCode WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                         const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory) = 0;

    /// Adds what completes the file to the output, which is then written out and closed.
    virtual StatusCode CloseFile() = 0;

    bool IsClosed() const { return m_isClosed; }
    bool HasFileFailed() const { return m_hasFileFailed; }

    /// Names the object being written, for the context of a failure message; pObjectKind must be a literal.
    void SetObjectInContext(const char *const pObjectKind, const unsigned int objectIndex)
    {
        m_pObjectKind = pObjectKind;
        m_objectIndex = objectIndex;
    }

    /// Whether the hit is of a type derived from CaloHit, whose fields only its factory knows.
    static bool IsCustomCaloHit(const CaloHit *const pCaloHit);

    /// The refusal of a custom hit when the writer has no factory to write its fields.
    StatusCode FailForMissingCaloHitFactory(const CaloHit *const pCaloHit);

    /// Calls the factory's Write, turning a failure into a message.
    StatusCode WriteFactoryFields(const CaloHitFactory &caloHitFactory, const CaloHit *const pCaloHit);

private:
    /// The failure of the file, told once as it happens and after that as a failure earlier.
    StatusCode FailForFile();

    std::unique_ptr<BufferedFileOutput> m_pOutput;
    std::unique_ptr<const CaloHitFactory> m_pCaloHitFactory;
    unsigned int m_nEventsWritten;
    bool m_isClosed;
    bool m_hasFileFailed;
    const char *m_pObjectKind;
    unsigned int m_objectIndex;
};

} // namespace kestova
