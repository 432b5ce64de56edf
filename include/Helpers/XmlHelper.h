#pragma once

#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"
#include "Xml/tinyxml.h"

#include <sstream>
#include <string>
#include <vector>

namespace kestova
{

/// Extracts one value of type T from the text with the stream's formatted extraction (leading white space skipped,
/// a string read up to the next white space); true unless the extraction failed. Trailing text is ignored.
template <typename T>
inline bool StringToType(const std::string &s, T &t)
{
    std::istringstream iss(s);
    return !(iss >> t).fail();
}

/// A number with a minus sign is refused for an unsigned setting: the stream would wrap "-1" round to 4294967295.
template <>
inline bool StringToType(const std::string &s, unsigned int &t)
{
    std::istringstream iss(s);

    if ('-' == (iss >> std::ws).peek())
        return false;

    return !(iss >> t).fail();
}

template <typename T>
inline std::string TypeToString(const T &t)
{
    std::ostringstream oss;

    if ((oss << t).fail())
        throw StatusCodeException(STATUS_CODE_FAILURE);

    return oss.str();
}

/// Readers of settings from the child elements of an object's XML element.
class XmlHelper
{
public:
    /// Reads the first child element of that name (comments and texts that spell the name are not settings).
    /// STATUS_CODE_NOT_FOUND (t untouched) without such a child, STATUS_CODE_FAILURE when its text does not convert.
    template <typename T>
    static StatusCode ReadValue(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, T &t);

    /// Appends the space-separated values of the child's text to the vector.
    template <typename T>
    static StatusCode ReadVectorOfValues(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, std::vector<T> &vector);

    /// Appends, in order, the pieces of the text between occurrences of the delimiter; empty pieces (from runs of
    /// delimiters, or at either end) are left out, so that "1.5  2" gives two tokens and "" none.
    static void TokenizeString(const std::string &inputString, StringVector &tokens, const std::string &delimiter = " ");

    /// Creates the daughter algorithms nested as <algorithm type="..."> under the named child element, through the
    /// whole lifecycle, and appends their names, in order, to the vector. STATUS_CODE_NOT_FOUND without the element; a
    /// daughter that cannot be made or configured fails the call with its code.
    static StatusCode ProcessAlgorithmList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle,
        const std::string &listName, StringVector &algorithmNames);

    /// Creates the tools nested as <tool type="..."> under the named child element and appends them, in order; the
    /// framework owns them. STATUS_CODE_NOT_FOUND without the element.
    static StatusCode ProcessAlgorithmToolList(const Algorithm &algorithm, const TiXmlHandle &xmlHandle,
        const std::string &listName, std::vector<AlgorithmTool *> &algorithmToolVector);

private:
    static const char *GetElementText(const TiXmlElement *const pXmlElement)
    {
        const char *const pText(pXmlElement->GetText());
        return pText ? pText : "";
    }

    /// Tells the framework what a reader made of a setting: the element it found (null for none) and its result, so
    /// that the framework can name the setting at which a failed ReadSettings stopped, and the child elements that no
    /// setting read. pExpected describes a text that the reader takes ("a number"). Returns the status code.
    static StatusCode NoteReading(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, const TiXmlElement *const pXmlElement,
        const StatusCode statusCode, const char *const pExpected);
};

/// What a reader of values of type T takes, as the framework's messages say it.
template <typename T>
inline const char *DescribeReadableText()
{
    return "a value of the setting's type";
}

template <>
inline const char *DescribeReadableText<float>()
{
    return "a number";
}

template <>
inline const char *DescribeReadableText<double>()
{
    return "a number";
}

template <>
inline const char *DescribeReadableText<int>()
{
    return "a whole number";
}

template <>
inline const char *DescribeReadableText<unsigned int>()
{
    return "a whole number of 0 or more";
}

template <>
inline const char *DescribeReadableText<std::string>()
{
    return "a text";
}

template <>
inline const char *DescribeReadableText<bool>()
{
    return "true, false, 1 or 0";
}

/// The same for a reader of a list of values of type T.
template <typename T>
inline const char *DescribeReadableList()
{
    return "values separated by spaces";
}

template <>
inline const char *DescribeReadableList<float>()
{
    return "numbers separated by spaces";
}

template <typename T>
inline StatusCode XmlHelper::ReadValue(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, T &t)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    const char *const pExpected(DescribeReadableText<T>());

    if (!pXmlElement)
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, pExpected);

    if (!StringToType(std::string(GetElementText(pXmlElement)), t))
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, pExpected);

    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, pExpected);
}

template <>
inline StatusCode XmlHelper::ReadValue<bool>(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, bool &t)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    const char *const pExpected(DescribeReadableText<bool>());

    if (!pXmlElement)
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, pExpected);

    const std::string text(GetElementText(pXmlElement));

    if ((text == "1") || (text == "true"))
    {
        t = true;
    }
    else if ((text == "0") || (text == "false"))
    {
        t = false;
    }
    else
    {
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, pExpected);
    }

    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, pExpected);
}

template <typename T>
inline StatusCode XmlHelper::ReadVectorOfValues(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, std::vector<T> &vector)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    const char *const pExpected(DescribeReadableList<T>());

    if (!pXmlElement)
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, pExpected);

    StringVector tokens;
    TokenizeString(GetElementText(pXmlElement), tokens, " ");

    for (const std::string &token : tokens)
    {
        T t;

        if (!StringToType(token, t))
            return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, pExpected);

        vector.push_back(t);
    }

    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, pExpected);
}

} // namespace kestova
