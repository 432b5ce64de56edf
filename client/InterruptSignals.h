#pragma once

namespace brellis_run
{

/// Turns SIGINT and SIGTERM into a request to stop after the current event, so that the end of the run (trees saved,
/// the event file completed) still happens. The handlers are reset once one has fired, so a second signal ends the
/// program at once; the files that a run writes are safe against that, as each replaces its older version only once
/// it is complete.
class InterruptSignals
{
public:
    /// Installs the handlers; the destructor puts the former ones back.
    InterruptSignals();
    ~InterruptSignals();

    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    /// The signal that asked the run to stop, 0 while none has.
    static int GetSignal();
};

} // namespace brellis_run
