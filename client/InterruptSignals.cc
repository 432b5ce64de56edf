#include "InterruptSignals.h"

#include <atomic>
#include <csignal>

namespace brellis_run
{

namespace
{

// Lock-free, so safe in a handler; atomic, as the threads of --threads read it while the handler writes it.
std::atomic<int> g_signal(0);
static_assert(std::atomic<int>::is_always_lock_free, "the signal record must be lock-free");
struct sigaction g_formerSigInt, g_formerSigTerm;

extern "C" void RecordSignal(const int signalNumber)
{
    g_signal = signalNumber;
}

} // namespace

InterruptSignals::InterruptSignals()
{
    struct sigaction action = {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &g_formerSigInt);
    sigaction(SIGTERM, &action, &g_formerSigTerm);
}

InterruptSignals::~InterruptSignals()
{
    sigaction(SIGINT, &g_formerSigInt, nullptr);
    sigaction(SIGTERM, &g_formerSigTerm, nullptr);
}

int InterruptSignals::GetSignal()
{
    return g_signal.load();
}

} // namespace brellis_run
