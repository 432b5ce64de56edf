#pragma once

#include "Persistency/Persistency.h"

#include <cstdint>
#include <memory>

namespace kestova
{

class BufferedFileInput;
class Kestova;

/// Reads whole events from an event file, one per call, as the input of a framework instance's current event. The file
/// is read in large blocks through a window of memory that moves along it, so that memory does not grow with the event.
class FileReader : public Persistency
{
public:
    ~FileReader();

    /// Reads the next event of the file and creates its hits (KestovaApi::CreateCaloHit), tracks (CreateTrack) and
    /// MC particles (CreateMCParticle), in file order, as the input of the instance's current event. A hit recorded
    /// with fields of its factory is read and made through the reader's own hit factory when one was set, otherwise
    /// through the one the client set with KestovaApi::SetCaloHitFactory; a plain hit through the framework's default
    /// factory, so every hit comes back as the kind it was written as.
    ///
    /// STATUS_CODE_NOT_FOUND, with nothing read, at a clean end of the file (after its last complete event).
    /// A damaged or cut file, or a record that the framework refuses, gives STATUS_CODE_FAILURE (or the framework's
    /// refusal) and a message; the current event may then hold part of the event's input and should be reset, not
    /// processed. After a failure the reader stays stopped: later calls give the same code again.
    StatusCode ReadEvent(const Kestova &kestova);

    /// Makes hits that carry factory fields through this factory instead of the client's; the reader owns it.
    void SetCaloHitFactory(std::unique_ptr<const CaloHitFactory> pCaloHitFactory);

    /// The number of events read whole so far.
    unsigned int GetNEventsRead() const { return m_nEventsRead; }

protected:
    FileReader(const std::string &fileName, const FileType fileType);

    /// Reads one event: STATUS_CODE_NOT_FOUND when the file ends cleanly before it. pCaloHitFactory is the factory
    /// for hits with factory fields, null when none was set.
    virtual StatusCode ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory) = 0;

    /// Names the object being read, for the context of a failure message; pObjectKind must be a literal.
    void SetObjectInContext(const char *const pObjectKind, const unsigned int objectIndex)
    {
        m_pObjectKind = pObjectKind;
        m_objectIndex = objectIndex;
    }

    /// Opens the reader's file and measures it; a failure message names what went wrong.
    StatusCode OpenFile(std::uint64_t &fileSize);

    /// Where the bytes of the file come from.
    BufferedFileInput &GetInput() const { return *m_pInput; }

    /// The record into which a hit that carries fields of the factory is read: made once per factory and refilled for
    /// every hit, so that its fields are allocated once per reader, not once per hit. A failure with a message when
    /// there is no factory to read such a hit, or the factory gives no record.
    StatusCode GetFactoryCaloHitParameters(const CaloHitFactory *const pCaloHitFactory,
                                           object_creation::CaloHitParameters *&pParameters);

    /// The record into which a plain hit is read, refilled for every hit: each hit reads every standard field, so it
    /// holds nothing of the hit before.
    object_creation::CaloHitParameters &GetPlainCaloHitParameters() { return m_plainCaloHitParameters; }

    /// Creates the object through the framework as input of the current event, turning a refusal into a message.
    StatusCode CreateCaloHit(const Kestova &kestova, const object_creation::CaloHitParameters &parameters,
                             const CaloHitFactory *const pCaloHitFactory);
    StatusCode CreateTrack(const Kestova &kestova, const object_creation::TrackParameters &parameters);
    StatusCode CreateMCParticle(const Kestova &kestova, const object_creation::MCParticleParameters &parameters);

private:
    std::unique_ptr<BufferedFileInput> m_pInput;
    std::unique_ptr<const CaloHitFactory> m_pCaloHitFactory;
    unsigned int m_nEventsRead;
    bool m_isAtEnd;
    StatusCode m_stopStatus;
    const char *m_pObjectKind;
    unsigned int m_objectIndex;
    object_creation::CaloHitParameters m_plainCaloHitParameters;
    std::unique_ptr<object_creation::CaloHitParameters> m_pFactoryCaloHitParameters;
    const CaloHitFactory *m_pParametersFactory = nullptr;
};

} // namespace kestova
