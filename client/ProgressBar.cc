/*
 * Keeps one progress line on standard error and moves it out of the way of other output. Update
 * stores the count and, when a redraw is due, makes the line and draws it straight to the file
 * descriptor, past the streams. Meanwhile a ClearingBuffer in front of each captured stream calls
 * Erase before passing text on and Restore after a newline. The drawn, cleared and finished flags
 * tie both paths together, and Finish ends them for good.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <sys/ioctl.h>
#include <unistd.h>

namespace brellis_run
{

namespace
{

const std::chrono::milliseconds FIRST_DRAW_DELAY(500);
const std::chrono::milliseconds REDRAW_INTERVAL(200);
const char *const ERASE_LINE("\r\033[K");

bool IsProgressTerminal()
{
    const char *const pTerm(std::getenv("TERM"));
    // An unset TERM does not rule the terminal out; only "dumb" does.
    return (1 == isatty(STDERR_FILENO)) && !(pTerm && (0 == std::strcmp(pTerm, "dumb")));
}

unsigned int GetTerminalWidth()
{
    struct winsize size = {};
    // Falls back to 80 columns when the query fails or reports a width of 0.
    return ((0 == ioctl(STDERR_FILENO, TIOCGWINSZ, &size)) && (size.ws_col > 0)) ? size.ws_col : 80;
}

void WriteToTerminal(const std::string &text)
{
    std::size_t nWritten(0);

    while (nWritten < text.size())
    {
        const ssize_t n(write(STDERR_FILENO, text.data() + nWritten, text.size() - nWritten));

        // A failed write drops the rest of the text; the line is only decoration.
        if (n <= 0)
            return;

        nWritten += static_cast<std::size_t>(n);
    }
}

} // namespace

/// Passes everything on to the stream's own buffer, clearing the progress line first and putting it back below once a
/// line of output is complete.
class ProgressBar::ClearingBuffer : public std::streambuf
{
public:
    ClearingBuffer(std::ostream &stream, ProgressBar &progressBar) :
        m_stream(stream), m_pTarget(stream.rdbuf()), m_progressBar(progressBar)
    {
        m_stream.rdbuf(this);
    }

    ~ClearingBuffer() override { m_stream.rdbuf(m_pTarget); }

protected:
    // No put area is ever set, so each single character put to the stream arrives here.
    int overflow(const int c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);

        m_progressBar.Erase();
        const int written(m_pTarget->sputc(traits_type::to_char_type(c)));

        if (traits_type::eq_int_type(c, traits_type::to_int_type('\n')))
            m_progressBar.Restore();

        return written;
    }

    std::streamsize xsputn(const char *const pText, const std::streamsize n) override
    {
        m_progressBar.Erase();
        const std::streamsize nWritten(m_pTarget->sputn(pText, n));

        // Only the last character counts: after "a\nb" the line stays cleared until a later write
        // ends in a newline.
        if ((n > 0) && ('\n' == pText[n - 1]))
            m_progressBar.Restore();

        return nWritten;
    }

    int sync() override { return m_pTarget->pubsync(); }

private:
    std::ostream &m_stream;
    std::streambuf *const m_pTarget;
    ProgressBar &m_progressBar;
};

ProgressBar::ProgressBar(const unsigned int nEventsTotal) :
    m_nEventsTotal(nEventsTotal),
    m_isActive(IsProgressTerminal()),
    m_startTime(Clock::now()),
    m_lastDrawTime(m_startTime),
    m_nEventsDone(0),
    m_isDrawn(false),
    m_isClearedByOutput(false),
    m_isFinished(false)
{
    if (m_isActive)
    {
        // Standard output that goes elsewhere (a file, a pipe) leaves the line where it is.
        if (1 == isatty(STDOUT_FILENO))
            m_pCoutBuffer = std::make_unique<ClearingBuffer>(std::cout, *this);

        m_pCerrBuffer = std::make_unique<ClearingBuffer>(std::cerr, *this);
        m_pClogBuffer = std::make_unique<ClearingBuffer>(std::clog, *this);
    }
}

ProgressBar::~ProgressBar()
{
    this->Finish();
}

void ProgressBar::Update(const unsigned int nEventsDone)
{
    m_nEventsDone = nEventsDone;

    if (!m_isActive || m_isFinished)
        return;

    const Clock::time_point now(Clock::now());

    // Output that cleared the line does not bring it back sooner: it comes back at the next update that is due.
    if ((now - m_startTime < FIRST_DRAW_DELAY) || (now - m_lastDrawTime < REDRAW_INTERVAL))
        return;

    // Restore leaves this time alone, so putting the line back does not delay the next new count.
    m_lastDrawTime = now;
    m_line = this->MakeLine();
    this->Draw();
}

void ProgressBar::Finish()
{
    if (m_isFinished)
        return;

    // Set before Erase, so that Erase does not mark the line for coming back.
    m_isFinished = true;
    this->Erase();
    m_pClogBuffer.reset();
    m_pCerrBuffer.reset();
    m_pCoutBuffer.reset();
}

void ProgressBar::Draw()
{
    // Output still waiting in the buffers belongs above the line, not after it.
    std::cout.flush();
    std::fflush(stdout);
    WriteToTerminal(ERASE_LINE + m_line);
    m_isDrawn = true;
    m_isClearedByOutput = false;
}

void ProgressBar::Erase()
{
    // Returning here keeps m_isClearedByOutput, so a line of output written in several pieces
    // still brings the progress line back at its end.
    if (!m_isDrawn)
        return;

    WriteToTerminal(ERASE_LINE);
    m_isDrawn = false;
    m_isClearedByOutput = !m_isFinished;
}

void ProgressBar::Restore()
{
    if (m_isClearedByOutput && !m_isFinished)
        this->Draw();
}

std::string ProgressBar::MakeLine() const
{
    const std::string prefix("brellis-run: ");

    // Also keeps the division below from having a zero total.
    if (0 == m_nEventsTotal)
        return prefix + std::to_string(m_nEventsDone) + " events";

    const std::string count(std::to_string(m_nEventsDone) + "/" + std::to_string(m_nEventsTotal) + " events");
    const unsigned int terminalWidth(GetTerminalWidth());

    // The line stays shorter than the terminal, which would otherwise wrap it where "\r" cannot reach.
    const std::size_t used(prefix.size() + count.size() + 3);

    if (terminalWidth < used + 10)
        return prefix + count;

    // For 120 of 500 events on 80 columns, used is 13 + 14 + 3 = 30, so the bar gets min(40, 49) =
    // 40 cells, of which 9 are filled (9.6 cut down).
    const std::size_t barWidth(std::min<std::size_t>(40, terminalWidth - used - 1));
    const std::size_t nFilled(std::min<std::size_t>(
        barWidth, static_cast<std::size_t>(barWidth * (static_cast<double>(m_nEventsDone) / m_nEventsTotal))));
    std::string bar(nFilled, '=');

    // The '>' takes one of the empty cells, so the width stays the same; a full bar has none. The
    // cap on nFilled keeps this subtraction from wrapping.
    if (nFilled < barWidth)
        bar += '>' + std::string(barWidth - nFilled - 1, ' ');

    return prefix + "[" + bar + "] " + count;
}

} // namespace brellis_run
