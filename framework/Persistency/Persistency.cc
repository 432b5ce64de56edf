/*
 * Holds what readers and writers share: the file's name and type, the open status, and the last
 * error message. Fail starts a message with the file name, and AddErrorContext later slips the
 * event and object in behind that name, so that callers deeper down need not know them.
 */
#include "Persistency/Persistency.h"

#include <cstring>
#include <fstream>

namespace kestova
{

const std::string Persistency::BINARY_FORMAT_TAG("KestovaEventFile");
const std::string Persistency::XML_ROOT_ELEMENT_NAME("KestovaEventFile");

Persistency::Persistency(const std::string &fileName, const FileType fileType) :
    m_fileName(fileName), m_fileType(fileType), m_openStatus(STATUS_CODE_SUCCESS)
{
}

FileType Persistency::DetectFileType(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);

    if (!file)
        return UNKNOWN_FILE_TYPE;

    char start[64] = {0};
    // A file shorter than 64 bytes sets the stream's fail state, but gcount still tells how many
    // bytes came.
    file.read(start, sizeof(start));
    const std::size_t nBytes(static_cast<std::size_t>(file.gcount()));

    if ((nBytes >= BINARY_FORMAT_TAG.size()) && (0 == std::memcmp(start, BINARY_FORMAT_TAG.data(), BINARY_FORMAT_TAG.size())))
        return BINARY;

    std::size_t iByte(0);

    if ((nBytes >= 3) && (0 == std::memcmp(start, "\xEF\xBB\xBF", 3)))
        iByte = 3;

    while ((iByte < nBytes) &&
           ((' ' == start[iByte]) || ('\t' == start[iByte]) || ('\n' == start[iByte]) || ('\r' == start[iByte])))
        ++iByte;

    // Only the first character is judged: "\n  <a" gives XML, while 64 bytes of white space give
    // an unknown type.
    return ((iByte < nBytes) && ('<' == start[iByte])) ? XML : UNKNOWN_FILE_TYPE;
}

std::string Persistency::FileTypeToString(const FileType fileType)
{
    switch (fileType)
    {
    case BINARY:
        return "binary";
    case XML:
        return "XML";
    default:
        return "unknown";
    }
}

StatusCode Persistency::Fail(const StatusCode statusCode, const std::string &message)
{
    m_lastErrorMessage = m_fileName + ": " + message;
    return statusCode;
}

StatusCode Persistency::AddErrorContext(const StatusCode statusCode, const std::string &context)
{
    const std::string prefix(m_fileName + ": ");

    if (0 == m_lastErrorMessage.compare(0, prefix.size(), prefix))
    {
        // "a.xml: the field <D0> is missing" with the context "event 3, track 5" becomes "a.xml:
        // event 3, track 5: the field <D0> is missing".
        m_lastErrorMessage = prefix + context + ": " + m_lastErrorMessage.substr(prefix.size());
    }
    else
    {
        m_lastErrorMessage =
            prefix + context + ": " + (m_lastErrorMessage.empty() ? StatusCodeToString(statusCode) : m_lastErrorMessage);
    }

    return statusCode;
}

} // namespace kestova
