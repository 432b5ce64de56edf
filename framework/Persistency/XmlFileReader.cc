#include "Persistency/XmlFileReader.h"

#include "XmlLimits.h"
#include "XmlParsing.h"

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

/// Keeps the white space of texts for the parses within its life: TinyXML otherwise trims and condenses it. The switch
/// is TinyXML's own, process-wide one, and is put back as it was; the parse lock is held meanwhile.
class WhiteSpaceKeeper
{
public:
    WhiteSpaceKeeper() : m_lock(GetXmlParseMutex()), m_wasCondensed(TiXmlBase::IsWhiteSpaceCondensed())
    {
        TiXmlBase::SetCondenseWhiteSpace(false);
    }
    ~WhiteSpaceKeeper() { TiXmlBase::SetCondenseWhiteSpace(m_wasCondensed); }
    WhiteSpaceKeeper(const WhiteSpaceKeeper &) = delete;
    WhiteSpaceKeeper &operator=(const WhiteSpaceKeeper &) = delete;

private:
    const std::lock_guard<std::mutex> m_lock;
    const bool m_wasCondensed;
};

bool IsXmlWhiteSpace(const char c)
{
    return (' ' == c) || ('\t' == c) || ('\n' == c) || ('\r' == c);
}

std::string Trim(const std::string &text)
{
    std::size_t begin(0), end(text.size());

    while ((begin < end) && IsXmlWhiteSpace(text[begin]))
        ++begin;

    while ((end > begin) && IsXmlWhiteSpace(text[end - 1]))
        --end;

    return text.substr(begin, end - begin);
}

template <typename T>
bool TextToNumber(const std::string &text, T &t)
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

} // namespace

XmlFileReader::XmlFileReader(const std::string &fileName) :
    FileReader(fileName, XML), m_fileSize(0), m_pCurrentXmlElement(nullptr), m_isRootClosed(false)
{
    const StatusCode openStatusCode(this->OpenFile(m_file, m_fileSize));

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
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize, MAX_HEADER_SIZE)), '\0');
    m_file.read(&start[0], static_cast<std::streamsize>(start.size()));

    if (static_cast<std::size_t>(m_file.gcount()) != start.size())
        return this->Fail(STATUS_CODE_FAILURE, "cannot be read");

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

    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(tagEnd + 1), std::ios::beg);

    if (!m_file)
        return this->Fail(STATUS_CODE_FAILURE, "cannot be read");

    return STATUS_CODE_SUCCESS;
}

StatusCode XmlFileReader::ReadElementText(std::string &elementText, bool &isFileAtEnd)
{
    isFileAtEnd = false;

    while (true)
    {
        int c(m_file.peek());

        while ((std::char_traits<char>::eof() != c) && IsXmlWhiteSpace(static_cast<char>(c)))
        {
            m_file.get();
            c = m_file.peek();
        }

        if (std::char_traits<char>::eof() == c)
        {
            isFileAtEnd = true;
            return STATUS_CODE_SUCCESS;
        }

        const std::streamoff elementStart(m_file.tellg());
        std::string tag;
        std::getline(m_file, tag, '>');

        if (m_file.eof() || ('<' != tag[0]))
        {
            return this->Fail(STATUS_CODE_FAILURE, "the file holds no element at byte offset " + std::to_string(elementStart) +
                                                       (m_file.eof() ? " (it is cut short)" : " (damaged file)"));
        }

        tag += '>';

        if (0 == tag.compare(0, 4, "<!--"))
        {
            while ((tag.size() < 7) || (0 != tag.compare(tag.size() - 3, 3, "-->")))
            {
                std::string piece;
                std::getline(m_file, piece, '>');

                if (m_file.eof())
                    return this->Fail(STATUS_CODE_FAILURE, "the file is cut inside a comment");

                tag += piece + '>';
            }

            continue;
        }

        const std::string tagName(GetTagName(tag, 0));

        if ('/' == tag[1])
        {
            if (XML_ROOT_ELEMENT_NAME != tagName)
                return this->Fail(STATUS_CODE_FAILURE, "the closing tag </" + tagName + "> at byte offset " +
                                                           std::to_string(elementStart) + " closes no element");

            m_isRootClosed = true;
            isFileAtEnd = true;
            return STATUS_CODE_SUCCESS;
        }

        if (EVENT_ELEMENT_NAME != tagName)
        {
            return this->Fail(STATUS_CODE_FAILURE, "the file holds <" + tagName + "> at byte offset " +
                                                       std::to_string(elementStart) + " where an <" + EVENT_ELEMENT_NAME +
                                                       "> element should begin");
        }

        elementText = tag;

        if ('/' == tag[tag.size() - 2])
            return STATUS_CODE_SUCCESS;

        // Each piece up to a '>' ends with one tag, since texts hold no raw '<'; nested events are counted.
        unsigned int depth(1);

        while (depth > 0)
        {
            std::getline(m_file, tag, '>');

            if (m_file.eof())
                return this->Fail(STATUS_CODE_FAILURE,
                                  "the file is cut inside the event that begins at byte offset " + std::to_string(elementStart));

            tag += '>';
            elementText += tag;
            const std::size_t tagStart(tag.rfind('<'));

            if ((std::string::npos == tagStart) || (GetTagName(tag, tagStart) != EVENT_ELEMENT_NAME))
                continue;

            if ('/' == tag[tagStart + 1])
            {
                --depth;
            }
            else if ('/' != tag[tag.size() - 2])
            {
                ++depth;
            }
        }

        return STATUS_CODE_SUCCESS;
    }
}

StatusCode XmlFileReader::ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    if (m_isRootClosed)
        return STATUS_CODE_NOT_FOUND;

    std::string eventText;
    bool isFileAtEnd(false);
    KESTOVA_PASS_ON_FAILURE(this->ReadElementText(eventText, isFileAtEnd));

    if (isFileAtEnd)
        return STATUS_CODE_NOT_FOUND;

    // The parser stops at a zero byte, which would hide what follows it.
    if (std::string::npos != eventText.find('\0'))
        return this->Fail(STATUS_CODE_FAILURE, "the event holds a zero byte (damaged file)");

    const std::string limitBreach(FindXmlLimitBreach(eventText));

    if (!limitBreach.empty())
        return this->Fail(STATUS_CODE_FAILURE, "the event is not usable XML: " + limitBreach + " of the event (damaged file)");

    TiXmlDocument document;
    {
        const WhiteSpaceKeeper whiteSpaceKeeper;
        document.Parse(eventText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }

    if (document.Error() || !document.RootElement())
    {
        return this->Fail(STATUS_CODE_FAILURE, "the event is not well-formed XML (" + std::string(document.ErrorDesc()) +
                                                   ", line " + std::to_string(document.ErrorRow()) + " of the event)");
    }

    const TiXmlElement *const pFormerXmlElement(m_pCurrentXmlElement);
    unsigned int nCaloHits(0), nTracks(0), nMCParticles(0);
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    for (const TiXmlElement *pXmlElement = document.RootElement()->FirstChildElement();
         pXmlElement && (STATUS_CODE_SUCCESS == statusCode); pXmlElement = pXmlElement->NextSiblingElement())
    {
        const std::string &elementName(pXmlElement->ValueStr());

        if ("CaloHit" == elementName)
        {
            this->SetObjectInContext("calo hit", ++nCaloHits);
            statusCode = this->ReadCaloHit(kestova, *pXmlElement, pCaloHitFactory);
        }
        else if ("Track" == elementName)
        {
            this->SetObjectInContext("track", ++nTracks);
            statusCode = this->ReadTrack(kestova, *pXmlElement);
        }
        else if ("MCParticle" == elementName)
        {
            this->SetObjectInContext("MC particle", ++nMCParticles);
            statusCode = this->ReadMCParticle(kestova, *pXmlElement);
        }
        else
        {
            this->SetObjectInContext(nullptr, 0);
            statusCode = this->Fail(STATUS_CODE_FAILURE, "the event holds an unknown element <" + elementName + ">");
        }
    }

    m_pCurrentXmlElement = pFormerXmlElement;

    if (STATUS_CODE_SUCCESS == statusCode)
        this->SetObjectInContext(nullptr, 0);

    return statusCode;
}

StatusCode XmlFileReader::ReadCaloHit(const Kestova &kestova, const TiXmlElement &hitElement,
                                      const CaloHitFactory *const pCaloHitFactory)
{
    const char *const pFactoryFields(hitElement.Attribute("FactoryFields"));
    const std::string factoryFields(pFactoryFields ? pFactoryFields : "false");

    if (("true" != factoryFields) && ("false" != factoryFields))
        return this->Fail(STATUS_CODE_FAILURE, "the attribute FactoryFields holds \"" + factoryFields + "\", not true or false");

    m_pCurrentXmlElement = &hitElement;

    if ("false" == factoryFields)
    {
        object_creation::CaloHitParameters parameters;
        KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(parameters));
        return this->CreateCaloHit(kestova, parameters, nullptr);
    }

    if (!pCaloHitFactory)
        return this->FailForMissingCaloHitFactory();

    const std::unique_ptr<object_creation::CaloHitParameters> pParameters(pCaloHitFactory->NewParameters());

    if (!pParameters)
        return this->Fail(STATUS_CODE_FAILURE, "the hit factory gave no parameters record");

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

StatusCode XmlFileReader::ReadTrack(const Kestova &kestova, const TiXmlElement &trackElement)
{
    m_pCurrentXmlElement = &trackElement;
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

StatusCode XmlFileReader::ReadMCParticle(const Kestova &kestova, const TiXmlElement &mcParticleElement)
{
    m_pCurrentXmlElement = &mcParticleElement;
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
    const StatusCode statusCode(this->ReadVariable(xmlKey, t));

    if (STATUS_CODE_NOT_FOUND == statusCode)
        return this->Fail(STATUS_CODE_FAILURE, "the field <" + xmlKey + "> is missing");

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        std::string text;
        this->ReadVariable(xmlKey, text);
        return this->Fail(STATUS_CODE_FAILURE, "the field <" + xmlKey + "> holds \"" + text + "\", which does not convert");
    }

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

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, std::string &t)
{
    if (!m_pCurrentXmlElement)
        return STATUS_CODE_FAILURE;

    const TiXmlElement *const pXmlElement(m_pCurrentXmlElement->FirstChildElement(xmlKey));

    if (!pXmlElement)
        return STATUS_CODE_NOT_FOUND;

    std::string text;

    for (const TiXmlNode *pXmlNode = pXmlElement->FirstChild(); pXmlNode; pXmlNode = pXmlNode->NextSibling())
    {
        if (const TiXmlText *const pXmlText = pXmlNode->ToText())
            text += pXmlText->ValueStr();
    }

    t = std::move(text);
    return STATUS_CODE_SUCCESS;
}

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, bool &t)
{
    std::string text;
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(xmlKey, text));
    text = Trim(text);

    if (("true" == text) || ("1" == text))
    {
        t = true;
    }
    else if (("false" == text) || ("0" == text))
    {
        t = false;
    }
    else
    {
        return STATUS_CODE_FAILURE;
    }

    return STATUS_CODE_SUCCESS;
}

#define KESTOVA_XML_READ_NUMBER(Type)                                                                                            \
    template <>                                                                                                                  \
    StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, Type &t)                                                   \
    {                                                                                                                            \
        std::string text;                                                                                                        \
        KESTOVA_PASS_ON_FAILURE(this->ReadVariable(xmlKey, text));                                                               \
        return TextToNumber(Trim(text), t) ? STATUS_CODE_SUCCESS : STATUS_CODE_FAILURE;                                          \
    }

KESTOVA_XML_READ_NUMBER(float)
KESTOVA_XML_READ_NUMBER(int)
KESTOVA_XML_READ_NUMBER(unsigned int)
KESTOVA_XML_READ_NUMBER(unsigned long)

#undef KESTOVA_XML_READ_NUMBER

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, CartesianVector &t)
{
    std::string text;
    KESTOVA_PASS_ON_FAILURE(this->ReadVariable(xmlKey, text));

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
            return STATUS_CODE_FAILURE;

        position = end;
    }

    if (!Trim(text.substr(position)).empty())
        return STATUS_CODE_FAILURE;

    t = CartesianVector(components[0], components[1], components[2]);
    return STATUS_CODE_SUCCESS;
}

} // namespace kestova

#undef KESTOVA_PASS_ON_FAILURE
