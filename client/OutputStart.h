#pragma once

#include "OutputFiles/OutputLock.h"
#include "OutputFiles/WorkingFile.h"

#include <string>

namespace brellis_run
{

/// Starts an output of the run that replaces its target when the run ends (the event file, the timing file): takes
/// the target's lock, so that a second run writing it is refused, removes the working files that killed runs left
/// beside it, and makes this run's working file. False, with a message naming the file as given, when another run holds
/// the lock, the lock file is not one this library may use, or the working file cannot be made.
bool StartOutput(const std::string &fileName, const std::string &targetFileName, kestova::OutputLock &lock,
                 kestova::WorkingFile &workingFile, std::string &errorMessage);

} // namespace brellis_run
