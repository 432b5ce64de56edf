#pragma once

#include "Kestova/ObjectCreation.h"
#include "Kestova/ObjectFactory.h"
#include "Kestova/StatusCodes.h"

#include <string>

namespace kestova
{

/// The kinds of event file.
enum FileType
{
    BINARY,
    XML,
    UNKNOWN_FILE_TYPE
};

/// Base of the event-file readers and writers: the file's name and kind, whether it could be opened, and the message
/// of the last failure. Every file starts with a header naming its format ("KestovaEventFile") and the format's
/// version, so that a reader refuses a file of another kind or version instead of misreading it.
class Persistency
{
public:
    typedef ObjectFactory<object_creation::CaloHitParameters, CaloHit> CaloHitFactory;

    /// The version of both file formats that this framework writes and reads.
    static const unsigned int FILE_FORMAT_VERSION = 1;

    Persistency(const Persistency &) = delete;
    Persistency &operator=(const Persistency &) = delete;
    virtual ~Persistency() = default;

    FileType GetFileType() const { return m_fileType; }
    const std::string &GetFileName() const { return m_fileName; }

    /// STATUS_CODE_SUCCESS once the file is open and, for a reader, its header accepted; otherwise the code of what
    /// went wrong, GetLastErrorMessage saying what, and every later operation is refused with that code.
    StatusCode GetOpenStatus() const { return m_openStatus; }

    /// One line, beginning with the file name, about the last failure; empty while nothing has failed.
    const std::string &GetLastErrorMessage() const { return m_lastErrorMessage; }

    /// The kind of an existing event file, told by its first bytes: BINARY for the binary header, XML for a file
    /// whose first character (after any byte-order mark and white space) is '<', UNKNOWN_FILE_TYPE otherwise,
    /// also when the file cannot be opened or is no regular file (a FIFO, a device, a folder: it reads none of them,
    /// and never waits). An XML answer says only that the file looks like XML.
    static FileType DetectFileType(const std::string &fileName);

    /// "binary", "XML" or "unknown".
    static std::string FileTypeToString(const FileType fileType);

protected:
    Persistency(const std::string &fileName, const FileType fileType);

    /// The format tag with which a binary event file begins.
    static const std::string BINARY_FORMAT_TAG;

    /// The name of the root element of an XML event file.
    static const std::string XML_ROOT_ELEMENT_NAME;

    /// Keeps "file name: message" as the last error message and returns the code, for `return this->Fail(...)`.
    StatusCode Fail(const StatusCode statusCode, const std::string &message);

    /// Puts "context: " before the detail of the last error message, keeping the file name first; returns the code.
    StatusCode AddErrorContext(const StatusCode statusCode, const std::string &context);

    void ClearLastErrorMessage() { m_lastErrorMessage.clear(); }
    void SetOpenStatus(const StatusCode statusCode) { m_openStatus = statusCode; }

private:
    std::string m_fileName;
    FileType m_fileType;
    StatusCode m_openStatus;
    std::string m_lastErrorMessage;
};

} // namespace kestova
