/*
 * Drives the writing of events one at a time, whatever the file format, so that a failed event
 * does not stay among the good ones. WriteEvent fetches the input lists, marks the event's start
 * in the BufferedFileOutput, lets the derived class's WriteEventContent fill it, and flushes; on a
 * failure at any of the steps after the mark it drops the event again. m_hasFileFailed records
 * that the file itself is unusable, as opposed to one event being refused, and Close then skips
 * the closing content.
 */
#include "Persistency/FileWriter.h"

#include "Api/KestovaApi.h"
#include "BufferedFileOutput.h"
#include "ClientCaloHitFactory.h"
#include "Objects/CaloHit.h"

#include <typeinfo>

namespace kestova
{

FileWriter::FileWriter(const std::string &fileName, const FileType fileType) :
    Persistency(fileName, fileType),
    m_pOutput(std::make_unique<BufferedFileOutput>()),
    m_nEventsWritten(0),
    m_isClosed(false),
    m_hasFileFailed(false),
    m_pObjectKind(nullptr),
    m_objectIndex(0)
{
}

FileWriter::~FileWriter() = default;

StatusCode FileWriter::OpenFile()
{
    if (!m_pOutput->Open(this->GetFileName()))
        return this->Fail(STATUS_CODE_FAILURE, "cannot be opened for writing");

    return STATUS_CODE_SUCCESS;
}

StatusCode FileWriter::WriteToFile(const char *const pBytes, const std::size_t nBytes)
{
    m_pOutput->Append(pBytes, nBytes);
    return m_pOutput->Flush() ? STATUS_CODE_SUCCESS : this->FailForFile();
}

StatusCode FileWriter::FailForFile()
{
    // The fault is the file's, so the message should not name the object that happened to be in
    // hand.
    this->SetObjectInContext(nullptr, 0);

    // Only the first failure is reported as a failed write; later calls say that it happened
    // earlier.
    if (m_hasFileFailed)
        return this->Fail(STATUS_CODE_FAILURE, "the file failed earlier");

    m_hasFileFailed = true;
    return this->Fail(STATUS_CODE_FAILURE, "writing to the file failed");
}

void FileWriter::SetCaloHitFactory(std::unique_ptr<const CaloHitFactory> pCaloHitFactory)
{
    m_pCaloHitFactory = std::move(pCaloHitFactory);
}

StatusCode FileWriter::WriteEvent(const Kestova &kestova)
{
    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return this->GetOpenStatus();

    if (m_isClosed)
        return this->Fail(STATUS_CODE_NOT_ALLOWED, "the writer is closed");

    this->ClearLastErrorMessage();
    this->SetObjectInContext(nullptr, 0);

    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    const StatusCode listStatusCode(KestovaApi::GetInputLists(kestova, pCaloHitList, pTrackList, pMCParticleList));

    // Nothing has been marked or written for this event yet, so returning here needs no DropEvent.
    if (STATUS_CODE_SUCCESS != listStatusCode)
        return this->Fail(listStatusCode, "the event's input lists cannot be had (" + StatusCodeToString(listStatusCode) + ")");

    const CaloHitFactory *const pCaloHitFactory(m_pCaloHitFactory ? m_pCaloHitFactory.get() : GetClientCaloHitFactory(kestova));
    StatusCode statusCode(m_pOutput->BeginEvent() ? STATUS_CODE_SUCCESS : this->FailForFile());

    try
    {
        if (STATUS_CODE_SUCCESS == statusCode)
            statusCode = this->WriteEventContent(*pCaloHitList, *pTrackList, *pMCParticleList, pCaloHitFactory);
    }
    catch (const StatusCodeException &statusCodeException)
    {
        statusCode = this->Fail(statusCodeException.GetStatusCode(), "writing failed (" + statusCodeException.ToString() + ")");
    }
    catch (const std::bad_cast &)
    {
        statusCode = this->Fail(STATUS_CODE_FAILURE, "the hit factory does not fit this writer or the hit (bad cast)");
    }

    // Flushing belongs to the event: a disk that fills up only at this point still leads to the
    // drop below.
    if ((STATUS_CODE_SUCCESS == statusCode) && !m_pOutput->Flush())
        statusCode = this->FailForFile();

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // A regular file is cut back to where the event began; once that fails, nothing more may follow the event.
        if (!m_pOutput->DropEvent() && !m_hasFileFailed)
        {
            // Without this a later event would be written behind the remains of this one.
            m_hasFileFailed = true;
            this->AddErrorContext(statusCode, "the file could not be cut back to its events before this one");
        }

        std::string context("event " + std::to_string(m_nEventsWritten + 1));

        if (m_pObjectKind)
            context += std::string(", ") + m_pObjectKind + " " + std::to_string(m_objectIndex);

        return this->AddErrorContext(statusCode, context);
    }

    ++m_nEventsWritten;
    return STATUS_CODE_SUCCESS;
}

StatusCode FileWriter::Close()
{
    if (m_isClosed)
        return STATUS_CODE_SUCCESS;

    // Set before anything can fail, so a second call does nothing and returns success even when
    // the first one failed.
    m_isClosed = true;

    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return this->GetOpenStatus();

    this->ClearLastErrorMessage();
    // After a file failure the derived class's closing content is not written, but the descriptor
    // is still closed below.
    StatusCode statusCode(m_hasFileFailed ? this->FailForFile() : this->CloseFile());

    if (!m_pOutput->IsOpen())
        return statusCode;

    if ((STATUS_CODE_SUCCESS == statusCode) && !m_pOutput->Flush())
        statusCode = this->FailForFile();

    // Close runs in either case, and an earlier failure keeps its status and message. After a good
    // Flush nothing is pending, so a false here comes from closing the descriptor.
    if (!m_pOutput->Close() && (STATUS_CODE_SUCCESS == statusCode))
        statusCode = this->Fail(STATUS_CODE_FAILURE, "closing the file failed");

    return statusCode;
}

bool FileWriter::IsCustomCaloHit(const CaloHit *const pCaloHit)
{
    // typeid compares the object's exact run-time type, so a class derived from CaloHit counts as
    // custom even if it adds no fields.
    return typeid(*pCaloHit) != typeid(CaloHit);
}

StatusCode FileWriter::FailForMissingCaloHitFactory(const CaloHit *const pCaloHit)
{
    return this->Fail(STATUS_CODE_NOT_ALLOWED, std::string("the hit is of a custom type (") + typeid(*pCaloHit).name() +
                                                   "), but no hit factory was set to write its fields "
                                                   "(KestovaApi::SetCaloHitFactory, or FileWriter::SetCaloHitFactory)");
}

StatusCode FileWriter::WriteFactoryFields(const CaloHitFactory &caloHitFactory, const CaloHit *const pCaloHit)
{
    // Cleared first, so that a message found after Write must come from this call; a factory that
    // fails without one gets a general message instead.
    this->ClearLastErrorMessage();
    const StatusCode statusCode(caloHitFactory.Write(pCaloHit, *this));

    if ((STATUS_CODE_SUCCESS != statusCode) && this->GetLastErrorMessage().empty())
        return this->Fail(statusCode, "the hit factory's Write failed (" + StatusCodeToString(statusCode) + ")");

    return statusCode;
}

} // namespace kestova
