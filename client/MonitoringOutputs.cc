#include "MonitoringOutputs.h"

#include "Api/KestovaApi.h"
#include "Helpers/XmlHelper.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "Xml/tinyxml.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace brellis_run
{

using namespace kestova;

namespace
{

/// Why files cannot be made in the folder (it is missing, not a folder, or not writable); empty when they can.
std::string GetFolderProblem(const std::filesystem::path &folder)
{
    std::error_code errorCode;
    const std::filesystem::file_status status(std::filesystem::status(folder, errorCode));

    if (!std::filesystem::exists(status))
        return "the folder \"" + folder.string() + "\" does not exist";

    if (!std::filesystem::is_directory(status))
        return "\"" + folder.string() + "\" is not a folder";

    if (0 != access(folder.c_str(), W_OK | X_OK))
        return "the folder \"" + folder.string() + "\" cannot be written (" + std::strerror(errno) + ")";

    return std::string();
}

/// Why a folder that cannot be made cannot be: the system's reason, unless the folder or one above it is a link to
/// nothing, which the system reports as "File exists".
std::string GetMakingProblem(const std::filesystem::path &folder, const std::error_code &errorCode)
{
    for (std::filesystem::path path(folder); !path.empty(); path = path.parent_path())
    {
        std::error_code linkErrorCode;

        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, linkErrorCode)) &&
            !std::filesystem::exists(std::filesystem::status(path, linkErrorCode)))
        {
            const std::filesystem::path target(std::filesystem::read_symlink(path, linkErrorCode));
            return "\"" + path.string() + "\" is a link to \"" + target.string() + "\", which does not exist";
        }

        if (path == path.parent_path())
            break;
    }

    return errorCode.message();
}

/// Whether an algorithm of the type is configured at any depth (a daughter too).
bool HasAlgorithm(const TiXmlElement *const pXmlElement, const char *const pTypeName)
{
    for (const TiXmlElement *pChild = pXmlElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        const char *const pType(pChild->Attribute("type"));

        if ((("algorithm" == pChild->ValueStr()) && pType && (0 == std::strcmp(pType, pTypeName))) ||
            HasAlgorithm(pChild, pTypeName))
            return true;
    }

    return false;
}

/// The folder of each WriteTree algorithm's file, at any depth of the configuration; the file name is read as the
/// algorithm reads its string settings, up to the first white space.
bool CheckTreeFiles(const TiXmlElement *const pXmlElement, const std::string &configFileName, std::string &errorMessage)
{
    for (const TiXmlElement *pChild = pXmlElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        const char *const pType(pChild->Attribute("type"));
        const TiXmlElement *const pFileNameElement(pChild->FirstChildElement("FileName"));

        if (("algorithm" == pChild->ValueStr()) && pType && (0 == std::strcmp(pType, "WriteTree")) && pFileNameElement &&
            pFileNameElement->GetText())
        {
            std::string fileName;
            std::istringstream(pFileNameElement->GetText()) >> fileName;
            const std::filesystem::path filePath(fileName);
            std::string problem(GetFolderProblem(filePath.parent_path().empty() ? "." : filePath.parent_path()));
            std::error_code errorCode;

            if (problem.empty() && std::filesystem::is_directory(filePath, errorCode))
                problem = "it is a folder";

            if (problem.empty())
                problem = KestovaMonitoringApi::GetTreeFileProblem(fileName);

            if (!problem.empty())
            {
                errorMessage = configFileName + ": " + XmlHelper::DescribeElement(pChild) + ": the tree file \"" + fileName +
                               "\" cannot be written: " + problem;
                return false;
            }
        }

        if (!CheckTreeFiles(pChild, configFileName, errorMessage))
            return false;
    }

    return true;
}

} // namespace

bool PrepareMonitoringOutputs(const Kestova &kestova, const std::string &configFileName, std::string &errorMessage)
{
    if (!kestova.GetSettings()->IsMonitoringEnabled())
        return true;

    // The text the framework read, not the file again: a configuration on a pipe (--config <(...)) is read only once.
    TiXmlDocument document;
    KestovaApi::ParseRunConfiguration(kestova, document);
    const TiXmlElement *const pRootElement(document.RootElement());

    const std::string &directory(kestova.GetSettings()->GetMonitoringOutputDirectory());
    const TiXmlElement *const pDirectoryElement(pRootElement ? pRootElement->FirstChildElement("MonitoringOutputDirectory")
                                                             : nullptr);
    const std::string where(configFileName + ": " +
                            (pDirectoryElement ? XmlHelper::DescribeElement(pDirectoryElement) + ": " : std::string()));
    std::error_code errorCode;
    std::filesystem::create_directories(directory, errorCode);

    if (errorCode)
    {
        errorMessage = where + "the monitoring output folder \"" + directory +
                       "\" cannot be made: " + GetMakingProblem(directory, errorCode);
        return false;
    }

    const std::string problem(GetFolderProblem(directory));

    if (!problem.empty())
    {
        errorMessage = where + "the monitoring output folder cannot be used: " + problem;
        return false;
    }

    if (pRootElement && HasAlgorithm(pRootElement, "DisplayLists") &&
        !KestovaMonitoringApi::ReserveOutputFolder(kestova, errorMessage))
    {
        errorMessage = where + "the monitoring output folder \"" + directory + "\" cannot be used: " + errorMessage;
        return false;
    }

    return !pRootElement || CheckTreeFiles(pRootElement, configFileName, errorMessage);
}

} // namespace brellis_run
