#pragma once

#include <functional>
#include <string>

namespace kestova
{

/// Runs a piece of work in a child process of its own, so that a library that is not hardened against what it reads
/// (libhdf5 and a damaged file) cannot take the caller down: a crash ends only the child, and work that stops making
/// progress is killed. The child shares the caller's memory as it was at the call (copy on write) and ends with
/// _exit, so that no exit handler of the caller or of the library runs in it.
class IsolatedCall
{
public:
    enum Outcome
    {
        SUCCEEDED,
        FAILED,   ///< the work returned false; the message is its error
        CRASHED,  ///< the child ended by a signal or without a result; the message says how
        TIMED_OUT ///< the work made no progress for the time limit and was killed
    };

    /// Tells the caller that the work is progressing; each call restarts the time limit.
    using Heartbeat = std::function<void()>;

    /// The work: true on success, or false with an error.
    using Work = std::function<bool(const Heartbeat &heartbeat, std::string &error)>;

    /// Runs the work in a child process, killing it when it goes stallSeconds without a heartbeat. A child that does
    /// not start within 2 s (or the stall time, when shorter) is killed and started again, twice at most. When no
    /// child can be made (fork fails), the work runs in this process instead.
    static Outcome Run(const Work &work, const double stallSeconds, std::string &message);

private:
    /// One child: it must start (its first heartbeat) within startSeconds, then keep to stallSeconds.
    static Outcome RunOnce(const Work &work, const double startSeconds, const double stallSeconds, bool &hasStarted,
                           std::string &message);
};

} // namespace kestova
