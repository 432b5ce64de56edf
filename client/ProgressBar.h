#pragma once

#include <chrono>
#include <memory>
#include <streambuf>
#include <string>

namespace brellis_run
{

/// A progress line on standard error while the events run: "brellis-run: [=====>    ] 120/500 events", or
/// "brellis-run: 120 events" when the total is unknown. It is drawn only when standard error is a terminal (whose TERM
/// is not "dumb"), not before half a second has passed, with a new count at most five times a second, and it is
/// cleared at the end. While it is drawn, whatever is written to std::cerr or std::clog (or to std::cout when standard
/// output is a terminal too) clears it first, so that no line of output runs into it; it is drawn again, as it was,
/// below each line of output once the line is complete, so that it stays on screen while an event's outputs are
/// written.
class ProgressBar
{
public:
    /// nEventsTotal 0: the total is not known (the events of an input file are read until it ends).
    explicit ProgressBar(const unsigned int nEventsTotal);
    ~ProgressBar();

    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    /// Tells that nEventsDone events are done; draws the line when it is due.
    void Update(const unsigned int nEventsDone);

    /// Clears the line for good and gives the standard streams back.
    void Finish();

private:
    class ClearingBuffer;

    /// Draws the line made last.
    void Draw();

    /// Clears the line from the terminal.
    void Erase();

    /// Draws the line again after output cleared it.
    void Restore();

    std::string MakeLine() const;

    typedef std::chrono::steady_clock Clock;

    const unsigned int m_nEventsTotal;
    const bool m_isActive;
    const Clock::time_point m_startTime;
    Clock::time_point m_lastDrawTime;
    unsigned int m_nEventsDone;
    std::string m_line; ///< the line last made
    bool m_isDrawn;
    bool m_isClearedByOutput; ///< whether output cleared the line, which comes back at the end of the output's line
    bool m_isFinished;
    std::unique_ptr<ClearingBuffer> m_pCoutBuffer;
    std::unique_ptr<ClearingBuffer> m_pCerrBuffer;
    std::unique_ptr<ClearingBuffer> m_pClogBuffer;
};

} // namespace brellis_run
