/*
 * Replaces the buffers of the standard output streams, for as long as a capture lives, by ones
 * that sort text by the writing thread. A thread-local pointer decides: if set, text is appended
 * to that event's strings, otherwise it goes on to the former buffer. Print writes held text
 * straight to the former buffers. Installing and removing take no lock, so no other thread may be
 * using the streams then.
 */
#include "EventOutputCapture.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <locale>
#include <streambuf>

namespace brellis_run
{

namespace
{

// Not owned: the event must outlive its capture, until the pointer is changed or set to null.
thread_local EventOutput *t_pEventOutput(nullptr);

/// Writes pointers as the standard facet does ("0x" and lower-case hexadecimal digits, "0" for null), without its
/// way of getting there: it switches the stream's own format flags to hexadecimal for the time of the call, which on a
/// stream shared by threads turns the numbers that another thread writes meanwhile into hexadecimal ones.
class SharedStreamNumPut : public std::num_put<char>
{
protected:
    iter_type do_put(iter_type out, std::ios_base &stream, const char fill, const void *const pValue) const override
    {
        std::uintptr_t value(reinterpret_cast<std::uintptr_t>(pValue));
        char digits[2 * sizeof(value)];
        std::size_t nDigits(0);

        // Runs at least once, so null gives "0". Digits are stored lowest first, 0x1f as 'f' then
        // '1', and written out backwards below.
        do
        {
            digits[nDigits++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value > 0);

        const char *const pPrefix(pValue ? "0x" : "");
        const std::streamsize length(static_cast<std::streamsize>(nDigits + (pValue ? 2 : 0)));
        const std::streamsize width(stream.width());
        const std::ios_base::fmtflags adjustment(stream.flags() & std::ios_base::adjustfield);
        const std::streamsize nFill(width > length ? width - length : 0);

        // The width holds for one output only. It is written just when set, so plain output leaves
        // the shared stream's state alone.
        if (0 != width)
            stream.width(0);

        // With width 8 and fill '0', 0x1f has length 4 and gets 4 fill characters: "00000x1f"
        // here, "0x00001f" when internal.
        if ((std::ios_base::left != adjustment) && (std::ios_base::internal != adjustment))
            out = std::fill_n(out, nFill, fill);

        for (const char *pChar = pPrefix; *pChar; ++pChar)
            *out++ = *pChar;

        if (std::ios_base::internal == adjustment)
            out = std::fill_n(out, nFill, fill);

        while (nDigits > 0)
            *out++ = digits[--nDigits];

        if (std::ios_base::left == adjustment)
            out = std::fill_n(out, nFill, fill);

        return out;
    }
};

} // namespace

/// A stream's buffer that appends a capturing thread's writes to its event's text and passes the others on.
class EventOutputCapture::RoutingBuffer : public std::streambuf
{
public:
    RoutingBuffer(std::ostream &stream, std::string EventOutput::*const pText) :
        m_stream(stream), m_pFormer(stream.rdbuf()), m_formerLocale(stream.getloc()), m_pText(pText)
    {
        // The buffer is swapped before the locale, since imbue also passes the locale to the
        // current buffer; the former one thus keeps its own. The destructor undoes both in
        // reverse.
        m_stream.rdbuf(this);
        m_stream.imbue(std::locale(m_formerLocale, new SharedStreamNumPut));
    }

    ~RoutingBuffer() override
    {
        m_stream.imbue(m_formerLocale);
        m_stream.rdbuf(m_pFormer);
    }

    void Print(const std::string &text) const
    {
        m_pFormer->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        m_pFormer->pubsync();
    }

protected:
    // No put area is ever set, so single characters arrive here one by one.
    int overflow(const int c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);

        if (t_pEventOutput)
        {
            (t_pEventOutput->*m_pText).push_back(traits_type::to_char_type(c));
            return c;
        }

        return m_pFormer->sputc(traits_type::to_char_type(c));
    }

    std::streamsize xsputn(const char *const pText, const std::streamsize n) override
    {
        if (t_pEventOutput)
        {
            (t_pEventOutput->*m_pText).append(pText, static_cast<std::size_t>(n));
            return n;
        }

        return m_pFormer->sputn(pText, n);
    }

    // Held text has nothing to flush yet, so a captured std::endl succeeds without touching the
    // former buffer.
    int sync() override { return t_pEventOutput ? 0 : m_pFormer->pubsync(); }

private:
    std::ostream &m_stream;
    std::streambuf *const m_pFormer;
    const std::locale m_formerLocale;
    std::string EventOutput::*const m_pText;
};

// std::cerr and std::clog share one text, which keeps the order of their lines.
EventOutputCapture::EventOutputCapture() :
    m_pCoutBuffer(std::make_unique<RoutingBuffer>(std::cout, &EventOutput::m_stdout)),
    m_pCerrBuffer(std::make_unique<RoutingBuffer>(std::cerr, &EventOutput::m_stderr)),
    m_pClogBuffer(std::make_unique<RoutingBuffer>(std::clog, &EventOutput::m_stderr))
{
}

EventOutputCapture::~EventOutputCapture() = default;

void EventOutputCapture::CaptureThisThread(EventOutput *const pEventOutput)
{
    t_pEventOutput = pEventOutput;
}

void EventOutputCapture::Print(const EventOutput &eventOutput) const
{
    // An event's standard output comes out whole before its standard error, as the order between
    // the two is not recorded.
    m_pCoutBuffer->Print(eventOutput.m_stdout);
    m_pCerrBuffer->Print(eventOutput.m_stderr);
}

} // namespace brellis_run
