#pragma once

#include "Kestova/Kestova.h"

#include <string>
#include <vector>

namespace brellis_run
{

/// Loads a content library of the user's own (--load): opens the shared library and calls the BrellisRegisterContent
/// function that it defines itself (Brellis/ContentRegistration.h), which registers its content with the framework
/// instance. False, with a message saying why, when the library cannot be opened, defines no such function of its own
/// (one found only in a library it links, such as the example library, is not its own), or its registration fails or
/// throws; a registration refused by the framework (a name already taken) is named in the message. A loaded library
/// stays loaded until the program ends, as the framework keeps what it registered until then.
bool LoadContentLibrary(const kestova::Kestova &kestova, const std::string &libraryName, std::string &errorMessage);

/// Registers the example content, then that of each --load library in order, with the instance; false with the line to
/// print when one cannot be registered. pNRegisteredAfter, when given, receives how many names were registered in all
/// after the example content and after each library (KestovaApi::GetRegisteredContent), so that each name can be
/// told with the library it came from.
bool RegisterAllContent(const kestova::Kestova &kestova, const std::vector<std::string> &libraryNames, std::string &errorMessage,
                        std::vector<std::size_t> *const pNRegisteredAfter = nullptr);

} // namespace brellis_run
