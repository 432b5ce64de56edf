#pragma once

#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"
#include "Xml/tinyxml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace kestova
{

/// Extracts one value of type T from the stream with its formatted extraction (leading white space skipped, a string
/// read up to the next white space); true unless the extraction failed. What follows the value stays in the stream.
template <typename T>
inline bool ExtractValue(std::istream &stream, T &t)
{
    return !(stream >> t).fail();
}

/// A number with a minus sign is refused for an unsigned setting: the stream would wrap "-1" round to 4294967295.
template <>
inline bool ExtractValue(std::istream &stream, unsigned int &t)
{
    if ('-' == (stream >> std::ws).peek())
        return false;

    return !(stream >> t).fail();
}

/// Extracts one value of type T from the text (ExtractValue); true unless the extraction failed. Trailing text is
/// ignored.
template <typename T>
inline bool StringToType(const std::string &s, T &t)
{
    std::istringstream iss(s);
    return ExtractValue(iss, t);
}

template <typename T>
inline std::string TypeToString(const T &t)
{
    std::ostringstream oss;

    if ((oss << t).fail())
        throw StatusCodeException(STATUS_CODE_FAILURE);

    return oss.str();
}

/// What a settings reader tells the framework of one reading beyond the element and the result: the framework's audit
/// of the settings names from it a setting at fault, a text read only in part, and what a type reads (--describe).
struct SettingReading
{
    std::string m_expected;       ///< the text the reader takes ("a number")
    bool m_isList = false;        ///< whether the reader takes several values
    std::string m_value;          ///< the value read; without an element, the value the target keeps (its default)
    std::string m_piece;          ///< a text, or one value of a list, that was read only in part; empty when none was
    std::string m_pieceRead;      ///< the part of m_piece that was read
    std::string m_pieceDropped;   ///< the part of m_piece after it, which no value took
};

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

    /// The element as messages name it: its line, its name and its type attribute, if any
    /// ("line 12: <algorithm type=\"CreateClusters\">").
    static std::string DescribeElement(const TiXmlElement *const pXmlElement);

private:
    static const char *GetElementText(const TiXmlElement *const pXmlElement)
    {
        const char *const pText(pXmlElement->GetText());
        return pText ? pText : "";
    }

    /// StringToType, and what of the text was left after the value: a value read in part ("my trees.h5" for a text,
    /// "30abc" for a number) is read as StringToType reads it, and the reading says what it dropped.
    template <typename T>
    static bool ConvertText(const std::string &text, T &t, SettingReading &reading);

    /// Tells the framework what a reader made of a setting: the element it found (null for none), its result and the
    /// reading, so that the framework can name the setting at which a failed ReadSettings stopped, a text read in part,
    /// and the child elements that no setting read. Returns the status code.
    static StatusCode NoteReading(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, const TiXmlElement *const pXmlElement,
        const StatusCode statusCode, const SettingReading &reading);
};

/// A value as a setting's text would give it: "true" or "false" for a switch, values separated by spaces for a list.
template <typename T>
inline std::string ValueToText(const T &t)
{
    return TypeToString(t);
}

template <>
inline std::string ValueToText(const bool &t)
{
    return t ? "true" : "false";
}

template <typename T>
inline std::string ValueToText(const std::vector<T> &values)
{
    std::string text;

    for (const T &value : values)
        text += (text.empty() ? "" : " ") + ValueToText(value);

    return text;
}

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

/// The range of a number type, as a message adds it to what a reader takes: " (at most 4294967295)".
template <typename T>
inline std::string DescribeRange()
{
    std::ostringstream range;

    if (std::is_floating_point_v<T>)
        range << " (at most " << std::numeric_limits<T>::max() << " in size)";
    else if (std::is_unsigned_v<T>)
        range << " (at most " << std::numeric_limits<T>::max() << ")";
    else
        range << " (from " << std::numeric_limits<T>::lowest() << " to " << std::numeric_limits<T>::max() << ")";

    return range.str();
}

template <typename T>
inline bool XmlHelper::ConvertText(const std::string &text, T &t, SettingReading &reading)
{
    std::istringstream iss(text);

    if (!ExtractValue(iss, t))
    {
        // The stream fails a number beyond the type's range as it fails a word, so the message gives the range
        // ("4294967296" is a whole number of 0 or more, but not one that the setting can hold).
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
        {
            const std::string::size_type start(std::min(text.size(), text.find_first_not_of(" \t\n\r")));
            const char *const pStart(text.c_str() + start);
            char *pEnd(nullptr);
            const long double number(std::strtold(pStart, &pEnd));

            if ((pEnd != pStart) && std::isfinite(number) && !(std::is_unsigned_v<T> && ('-' == *pStart)))
                reading.m_expected += DescribeRange<T>();
        }

        return false;
    }

    // tellg would fail at the end of the text, so the end is looked for first.
    if (!(iss >> std::ws).eof())
    {
        const std::string::size_type droppedStart(static_cast<std::string::size_type>(iss.tellg()));
        const std::string::size_type readEnd(text.find_last_not_of(" \t\n\r", droppedStart - 1));
        const std::string::size_type readStart(text.find_first_not_of(" \t\n\r"));
        reading.m_piece = text;
        reading.m_pieceRead = text.substr(readStart, readEnd + 1 - readStart);
        reading.m_pieceDropped = text.substr(droppedStart);
    }

    return true;
}

template <typename T>
inline StatusCode XmlHelper::ReadValue(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, T &t)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    SettingReading reading;
    reading.m_expected = DescribeReadableText<T>();

    if (!pXmlElement)
    {
        reading.m_value = ValueToText(t);
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, reading);
    }

    if (!ConvertText(std::string(GetElementText(pXmlElement)), t, reading))
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, reading);

    reading.m_value = ValueToText(t);
    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, reading);
}

template <>
inline StatusCode XmlHelper::ReadValue<bool>(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, bool &t)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    SettingReading reading;
    reading.m_expected = DescribeReadableText<bool>();

    if (!pXmlElement)
    {
        reading.m_value = ValueToText(t);
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, reading);
    }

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
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, reading);
    }

    reading.m_value = ValueToText(t);
    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, reading);
}

template <typename T>
inline StatusCode XmlHelper::ReadVectorOfValues(const TiXmlHandle &xmlHandle, const std::string &xmlElementName, std::vector<T> &vector)
{
    const TiXmlElement *const pXmlElement(xmlHandle.FirstChildElement(xmlElementName).Element());
    SettingReading reading;
    reading.m_expected = DescribeReadableList<T>();
    reading.m_isList = true;

    if (!pXmlElement)
    {
        reading.m_value = ValueToText(vector);
        return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_NOT_FOUND, reading);
    }

    StringVector tokens;
    TokenizeString(GetElementText(pXmlElement), tokens, " ");
    const typename std::vector<T>::size_type nValuesBefore(vector.size());

    for (const std::string &token : tokens)
    {
        T t;
        SettingReading tokenReading;

        if (!ConvertText(token, t, tokenReading))
            return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_FAILURE, reading);

        // The first value read in part is the one told.
        if (reading.m_piece.empty())
        {
            reading.m_piece = tokenReading.m_piece;
            reading.m_pieceRead = tokenReading.m_pieceRead;
            reading.m_pieceDropped = tokenReading.m_pieceDropped;
        }

        vector.push_back(t);
    }

    reading.m_value = ValueToText(std::vector<T>(vector.begin() + nValuesBefore, vector.end()));
    return NoteReading(xmlHandle, xmlElementName, pXmlElement, STATUS_CODE_SUCCESS, reading);
}

} // namespace kestova
