/*
 * Starts an output in a fixed order: lock the target, clear stale working files, create this run's
 * own. Each failure sets a message that begins with the file name as given and returns false at
 * once.
 */
#include "OutputStart.h"

namespace brellis_run
{

using namespace kestova;

bool StartOutput(const std::string &fileName, const std::string &targetFileName, OutputLock &lock, WorkingFile &workingFile,
                 std::string &errorMessage)
{
    std::string detail;
    const OutputLock::Outcome lockOutcome(lock.Acquire(targetFileName, 0., detail));

    if (OutputLock::HELD_ELSEWHERE == lockOutcome)
    {
        errorMessage = fileName + ": another run is writing it (its lock " + OutputLock::GetLockPath(targetFileName) +
                       " is held by " + detail + ")";
        return false;
    }

    if (OutputLock::REFUSED == lockOutcome)
    {
        errorMessage = fileName + ": cannot be written: " + detail;
        return false;
    }

    // The lock is this run's, so a working file beside the target is one that a killed run left.
    if (OutputLock::LOCKED == lockOutcome)
        WorkingFile::RemoveStaleBeside(targetFileName);

    // Without the lock, the || skips Create, so the detail reported is still the one that Acquire
    // was given to fill.
    if ((OutputLock::LOCKED != lockOutcome) || !workingFile.Create(targetFileName, detail))
    {
        errorMessage = fileName + ": cannot be opened for writing (" + detail + ")";
        return false;
    }

    return true;
}

} // namespace brellis_run
