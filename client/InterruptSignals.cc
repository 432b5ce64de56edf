#include "InterruptSignals.h"

#include <csignal>

namespace brellis_run
{

namespace
{

volatile std::sig_atomic_t g_signal(0);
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
    return g_signal;
}

} // namespace brellis_run
