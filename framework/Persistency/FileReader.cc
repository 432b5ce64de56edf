/*
 * Drives the reading of an event file one event at a time and hands its objects to the framework.
 * ReadEvent chooses the hit factory and calls the format's ReadEventContent, which in turn uses
 * the Create functions here for each object it has parsed. Faults come back as status codes with a
 * message kept by Fail, and ReadEvent adds the event and object they belong to. The end of the
 * file and a failure are both remembered, so that later calls read nothing more.
 */
#include "Persistency/FileReader.h"

#include "Api/KestovaApi.h"
#include "BufferedFileInput.h"
#include "ClientCaloHitFactory.h"

#include <typeinfo>

namespace kestova
{

FileReader::FileReader(const std::string &fileName, const FileType fileType) :
    Persistency(fileName, fileType),
    m_pInput(std::make_unique<BufferedFileInput>()),
    m_nEventsRead(0),
    m_isAtEnd(false),
    m_stopStatus(STATUS_CODE_SUCCESS),
    m_pObjectKind(nullptr),
    m_objectIndex(0)
{
}

FileReader::~FileReader() = default;

StatusCode FileReader::OpenFile(std::uint64_t &fileSize)
{
    // The result is only returned, not recorded: the calling constructor passes it to
    // SetOpenStatus, which ReadEvent looks at first.
    switch (m_pInput->Open(this->GetFileName(), fileSize))
    {
    case BufferedFileInput::OPENED:
        return STATUS_CODE_SUCCESS;
    case BufferedFileInput::NOT_OPENED:
        return this->Fail(STATUS_CODE_FAILURE, "cannot be opened for reading");
    default:
        return this->Fail(STATUS_CODE_FAILURE, "cannot be read (its size is unknown)");
    }
}

// The reader owns this factory, and from the next event on it takes precedence over the one set on
// the instance. Passing null goes back to the instance's factory.
void FileReader::SetCaloHitFactory(std::unique_ptr<const CaloHitFactory> pCaloHitFactory)
{
    m_pCaloHitFactory = std::move(pCaloHitFactory);
}

StatusCode FileReader::ReadEvent(const Kestova &kestova)
{
    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return this->GetOpenStatus();

    // A failed event leaves the position somewhere inside it, where no further event can be found,
    // so the same status is given again.
    if (STATUS_CODE_SUCCESS != m_stopStatus)
        return m_stopStatus;

    if (m_isAtEnd)
        return STATUS_CODE_NOT_FOUND;

    // Cleared only after the early returns above, so that the message of the failure that stopped
    // the reader outlives repeated calls.
    this->ClearLastErrorMessage();
    this->SetObjectInContext(nullptr, 0);
    const CaloHitFactory *const pCaloHitFactory(m_pCaloHitFactory ? m_pCaloHitFactory.get() : GetClientCaloHitFactory(kestova));
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    try
    {
        statusCode = this->ReadEventContent(kestova, pCaloHitFactory);
    }
    catch (const StatusCodeException &statusCodeException)
    {
        // The object in context is still the one being read when the exception was thrown, so the
        // message gets its kind and number below.
        statusCode = this->Fail(statusCodeException.GetStatusCode(),
                                "a field holds a value that the framework refuses (" + statusCodeException.ToString() + ")");
    }
    catch (const std::bad_cast &)
    {
        statusCode = this->Fail(STATUS_CODE_FAILURE, "the hit factory does not fit this reader or its own records (bad cast)");
    }

    // This status from ReadEventContent means that no event was left. It is no fault, so it gets
    // no message.
    if (STATUS_CODE_NOT_FOUND == statusCode)
    {
        m_isAtEnd = true;
        return statusCode;
    }

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // With two events read, a failure in the twelfth track of the next gives "event 3, track
        // 12".
        std::string context("event " + std::to_string(m_nEventsRead + 1));

        if (m_pObjectKind)
            context += std::string(", ") + m_pObjectKind + " " + std::to_string(m_objectIndex);

        m_stopStatus = statusCode;
        return this->AddErrorContext(statusCode, context);
    }

    ++m_nEventsRead;
    return STATUS_CODE_SUCCESS;
}

StatusCode FileReader::GetFactoryCaloHitParameters(const CaloHitFactory *const pCaloHitFactory,
                                                   object_creation::CaloHitParameters *&pParameters)
{
    if (!pCaloHitFactory)
    {
        return this->Fail(STATUS_CODE_FAILURE,
                          "the hit carries fields of a custom hit factory, but no hit factory was set to read them "
                          "(KestovaApi::SetCaloHitFactory, or FileReader::SetCaloHitFactory)");
    }

    // One record is reused from hit to hit and made anew only when another factory is in use. A
    // reader therefore has to set each field for each hit, or values of the hit before remain.
    if (!m_pFactoryCaloHitParameters || (pCaloHitFactory != m_pParametersFactory))
    {
        m_pFactoryCaloHitParameters.reset(pCaloHitFactory->NewParameters());
        m_pParametersFactory = pCaloHitFactory;
    }

    if (!m_pFactoryCaloHitParameters)
        return this->Fail(STATUS_CODE_FAILURE, "the hit factory gave no parameters record");

    // The reader keeps ownership; the caller only fills the record.
    pParameters = m_pFactoryCaloHitParameters.get();
    return STATUS_CODE_SUCCESS;
}

StatusCode FileReader::CreateCaloHit(const Kestova &kestova, const object_creation::CaloHitParameters &parameters,
                                     const CaloHitFactory *const pCaloHitFactory)
{
    // Without a custom factory the call falls to the overload that takes none.
    const StatusCode statusCode(pCaloHitFactory ? KestovaApi::CreateCaloHit(kestova, parameters, *pCaloHitFactory)
                                                : KestovaApi::CreateCaloHit(kestova, parameters));

    if (STATUS_CODE_SUCCESS != statusCode)
        return this->Fail(statusCode, "the framework refused the hit (" + StatusCodeToString(statusCode) + ")");

    return STATUS_CODE_SUCCESS;
}

StatusCode FileReader::CreateTrack(const Kestova &kestova, const object_creation::TrackParameters &parameters)
{
    const StatusCode statusCode(KestovaApi::CreateTrack(kestova, parameters));

    if (STATUS_CODE_SUCCESS != statusCode)
        return this->Fail(statusCode, "the framework refused the track (" + StatusCodeToString(statusCode) + ")");

    return STATUS_CODE_SUCCESS;
}

StatusCode FileReader::CreateMCParticle(const Kestova &kestova, const object_creation::MCParticleParameters &parameters)
{
    const StatusCode statusCode(KestovaApi::CreateMCParticle(kestova, parameters));

    if (STATUS_CODE_SUCCESS != statusCode)
        return this->Fail(statusCode, "the framework refused the MC particle (" + StatusCodeToString(statusCode) + ")");

    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
