#include "Persistency/XmlFileWriter.h"

#include "Helpers/XmlHelper.h"
#include "Objects/CaloHit.h"
#include "Objects/MCParticle.h"
#include "Objects/Track.h"

#include <charconv>
#include <cstdint>

namespace kestova
{

namespace
{

/// The XML names that the writer accepts as keys: ASCII letters, digits, '_', '-' and '.', not starting with a
/// digit, '-' or '.'.
bool IsXmlName(const std::string &name)
{
    if (name.empty())
        return false;

    for (std::size_t iChar = 0; iChar < name.size(); ++iChar)
    {
        const char c(name[iChar]);
        const bool isLetter(((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ('_' == c));
        const bool isOther(((c >= '0') && (c <= '9')) || ('-' == c) || ('.' == c));

        if (!isLetter && ((0 == iChar) || !isOther))
            return false;
    }

    return true;
}

bool IsXmlWhiteSpace(const char c)
{
    return (' ' == c) || ('\t' == c) || ('\n' == c) || ('\r' == c);
}

template <typename T>
std::string NumberToText(const T t)
{
    char buffer[64];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), t));
    return std::string(buffer, result.ptr);
}

} // namespace

XmlFileWriter::XmlFileWriter(const std::string &fileName) :
    FileWriter(fileName, XML), m_pCurrentXmlElement(nullptr), m_hasFileFailed(false)
{
    m_file.open(fileName, std::ios::binary | std::ios::trunc);

    if (!m_file)
    {
        this->SetOpenStatus(this->Fail(STATUS_CODE_FAILURE, "cannot be opened for writing"));
        return;
    }

    this->SetOpenStatus(this->WriteToFile("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<" + XML_ROOT_ELEMENT_NAME +
                                          " version=\"" + std::to_string(FILE_FORMAT_VERSION) + "\">\n"));
}

XmlFileWriter::~XmlFileWriter()
{
    this->Close();
}

bool XmlFileWriter::CanBeCarriedByXml(const std::string &text)
{
    const std::size_t nBytes(text.size());

    for (std::size_t iByte = 0; iByte < nBytes;)
    {
        const unsigned char leadByte(static_cast<unsigned char>(text[iByte]));
        std::uint32_t codePoint(0), minCodePoint(0);
        std::size_t length(0);

        if (leadByte < 0x80)
        {
            codePoint = leadByte;
            length = 1;
        }
        else if (0xC0 == (leadByte & 0xE0))
        {
            codePoint = leadByte & 0x1F;
            minCodePoint = 0x80;
            length = 2;
        }
        else if (0xE0 == (leadByte & 0xF0))
        {
            codePoint = leadByte & 0x0F;
            minCodePoint = 0x800;
            length = 3;
        }
        else if (0xF0 == (leadByte & 0xF8))
        {
            codePoint = leadByte & 0x07;
            minCodePoint = 0x10000;
            length = 4;
        }
        else
        {
            return false;
        }

        if (length > nBytes - iByte)
            return false;

        for (std::size_t iContinuation = 1; iContinuation < length; ++iContinuation)
        {
            const unsigned char continuationByte(static_cast<unsigned char>(text[iByte + iContinuation]));

            if (0x80 != (continuationByte & 0xC0))
                return false;

            codePoint = (codePoint << 6) | (continuationByte & 0x3F);
        }

        if (codePoint < minCodePoint)
            return false;

        const bool isXmlCharacter(
            (0x9 == codePoint) || (0xA == codePoint) || (0xD == codePoint) || ((codePoint >= 0x20) && (codePoint <= 0xD7FF)) ||
            ((codePoint >= 0xE000) && (codePoint <= 0xFFFD)) || ((codePoint >= 0x10000) && (codePoint <= 0x10FFFF)));

        if (!isXmlCharacter)
            return false;

        iByte += length;
    }

    return true;
}

StatusCode XmlFileWriter::WriteText(const std::string &xmlKey, const std::string &text)
{
    if (!m_pCurrentXmlElement)
        return STATUS_CODE_FAILURE;

    if (!IsXmlName(xmlKey))
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "\"" + xmlKey + "\" cannot name an XML element");

    TiXmlElement *const pXmlElement(new TiXmlElement(xmlKey));
    TiXmlText *const pXmlText(new TiXmlText(text));

    // A reader drops a text of white space alone, but keeps it whole inside a CDATA section.
    bool isWhiteSpaceOnly(!text.empty());

    for (const char c : text)
    {
        if (!IsXmlWhiteSpace(c))
        {
            isWhiteSpaceOnly = false;
            break;
        }
    }

    pXmlText->SetCDATA(isWhiteSpaceOnly);
    pXmlElement->LinkEndChild(pXmlText);
    m_pCurrentXmlElement->LinkEndChild(pXmlElement);
    return STATUS_CODE_SUCCESS;
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const std::string &t)
{
    if (!m_pCurrentXmlElement)
        return STATUS_CODE_FAILURE;

    if (!CanBeCarriedByXml(t))
    {
        return this->Fail(STATUS_CODE_INVALID_PARAMETER, "the string for <" + xmlKey +
                                                             "> holds a zero byte, another character that XML 1.0 forbids, or "
                                                             "bytes that are not UTF-8, so XML cannot carry it");
    }

    return this->WriteText(xmlKey, TypeToString(t));
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const bool &t)
{
    return this->WriteText(xmlKey, t ? "true" : "false");
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const float &t)
{
    return this->WriteText(xmlKey, NumberToText(t));
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const int &t)
{
    return this->WriteText(xmlKey, NumberToText(t));
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const unsigned int &t)
{
    return this->WriteText(xmlKey, NumberToText(t));
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const unsigned long &t)
{
    return this->WriteText(xmlKey, NumberToText(t));
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const CartesianVector &t)
{
    return this->WriteText(xmlKey, NumberToText(t.GetX()) + " " + NumberToText(t.GetY()) + " " + NumberToText(t.GetZ()));
}

StatusCode XmlFileWriter::WriteAddress(const std::string &xmlKey, const void *const pAddress)
{
    const unsigned long address(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pAddress)));
    return this->WriteVariable(xmlKey, address);
}

StatusCode XmlFileWriter::WriteToFile(const std::string &text)
{
    if (m_hasFileFailed)
        return this->Fail(STATUS_CODE_FAILURE, "the file failed earlier");

    m_file.write(text.data(), static_cast<std::streamsize>(text.size()));
    m_file.flush();

    if (!m_file)
    {
        m_hasFileFailed = true;
        return this->Fail(STATUS_CODE_FAILURE, "writing to the file failed");
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileWriter::WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                            const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory)
{
    TiXmlElement *const pFormerXmlElement(m_pCurrentXmlElement);
    TiXmlElement eventElement("Event");
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    for (std::size_t iHit = 0; (STATUS_CODE_SUCCESS == statusCode) && (iHit < caloHitList.size()); ++iHit)
    {
        this->SetObjectInContext("calo hit", static_cast<unsigned int>(iHit + 1));
        statusCode = this->WriteCaloHit(eventElement, caloHitList[iHit], pCaloHitFactory);
    }

    for (std::size_t iTrack = 0; (STATUS_CODE_SUCCESS == statusCode) && (iTrack < trackList.size()); ++iTrack)
    {
        this->SetObjectInContext("track", static_cast<unsigned int>(iTrack + 1));
        statusCode = this->WriteTrack(eventElement, trackList[iTrack]);
    }

    for (std::size_t iMCParticle = 0; (STATUS_CODE_SUCCESS == statusCode) && (iMCParticle < mcParticleList.size()); ++iMCParticle)
    {
        this->SetObjectInContext("MC particle", static_cast<unsigned int>(iMCParticle + 1));
        statusCode = this->WriteMCParticle(eventElement, mcParticleList[iMCParticle]);
    }

    m_pCurrentXmlElement = pFormerXmlElement;

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    this->SetObjectInContext(nullptr, 0);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    eventElement.Accept(&printer);
    return this->WriteToFile(printer.Str());
}

StatusCode XmlFileWriter::WriteCaloHit(TiXmlElement &eventElement, const CaloHit *const pCaloHit,
                                       const CaloHitFactory *const pCaloHitFactory)
{
    const bool hasFactoryFields(IsCustomCaloHit(pCaloHit));

    if (hasFactoryFields && !pCaloHitFactory)
        return this->FailForMissingCaloHitFactory(pCaloHit);

    TiXmlElement *const pHitElement(new TiXmlElement("CaloHit"));
    eventElement.LinkEndChild(pHitElement);

    if (hasFactoryFields)
        pHitElement->SetAttribute("FactoryFields", "true");

    // The standard fields cannot fail: their keys and texts are the writer's own.
    m_pCurrentXmlElement = pHitElement;
    this->WriteVariable("PositionVector", pCaloHit->GetPositionVector());
    this->WriteVariable("ExpectedDirection", pCaloHit->GetExpectedDirection());
    this->WriteVariable("CellNormalVector", pCaloHit->GetCellNormalVector());
    this->WriteVariable("CellGeometry", static_cast<unsigned int>(pCaloHit->GetCellGeometry()));
    this->WriteVariable("CellSize0", pCaloHit->GetCellSize0());
    this->WriteVariable("CellSize1", pCaloHit->GetCellSize1());
    this->WriteVariable("CellThickness", pCaloHit->GetCellThickness());
    this->WriteVariable("NCellRadiationLengths", pCaloHit->GetNCellRadiationLengths());
    this->WriteVariable("NCellInteractionLengths", pCaloHit->GetNCellInteractionLengths());
    this->WriteVariable("Time", pCaloHit->GetTime());
    this->WriteVariable("InputEnergy", pCaloHit->GetInputEnergy());
    this->WriteVariable("MipEquivalentEnergy", pCaloHit->GetMipEquivalentEnergy());
    this->WriteVariable("ElectromagneticEnergy", pCaloHit->GetElectromagneticEnergy());
    this->WriteVariable("HadronicEnergy", pCaloHit->GetHadronicEnergy());
    this->WriteVariable("IsDigital", pCaloHit->IsDigital());
    this->WriteVariable("HitType", static_cast<unsigned int>(pCaloHit->GetHitType()));
    this->WriteVariable("HitRegion", static_cast<unsigned int>(pCaloHit->GetHitRegion()));
    this->WriteVariable("Layer", pCaloHit->GetLayer());
    this->WriteVariable("IsInOuterSamplingLayer", pCaloHit->IsInOuterSamplingLayer());
    this->WriteAddress("ParentAddress", pCaloHit->GetParentAddress());

    return hasFactoryFields ? this->WriteFactoryFields(*pCaloHitFactory, pCaloHit) : STATUS_CODE_SUCCESS;
}

StatusCode XmlFileWriter::WriteTrack(TiXmlElement &eventElement, const Track *const pTrack)
{
    TiXmlElement *const pTrackElement(new TiXmlElement("Track"));
    eventElement.LinkEndChild(pTrackElement);
    m_pCurrentXmlElement = pTrackElement;
    this->WriteVariable("D0", pTrack->GetD0());
    this->WriteVariable("Z0", pTrack->GetZ0());
    this->WriteVariable("ParticleId", pTrack->GetParticleId());
    this->WriteVariable("Charge", pTrack->GetCharge());
    this->WriteVariable("Mass", pTrack->GetMass());
    this->WriteVariable("MomentumAtDca", pTrack->GetMomentumAtDca());
    this->WriteVariable("PositionAtStart", pTrack->GetPositionAtStart());
    this->WriteVariable("PositionAtEnd", pTrack->GetPositionAtEnd());
    return this->WriteAddress("ParentAddress", pTrack->GetParentAddress());
}

StatusCode XmlFileWriter::WriteMCParticle(TiXmlElement &eventElement, const MCParticle *const pMCParticle)
{
    TiXmlElement *const pMCParticleElement(new TiXmlElement("MCParticle"));
    eventElement.LinkEndChild(pMCParticleElement);
    m_pCurrentXmlElement = pMCParticleElement;
    this->WriteVariable("Energy", pMCParticle->GetEnergy());
    this->WriteVariable("Momentum", pMCParticle->GetMomentum());
    this->WriteVariable("Vertex", pMCParticle->GetVertex());
    this->WriteVariable("Endpoint", pMCParticle->GetEndpoint());
    this->WriteVariable("ParticleId", pMCParticle->GetParticleId());
    return this->WriteAddress("ParentAddress", pMCParticle->GetParentAddress());
}

StatusCode XmlFileWriter::CloseFile()
{
    const StatusCode statusCode(this->WriteToFile("</" + XML_ROOT_ELEMENT_NAME + ">\n"));
    m_file.close();

    if ((STATUS_CODE_SUCCESS == statusCode) && m_file.fail())
        return this->Fail(STATUS_CODE_FAILURE, "closing the file failed");

    return statusCode;
}

} // namespace kestova
