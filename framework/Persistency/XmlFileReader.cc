#include "Persistency/XmlFileReader.h"

#include "BufferedFileInput.h"
#include "Configuration/XmlLimits.h"
#include "XmlObjectFields.h"
#include "Configuration/XmlParsing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#define KESTOVA_PASS_ON_FAILURE(Command)                                                                                         \
    do                                                                                                                           \
    {                                                                                                                            \
        const StatusCode passedStatusCode(Command);                                                                              \
        if (STATUS_CODE_SUCCESS != passedStatusCode)                                                                             \
            return passedStatusCode;                                                                                             \
    } while (false)

namespace kestova
{

namespace
{

/// How far into a file the root element's start tag must have begun and ended.
const std::size_t MAX_HEADER_SIZE(4096);

const std::string EVENT_ELEMENT_NAME("Event");

/// The standard fields of each kind of object, in the order in which the writer writes them.
const std::vector<std::string> CALO_HIT_FIELD_NAMES{"PositionVector",
                                                    "ExpectedDirection",
                                                    "CellNormalVector",
                                                    "CellGeometry",
                                                    "CellSize0",
                                                    "CellSize1",
                                                    "CellThickness",
                                                    "NCellRadiationLengths",
                                                    "NCellInteractionLengths",
                                                    "Time",
                                                    "InputEnergy",
                                                    "MipEquivalentEnergy",
                                                    "ElectromagneticEnergy",
                                                    "HadronicEnergy",
                                                    "IsDigital",
                                                    "HitType",
                                                    "HitRegion",
                                                    "Layer",
                                                    "IsInOuterSamplingLayer",
                                                    "ParentAddress"};
const std::vector<std::string> TRACK_FIELD_NAMES{
    "D0", "Z0", "ParticleId", "Charge", "Mass", "MomentumAtDca", "PositionAtStart", "PositionAtEnd", "ParentAddress"};
const std::vector<std::string> MC_PARTICLE_FIELD_NAMES{"Energy", "Momentum", "Vertex", "Endpoint", "ParticleId", "ParentAddress"};

bool IsXmlWhiteSpace(const char c)
{
    return (' ' == c) || ('\t' == c) || ('\n' == c) || ('\r' == c);
}

std::string_view Trim(const std::string_view text)
{
    std::size_t begin(0), end(text.size());

    while ((begin < end) && IsXmlWhiteSpace(text[begin]))
        ++begin;

    while ((end > begin) && IsXmlWhiteSpace(text[end - 1]))
        --end;

    return text.substr(begin, end - begin);
}

template <typename T>
bool TextToNumber(const std::string_view text, T &t)
{
    T value{};
    const char *const pEnd(text.data() + text.size());
    const std::from_chars_result result(std::from_chars(text.data(), pEnd, value));

    if (text.empty() || (std::errc() != result.ec) || (pEnd != result.ptr))
        return false;

    t = value;
    return true;
}

/// The name of the tag that starts at tagText[0] ('<'), without a leading '/'.
std::string GetTagName(const std::string &tagText, const std::size_t tagStart)
{
    std::size_t nameStart(tagStart + 1);

    if ((nameStart < tagText.size()) && ('/' == tagText[nameStart]))
        ++nameStart;

    std::size_t nameEnd(nameStart);

    while ((nameEnd < tagText.size()) && !IsXmlWhiteSpace(tagText[nameEnd]) && ('/' != tagText[nameEnd]) &&
           ('>' != tagText[nameEnd]))
        ++nameEnd;

    return tagText.substr(nameStart, nameEnd - nameStart);
}

template <typename T>
T MakeDefault()
{
    return T();
}

template <>
CartesianVector MakeDefault<CartesianVector>()
{
    return CartesianVector(0.f, 0.f, 0.f);
}

/// The value of a field's text: a string as it stands, a number or a bool between white space.
bool ConvertText(const std::string_view text, std::string &t)
{
    t.assign(text);
    return true;
}

bool ConvertText(const std::string_view text, bool &t)
{
    const std::string_view trimmed(Trim(text));

    if (("true" == trimmed) || ("1" == trimmed))
    {
        t = true;
    }
    else if (("false" == trimmed) || ("0" == trimmed))
    {
        t = false;
    }
    else
    {
        return false;
    }

    return true;
}

template <typename T>
bool ConvertText(const std::string_view text, T &t)
{
    return TextToNumber(Trim(text), t);
}

bool ConvertText(const std::string_view text, CartesianVector &t)
{
    float components[3] = {0.f, 0.f, 0.f};
    std::size_t position(0);

    for (float &component : components)
    {
        while ((position < text.size()) && IsXmlWhiteSpace(text[position]))
            ++position;

        std::size_t end(position);

        while ((end < text.size()) && !IsXmlWhiteSpace(text[end]))
            ++end;

        if (!TextToNumber(text.substr(position, end - position), component))
            return false;

        position = end;
    }

    if (!Trim(text.substr(position)).empty())
        return false;

    t = CartesianVector(components[0], components[1], components[2]);
    return true;
}

} // namespace

XmlFileReader::XmlFileReader(const std::string &fileName) :
    FileReader(fileName, XML),
    m_fileSize(0),
    m_position(0),
    m_eventLine(0),
    m_pObjectFields(std::make_unique<XmlObjectFields>()),
    m_pCurrentXmlElement(nullptr),
    m_isRootClosed(false)
{
    const StatusCode openStatusCode(this->OpenFile(m_fileSize));

    if (STATUS_CODE_SUCCESS != openStatusCode)
    {
        this->SetOpenStatus(openStatusCode);
        return;
    }

    this->SetOpenStatus(this->ReadHeader());
}

XmlFileReader::~XmlFileReader() = default;

StatusCode XmlFileReader::ReadHeader()
{
    const std::size_t headerSize(static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize, MAX_HEADER_SIZE)));

    if (!this->GetInput().Load(0, headerSize) || !this->GetInput().Holds(0, headerSize))
        return this->Fail(STATUS_CODE_FAILURE, "cannot be read");

    const std::string start(this->GetInput().GetBytes(0), headerSize);

    // A file shorter than the limit ends before what is looked for; a longer one holds it too late.
    const bool isWholeFile(start.size() == m_fileSize);
    const std::string withinLimit(" within its first " + std::to_string(MAX_HEADER_SIZE) + " bytes");

    if (0 == start.compare(0, BINARY_FORMAT_TAG.size(), BINARY_FORMAT_TAG))
        return this->Fail(STATUS_CODE_FAILURE,
                          "is not an XML event file: it is a binary event file (read with BinaryFileReader)");

    std::size_t position((0 == start.compare(0, 3, "\xEF\xBB\xBF")) ? 3 : 0);
    std::size_t tagStart(std::string::npos);

    while (std::string::npos == tagStart)
    {
        while ((position < start.size()) && IsXmlWhiteSpace(start[position]))
            ++position;

        if ((position >= start.size()) || ('<' != start[position]))
        {
            if (0 == position)
                return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: it is not XML");

            if (isWholeFile && (position >= start.size()))
                return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: the file ends before its root element");

            return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: no root element begins" + withinLimit);
        }

        std::string closing;

        if (0 == start.compare(position, 2, "<?"))
        {
            closing = "?>";
        }
        else if (0 == start.compare(position, 4, "<!--"))
        {
            closing = "-->";
        }
        else if (0 == start.compare(position, 2, "<!"))
        {
            closing = ">";
        }
        else
        {
            tagStart = position;
            break;
        }

        const std::size_t closingPosition(start.find(closing, position));

        if (std::string::npos == closingPosition)
            return this->Fail(STATUS_CODE_FAILURE, isWholeFile
                                                       ? "is not an XML event file: the file ends inside its prolog"
                                                       : "is not an XML event file: its prolog does not end" + withinLimit);

        position = closingPosition + closing.size();
    }

    const std::string rootName(GetTagName(start, tagStart));

    if (XML_ROOT_ELEMENT_NAME != rootName)
        return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: its root element is <" + rootName + ">, not <" +
                                                   XML_ROOT_ELEMENT_NAME + ">");

    const std::size_t tagEnd(start.find('>', tagStart));

    if (std::string::npos == tagEnd)
        return this->Fail(STATUS_CODE_FAILURE, isWholeFile ? "the file ends inside the start tag of its root element"
                                                           : "the start tag of its root element does not end" + withinLimit);

    const std::string rootTag(start.substr(tagStart, tagEnd + 1 - tagStart));
    m_isRootClosed = ('/' == start[tagEnd - 1]);

    TiXmlDocument document;
    {
        const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
        document.Parse((m_isRootClosed ? rootTag : rootTag + "</" + XML_ROOT_ELEMENT_NAME + ">").c_str(), nullptr,
                       TIXML_ENCODING_UTF8);
    }

    if (document.Error() || !document.RootElement())
        return this->Fail(STATUS_CODE_FAILURE,
                          "the start tag of its root element is not well-formed XML (" + std::string(document.ErrorDesc()) + ")");

    const char *const pVersion(document.RootElement()->Attribute("version"));

    if (!pVersion)
        return this->Fail(STATUS_CODE_FAILURE, "its root element records no format version");

    unsigned int version(0);

    if (!TextToNumber(std::string(pVersion), version) || (FILE_FORMAT_VERSION != version))
    {
        return this->Fail(STATUS_CODE_FAILURE, "is an XML event file of format version " + std::string(pVersion) +
                                                   ", but this reader reads version " + std::to_string(FILE_FORMAT_VERSION));
    }

    m_position = tagEnd + 1;
    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileReader::ReadPiece(const bool isWholeElement, std::string_view &text, XmlPiece &piece, std::string &breach)
{
    BufferedFileInput &input(this->GetInput());
    std::size_t nWanted(1);

    while (true)
    {
        if (!input.Load(m_position, nWanted))
            return this->Fail(STATUS_CODE_FAILURE, "reading failed at byte offset " + std::to_string(m_position));

        text = std::string_view(input.GetBytes(m_position), input.GetSizeFrom(m_position));

        if (text.empty())
        {
            piece = XmlPiece();
            return STATUS_CODE_SUCCESS;
        }

        piece = ReadXmlPiece(text, 0);

        if (isWholeElement && ((XmlPiece::START_TAG == piece.m_kind) || (XmlPiece::EMPTY_ELEMENT_TAG == piece.m_kind)))
        {
            piece.m_isComplete = FindXmlElementEnd(text, 1, m_eventLine, piece.m_end, breach);

            if (!breach.empty())
                return STATUS_CODE_SUCCESS;
        }

        if (piece.m_isComplete || input.ReachesEndOfFile())
        {
            text = text.substr(0, piece.m_end);
            return STATUS_CODE_SUCCESS;
        }

        // The window doubles, so that the piece is walked again only as often as that.
        nWanted = std::max(2 * text.size(), text.size() + BufferedFileInput::BLOCK_SIZE);
    }
}

void XmlFileReader::Skip(const std::string_view text)
{
    m_position += text.size();
    m_eventLine += static_cast<unsigned int>(std::count(text.begin(), text.end(), '\n'));
}

StatusCode XmlFileReader::FindEventStart(bool &isFileAtEnd)
{
    isFileAtEnd = false;
    std::string breach;

    while (true)
    {
        std::string_view text;
        XmlPiece piece;
        KESTOVA_PASS_ON_FAILURE(this->ReadPiece(false, text, piece, breach));
        const std::uint64_t pieceStart(m_position);

        if (text.empty())
        {
            isFileAtEnd = true;
            return STATUS_CODE_SUCCESS;
        }

        if (XmlPiece::TEXT == piece.m_kind)
        {
            const std::size_t nWhiteSpace(std::min(text.size(), text.find_first_not_of(" \t\n\r")));
            m_position += nWhiteSpace;

            if (nWhiteSpace < text.size())
                return this->Fail(STATUS_CODE_FAILURE,
                                  "the file holds no element at byte offset " + std::to_string(m_position) + " (damaged file)");

            continue;
        }

        if (!piece.m_isComplete)
        {
            return this->Fail(STATUS_CODE_FAILURE, (0 == text.compare(0, 4, "<!--"))
                                                       ? std::string("the file is cut inside a comment")
                                                       : "the file holds no element at byte offset " +
                                                             std::to_string(pieceStart) + " (it is cut short)");
        }

        if (0 == text.compare(0, 4, "<!--"))
        {
            m_position += text.size();
            continue;
        }

        const std::string tagName(GetTagName(std::string(text.substr(0, std::min<std::size_t>(text.size(), 256))), 0));

        if (XmlPiece::END_TAG == piece.m_kind)
        {
            if (XML_ROOT_ELEMENT_NAME != tagName)
                return this->Fail(STATUS_CODE_FAILURE, "the closing tag </" + tagName + "> at byte offset " +
                                                           std::to_string(pieceStart) + " closes no element");

            m_position += text.size();
            m_isRootClosed = true;
            isFileAtEnd = true;
            return STATUS_CODE_SUCCESS;
        }

        if (EVENT_ELEMENT_NAME != tagName)
        {
            return this->Fail(STATUS_CODE_FAILURE, "the file holds <" + tagName + "> at byte offset " +
                                                       std::to_string(pieceStart) + " where an <" + EVENT_ELEMENT_NAME +
                                                       "> element should begin");
        }

        return STATUS_CODE_SUCCESS;
    }
}

StatusCode XmlFileReader::CheckEventText(const std::string_view text, const std::string &breach)
{
    if (!breach.empty())
        return this->Fail(STATUS_CODE_FAILURE, "the event is not usable XML: " + breach + " of the event (damaged file)");

    // The parser stops at a zero byte, which would hide what follows it.
    if (std::string_view::npos != text.find('\0'))
        return this->Fail(STATUS_CODE_FAILURE, "the event holds a zero byte (damaged file)");

    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileReader::ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    if (m_isRootClosed)
        return STATUS_CODE_NOT_FOUND;

    bool isFileAtEnd(false);
    KESTOVA_PASS_ON_FAILURE(this->FindEventStart(isFileAtEnd));

    if (isFileAtEnd)
        return STATUS_CODE_NOT_FOUND;

    // The event is read piece by piece, each object's element parsed on its own: never more of it is held at once.
    const std::uint64_t eventStart(m_position);
    m_eventLine = 1;
    std::string_view text;
    XmlPiece piece;
    std::string breach;
    KESTOVA_PASS_ON_FAILURE(this->ReadPiece(false, text, piece, breach));

    if (piece.m_nAttributes > MAX_XML_ATTRIBUTES)
        breach = "an element has more than " + std::to_string(MAX_XML_ATTRIBUTES) + " attributes at line 1";

    KESTOVA_PASS_ON_FAILURE(this->CheckEventText(text, breach));

    if (!piece.m_isComplete)
        return this->FailForCutEvent(eventStart);

    const bool isEmptyEvent(XmlPiece::EMPTY_ELEMENT_TAG == piece.m_kind);
    {
        // The start tag alone, for what it may hold wrong.
        TiXmlDocument document;
        const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
        document.Parse((std::string(text) + (isEmptyEvent ? "" : "</" + EVENT_ELEMENT_NAME + ">")).c_str(), nullptr,
                       TIXML_ENCODING_UTF8);

        if (document.Error() || !document.RootElement())
            return this->Fail(STATUS_CODE_FAILURE, "the event is not well-formed XML (" + std::string(document.ErrorDesc()) +
                                                       ", line 1 of the event)");
    }

    this->Skip(text);

    if (isEmptyEvent)
        return STATUS_CODE_SUCCESS;

    const TiXmlElement *const pFormerXmlElement(m_pCurrentXmlElement);
    unsigned int nCaloHits(0), nTracks(0), nMCParticles(0);
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    while (STATUS_CODE_SUCCESS == statusCode)
    {
        this->SetObjectInContext(nullptr, 0);
        breach.clear();
        KESTOVA_PASS_ON_FAILURE(this->ReadPiece(true, text, piece, breach));
        KESTOVA_PASS_ON_FAILURE(this->CheckEventText(text, breach));

        if (!piece.m_isComplete)
            return this->FailForCutEvent(eventStart);

        if (XmlPiece::END_TAG == piece.m_kind)
        {
            const std::string tagName(GetTagName(std::string(text), 0));

            if (EVENT_ELEMENT_NAME != tagName)
                return this->Fail(STATUS_CODE_FAILURE, "the event is not well-formed XML (the end tag </" + tagName +
                                                           "> closes no element, line " + std::to_string(m_eventLine) +
                                                           " of the event)");

            this->Skip(text);
            break;
        }

        if ((XmlPiece::TEXT == piece.m_kind) || (XmlPiece::OTHER_MARKUP == piece.m_kind))
        {
            this->Skip(text);
            continue;
        }

        const std::string elementName(GetTagName(std::string(text.substr(0, std::min<std::size_t>(text.size(), 256))), 0));

        if (("CaloHit" != elementName) && ("Track" != elementName) && ("MCParticle" != elementName))
            return this->Fail(STATUS_CODE_FAILURE, "the event holds an unknown element <" + elementName + ">");

        const bool isCaloHit("CaloHit" == elementName), isTrack("Track" == elementName);
        std::string errorDescription;
        int errorLine(0);

        if (!m_pObjectFields->Read(this->GetInput().GetBytes(m_position), text.size(),
                                   isCaloHit ? CALO_HIT_FIELD_NAMES : (isTrack ? TRACK_FIELD_NAMES : MC_PARTICLE_FIELD_NAMES),
                                   errorDescription, errorLine))
        {
            return this->Fail(STATUS_CODE_FAILURE, "the event is not well-formed XML (" + errorDescription + ", line " +
                                                       std::to_string(m_eventLine + errorLine - 1) + " of the event)");
        }

        this->Skip(text);
        m_pCurrentXmlElement = &m_pObjectFields->GetElement();

        if (isCaloHit)
        {
            this->SetObjectInContext("calo hit", ++nCaloHits);
            statusCode = this->ReadCaloHit(kestova, pCaloHitFactory);
        }
        else if (isTrack)
        {
            this->SetObjectInContext("track", ++nTracks);
            statusCode = this->ReadTrack(kestova);
        }
        else
        {
            this->SetObjectInContext("MC particle", ++nMCParticles);
            statusCode = this->ReadMCParticle(kestova);
        }
    }

    m_pCurrentXmlElement = pFormerXmlElement;

    if (STATUS_CODE_SUCCESS == statusCode)
        this->SetObjectInContext(nullptr, 0);

    return statusCode;
}

StatusCode XmlFileReader::FailForCutEvent(const std::uint64_t eventStart)
{
    this->SetObjectInContext(nullptr, 0);
    return this->Fail(STATUS_CODE_FAILURE,
                      "the file is cut inside the event that begins at byte offset " + std::to_string(eventStart));
}

StatusCode XmlFileReader::ReadCaloHit(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    const char *const pFactoryFields(m_pCurrentXmlElement->Attribute("FactoryFields"));
    const std::string factoryFields(pFactoryFields ? pFactoryFields : "false");

    if (("true" != factoryFields) && ("false" != factoryFields))
        return this->Fail(STATUS_CODE_FAILURE, "the attribute FactoryFields holds \"" + factoryFields + "\", not true or false");

    // Every standard field is read for every hit, so a record refilled from hit to hit holds nothing of the last.
    if ("false" == factoryFields)
    {
        KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(m_plainCaloHitParameters));
        return this->CreateCaloHit(kestova, m_plainCaloHitParameters, nullptr);
    }

    if (!pCaloHitFactory)
        return this->FailForMissingCaloHitFactory();

    if (!m_pFactoryCaloHitParameters || (pCaloHitFactory != m_pParametersFactory))
    {
        m_pFactoryCaloHitParameters.reset(pCaloHitFactory->NewParameters());
        m_pParametersFactory = pCaloHitFactory;
    }

    if (!m_pFactoryCaloHitParameters)
        return this->Fail(STATUS_CODE_FAILURE, "the hit factory gave no parameters record");

    object_creation::CaloHitParameters *const pParameters(m_pFactoryCaloHitParameters.get());
    KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(*pParameters));
    this->ClearLastErrorMessage();
    const StatusCode statusCode(pCaloHitFactory->Read(*pParameters, *this));

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        if (this->GetLastErrorMessage().empty())
        {
            return this->Fail(statusCode, "the hit factory's Read failed (" + StatusCodeToString(statusCode) +
                                              "; was the file written with another hit factory?)");
        }

        return statusCode;
    }

    return this->CreateCaloHit(kestova, *pParameters, pCaloHitFactory);
}

StatusCode XmlFileReader::ReadCaloHitFields(object_creation::CaloHitParameters &parameters)
{
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("PositionVector", parameters.m_positionVector));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("ExpectedDirection", parameters.m_expectedDirection));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("CellNormalVector", parameters.m_cellNormalVector));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration("CellGeometry", POINTING + 1, parameters.m_cellGeometry));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("CellSize0", parameters.m_cellSize0));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("CellSize1", parameters.m_cellSize1));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("CellThickness", parameters.m_cellThickness));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("NCellRadiationLengths", parameters.m_nCellRadiationLengths));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("NCellInteractionLengths", parameters.m_nCellInteractionLengths));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("Time", parameters.m_time));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("InputEnergy", parameters.m_inputEnergy));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("MipEquivalentEnergy", parameters.m_mipEquivalentEnergy));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("ElectromagneticEnergy", parameters.m_electromagneticEnergy));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("HadronicEnergy", parameters.m_hadronicEnergy));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<bool>("IsDigital", parameters.m_isDigital));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration("HitType", HIT_CUSTOM + 1, parameters.m_hitType));
    KESTOVA_PASS_ON_FAILURE(this->ReadEnumeration("HitRegion", SINGLE_REGION + 1, parameters.m_hitRegion));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<unsigned int>("Layer", parameters.m_layer));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<bool>("IsInOuterSamplingLayer", parameters.m_isInOuterSamplingLayer));
    return this->ReadAddress("ParentAddress", parameters.m_pParentAddress);
}

StatusCode XmlFileReader::ReadTrack(const Kestova &kestova)
{
    object_creation::TrackParameters parameters;
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("D0", parameters.m_d0));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("Z0", parameters.m_z0));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<int>("ParticleId", parameters.m_particleId));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<int>("Charge", parameters.m_charge));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("Mass", parameters.m_mass));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("MomentumAtDca", parameters.m_momentumAtDca));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("PositionAtStart", parameters.m_positionAtStart));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("PositionAtEnd", parameters.m_positionAtEnd));
    KESTOVA_PASS_ON_FAILURE(this->ReadAddress("ParentAddress", parameters.m_pParentAddress));
    return this->CreateTrack(kestova, parameters);
}

StatusCode XmlFileReader::ReadMCParticle(const Kestova &kestova)
{
    object_creation::MCParticleParameters parameters;
    KESTOVA_PASS_ON_FAILURE(this->ReadField<float>("Energy", parameters.m_energy));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("Momentum", parameters.m_momentum));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("Vertex", parameters.m_vertex));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("Endpoint", parameters.m_endpoint));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<int>("ParticleId", parameters.m_particleId));
    KESTOVA_PASS_ON_FAILURE(this->ReadAddress("ParentAddress", parameters.m_pParentAddress));
    return this->CreateMCParticle(kestova, parameters);
}

template <typename T>
StatusCode XmlFileReader::ReadRequiredVariable(const std::string &xmlKey, T &t)
{
    std::string_view text;

    if (!m_pObjectFields->GetText(xmlKey, text))
        return this->Fail(STATUS_CODE_FAILURE, "the field <" + xmlKey + "> is missing");

    if (!ConvertText(text, t))
        return this->Fail(STATUS_CODE_FAILURE,
                          "the field <" + xmlKey + "> holds \"" + std::string(text) + "\", which does not convert");

    return STATUS_CODE_SUCCESS;
}

template <typename T, typename INPUT>
StatusCode XmlFileReader::ReadField(const std::string &xmlKey, INPUT &input)
{
    T value(MakeDefault<T>());
    KESTOVA_PASS_ON_FAILURE(this->ReadRequiredVariable(xmlKey, value));
    input = value;
    return STATUS_CODE_SUCCESS;
}

template <typename ENUM>
StatusCode XmlFileReader::ReadEnumeration(const std::string &xmlKey, const unsigned int nEnumerators,
                                          KestovaInputType<ENUM> &value)
{
    unsigned int number(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadRequiredVariable(xmlKey, number));

    if (number >= nEnumerators)
    {
        return this->Fail(STATUS_CODE_FAILURE, "the field <" + xmlKey + "> holds " + std::to_string(number) + ", beyond its " +
                                                   std::to_string(nEnumerators) + " values");
    }

    value = static_cast<ENUM>(number);
    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileReader::ReadAddress(const std::string &xmlKey, InputAddress &address)
{
    unsigned long value(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadRequiredVariable(xmlKey, value));
    address = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(value));
    return STATUS_CODE_SUCCESS;
}

template <typename T>
StatusCode XmlFileReader::ReadCurrentVariable(const std::string &xmlKey, T &t)
{
    if (!m_pCurrentXmlElement)
        return STATUS_CODE_FAILURE;

    // Inside an object's reading, its element leaves out the fields taken from its text, which are looked at first.
    std::string_view text;

    if (m_pObjectFields->IsElement(m_pCurrentXmlElement))
    {
        if (!m_pObjectFields->GetText(xmlKey, text))
            return STATUS_CODE_NOT_FOUND;
    }
    else
    {
        if (!XmlObjectFields::GetElementText(*m_pCurrentXmlElement, xmlKey, m_currentText))
            return STATUS_CODE_NOT_FOUND;

        text = m_currentText;
    }

    T value(MakeDefault<T>());

    if (!ConvertText(text, value))
        return STATUS_CODE_FAILURE;

    t = std::move(value);
    return STATUS_CODE_SUCCESS;
}

#define KESTOVA_XML_READ_VARIABLE(Type)                                                                                          \
    template <>                                                                                                                  \
    StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, Type &t)                                                   \
    {                                                                                                                            \
        return this->ReadCurrentVariable(xmlKey, t);                                                                             \
    }

KESTOVA_XML_READ_VARIABLE(std::string)
KESTOVA_XML_READ_VARIABLE(bool)
KESTOVA_XML_READ_VARIABLE(float)
KESTOVA_XML_READ_VARIABLE(int)
KESTOVA_XML_READ_VARIABLE(unsigned int)
KESTOVA_XML_READ_VARIABLE(unsigned long)
KESTOVA_XML_READ_VARIABLE(CartesianVector)

#undef KESTOVA_XML_READ_VARIABLE

} // namespace kestova

#undef KESTOVA_PASS_ON_FAILURE
