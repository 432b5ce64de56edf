#pragma once

#include <iostream>
#include <string>

namespace kestova
{

/// The outcome of every framework and content operation. The underlying type is fixed so that any int, such as a code
/// read from elsewhere, is a value of the enumeration that StatusCodeToString can be asked about.
enum StatusCode : int
{
    STATUS_CODE_SUCCESS,
    STATUS_CODE_FAILURE,
    STATUS_CODE_NOT_FOUND,
    STATUS_CODE_NOT_INITIALIZED,
    STATUS_CODE_ALREADY_INITIALIZED,
    STATUS_CODE_ALREADY_PRESENT,
    STATUS_CODE_OUT_OF_RANGE,
    STATUS_CODE_NOT_ALLOWED,
    STATUS_CODE_INVALID_PARAMETER,
    STATUS_CODE_UNCHANGED,
    NUMBER_OF_STATUS_CODES
};

/// The enumerator's own name; "UNKNOWN" for anything outside the codes, NUMBER_OF_STATUS_CODES included.
inline std::string StatusCodeToString(const StatusCode statusCode)
{
    switch (statusCode)
    {
    case STATUS_CODE_SUCCESS: return "STATUS_CODE_SUCCESS";
    case STATUS_CODE_FAILURE: return "STATUS_CODE_FAILURE";
    case STATUS_CODE_NOT_FOUND: return "STATUS_CODE_NOT_FOUND";
    case STATUS_CODE_NOT_INITIALIZED: return "STATUS_CODE_NOT_INITIALIZED";
    case STATUS_CODE_ALREADY_INITIALIZED: return "STATUS_CODE_ALREADY_INITIALIZED";
    case STATUS_CODE_ALREADY_PRESENT: return "STATUS_CODE_ALREADY_PRESENT";
    case STATUS_CODE_OUT_OF_RANGE: return "STATUS_CODE_OUT_OF_RANGE";
    case STATUS_CODE_NOT_ALLOWED: return "STATUS_CODE_NOT_ALLOWED";
    case STATUS_CODE_INVALID_PARAMETER: return "STATUS_CODE_INVALID_PARAMETER";
    case STATUS_CODE_UNCHANGED: return "STATUS_CODE_UNCHANGED";
    default: return "UNKNOWN";
    }
}

/// Thrown by value, caught by reference, by operations whose result is not a status code.
class StatusCodeException
{
public:
    StatusCodeException(const StatusCode statusCode) : m_statusCode(statusCode) {}

    StatusCode GetStatusCode() const { return m_statusCode; }
    const std::string &GetBackTrace() const { return m_backTrace; }
    std::string ToString() const { return StatusCodeToString(m_statusCode); }

private:
    const StatusCode m_statusCode;
    std::string m_backTrace;
};

/// Prints the three-line failure report block on standard output, each line flushed.
inline void PrintFailureReport(const char *const pCommandText, const StatusCode statusCode, const char *const pFunctionName,
    const char *const pFileName, const int lineNumber)
{
    std::cout << pCommandText << " return " << StatusCodeToString(statusCode) << std::endl;
    std::cout << "    in function: " << pFunctionName << std::endl;
    std::cout << "    in file:     " << pFileName << " line#: " << lineNumber << std::endl;
}

} // namespace kestova

// The command is evaluated once; its text is taken as written at the check, before any macro expansion.
#define KESTOVA_CHECK_STATUS_(CommandText, FunctionName, AlsoAccepted, ...)                                                     \
    do                                                                                                                        \
    {                                                                                                                         \
        const kestova::StatusCode kestovaStatusCode_(__VA_ARGS__);                                                            \
        if ((kestovaStatusCode_ != kestova::STATUS_CODE_SUCCESS) && (kestovaStatusCode_ != (AlsoAccepted)))                   \
        {                                                                                                                     \
            kestova::PrintFailureReport(CommandText, kestovaStatusCode_, FunctionName, __FILE__, __LINE__);                    \
            return kestovaStatusCode_;                                                                                        \
        }                                                                                                                     \
    } while (false)

/// Strict check: anything but success is reported and returned from the enclosing function.
#define RETURN_ON_FAILURE(...) KESTOVA_CHECK_STATUS_(#__VA_ARGS__, __func__, kestova::STATUS_CODE_SUCCESS, __VA_ARGS__)

/// Lenient check: success and not-found continue silently; anything else is reported and returned.
#define RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(...)                                                                               \
    KESTOVA_CHECK_STATUS_(#__VA_ARGS__, __func__, kestova::STATUS_CODE_NOT_FOUND, __VA_ARGS__)

/// Strict check for code whose report must name the function explicitly, such as a template specialisation whose
/// compiler-given name differs from the one users see in reports.
#define RETURN_ON_FAILURE_IN_FUNCTION(FunctionName, ...)                                                                      \
    KESTOVA_CHECK_STATUS_(#__VA_ARGS__, FunctionName, kestova::STATUS_CODE_SUCCESS, __VA_ARGS__)
