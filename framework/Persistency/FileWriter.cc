#include "Persistency/FileWriter.h"

#include "Api/KestovaApi.h"
#include "ClientCaloHitFactory.h"
#include "Objects/CaloHit.h"

#include <typeinfo>

namespace kestova
{

FileWriter::FileWriter(const std::string &fileName, const FileType fileType) :
    Persistency(fileName, fileType), m_nEventsWritten(0), m_isClosed(false), m_pObjectKind(nullptr), m_objectIndex(0)
{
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

    if (STATUS_CODE_SUCCESS != listStatusCode)
        return this->Fail(listStatusCode, "the event's input lists cannot be had (" + StatusCodeToString(listStatusCode) + ")");

    const CaloHitFactory *const pCaloHitFactory(m_pCaloHitFactory ? m_pCaloHitFactory.get() : GetClientCaloHitFactory(kestova));
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    try
    {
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

    if (STATUS_CODE_SUCCESS != statusCode)
    {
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

    m_isClosed = true;

    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return this->GetOpenStatus();

    this->ClearLastErrorMessage();
    return this->CloseFile();
}

bool FileWriter::IsCustomCaloHit(const CaloHit *const pCaloHit)
{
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
    this->ClearLastErrorMessage();
    const StatusCode statusCode(caloHitFactory.Write(pCaloHit, *this));

    if ((STATUS_CODE_SUCCESS != statusCode) && this->GetLastErrorMessage().empty())
        return this->Fail(statusCode, "the hit factory's Write failed (" + StatusCodeToString(statusCode) + ")");

    return statusCode;
}

} // namespace kestova
