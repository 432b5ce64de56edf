#pragma once

#include "Objects/CartesianVector.h"
#include "Persistency/FileReader.h"
#include "Xml/tinyxml.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace kestova
{

/// Reads an XML event file (see XmlFileWriter for the form) one event element at a time, so that a file cut inside
/// an event still gives the events before the cut.
class XmlFileReader : public FileReader
{
public:
    /// Opens the file and checks that it is XML with the root element "KestovaEventFile" of this format version; a
    /// file of another kind is refused with STATUS_CODE_FAILURE and a message saying what it is; see GetOpenStatus.
    explicit XmlFileReader(const std::string &fileName);
    ~XmlFileReader();

    /// Reads the first child element named xmlKey of the current element. A string is the element's whole text,
    /// white space included, and empty for an element without text; a number or bool must be the whole text.
    /// STATUS_CODE_FAILURE without a current element or for a text that does not convert, STATUS_CODE_NOT_FOUND
    /// without such a child; t is unchanged on failure.
    template <typename T>
    StatusCode ReadVariable(const std::string &xmlKey, T &t);

    /// The element that ReadVariable reads from: inside ReadEvent, the element of the object being read; null
    /// outside. A factory or a test may set one of its own; the reader does not own it.
    const TiXmlElement *GetCurrentXmlElement() const { return m_pCurrentXmlElement; }
    void SetCurrentXmlElement(const TiXmlElement *const pXmlElement) { m_pCurrentXmlElement = pXmlElement; }

private:
    StatusCode ReadEventContent(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory) override;

    StatusCode ReadHeader();
    StatusCode ReadElementText(std::string &elementText, bool &isFileAtEnd);
    StatusCode ReadCaloHit(const Kestova &kestova, const TiXmlElement &hitElement, const CaloHitFactory *const pCaloHitFactory);
    StatusCode ReadCaloHitFields(object_creation::CaloHitParameters &parameters);
    StatusCode ReadTrack(const Kestova &kestova, const TiXmlElement &trackElement);
    StatusCode ReadMCParticle(const Kestova &kestova, const TiXmlElement &mcParticleElement);
    StatusCode ReadAddress(const std::string &xmlKey, InputAddress &address);

    /// Reads a required field, failing with a message that names the field.
    template <typename T>
    StatusCode ReadRequiredVariable(const std::string &xmlKey, T &t);

    /// Reads a required field into an input value.
    template <typename T, typename INPUT>
    StatusCode ReadField(const std::string &xmlKey, INPUT &input);

    /// Reads a required enumeration field, refusing values outside its nEnumerators enumerators.
    template <typename ENUM>
    StatusCode ReadEnumeration(const std::string &xmlKey, const unsigned int nEnumerators, KestovaInputType<ENUM> &value);

    std::ifstream m_file;
    std::uint64_t m_fileSize;
    const TiXmlElement *m_pCurrentXmlElement;
    bool m_isRootClosed;
};

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, std::string &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, bool &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, float &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, int &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, unsigned int &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, unsigned long &t);

template <>
StatusCode XmlFileReader::ReadVariable(const std::string &xmlKey, CartesianVector &t);

} // namespace kestova
