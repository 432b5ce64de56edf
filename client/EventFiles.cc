/*
 * Picks the reader for an event file by the file's content and refuses names that lead to nothing
 * readable. The kind check asks only stat and comes before type detection, so a FIFO or device is
 * turned down before detection or a reader gets its name. Each refusal returns null with
 * errorMessage filled in.
 */
#include "EventFiles.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/XmlFileReader.h"

#include <filesystem>

#include <sys/stat.h>

namespace brellis_run
{

using namespace kestova;

std::unique_ptr<FileReader> OpenEventFileReader(const std::string &fileName, std::string &errorMessage)
{
    std::unique_ptr<FileReader> pFileReader;
    const std::string kindProblem(GetEventFileKindProblem(fileName));

    std::error_code errorCode;

    // A failing file_size returns the largest value, not 0, so an unreadable size is not taken for
    // an empty file.
    if (!kindProblem.empty() || (std::filesystem::is_regular_file(fileName, errorCode) &&
                                 (0 == std::filesystem::file_size(fileName, errorCode)) && !errorCode))
    {
        errorMessage = fileName + ": " + (kindProblem.empty() ? "not an event file (it is empty)" : kindProblem);
        return nullptr;
    }

    switch (Persistency::DetectFileType(fileName))
    {
    case BINARY:
        pFileReader = std::make_unique<BinaryFileReader>(fileName);
        break;
    case XML:
        pFileReader = std::make_unique<XmlFileReader>(fileName);
        break;
    default:
        // A missing name passes the check above, as it has no kind problem and is no regular file.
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

std::string GetEventFileKindProblem(const std::string &fileName)
{
    struct stat fileStat;

    // Any failure of stat, not just a missing name, counts as no problem here.
    if (0 != stat(fileName.c_str(), &fileStat))
        return std::string();

    if (S_ISDIR(fileStat.st_mode))
        return "it is a folder, not a file";

    if (S_ISFIFO(fileStat.st_mode))
        return "cannot be read: it is a FIFO or a pipe, not a regular file, and the readers need the file's size";

    if (!S_ISREG(fileStat.st_mode))
        return "cannot be read: it is a device or a socket, not a regular file, and the readers need the file's size";

    return std::string();
}

bool IsSameFile(const std::string &fileName1, const std::string &fileName2)
{
    std::error_code errorCode;
    // Links are followed; two names that both lead to nothing give false.
    return std::filesystem::equivalent(fileName1, fileName2, errorCode) && !errorCode;
}

} // namespace brellis_run
