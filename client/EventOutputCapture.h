#pragma once

#include <memory>
#include <string>

namespace brellis_run
{

/// What the standard streams received from one thread while it processed one event.
struct EventOutput
{
    std::string m_stdout;
    std::string m_stderr;
};

/// Routes what each thread writes to std::cout, std::cerr and std::clog, while it captures, to the EventOutput of its event, so
/// that events processed at the same time on several threads can be printed afterwards in event order (Print). Writes
/// of a thread that does not capture pass to the streams' former buffers. The streams write pointers through a facet
/// of their own meanwhile (the standard one changes the shared stream's format flags for the time of the call).
/// Content must print through the streams (not printf) and leave their format state alone, as the stream objects are
/// shared by the threads.
class EventOutputCapture
{
public:
    /// Takes over the buffers of std::cout, std::cerr and std::clog; the destructor gives them back. What goes to
    /// std::clog joins what goes to std::cerr, in the order written, as both are standard error.
    EventOutputCapture();
    ~EventOutputCapture();

    EventOutputCapture(const EventOutputCapture &) = delete;
    EventOutputCapture &operator=(const EventOutputCapture &) = delete;

    /// The calling thread's writes go to the output from now on, or, with null, to the streams again.
    static void CaptureThisThread(EventOutput *const pEventOutput);

    /// Writes what an event printed to the former buffers, standard output first, and flushes them.
    void Print(const EventOutput &eventOutput) const;

private:
    class RoutingBuffer;

    std::unique_ptr<RoutingBuffer> m_pCoutBuffer;
    std::unique_ptr<RoutingBuffer> m_pCerrBuffer;
    std::unique_ptr<RoutingBuffer> m_pClogBuffer;
};

} // namespace brellis_run
