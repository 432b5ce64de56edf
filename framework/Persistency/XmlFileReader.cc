/*
 * Reads an XML event file as a stream, without ever parsing the whole document. The constructor
 * checks the prolog and the root element's start tag and leaves m_position behind it; each call of
 * ReadEventContent then finds the next event and walks through its children, parsing one object
 * element at a time. Text is seen through views into the input's window, which the next load may
 * move, so a piece is checked, parsed and passed before another is loaded. m_position and
 * m_eventLine advance together inside an event, so that faults can name the line.
 */
#include "Persistency/XmlFileReader.h"

#include "BufferedFileInput.h"
#include "Configuration/XmlLimits.h"
#include "Configuration/XmlParsing.h"
#include "PassOnFailure.h"
#include "XmlObjectFields.h"
#include "XmlText.h"

#include <algorithm>
#include <memory>

namespace kestova
{

namespace
{

/// How far into a file the root element's start tag must have begun and ended.
const std::size_t MAX_HEADER_SIZE(4096);

const std::string EVENT_ELEMENT_NAME("Event");

/// The name of the tag that starts at tagText[0] ('<'), without a leading '/'.
std::string GetTagName(const std::string &tagText, const std::size_t tagStart)
{
    // For "</Event>" with tagStart 0 the name starts at 2 and ends before the '>' at 7, which
    // gives "Event". A tag cut short gives the name as far as the text goes.
    std::size_t nameStart(tagStart + 1);

    if ((nameStart < tagText.size()) && ('/' == tagText[nameStart]))
        ++nameStart;

    std::size_t nameEnd(nameStart);

    while ((nameEnd < tagText.size()) && !IsXmlWhiteSpace(tagText[nameEnd]) && ('/' != tagText[nameEnd]) &&
           ('>' != tagText[nameEnd]))
        ++nameEnd;

    return tagText.substr(nameStart, nameEnd - nameStart);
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
    // A constructor has no status to return, so a failure is stored and ReadEvent reports it.
    const StatusCode openStatusCode(this->OpenFile(m_fileSize));

    if (STATUS_CODE_SUCCESS != openStatusCode)
    {
        this->SetOpenStatus(openStatusCode);
        return;
    }

    this->SetOpenStatus(this->ReadHeader());
}

XmlFileReader::~XmlFileReader() = default;

// Steps over the byte order mark, declarations and comments to the first real tag, which must be
// the root element with the supported version. All of it works on a copy of the file's first 4096
// bytes, or of the whole file if it is shorter.
StatusCode XmlFileReader::ReadHeader()
{
    const std::size_t headerSize(static_cast<std::size_t>(std::min<std::uint64_t>(m_fileSize, MAX_HEADER_SIZE)));

    // Load also succeeds when the file ends early, so Holds must confirm that the bytes are there,
    // for instance when the file has shrunk since it was measured.
    if (!this->GetInput().Load(0, headerSize) || !this->GetInput().Holds(0, headerSize))
        return this->Fail(STATUS_CODE_FAILURE, "cannot be read");

    const std::string start(this->GetInput().GetBytes(0), headerSize);

    // A file shorter than the limit ends before what is looked for; a longer one holds it too late.
    const bool isWholeFile(start.size() == m_fileSize);
    const std::string withinLimit(" within its first " + std::to_string(MAX_HEADER_SIZE) + " bytes");

    // Tested first, so that a binary file gets a message naming the right reader instead of a
    // general one about missing XML.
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
            // Position 0 means that not even white space, a byte order mark or a prolog item was
            // passed. An empty file ends here too.
            if (0 == position)
                return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: it is not XML");

            if (isWholeFile && (position >= start.size()))
                return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: the file ends before its root element");

            return this->Fail(STATUS_CODE_FAILURE, "is not an XML event file: no root element begins" + withinLimit);
        }

        std::string closing;

        if (0 == start.compare(position, 2, "<?"))
        {
            // Each prolog item is skipped up to its own closing text. "<!--" has to be tested
            // before "<!", with which it also begins, as a comment may contain a '>'.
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
    // A root element written as an empty tag holds no events, so the first ReadEvent then reports
    // the end of the file.
    m_isRootClosed = ('/' == start[tagEnd - 1]);

    TiXmlDocument document;
    {
        const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
        // The start tag alone is no complete document, so the missing end tag is added before
        // parsing. The mutex is held only for the parse.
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

    // The attribute must be a number and equal to the supported version; older and newer versions
    // are refused alike.
    if (!XmlTextToNumber(std::string(pVersion), version) || (FILE_FORMAT_VERSION != version))
    {
        return this->Fail(STATUS_CODE_FAILURE, "is an XML event file of format version " + std::string(pVersion) +
                                                   ", but this reader reads version " + std::to_string(FILE_FORMAT_VERSION));
    }

    // The search for the first event begins right behind the root's start tag.
    m_position = tagEnd + 1;
    return STATUS_CODE_SUCCESS;
}

// Gives all that the window holds from m_position, which may be more than nBytes, or less at the
// end of the file; an empty text means that nothing is left. The view is valid only until the next
// load.
StatusCode XmlFileReader::LoadWindow(const std::size_t nBytes, std::string_view &text)
{
    BufferedFileInput &input(this->GetInput());

    if (!input.Load(m_position, nBytes))
        return this->Fail(STATUS_CODE_FAILURE, "reading failed at byte offset " + std::to_string(m_position));

    text = std::string_view(input.GetBytes(m_position), input.GetSizeFrom(m_position));
    return STATUS_CODE_SUCCESS;
}

// Reads the tag, text or markup at m_position or, with isWholeElement, an element up to its end
// tag. It does not advance m_position: the caller does so with Skip once the text is checked. A
// piece that the file cuts short comes back as a success with m_isComplete false, so callers must
// test that flag.
StatusCode XmlFileReader::ReadPiece(const bool isWholeElement, std::string_view &text, XmlPiece &piece, std::string &breach)
{
    // One byte is enough to ask for, as a load fills the window anyway; more is asked for only
    // when the piece proves longer.
    std::size_t nWanted(1);

    while (true)
    {
        KESTOVA_PASS_ON_FAILURE(this->LoadWindow(nWanted, text));

        if (text.empty())
        {
            piece = XmlPiece();
            return STATUS_CODE_SUCCESS;
        }

        piece = ReadXmlPiece(text, 0);

        if (isWholeElement && ((XmlPiece::START_TAG == piece.m_kind) || (XmlPiece::EMPTY_ELEMENT_TAG == piece.m_kind)))
        {
            // This moves the piece's end from the end of its start tag to the end of the element.
            // The search begins at depth 1, the start tag being counted already.
            piece.m_isComplete = FindXmlElementEnd(text, 1, m_eventLine, piece.m_end, breach);

            // A breach cannot be mended by more text, so reading stops and the caller reports it
            // through CheckEventText.
            if (!breach.empty())
                return STATUS_CODE_SUCCESS;
        }

        if (piece.m_isComplete || this->GetInput().ReachesEndOfFile())
        {
            text = text.substr(0, piece.m_end);
            return STATUS_CODE_SUCCESS;
        }

        // The window doubles, so that the piece is walked again only as often as that.
        nWanted = std::max(2 * text.size(), text.size() + BufferedFileInput::BLOCK_SIZE);
    }
}

// Moves past text that is still in the window, counting its line breaks. Both are done here so
// that the line stays in step with the position.
void XmlFileReader::Skip(const std::string_view text)
{
    m_position += text.size();
    m_eventLine += static_cast<unsigned int>(std::count(text.begin(), text.end(), '\n'));
}

// Between events there is no line to keep and no check for zero bytes; inside an event the text is
// checked before it is passed.
StatusCode XmlFileReader::Pass(const std::string_view text, const bool isInEvent)
{
    if (!isInEvent)
    {
        m_position += text.size();
        return STATUS_CODE_SUCCESS;
    }

    KESTOVA_PASS_ON_FAILURE(this->CheckEventText(text, std::string()));
    this->Skip(text);
    return STATUS_CODE_SUCCESS;
}

// Passes white space and comments until something else begins, and stops at it or at the file's
// end. Inside an event other text is passed as well, up to the next '<'; outside, it is left in
// place for FindEventStart to refuse.
StatusCode XmlFileReader::SkipGap(const bool isInEvent, bool &isCutInComment)
{
    // A window at a time, which never grows for it: a run of white space or a comment between elements may be as long
    // as the file, and nothing of it is needed once it is passed.
    isCutInComment = false;

    while (true)
    {
        std::string_view text;

        do
        {
            KESTOVA_PASS_ON_FAILURE(this->LoadWindow(1, text));
            // Without a '<' in the window, find gives npos and min turns it into the window's
            // size, so the whole window is passed and the next one is loaded.
            const std::size_t nPassed(isInEvent ? std::min(text.find('<'), text.size()) : SkipXmlWhiteSpace(text, 0));
            KESTOVA_PASS_ON_FAILURE(this->Pass(text.substr(0, nPassed), isInEvent));
            text = text.substr(nPassed);
        } while (text.empty() && !this->GetInput().ReachesEndOfFile());

        // The '<' may be the window's last byte, so four bytes are asked for before they are
        // compared.
        KESTOVA_PASS_ON_FAILURE(this->LoadWindow(4, text));

        if (0 != text.compare(0, 4, "<!--"))
            return STATUS_CODE_SUCCESS;

        // The comment's end, looked for after its "<!--", may lie across two windows: the last two bytes of each stay
        // for the next.
        const std::uint64_t contentStart(m_position + 4);
        std::size_t end(std::string_view::npos);

        while (true)
        {
            // With the comment at 100, its content starts at 104 and the search at 4, so the
            // dashes of "<!--" cannot count as part of its end. Once the position is past 104 the
            // search starts at 0. Asking for 3 bytes more than that ensures that at least one byte
            // is passed per round.
            const std::size_t searchStart(static_cast<std::size_t>(std::max(contentStart, m_position) - m_position));
            KESTOVA_PASS_ON_FAILURE(this->LoadWindow(searchStart + 3, text));

            if (std::string_view::npos != (end = text.find("-->", searchStart)))
                break;

            if (this->GetInput().ReachesEndOfFile())
            {
                // Being cut is reported by the flag and not as a failure, since the callers word
                // it differently: one names the file, the other the event.
                isCutInComment = true;
                return isInEvent ? this->CheckEventText(text, std::string()) : STATUS_CODE_SUCCESS;
            }

            KESTOVA_PASS_ON_FAILURE(this->Pass(text.substr(0, text.size() - 2), isInEvent));
        }

        // The loop then starts over, as more white space or another comment may follow.
        KESTOVA_PASS_ON_FAILURE(this->Pass(text.substr(0, end + 3), isInEvent));
    }
}

// Leaves m_position at the '<' of the next event without consuming it. The root's end tag is the
// one tag consumed here, and it ends the file's events.
StatusCode XmlFileReader::FindEventStart(bool &isFileAtEnd)
{
    isFileAtEnd = false;
    bool isCutInComment(false);
    KESTOVA_PASS_ON_FAILURE(this->SkipGap(false, isCutInComment));

    if (isCutInComment)
        return this->Fail(STATUS_CODE_FAILURE, "the file is cut inside a comment");

    std::string_view text;
    KESTOVA_PASS_ON_FAILURE(this->LoadWindow(1, text));

    // A file that stops between two events, without the root's end tag, also counts as ended.
    if (text.empty())
    {
        isFileAtEnd = true;
        return STATUS_CODE_SUCCESS;
    }

    if ('<' != text.front())
        return this->Fail(STATUS_CODE_FAILURE,
                          "the file holds no element at byte offset " + std::to_string(m_position) + " (damaged file)");

    XmlPiece piece;
    std::string breach;
    KESTOVA_PASS_ON_FAILURE(this->ReadPiece(false, text, piece, breach));
    const std::uint64_t pieceStart(m_position);

    if (!piece.m_isComplete)
        return this->Fail(STATUS_CODE_FAILURE,
                          "the file holds no element at byte offset " + std::to_string(pieceStart) + " (it is cut short)");

    // Only the name is needed, so at most 256 bytes of a possibly long tag are copied.
    const std::string tagName(GetTagName(std::string(text.substr(0, std::min<std::size_t>(text.size(), 256))), 0));

    if (XmlPiece::END_TAG == piece.m_kind)
    {
        if (XML_ROOT_ELEMENT_NAME != tagName)
            return this->Fail(STATUS_CODE_FAILURE, "the closing tag </" + tagName + "> at byte offset " +
                                                       std::to_string(pieceStart) + " closes no element");

        m_position += text.size();
        // From here on ReadEventContent returns at once, so whatever follows the root element is
        // not looked at.
        m_isRootClosed = true;
        isFileAtEnd = true;
        return STATUS_CODE_SUCCESS;
    }

    if (EVENT_ELEMENT_NAME != tagName)
    {
        return this->Fail(STATUS_CODE_FAILURE, "the file holds <" + tagName + "> at byte offset " + std::to_string(pieceStart) +
                                                   " where an <" + EVENT_ELEMENT_NAME + "> element should begin");
    }

    return STATUS_CODE_SUCCESS;
}

// Must be called on text before it is parsed or skipped. The breach is tested first, as its
// message names the place of the damage.
StatusCode XmlFileReader::CheckEventText(const std::string_view text, const std::string &breach)
{
    if (!breach.empty())
        return this->Fail(STATUS_CODE_FAILURE, "the event is not usable XML: " + breach + " of the event (damaged file)");

    // The parser stops at a zero byte, which would hide what follows it.
    if (std::string_view::npos != text.find('\0'))
        return this->Fail(STATUS_CODE_FAILURE, "the event holds a zero byte (damaged file)");

    return STATUS_CODE_SUCCESS;
}

// Reads one event: first its start tag, then its children in a loop until its end tag. Objects are
// created as they are met, so those before a fault have already gone to the framework when the
// failure is returned.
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

    // The count is tested before the tag reaches the parser.
    if (piece.m_nAttributes > MAX_XML_ATTRIBUTES)
        breach = "an element has more than " + std::to_string(MAX_XML_ATTRIBUTES) + " attributes at line 1";

    KESTOVA_PASS_ON_FAILURE(this->CheckEventText(text, breach));

    if (!piece.m_isComplete)
        return this->FailForCutEvent(eventStart);

    const bool isEmptyEvent(XmlPiece::EMPTY_ELEMENT_TAG == piece.m_kind);
    {
        // The start tag alone, for what it may hold wrong.
        TiXmlDocument document;
        // The lock ends with this block, before any object of the event is read.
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
        // A fault in a gap or in markup between objects then names only the event, not the object
        // before it.
        this->SetObjectInContext(nullptr, 0);
        breach.clear();
        bool isCutInComment(false);
        KESTOVA_PASS_ON_FAILURE(this->SkipGap(true, isCutInComment));

        if (isCutInComment)
            return this->FailForCutEvent(eventStart);

        // Whole elements are asked for here, so an object's own end tag is part of its piece, and
        // an end tag met alone should be the event's.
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

        // Stray text and other markup carry no data, but are skipped with their line breaks
        // counted.
        if ((XmlPiece::TEXT == piece.m_kind) || (XmlPiece::OTHER_MARKUP == piece.m_kind))
        {
            this->Skip(text);
            continue;
        }

        const std::string elementName(GetTagName(std::string(text.substr(0, std::min<std::size_t>(text.size(), 256))), 0));

        // An unknown element fails the event rather than being passed over, so no content is lost
        // unnoticed.
        if (("CaloHit" != elementName) && ("Track" != elementName) && ("MCParticle" != elementName))
            return this->Fail(STATUS_CODE_FAILURE, "the event holds an unknown element <" + elementName + ">");

        const bool isCaloHit("CaloHit" == elementName), isTrack("Track" == elementName);
        // Called while m_position is still at the element's start. Skip reads the same text again
        // afterwards, so the window must be unchanged by then.
        KESTOVA_PASS_ON_FAILURE(this->ParseObjectElement(elementName, text.size()));
        this->Skip(text);
        m_pCurrentXmlElement = &m_pObjectFields->GetElement();

        if (isCaloHit)
        {
            // Each kind has its own count starting at 1: the second track after five hits is
            // "track 2".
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

    // After a failure the context stays set, because ReadEvent still needs it for the message.
    if (STATUS_CODE_SUCCESS == statusCode)
        this->SetObjectInContext(nullptr, 0);

    return statusCode;
}

// The cut belongs to the event as a whole, so the object context is cleared and the event's first
// byte is named instead.
StatusCode XmlFileReader::FailForCutEvent(const std::uint64_t eventStart)
{
    this->SetObjectInContext(nullptr, 0);
    return this->Fail(STATUS_CODE_FAILURE,
                      "the file is cut inside the event that begins at byte offset " + std::to_string(eventStart));
}

} // namespace kestova
