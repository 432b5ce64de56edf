#include "EventFiles.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/XmlFileReader.h"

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

    if (STATUS_CODE_SUCCESS != pFileReader->GetOpenStatus())
    {
        errorMessage = pFileReader->GetLastErrorMessage();
        return nullptr;
    }

    return pFileReader;
}

bool IsSameFile(const std::string &fileName1, const std::string &fileName2)
{
    std::error_code errorCode;
    return std::filesystem::equivalent(fileName1, fileName2, errorCode) && !errorCode;
}

} // namespace brellis_run
