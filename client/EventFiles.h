#pragma once

#include "Persistency/FileReader.h"

#include <memory>
#include <string>

namespace brellis_run
{

/// Opens an event file for reading, binary or XML as the file itself tells; null, with a message, when it cannot.
std::unique_ptr<kestova::FileReader> OpenEventFileReader(const std::string &fileName, std::string &errorMessage);

/// Why an existing file cannot be read as an event file, told without opening it: "it is a folder, not a file", or it
/// is a FIFO or a device, whose opening may wait for ever and whose size is unknown; empty when it may be one, or when
/// nothing of that name exists.
std::string GetEventFileKindProblem(const std::string &fileName);

/// Whether the two names lead to the same existing file.
bool IsSameFile(const std::string &fileName1, const std::string &fileName2);

} // namespace brellis_run
