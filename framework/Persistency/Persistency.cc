/*
 * Holds what event-file classes share: the file's name and type, its open status and the text of
 * the last error. DetectFileType tells the format from at most the first 64 bytes. Fail starts a
 * message with the file's name, and AddErrorContext relies on that prefix to put the context
 * between the name and the message.
 */
#include "Persistency/Persistency.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

// Both formats carry the same word: a binary file has it at byte 0, an XML file as the name of its
// root element, after a '<'.
const std::string Persistency::BINARY_FORMAT_TAG("KestovaEventFile");
const std::string Persistency::XML_ROOT_ELEMENT_NAME("KestovaEventFile");

Persistency::Persistency(const std::string &fileName, const FileType fileType) :
    m_fileName(fileName), m_fileType(fileType), m_openStatus(STATUS_CODE_SUCCESS)
{
}

FileType Persistency::DetectFileType(const std::string &fileName)
{
    // Opened without waiting, and read only when it is a regular file: opening a FIFO would wait for a writer, and
    // reading it would take bytes that its reader then lacks.
    const int fd(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (fd < 0)
        return UNKNOWN_FILE_TYPE;

    struct stat fileStat;
    char start[64] = {0};
    std::size_t nBytes(0);

    if ((0 == fstat(fd, &fileStat)) && S_ISREG(fileStat.st_mode))
    {
        // One read may return fewer bytes than asked for, so reading goes on until the buffer is
        // full, the file ends or an error occurs.
        while (nBytes < sizeof(start))
        {
            const ssize_t nRead(read(fd, start + nBytes, sizeof(start) - nBytes));

            if ((nRead < 0) && (EINTR == errno))
                continue;

            if (nRead <= 0)
                break;

            nBytes += static_cast<std::size_t>(nRead);
        }
    }

    close(fd);

    if ((nBytes >= BINARY_FORMAT_TAG.size()) && (0 == std::memcmp(start, BINARY_FORMAT_TAG.data(), BINARY_FORMAT_TAG.size())))
        return BINARY;

    std::size_t iByte(0);

    if ((nBytes >= 3) && (0 == std::memcmp(start, "\xEF\xBB\xBF", 3)))
        iByte = 3;

    while ((iByte < nBytes) &&
           ((' ' == start[iByte]) || ('\t' == start[iByte]) || ('\n' == start[iByte]) || ('\r' == start[iByte])))
        ++iByte;

    // A '<' is enough here; the root element's name is checked when XmlFileReader opens the file.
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

    // For a file a.xml, "a.xml: bad value" with the context "event 3" becomes "a.xml: event 3: bad
    // value". A message without the prefix is kept whole behind it, and an empty one is replaced
    // by the status code's name.
    if (0 == m_lastErrorMessage.compare(0, prefix.size(), prefix))
    {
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
