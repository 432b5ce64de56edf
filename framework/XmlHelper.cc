/*
 * Helpers for reading an algorithm's XML settings: splitting strings into tokens, and creating the
 * algorithms or tools listed under a named element. Both list methods find the instance from the
 * algorithm, count the call, and then create the children in document order, stopping at the first
 * that is wrong. What was appended to the output before a failure stays there.
 */
#include "Helpers/XmlHelper.h"

#include "KestovaImpl.h"

namespace kestova
{

void XmlHelper::TokenizeString(const std::string &inputString, StringVector &tokens, const std::string &delimiter)
{
    // An empty delimiter would be found at every position without moving start on, so the whole
    // input becomes one token, or none if it is empty.
    if (delimiter.empty())
    {
        if (!inputString.empty())
            tokens.push_back(inputString);

        return;
    }

    std::string::size_type start(0);

    // The delimiter is matched as a whole string, and empty pieces are dropped. For "a,,b," and
    // "," the tokens are a and b: the piece between the commas has no length, and start ends at 5,
    // the size, where the search finds nothing and the loop stops.
    while (start <= inputString.size())
    {
        const std::string::size_type end(inputString.find(delimiter, start));
        const std::string::size_type stop((std::string::npos == end) ? inputString.size() : end);

        if (stop > start)
            tokens.push_back(inputString.substr(start, stop - start));

        if (std::string::npos == end)
            break;

        start = end + delimiter.size();
    }
}

StatusCode XmlHelper::ProcessAlgorithmList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle, const std::string &listName,
    StringVector &algorithmNames)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode callStatusCode(kestova.GetContentCalls().Enter(ContentCall::ProcessAlgorithmList));

    if (STATUS_CODE_SUCCESS != callStatusCode)
        return callStatusCode;

    const TiXmlElement *const pListElement(xmlHandle.FirstChild(listName).ToElement());

    // A missing list is NOT_FOUND, which a caller can tell from a list without child elements,
    // which succeeds and adds nothing.
    if (!pListElement)
        return STATUS_CODE_NOT_FOUND;

    for (const TiXmlElement *pXmlElement = pListElement->FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        // One child of another name refuses the list, and the detail gives its line so that the
        // configuration can be corrected.
        if ("algorithm" != pXmlElement->ValueStr())
        {
            kestova.AddConfigurationDetail("line " + std::to_string(pXmlElement->Row()) + ": <" + pXmlElement->ValueStr() +
                "> found where <algorithm type=\"...\"> was expected");
            return STATUS_CODE_INVALID_PARAMETER;
        }

        std::string instanceName;
        const StatusCode statusCode(kestova.CreateAlgorithm(pXmlElement, instanceName));

        if (STATUS_CODE_SUCCESS != statusCode)
        {
            // The error of the failed creation is carried over into the configuration details
            // before returning.
            kestova.AddConfigurationDetail(kestova.GetLastErrorMessage());
            return statusCode;
        }

        algorithmNames.push_back(instanceName);
    }

    return STATUS_CODE_SUCCESS;
}

StatusCode XmlHelper::ProcessAlgorithmToolList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle, const std::string &listName,
    std::vector<AlgorithmTool *> &algorithmToolVector)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode callStatusCode(kestova.GetContentCalls().Enter(ContentCall::ProcessAlgorithmToolList));

    if (STATUS_CODE_SUCCESS != callStatusCode)
        return callStatusCode;

    const TiXmlElement *const pListElement(xmlHandle.FirstChild(listName).ToElement());

    if (!pListElement)
        return STATUS_CODE_NOT_FOUND;

    for (const TiXmlElement *pXmlElement = pListElement->FirstChildElement(); pXmlElement; pXmlElement = pXmlElement->NextSiblingElement())
    {
        // The same rule as for algorithms, with tool as the expected element name.
        if ("tool" != pXmlElement->ValueStr())
        {
            kestova.AddConfigurationDetail("line " + std::to_string(pXmlElement->Row()) + ": <" + pXmlElement->ValueStr() +
                "> found where <tool type=\"...\"> was expected");
            return STATUS_CODE_INVALID_PARAMETER;
        }

        AlgorithmTool *pAlgorithmTool(nullptr);
        const StatusCode statusCode(kestova.CreateAlgorithmTool(pXmlElement, pAlgorithmTool));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;

        algorithmToolVector.push_back(pAlgorithmTool);
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace kestova
