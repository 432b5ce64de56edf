/*
 * Puts libhdf5's error stack into one line of text for error messages, and maps the types of tree
 * variables to libhdf5's in-memory element types.
 */
#include "Hdf5Handle.h"

#include <algorithm>
#include <cctype>

namespace kestova
{

namespace
{

// The walk goes from the innermost call outward, so the first description that is not empty is the
// one nearest the cause, and later ones leave it alone. Returning 0 lets the walk go on.
herr_t KeepInnermostMessage(unsigned int, const H5E_error2_t *const pError, void *const pClientData)
{
    std::string &message(*static_cast<std::string *>(pClientData));

    if (message.empty() && pError->desc)
        message = pError->desc;

    return 0;
}

/// libhdf5's description of a failure in one line. A failed system call is described over several lines with the time,
/// the file descriptor and buffer addresses; of that, what it was and the system's reason tell the user enough.
std::string OneLineDetail(const std::string &detail)
{
    const std::string reasonStart("error message = '");
    const std::size_t reasonPosition(detail.find(reasonStart));
    const std::size_t reasonEnd((std::string::npos == reasonPosition) ? std::string::npos
                                                                      : detail.find('\'', reasonPosition + reasonStart.size()));

    // For example, "file read failed: time = ..., error message = 'Input/output error', ..."
    // becomes "file read failed: Input/output error". Without both quotes, the whole text is
    // squeezed onto one line below.
    if (std::string::npos != reasonEnd)
    {
        const std::size_t whatEnd(detail.find(':'));
        return detail.substr(0, std::min(whatEnd, reasonPosition)) + ": " +
               detail.substr(reasonPosition + reasonStart.size(), reasonEnd - reasonPosition - reasonStart.size());
    }

    std::string oneLine;

    for (const char c : detail)
    {
        const bool isSpace(std::isspace(static_cast<unsigned char>(c)));

        if (!isSpace || (!oneLine.empty() && (' ' != oneLine.back())))
            oneLine += isSpace ? ' ' : c;
    }

    while (!oneLine.empty() && (' ' == oneLine.back()))
        oneLine.pop_back();

    return oneLine;
}

} // namespace

// A vector type gives the type of its elements, so a caller that needs the array type must wrap
// the result with H5Tvlen_create.
hid_t GetNativeType(const TreeVariable::Type type)
{
    switch (type)
    {
    case TreeVariable::INT:
    case TreeVariable::INT_VECTOR:
        return H5T_NATIVE_INT32;
    case TreeVariable::FLOAT:
    case TreeVariable::FLOAT_VECTOR:
        return H5T_NATIVE_FLOAT;
    case TreeVariable::DOUBLE:
    case TreeVariable::DOUBLE_VECTOR:
        return H5T_NATIVE_DOUBLE;
    }

    return H5T_NATIVE_INT32;
}

// Call this right after the failure, since most libhdf5 calls clear the stack on entry.
std::string DescribeHdf5Failure(const std::string &what)
{
    std::string detail;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, KeepInnermostMessage, &detail);
    H5Eclear2(H5E_DEFAULT);
    detail = OneLineDetail(detail);
    return detail.empty() ? what : what + " (" + detail + ")";
}

} // namespace kestova
