#pragma once

#include "Objects/CartesianVector.h"
#include "Persistency/FileReader.h"
#include "Xml/tinyxml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestova
{

class XmlObjectFields;
struct XmlPiece;

/// Reads an XML event file (see XmlFileWriter for the form) one event element at a time, so that a file cut inside
/// an event still gives the events before the cut, and within an event one object element at a time, each parsed on
/// its own, so that memory does not grow with the event.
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

    /// The next piece of the file from the current position: a text, a piece of markup or, when isWholeElement, a
    /// whole element from its start tag. Incomplete only where the file ends; empty at the end of the file. A breach
    /// of the XML limits found in an element stops the walk and is told in breach.
    StatusCode ReadPiece(const bool isWholeElement, std::string_view &text, XmlPiece &piece, std::string &breach);

    /// Puts the window at the current position, holding nBytes from there unless the file ends first.
    StatusCode LoadWindow(const std::size_t nBytes, std::string_view &text);

    /// Moves past the text, counting its lines.
    void Skip(const std::string_view text);

    /// Moves past the text; inside an event, counting its lines and refusing a zero byte.
    StatusCode Pass(const std::string_view text, const bool isInEvent);

    /// Moves past the white space (inside an event, any text) and the comments from the current position, a window at
    /// a time; isCutInComment when the file ends inside a comment.
    StatusCode SkipGap(const bool isInEvent, bool &isCutInComment);

    /// Moves to the start of the next event element; isFileAtEnd at the end of the file or of its root element.
    StatusCode FindEventStart(bool &isFileAtEnd);

    /// Refuses an event text that breaks a limit or holds a zero byte.
    StatusCode CheckEventText(const std::string_view text, const std::string &breach);

    StatusCode FailForCutEvent(const std::uint64_t eventStart);

    /// Takes the fields of the object element, of that name and size, that begins at the current position.
    StatusCode ParseObjectElement(const std::string &elementName, const std::size_t size);

    /// Read the object whose element is the current one.
    StatusCode ReadCaloHit(const Kestova &kestova, const CaloHitFactory *const pCaloHitFactory);
    StatusCode ReadCaloHitFields(object_creation::CaloHitParameters &parameters);
    StatusCode ReadTrack(const Kestova &kestova);
    StatusCode ReadMCParticle(const Kestova &kestova);
    StatusCode ReadAddress(const std::string &xmlKey, InputAddress &address);

    /// ReadVariable, for every type of field.
    template <typename T>
    StatusCode ReadCurrentVariable(const std::string &xmlKey, T &t);

    /// Reads a required field of the object being read, failing with a message that names the field.
    template <typename T>
    StatusCode ReadRequiredVariable(const std::string &xmlKey, T &t);

    /// Reads a required field into an input value.
    template <typename T, typename INPUT>
    StatusCode ReadField(const std::string &xmlKey, INPUT &input);

    /// Reads a required enumeration field, refusing values outside its nEnumerators enumerators.
    template <typename ENUM>
    StatusCode ReadEnumeration(const std::string &xmlKey, const unsigned int nEnumerators, KestovaInputType<ENUM> &value);

    std::uint64_t m_fileSize;
    std::uint64_t m_position;                         ///< the file offset of what is read next
    unsigned int m_eventLine;                         ///< the line of the event at that offset
    std::unique_ptr<XmlObjectFields> m_pObjectFields; ///< the fields of the object being read
    const TiXmlElement *m_pCurrentXmlElement;
    std::string m_currentText; ///< the text of a field that ReadVariable reads, kept from field to field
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
