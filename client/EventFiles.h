#pragma once

#include "Persistency/FileReader.h"
#include "Persistency/FileWriter.h"

#include <memory>
#include <string>

namespace brellis_run
{

/// Opens an event file for reading, binary or XML as the file itself tells; null, with a message, when it cannot.
std::unique_ptr<kestova::FileReader> OpenEventFileReader(const std::string &fileName, std::string &errorMessage);

/// Opens an event file for writing, replacing any file of that name: XML for a name ending in ".xml" (in any case),
/// binary otherwise; null, with a message, when it cannot.
std::unique_ptr<kestova::FileWriter> OpenEventFileWriter(const std::string &fileName, std::string &errorMessage);

/// Whether the two names lead to the same existing file.
bool IsSameFile(const std::string &fileName1, const std::string &fileName2);

} // namespace brellis_run
