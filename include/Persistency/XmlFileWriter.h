#pragma once

#include "Objects/CartesianVector.h"
#include "Persistency/FileWriter.h"
#include "Xml/tinyxml.h"

#include <string>

namespace kestova
{

/// Writes an XML event file: the root element "KestovaEventFile" with the attribute version, holding one element
/// "Event" per event, which holds one element "CaloHit", "Track" or "MCParticle" per object, whose child elements are
/// its fields. A hit written with fields of its factory carries the attribute FactoryFields="true"; its factory's
/// fields follow its standard fields as further child elements. The file is written object by object, laid out as
/// TinyXML prints a tree, so that memory does not grow with the event.
class XmlFileWriter : public FileWriter
{
public:
    /// Opens the file, replacing any file of that name, and writes the declaration and the root's start tag.
    explicit XmlFileWriter(const std::string &fileName);
    ~XmlFileWriter();

    /// Appends a child element named xmlKey, whose text is the value, as the last child of the current element.
    /// STATUS_CODE_FAILURE without a current element; STATUS_CODE_INVALID_PARAMETER, appending nothing, for a key that
    /// is no XML name or a string that XML 1.0 cannot carry (not UTF-8, or holding a zero byte or another character
    /// XML forbids). Floats are written so that they read back exactly.
    template <typename T>
    StatusCode WriteVariable(const std::string &xmlKey, const T &t);

    /// The element that WriteVariable appends to: inside WriteEvent, while the hit factory's Write runs, the element of
    /// the hit being written, which then holds only what the factory adds (the standard fields are written apart from
    /// it); null outside. A factory or a test may set one of its own; the writer does not own it.
    TiXmlElement *GetCurrentXmlElement() const { return m_pCurrentXmlElement; }
    void SetCurrentXmlElement(TiXmlElement *const pXmlElement) { m_pCurrentXmlElement = pXmlElement; }

    /// Whether XML 1.0 can carry the text: well-formed UTF-8 of characters that XML allows.
    static bool CanBeCarriedByXml(const std::string &text);

private:
    StatusCode WriteEventContent(const CaloHitList &caloHitList, const TrackList &trackList, const MCParticleList &mcParticleList,
                                 const CaloHitFactory *const pCaloHitFactory) override;
    StatusCode CloseFile() override;

    StatusCode WriteCaloHit(const CaloHit *const pCaloHit, const CaloHitFactory *const pCaloHitFactory);
    void WriteTrack(const Track *const pTrack);
    void WriteMCParticle(const MCParticle *const pMCParticle);
    StatusCode WriteText(const std::string &xmlKey, const std::string &text);

    TiXmlElement *m_pCurrentXmlElement;
    std::string m_factoryText; ///< the printed fields of a hit's factory, kept from hit to hit
};

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const std::string &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const bool &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const float &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const int &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const unsigned int &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const unsigned long &t);

template <>
StatusCode XmlFileWriter::WriteVariable(const std::string &xmlKey, const CartesianVector &t);

} // namespace kestova
