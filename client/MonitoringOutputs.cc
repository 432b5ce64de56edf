#include "MonitoringOutputs.h"

#include "Xml/tinyxml.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

std::string DescribeElement(const TiXmlElement *const pXmlElement)
{
    std::ostringstream description;
    description << "line " << pXmlElement->Row() << ": <" << pXmlElement->ValueStr();

    if (const char *const pType = pXmlElement->Attribute("type"))
        description << " type=\"" << pType << "\"";

    description << ">";
    return description.str();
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

            if (!problem.empty())
            {
                errorMessage = configFileName + ": " + DescribeElement(pChild) + ": the tree file \"" + fileName +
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

    std::ifstream file(configFileName, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    TiXmlDocument document;
    document.Parse(contents.str().c_str());
    const TiXmlElement *const pRootElement(document.RootElement());

    const std::string &directory(kestova.GetSettings()->GetMonitoringOutputDirectory());
    const TiXmlElement *const pDirectoryElement(pRootElement ? pRootElement->FirstChildElement("MonitoringOutputDirectory")
                                                             : nullptr);
    const std::string where(configFileName + ": " +
                            (pDirectoryElement ? DescribeElement(pDirectoryElement) + ": " : std::string()));
    std::error_code errorCode;
    std::filesystem::create_directories(directory, errorCode);

    if (errorCode)
    {
        errorMessage = where + "the monitoring output folder \"" + directory + "\" cannot be made: " + errorCode.message();
        return false;
    }

    const std::string problem(GetFolderProblem(directory));

    if (!problem.empty())
    {
        errorMessage = where + "the monitoring output folder cannot be used: " + problem;
        return false;
    }

    return !pRootElement || CheckTreeFiles(pRootElement, configFileName, errorMessage);
}

} // namespace brellis_run
