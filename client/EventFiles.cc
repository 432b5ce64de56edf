/*
 * Opens event files behind the FileReader and FileWriter base classes, so that callers need not
 * know which format is in use. Reading picks the class by what Persistency::DetectFileType finds,
 * writing by the name's extension alone. Both openers hand out only an object whose open status is
 * success; otherwise they return null and fill in the message.
 */
#include "EventFiles.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brellis_run
{

using namespace kestova;

std::unique_ptr<FileReader> OpenEventFileReader(const std::string &fileName, std::string &errorMessage)
{
    std::unique_ptr<FileReader> pFileReader;

    switch (Persistency::DetectFileType(fileName))
    {
    case BINARY:
        pFileReader = std::make_unique<BinaryFileReader>(fileName);
        break;
    case XML:
        pFileReader = std::make_unique<XmlFileReader>(fileName);
        break;
    default:
        errorMessage = std::filesystem::exists(fileName) ? fileName + ": not an event file (neither the binary nor the XML kind)"
                                                         : fileName + ": no such file";
        return nullptr;
    }

    // The constructor returns no status, so the open is checked here; the message is copied out
    // before the return destroys the reader.
    if (STATUS_CODE_SUCCESS != pFileReader->GetOpenStatus())
    {
        errorMessage = pFileReader->GetLastErrorMessage();
        return nullptr;
    }

    return pFileReader;
}

std::unique_ptr<FileWriter> OpenEventFileWriter(const std::string &fileName, std::string &errorMessage)
{
    std::string extension(std::filesystem::path(fileName).extension().string());
    // "run.XML" becomes ".xml" here, while "run.xml.old" gives ".old" and so a binary file. The
    // unsigned char parameter keeps std::tolower within its defined range for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](const unsigned char c) { return std::tolower(c); });

    std::unique_ptr<FileWriter> pFileWriter;

    if (".xml" == extension)
    {
        pFileWriter = std::make_unique<XmlFileWriter>(fileName);
    }
    else
    {
        pFileWriter = std::make_unique<BinaryFileWriter>(fileName);
    }

    if (STATUS_CODE_SUCCESS != pFileWriter->GetOpenStatus())
    {
        errorMessage = pFileWriter->GetLastErrorMessage();
        return nullptr;
    }

    return pFileWriter;
}

bool IsSameFile(const std::string &fileName1, const std::string &fileName2)
{
    std::error_code errorCode;
    // With the errorCode overload, a missing file yields false instead of an exception.
    return std::filesystem::equivalent(fileName1, fileName2, errorCode) && !errorCode;
}

} // namespace brellis_run
