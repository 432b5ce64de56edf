/*
 * Turns the text of one calorimeter hit, track or MC particle into a parameter record and passes
 * that record on to be created. ParseObjectElement must run first: it splits the element into
 * fields held by m_pObjectFields, from which the object readers then fetch values by name. Those
 * values pass through the ConvertText overloads, and a missing or unconvertible standard field
 * ends the read with a message. A hit factory is handed the reader itself, and the ReadVariable
 * specialisations give it the same conversions but answer with bare status codes. Plain fields are
 * views into the input's bytes, so these must stay in place until the object has been read.
 */
#include "Persistency/XmlFileReader.h"

#include "BufferedFileInput.h"
#include "PassOnFailure.h"
#include "XmlObjectFields.h"
#include "XmlText.h"

#include <cstdint>

namespace kestova
{

namespace
{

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
// The lists decide which leading fields can skip the TinyXML parse. A field whose name is not
// listed still reads correctly: TakePlainFields stops there, and GetText finds that field and
// those after it in the parsed element.
const std::vector<std::string> TRACK_FIELD_NAMES{
    "D0", "Z0", "ParticleId", "Charge", "Mass", "MomentumAtDca", "PositionAtStart", "PositionAtEnd", "ParentAddress"};
const std::vector<std::string> MC_PARTICLE_FIELD_NAMES{"Energy", "Momentum", "Vertex", "Endpoint", "ParticleId", "ParentAddress"};

// Gives the templates below a starting value for whatever type they read: zero for a number, false
// for a bool, empty for a string.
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

// Accepts the lower-case words and the digits 1 and 0, so " true " converts but "True" does not.
// On failure t keeps its value.
bool ConvertText(const std::string_view text, bool &t)
{
    const std::string_view trimmed(TrimXmlText(text));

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

// Serves the numeric types. For a string, a bool or a CartesianVector, overload resolution prefers
// the non-template function, so a new type with a layout of its own needs an overload here.
template <typename T>
bool ConvertText(const std::string_view text, T &t)
{
    return XmlTextToNumber(TrimXmlText(text), t);
}

// Reads exactly three components parted by white space. For "1.5 0 -2" the pieces are [0,3), [4,5)
// and [6,8), which gives (1.5, 0, -2). The vector is assigned at the very end, so a failure part
// of the way through leaves t as it was.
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

        if (!XmlTextToNumber(text.substr(position, end - position), component))
            return false;

        position = end;
    }

    // A fourth component, or any other text after the third, is refused. Since position never
    // exceeds the text's size, substr gives an empty view at the end and does not throw.
    if (!TrimXmlText(text.substr(position)).empty())
        return false;

    t = CartesianVector(components[0], components[1], components[2]);
    return true;
}

} // namespace

// Expects m_position at the '<' of the start tag and size to reach to the end of the end tag. A
// name other than CaloHit or Track gets the MC particle's field list.
StatusCode XmlFileReader::ParseObjectElement(const std::string &elementName, const std::size_t size)
{
    const bool isCaloHit("CaloHit" == elementName), isTrack("Track" == elementName);
    std::string errorDescription;
    int errorLine(0);

    // Read may put a zero byte just past the element while TinyXML parses it in place, so the
    // input must own a writable byte at m_position + size.
    if (!m_pObjectFields->Read(this->GetInput().GetBytes(m_position), size,
                               isCaloHit ? CALO_HIT_FIELD_NAMES : (isTrack ? TRACK_FIELD_NAMES : MC_PARTICLE_FIELD_NAMES),
                               errorDescription, errorLine))
    {
        return this->Fail(STATUS_CODE_FAILURE, "the event is not well-formed XML (" + errorDescription + ", line " +
                                                   std::to_string(m_eventLine + errorLine - 1) + " of the event)");
    }

    return STATUS_CODE_SUCCESS;
}

// Needs m_pCurrentXmlElement to point to the hit's element. The FactoryFields attribute picks the
// path: without factory fields the hit is created from the plain record and a null factory; with
// them, the factory's own record gets the standard fields first and the factory's Read then adds
// the rest.
StatusCode XmlFileReader::ReadCaloHit(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory)
{
    // The start tag's attributes survive even when the standard fields were taken from the text,
    // because the start tag is parsed together with the rest. A hit without the attribute counts
    // as "false".
    const char *const pFactoryFields(m_pCurrentXmlElement->Attribute("FactoryFields"));
    const std::string factoryFields(pFactoryFields ? pFactoryFields : "false");

    if (("true" != factoryFields) && ("false" != factoryFields))
        return this->Fail(STATUS_CODE_FAILURE, "the attribute FactoryFields holds \"" + factoryFields + "\", not true or false");

    // Every standard field is read for every hit, so a record refilled from hit to hit holds nothing of the last.
    if ("false" == factoryFields)
    {
        KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(this->GetPlainCaloHitParameters()));
        return this->CreateCaloHit(kestova, this->GetPlainCaloHitParameters(), nullptr);
    }

    object_creation::CaloHitParameters *pParameters(nullptr);
    KESTOVA_PASS_ON_FAILURE(this->GetFactoryCaloHitParameters(pCaloHitFactory, pParameters));
    KESTOVA_PASS_ON_FAILURE(this->ReadCaloHitFields(*pParameters));
    // An earlier message left in place would look like one from the factory's Read and would
    // suppress the general message below.
    this->ClearLastErrorMessage();
    const StatusCode statusCode(pCaloHitFactory->Read(*pParameters, *this));

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // The ReadVariable functions record no message, so a factory that just returns their
        // status codes ends up here. A message that was recorded during Read is more exact and is
        // kept.
        if (this->GetLastErrorMessage().empty())
        {
            return this->Fail(statusCode, "the hit factory's Read failed (" + StatusCodeToString(statusCode) +
                                              "; was the file written with another hit factory?)");
        }

        return statusCode;
    }

    return this->CreateCaloHit(kestova, *pParameters, pCaloHitFactory);
}

// Asks for the fields in the order of CALO_HIT_FIELD_NAMES, which lets GetText match the next
// plain field at once. Another order gives the same values, but after a field is skipped GetText
// no longer advances and searches the list for the later ones. A failure leaves the record partly
// filled, and the callers then create no hit from it.
StatusCode XmlFileReader::ReadCaloHitFields(object_creation::CaloHitParameters &parameters)
{
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("PositionVector", parameters.m_positionVector));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("ExpectedDirection", parameters.m_expectedDirection));
    KESTOVA_PASS_ON_FAILURE(this->ReadField<CartesianVector>("CellNormalVector", parameters.m_cellNormalVector));
    // The bound is the last accepted enumerator plus one, so it must move if an enumerator is
    // added after POINTING. The same holds for HitType and HitRegion below.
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

// Starts from a new record for each track and asks for the fields in the order of
// TRACK_FIELD_NAMES, for the same quick match as with hits.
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

// Looks the field up in the object last parsed, not in m_pCurrentXmlElement. The text is a view
// that a later GetText may overwrite, so it is converted at once and copied into the message.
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

// T is named by the caller because it cannot be deduced from the record's input type. The input is
// assigned after a successful conversion, so a failed field leaves it untouched.
template <typename T, typename INPUT>
StatusCode XmlFileReader::ReadField(const std::string &xmlKey, INPUT &input)
{
    T value(MakeDefault<T>());
    KESTOVA_PASS_ON_FAILURE(this->ReadRequiredVariable(xmlKey, value));
    input = value;
    return STATUS_CODE_SUCCESS;
}

// Checks the number before the cast, so no value outside the enumeration's range gets into the
// record: with nEnumerators at 3, the numbers 0 to 2 pass and 3 fails.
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

// The address is stored as an integer and becomes a pointer value again, which is not dereferenced
// here.
StatusCode XmlFileReader::ReadAddress(const std::string &xmlKey, InputAddress &address)
{
    unsigned long value(0);
    KESTOVA_PASS_ON_FAILURE(this->ReadRequiredVariable(xmlKey, value));
    address = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(value));
    return STATUS_CODE_SUCCESS;
}

// Tells an absent field (STATUS_CODE_NOT_FOUND) from one that does not convert, or from having no
// current element (STATUS_CODE_FAILURE), so a caller can treat a field as optional. It records no
// message, and t changes on success alone.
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
        // For any other element, such as one nested in the object, the text is gathered from its
        // child into m_currentText, a member whose storage is reused from call to call and to
        // which the view below refers.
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

// Defines ReadVariable for one type. The specialisations stand here because the body of
// ReadCurrentVariable is visible in this source file.
#define KESTOVA_XML_READ_VARIABLE(Type)                                                                                          \
    template <>                                                                                                                  \
    StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, Type &t)                                                   \
    {                                                                                                                            \
        return this->ReadCurrentVariable(xmlKey, t);                                                                             \
    }

// A type added to this list also needs a ConvertText that accepts it and a MakeDefault that can
// build it.
KESTOVA_XML_READ_VARIABLE(std::string)
KESTOVA_XML_READ_VARIABLE(bool)
KESTOVA_XML_READ_VARIABLE(float)
KESTOVA_XML_READ_VARIABLE(int)
KESTOVA_XML_READ_VARIABLE(unsigned int)
KESTOVA_XML_READ_VARIABLE(unsigned long)
KESTOVA_XML_READ_VARIABLE(CartesianVector)

#undef KESTOVA_XML_READ_VARIABLE

} // namespace kestova
