#pragma once

#include "Kestova/Kestova.h"

#include <string>

namespace brellis_run
{

/// Loads a content library of the user's own (--load): opens the shared library and calls the BrellisRegisterContent
/// function that it defines itself (Brellis/ContentRegistration.h), which registers its content with the framework
/// instance. False, with a message saying why, when the library cannot be opened, defines no such function of its own
/// (one found only in a library it links, such as the example library, is not its own), or its registration fails or
/// throws; a registration refused by the framework (a name already taken) is named in the message. A loaded library
/// stays loaded until the program ends, as the framework keeps what it registered until then.
bool LoadContentLibrary(const kestova::Kestova &kestova, const std::string &libraryName, std::string &errorMessage);

} // namespace brellis_run
