#pragma once

#include "Kestova/KestovaTypes.h"
#include "Persistency/Persistency.h"

#include <memory>

namespace kestova
{

class Kestova;

/// Writes whole events to an event file, one per call. Each event reaches the file whole and the file is flushed
/// before WriteEvent returns, so that a file whose writer stopped early (a crash, a killed job) still reads back up
/// to its last complete event; an event whose writing fails leaves nothing of itself in the file.
class FileWriter : public Persistency
{
public:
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

    /// Writes one event and commits it to the file; pCaloHitFactory is null when none was set.
    virtual StatusCode WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                         const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory) = 0;

    /// Writes what completes the file and closes it.
    virtual StatusCode CloseFile() = 0;

    bool IsClosed() const { return m_isClosed; }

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
    std::unique_ptr<const CaloHitFactory> m_pCaloHitFactory;
    unsigned int m_nEventsWritten;
    bool m_isClosed;
    const char *m_pObjectKind;
    unsigned int m_objectIndex;
};

} // namespace kestova
