/*
 * Cuts strings into tokens, makes the daughter algorithms and tools listed in a settings element,
 * and passes readings on to the audit found from the handle. Both list methods share
 * ForEachListedElement, which clears the call, notes the list and walks its children, while a
 * function from the caller creates each instance. Results are appended one by one, so after a
 * failure the caller's vector still holds those made before it.
 */
#include "Helpers/XmlHelper.h"

// Up to the instance: a settings reader marks what it read in the audit of the instance reading the settings.
#include "Instance/KestovaImpl.h"
#include "Configuration/SettingsAudit.h"

namespace kestova
{

std::string XmlHelper::DescribeElement(const TiXmlElement *const pXmlElement)
{
    std::string description("line " + std::to_string(pXmlElement->Row()) + ": <" + pXmlElement->ValueStr());

    if (const char *const pType = pXmlElement->Attribute("type"))
        description += std::string(" type=\"") + pType + "\"";

    return description + ">";
}

// Appends to tokens without clearing them. The delimiter is matched as a whole string, not as a
// set of characters, and empty pieces are dropped.
void XmlHelper::TokenizeString(const std::string &inputString, StringVector &tokens, const std::string &delimiter)
{
    // An empty delimiter is found at every position and would not move start forward, so the loop
    // below would not end.
    if (delimiter.empty())
    {
        if (!inputString.empty())
            tokens.push_back(inputString);

        return;
    }

    std::string::size_type start(0);

    while (start <= inputString.size())
    {
        const std::string::size_type end(inputString.find(delimiter, start));
        const std::string::size_type stop((std::string::npos == end) ? inputString.size() : end);

        // For "a,,b" split at ",", the pieces are 0 to 1, 2 to 2 and 3 to 4; the middle one is
        // empty and is skipped, leaving a and b.
        if (stop > start)
            tokens.push_back(inputString.substr(start, stop - start));

        if (std::string::npos == end)
            break;

        start = end + delimiter.size();
    }
}

// Hands the status back unchanged, so that a reader can note a reading and return its result in
// one statement. Without an audit it does nothing else.
StatusCode XmlHelper::NoteReading(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, const TiXmlElement *const pXmlElement,
    const StatusCode statusCode, const SettingReading &reading)
{
    if (SettingsAudit *const pSettingsAudit = SettingsAudit::Of(xmlHandle))
        pSettingsAudit->NoteReading(xmlHandle, xmlElementName, pXmlElement, statusCode, reading);

    return statusCode;
}

namespace
{

/// Calls the function for each child element of the named list element, which must all carry the expected tag; the
/// first status other than success ends the walk.
template <typename FUNCTION>
StatusCode ForEachListedElement(KestovaImpl &kestova, const ContentCall call, const TiXmlHandle &xmlHandle,
    const std::string &listName, const std::string &expectedTag, const FUNCTION &function)
{
    // Comes before anything is looked up, so a refused call leaves no reading and creates nothing.
    const StatusCode callStatusCode(kestova.GetContentCalls().Enter(call));

    if (STATUS_CODE_SUCCESS != callStatusCode)
        return callStatusCode;

    const TiXmlElement *const pListElement(xmlHandle.FirstChildElement(listName).ToElement());

    // The list element is a setting of its own; the elements in it are the daughters' and tools' own.
    if (SettingsAudit *const pSettingsAudit = SettingsAudit::Of(xmlHandle))
    {
        SettingReading reading;
        reading.m_expected = "a list of <" + expectedTag + " type=\"...\"> elements";
        reading.m_isList = true;
        // Noted before the test for null, so that a missing list is on record too and can be named
        // as the setting at fault. The final true marks it as a process list, which SettingsSurvey
        // supplies as an empty element.
        pSettingsAudit->NoteReading(xmlHandle, listName, pListElement, pListElement ? STATUS_CODE_SUCCESS : STATUS_CODE_NOT_FOUND,
            reading, true);
    }

    // A missing list differs from an empty one, which succeeds without a call to the function.
    if (!pListElement)
        return STATUS_CODE_NOT_FOUND;

    for (const TiXmlElement *pXmlElement = pListElement->FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        // Tags are checked one at a time during the walk, so the elements ahead of a wrong one
        // have already been processed.
        if (expectedTag != pXmlElement->ValueStr())
        {
            kestova.AddConfigurationDetail("line " + std::to_string(pXmlElement->Row()) + ": <" + pXmlElement->ValueStr() +
                "> found where <" + expectedTag + " type=\"...\"> was expected");
            return STATUS_CODE_INVALID_PARAMETER;
        }

        const StatusCode statusCode(function(pXmlElement));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace

StatusCode XmlHelper::ProcessAlgorithmList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle, const std::string &listName,
    StringVector &algorithmNames)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));

    return ForEachListedElement(kestova, ContentCall::ProcessAlgorithmList, xmlHandle, listName, "algorithm",
        [&](const TiXmlElement *const pXmlElement) {
            std::string instanceName;
            const StatusCode statusCode(kestova.CreateAlgorithm(pXmlElement, instanceName));

            if (STATUS_CODE_SUCCESS != statusCode)
            {
                // The detail is taken from the instance's last error message, so it must be added
                // before another call can replace that message.
                kestova.AddConfigurationDetail(kestova.GetLastErrorMessage());
                return statusCode;
            }

            algorithmNames.push_back(instanceName);
            return STATUS_CODE_SUCCESS;
        });
}

StatusCode XmlHelper::ProcessAlgorithmToolList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle, const std::string &listName,
    std::vector<AlgorithmTool *> &algorithmToolVector)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));

    return ForEachListedElement(kestova, ContentCall::ProcessAlgorithmToolList, xmlHandle, listName, "tool",
        [&](const TiXmlElement *const pXmlElement) {
            AlgorithmTool *pAlgorithmTool(nullptr);
            const StatusCode statusCode(kestova.CreateAlgorithmTool(pXmlElement, pAlgorithmTool));

            if (STATUS_CODE_SUCCESS == statusCode)
                algorithmToolVector.push_back(pAlgorithmTool);

            return statusCode;
        });
}

} // namespace kestova
