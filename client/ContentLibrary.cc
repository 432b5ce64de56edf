#include "ContentLibrary.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"

#include <exception>
#include <filesystem>

#include <dlfcn.h>
#include <link.h>

namespace brellis_run
{

using namespace kestova;

namespace
{

const char *const REGISTRATION_FUNCTION_NAME = "BrellisRegisterContent";

typedef decltype(&BrellisRegisterContent) RegistrationFunction;

/// The loader's own message, without the library's name in front, which the caller's message already gives.
std::string GetLoaderError(const std::string &libraryName)
{
    const char *const pError(dlerror());
    std::string error(pError ? pError : "unknown reason");
    const std::string prefix(libraryName + ": ");

    if (0 == error.compare(0, prefix.size(), prefix))
        error.erase(0, prefix.size());

    return error;
}

/// Whether the address lies in the library of that handle itself rather than in one of the libraries it links.
bool IsInLibrary(void *const pHandle, const void *const pAddress)
{
    struct link_map *pLibraryMap(nullptr);
    struct link_map *pAddressMap(nullptr);
    Dl_info info;

    return (0 == dlinfo(pHandle, RTLD_DI_LINKMAP, &pLibraryMap)) &&
           (0 != dladdr1(pAddress, &info, reinterpret_cast<void **>(&pAddressMap), RTLD_DL_LINKMAP)) &&
           (pLibraryMap == pAddressMap);
}

/// What the symbol at the address is when it is not a function, as the library's symbol table tells ("a variable
/// (an object of 4 bytes)"); empty for a function, and when the table says nothing about it.
std::string DescribeIfNotAFunction(const void *const pAddress)
{
    void *pSymbolEntry(nullptr);
    Dl_info info;

    if ((0 == dladdr1(pAddress, &info, &pSymbolEntry, RTLD_DL_SYMENT)) || !pSymbolEntry)
        return std::string();

    const ElfW(Sym) *const pSymbol(static_cast<const ElfW(Sym) *>(pSymbolEntry));
    const unsigned int symbolType(ELF64_ST_TYPE(pSymbol->st_info));

    switch (symbolType)
    {
    case STT_FUNC:
    case STT_GNU_IFUNC:
        return std::string();
    case STT_OBJECT:
    case STT_COMMON:
        return "a variable (an object of " + std::to_string(pSymbol->st_size) + " bytes)";
    case STT_TLS:
        return "a thread-local variable";
    default:
        return "a symbol not marked as code (ELF symbol type " + std::to_string(symbolType) + ")";
    }
}

} // namespace

bool LoadContentLibrary(const Kestova &kestova, const std::string &libraryName, std::string &errorMessage)
{
    // Its own symbols stay local, so that two libraries may each define the registration function.
    void *const pHandle(dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL));

    if (!pHandle)
    {
        errorMessage = "cannot be loaded: " + GetLoaderError(libraryName);

        // The loader looks for a bare name in its own folders, not in the one the job runs in.
        if ((std::string::npos == libraryName.find('/')) && std::filesystem::exists(libraryName))
            errorMessage +=
                " (a name without \"/\" is looked up in the loader's folders; ./" + libraryName + " is the file here)";

        return false;
    }

    void *const pSymbol(dlsym(pHandle, REGISTRATION_FUNCTION_NAME));

    if (!pSymbol || !IsInLibrary(pHandle, pSymbol))
    {
        errorMessage = std::string("defines no ") + REGISTRATION_FUNCTION_NAME +
                       " function of its own (extern \"C\", declared in Brellis/ContentRegistration.h)";
        return false;
    }

    // Calling data as code would crash the program, or run whatever its bytes happen to mean.
    const std::string notAFunction(DescribeIfNotAFunction(pSymbol));

    if (!notAFunction.empty())
    {
        errorMessage = std::string(REGISTRATION_FUNCTION_NAME) + " is " + notAFunction +
                       ", not a function (extern \"C\", declared in Brellis/ContentRegistration.h)";
        return false;
    }

    const RegistrationFunction pRegister(reinterpret_cast<RegistrationFunction>(pSymbol));
    const std::string earlierMessage(KestovaApi::GetLastErrorMessage(kestova));
    std::string failure;

    try
    {
        const StatusCode statusCode(pRegister(kestova));

        if (STATUS_CODE_SUCCESS != statusCode)
            failure = "returned " + StatusCodeToString(statusCode);
    }
    catch (const StatusCodeException &exception)
    {
        failure = "threw StatusCodeException " + exception.ToString();
    }
    catch (const std::exception &exception)
    {
        failure = std::string("threw ") + exception.what();
    }
    catch (...)
    {
        failure = "threw an unknown exception";
    }

    if (failure.empty())
        return true;

    // A refusal by the framework says which name it refused.
    const std::string &frameworkMessage(KestovaApi::GetLastErrorMessage(kestova));
    errorMessage = std::string(REGISTRATION_FUNCTION_NAME) + " " + failure +
                   ((frameworkMessage != earlierMessage) ? ": " + frameworkMessage : std::string());
    return false;
}

bool RegisterAllContent(const Kestova &kestova, const std::vector<std::string> &libraryNames, std::string &errorMessage,
                        std::vector<std::size_t> *const pNRegisteredAfter)
{
    if (STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova))
    {
        errorMessage = "the example content could not be registered: " + KestovaApi::GetLastErrorMessage(kestova);
        return false;
    }

    if (pNRegisteredAfter)
        pNRegisteredAfter->push_back(KestovaApi::GetRegisteredContent(kestova).size());

    for (const std::string &libraryName : libraryNames)
    {
        if (!LoadContentLibrary(kestova, libraryName, errorMessage))
        {
            errorMessage = "--load " + libraryName + ": " + errorMessage;
            return false;
        }

        if (pNRegisteredAfter)
            pNRegisteredAfter->push_back(KestovaApi::GetRegisteredContent(kestova).size());
    }

    return true;
}

} // namespace brellis_run
