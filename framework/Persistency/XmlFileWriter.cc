/*
 * Event content is turned into XML text and sent to a buffered output. The constructor opens the
 * file and writes the XML header with the root start tag, each event adds one Event element, and
 * CloseFile writes the root end tag. Fields known to the writer are formatted straight into the
 * output buffer. Fields added by a calo hit factory instead arrive through WriteVariable and
 * WriteText, which build TinyXML nodes under m_pCurrentXmlElement, and these are then printed
 * behind the standard fields. That pointer is set only while a factory is filling a hit, so
 * WriteText fails at any other time.
 */
#include "Persistency/XmlFileWriter.h"

#include "BufferedFileOutput.h"
#include "Helpers/XmlHelper.h"
#include "Objects/CaloHit.h"
#include "Objects/MCParticle.h"
#include "Objects/Track.h"
#include "XmlNodePrinter.h"

#include <charconv>
#include <cstdint>
#include <cstring>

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

        // The position matters for digits, '-' and '.': "x-1" passes, while "-x" and "1x" are
        // refused at index 0.
        if (!isLetter && ((0 == iChar) || !isOther))
            return false;
    }

    return true;
}

bool IsXmlWhiteSpace(const char c)
{
    return (' ' == c) || ('\t' == c) || ('\n' == c) || ('\r' == c);
}

// Without a format argument, to_chars gives the shortest text that reads back to the same
// floating-point value, whatever the locale. It adds no terminating zero, so the end of the string
// comes from result.ptr.
template <typename T>
std::string NumberToText(const T t)
{
    char buffer[64];
    const std::to_chars_result result(std::to_chars(buffer, buffer + sizeof(buffer), t));
    return std::string(buffer, result.ptr);
}

// The writer's own fields are written straight into the file's block: their names are its own and their texts are
// numbers, which need no escaping. The text of a hit, a track or an MC particle is far below this size.
const std::size_t MAX_OBJECT_TEXT_SIZE(4096);

// N includes the literal's terminating zero, which must not reach the file: for "true" N is 5 and
// four bytes are copied. Like the other Append helpers, it returns the position after the last
// byte written and leaves it to the caller to have reserved enough room.
template <std::size_t N>
char *AppendLiteral(char *const pText, const char (&literal)[N])
{
    std::memcpy(pText, literal, N - 1);
    return pText + N - 1;
}

char *AppendNumber(char *const pText, const float value)
{
    // The 32 is a limit per number, not a test of the space left in the block. The shortest text
    // of a float fits well within it.
    return std::to_chars(pText, pText + 32, value).ptr;
}

// Takes the integer types. For bool and CartesianVector the non-template overloads below win,
// because overload resolution prefers them to a template that matches equally well.
template <typename T>
char *AppendNumber(char *const pText, const T value)
{
    return std::to_chars(pText, pText + 32, value).ptr;
}

char *AppendNumber(char *const pText, const bool value)
{
    return value ? AppendLiteral(pText, "true") : AppendLiteral(pText, "false");
}

// The three components are separated by single spaces, for example "1 0 -2.5", the same form that
// WriteVariable gives a vector.
char *AppendNumber(char *pText, const CartesianVector &vector)
{
    pText = AppendNumber(pText, vector.GetX());
    *pText++ = ' ';
    pText = AppendNumber(pText, vector.GetY());
    *pText++ = ' ';
    return AppendNumber(pText, vector.GetZ());
}

/// "        <Name>value</Name>" and a line break: a field of an object, as the printer of a tree lays it out.
template <std::size_t N, typename T>
char *AppendField(char *pText, const char (&name)[N], const T &value)
{
    // A Layer of 7 becomes "        <Layer>7</Layer>" plus a line break, 25 bytes in all. The name
    // is copied twice, so a long name counts double towards the size of the object's text.
    pText = AppendLiteral(pText, "        <");
    pText = AppendLiteral(pText, name);
    *pText++ = '>';
    pText = AppendNumber(pText, value);
    pText = AppendLiteral(pText, "</");
    pText = AppendLiteral(pText, name);
    return AppendLiteral(pText, ">\n");
}

// Only the value of the pointer is used, written later as a decimal number; the memory behind it
// is not read.
unsigned long AddressNumber(const void *const pAddress)
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pAddress));
}

// Shared by both paths of WriteCaloHit, so that hits with and without factory fields have the same
// standard fields in the same order. The caller reserves the room and writes the enclosing tags.
char *AppendCaloHitFields(char *pText, const CaloHit &caloHit)
{
    pText = AppendField(pText, "PositionVector", caloHit.GetPositionVector());
    pText = AppendField(pText, "ExpectedDirection", caloHit.GetExpectedDirection());
    pText = AppendField(pText, "CellNormalVector", caloHit.GetCellNormalVector());
    // The cast puts a plain number into the file, here and for HitType and HitRegion. Renumbering
    // the values behind them would change the meaning of files already written.
    pText = AppendField(pText, "CellGeometry", static_cast<unsigned int>(caloHit.GetCellGeometry()));
    pText = AppendField(pText, "CellSize0", caloHit.GetCellSize0());
    pText = AppendField(pText, "CellSize1", caloHit.GetCellSize1());
    pText = AppendField(pText, "CellThickness", caloHit.GetCellThickness());
    pText = AppendField(pText, "NCellRadiationLengths", caloHit.GetNCellRadiationLengths());
    pText = AppendField(pText, "NCellInteractionLengths", caloHit.GetNCellInteractionLengths());
    pText = AppendField(pText, "Time", caloHit.GetTime());
    pText = AppendField(pText, "InputEnergy", caloHit.GetInputEnergy());
    pText = AppendField(pText, "MipEquivalentEnergy", caloHit.GetMipEquivalentEnergy());
    pText = AppendField(pText, "ElectromagneticEnergy", caloHit.GetElectromagneticEnergy());
    pText = AppendField(pText, "HadronicEnergy", caloHit.GetHadronicEnergy());
    pText = AppendField(pText, "IsDigital", caloHit.IsDigital());
    pText = AppendField(pText, "HitType", static_cast<unsigned int>(caloHit.GetHitType()));
    pText = AppendField(pText, "HitRegion", static_cast<unsigned int>(caloHit.GetHitRegion()));
    pText = AppendField(pText, "Layer", caloHit.GetLayer());
    pText = AppendField(pText, "IsInOuterSamplingLayer", caloHit.IsInOuterSamplingLayer());
    return AppendField(pText, "ParentAddress", AddressNumber(caloHit.GetParentAddress()));
}

} // namespace

XmlFileWriter::XmlFileWriter(const std::string &fileName) : FileWriter(fileName, XML), m_pCurrentXmlElement(nullptr)
{
    this->SetOpenStatus(this->OpenFile());

    // After a failed opening the failure status is kept and no header is written.
    if (STATUS_CODE_SUCCESS != this->GetOpenStatus())
        return;

    const std::string header("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<" + XML_ROOT_ELEMENT_NAME + " version=\"" +
                             std::to_string(FILE_FORMAT_VERSION) + "\">\n");
    // The result of writing the header replaces the open status, so a file that opened but could
    // not take its header counts as not open.
    this->SetOpenStatus(this->WriteToFile(header.data(), header.size()));
}

XmlFileWriter::~XmlFileWriter()
{
    // Closing has to happen while this class still exists: from a base class destructor, a virtual
    // call would no longer reach the CloseFile defined here, and the root end tag would be
    // missing.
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

        // For a single byte minCodePoint stays 0, since no shorter encoding exists.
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
            // Reached by a continuation byte without a lead byte, 0x80 to 0xBF, and by 0xF8 and
            // above, which start no UTF-8 sequence.
            return false;
        }

        // Keeps the next loop from reading past the end when the last character is cut off. The
        // subtraction cannot wrap, because iByte is below nBytes here.
        if (length > nBytes - iByte)
            return false;

        for (std::size_t iContinuation = 1; iContinuation < length; ++iContinuation)
        {
            const unsigned char continuationByte(static_cast<unsigned char>(text[iByte + iContinuation]));

            if (0x80 != (continuationByte & 0xC0))
                return false;

            // Each continuation byte adds six bits. For the bytes C3 A9, the lead gives 0x03, the
            // shift makes 0xC0, and adding 0x29 gives 0xE9.
            codePoint = (codePoint << 6) | (continuationByte & 0x3F);
        }

        // Refuses overlong forms. C0 80 decodes to 0, below the minimum of 0x80 for two bytes, so
        // a zero character cannot slip in that way.
        if (codePoint < minCodePoint)
            return false;

        // The gaps leave out the control characters other than tab, line feed and carriage return,
        // the surrogates 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF. The upper bound refuses F4 90 80
        // 80, which decodes to 0x110000.
        const bool isXmlCharacter(
            (0x9 == codePoint) || (0xA == codePoint) || (0xD == codePoint) || ((codePoint >= 0x20) && (codePoint <= 0xD7FF)) ||
            ((codePoint >= 0xE000) && (codePoint <= 0xFFFD)) || ((codePoint >= 0x10000) && (codePoint <= 0x10FFFF)));

        if (!isXmlCharacter)
            return false;

        iByte += length;
    }

    return true;
}

// Common end of the WriteVariable overloads: adds one child element holding the text to the
// current element. Both checks come before the allocations, so a refused key leaves nothing to
// free.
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

    // An empty text stays an ordinary text node, because the flag starts as false for it. A text
    // of two spaces goes into a CDATA section, while one with a single visible character does not.
    pXmlText->SetCDATA(isWhiteSpaceOnly);
    // LinkEndChild hands ownership to the parent, so both nodes are freed together with the
    // element the factory is filling.
    pXmlElement->LinkEndChild(pXmlText);
    m_pCurrentXmlElement->LinkEndChild(pXmlElement);
    return STATUS_CODE_SUCCESS;
}

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const std::string &t)
{
    // Tested here as well as in WriteText, so that a call without a current element returns the
    // plain failure before the text is examined.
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

// This and the integer versions use the same to_chars conversion as AppendNumber, so a number from
// a factory looks the same as one in a standard field.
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

// Writes hits, then tracks, then MC particles. Only a hit can end the event early, since only hits
// depend on a factory. The text appended before such a failure is not taken back here.
StatusCode XmlFileWriter::WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList,
                                            const MCParticleList &mcParticleList, const CaloHitFactory *const pCaloHitFactory)
{
    BufferedFileOutput &output(this->GetOutput());

    if (caloHitList.empty() && trackList.empty() && mcParticleList.empty())
    {
        // The second argument is the byte count of the literal, line break included, and must
        // change with it; the same holds for the 8 and the 9 below.
        output.Append("<Event />\n", 10);
        return STATUS_CODE_SUCCESS;
    }

    output.Append("<Event>\n", 8);

    for (std::size_t iHit = 0; iHit < caloHitList.size(); ++iHit)
    {
        // Hits are counted from one, so index 0 is reported as calo hit 1. On failure the context
        // is left pointing at the hit concerned.
        this->SetObjectInContext("calo hit", static_cast<unsigned int>(iHit + 1));
        const StatusCode statusCode(this->WriteCaloHit(caloHitList[iHit], pCaloHitFactory));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    // Cleared so that a later problem is not attributed to the last hit.
    this->SetObjectInContext(nullptr, 0);

    for (const Track *const pTrack : trackList)
        this->WriteTrack(pTrack);

    for (const MCParticle *const pMCParticle : mcParticleList)
        this->WriteMCParticle(pMCParticle);

    output.Append("</Event>\n", 9);
    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileWriter::WriteCaloHit(const CaloHit *const pCaloHit, const CaloHitFactory *const pCaloHitFactory)
{
    const bool hasFactoryFields(IsCustomCaloHit(pCaloHit));

    if (!hasFactoryFields)
    {
        // The text is built in place: GetRoom gives the position to write at, and Advance then
        // takes the number of bytes actually used.
        char *const pStart(this->GetOutput().GetRoom(MAX_OBJECT_TEXT_SIZE));
        char *pText(AppendLiteral(pStart, "    <CaloHit>\n"));
        pText = AppendCaloHitFields(pText, *pCaloHit);
        this->GetOutput().Advance(static_cast<std::size_t>(AppendLiteral(pText, "    </CaloHit>\n") - pStart));
        return STATUS_CODE_SUCCESS;
    }

    if (!pCaloHitFactory)
        return this->FailForMissingCaloHitFactory(pCaloHit);

    // The factory fills an element of the hit's own, whose start tag it may give attributes; its children follow the
    // standard fields, as they would in a tree of the whole hit.
    TiXmlElement hitElement("CaloHit");
    // Set before the factory runs, so the start tag tells a reader that more than the standard
    // fields follow.
    hitElement.SetAttribute("FactoryFields", "true");
    TiXmlElement *const pFormerXmlElement(m_pCurrentXmlElement);
    m_pCurrentXmlElement = &hitElement;
    const StatusCode statusCode(this->WriteFactoryFields(*pCaloHitFactory, pCaloHit));
    // hitElement lives on the stack, so the former pointer is put back before the status is
    // examined; otherwise the early return would leave the member pointing at a destroyed element.
    m_pCurrentXmlElement = pFormerXmlElement;

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The string is a member reused from hit to hit, and both the printing and the += only add to
    // it, so it has to be emptied first.
    m_factoryText.clear();
    XmlNodePrinter::AppendStartTag(hitElement, 1, m_factoryText);
    m_factoryText += '\n';
    // The start tag must be in the output before the fields, which are written directly behind it.
    this->GetOutput().Append(m_factoryText);
    char *const pStart(this->GetOutput().GetRoom(MAX_OBJECT_TEXT_SIZE));
    this->GetOutput().Advance(static_cast<std::size_t>(AppendCaloHitFields(pStart, *pCaloHit) - pStart));

    // Emptied again because the start tag has already gone out and would otherwise appear a second
    // time.
    m_factoryText.clear();
    XmlNodePrinter printer(m_factoryText, 2);

    // Prints the children alone, not hitElement itself, whose tags are written by hand around the
    // standard fields. If the factory added none, only the end tag remains to be appended.
    for (const TiXmlNode *pXmlNode = hitElement.FirstChild(); pXmlNode; pXmlNode = pXmlNode->NextSibling())
        pXmlNode->Accept(&printer);

    m_factoryText += "    </CaloHit>\n";
    this->GetOutput().Append(m_factoryText);
    return STATUS_CODE_SUCCESS;
}

// Same in-place method as a hit without factory fields. The length is the end returned by the last
// AppendLiteral minus pStart, so the closing tag is included.
void XmlFileWriter::WriteTrack(const Track *const pTrack)
{
    char *const pStart(this->GetOutput().GetRoom(MAX_OBJECT_TEXT_SIZE));
    char *pText(AppendLiteral(pStart, "    <Track>\n"));
    pText = AppendField(pText, "D0", pTrack->GetD0());
    pText = AppendField(pText, "Z0", pTrack->GetZ0());
    pText = AppendField(pText, "ParticleId", pTrack->GetParticleId());
    pText = AppendField(pText, "Charge", pTrack->GetCharge());
    pText = AppendField(pText, "Mass", pTrack->GetMass());
    pText = AppendField(pText, "MomentumAtDca", pTrack->GetMomentumAtDca());
    pText = AppendField(pText, "PositionAtStart", pTrack->GetPositionAtStart());
    pText = AppendField(pText, "PositionAtEnd", pTrack->GetPositionAtEnd());
    pText = AppendField(pText, "ParentAddress", AddressNumber(pTrack->GetParentAddress()));
    this->GetOutput().Advance(static_cast<std::size_t>(AppendLiteral(pText, "    </Track>\n") - pStart));
}

void XmlFileWriter::WriteMCParticle(const MCParticle *const pMCParticle)
{
    char *const pStart(this->GetOutput().GetRoom(MAX_OBJECT_TEXT_SIZE));
    char *pText(AppendLiteral(pStart, "    <MCParticle>\n"));
    pText = AppendField(pText, "Energy", pMCParticle->GetEnergy());
    pText = AppendField(pText, "Momentum", pMCParticle->GetMomentum());
    pText = AppendField(pText, "Vertex", pMCParticle->GetVertex());
    pText = AppendField(pText, "Endpoint", pMCParticle->GetEndpoint());
    pText = AppendField(pText, "ParticleId", pMCParticle->GetParticleId());
    pText = AppendField(pText, "ParentAddress", AddressNumber(pMCParticle->GetParentAddress()));
    this->GetOutput().Advance(static_cast<std::size_t>(AppendLiteral(pText, "    </MCParticle>\n") - pStart));
}

// Ends the root element begun in the constructor; without this tag the document would not be
// well-formed.
StatusCode XmlFileWriter::CloseFile()
{
    this->GetOutput().Append("</" + XML_ROOT_ELEMENT_NAME + ">\n");
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
