// The Ctrl-C flag of the prompt: a signal handler that only sets it.
#include "sim/platform/Interrupts.h"

#include <csignal>
#if !defined(_WIN32)
#include <signal.h>
#endif

namespace sim {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
#if defined(_WIN32)
    std::signal(SIGINT, OnInterrupt); // the runtime resets the handler before calling it
#endif
}

} // namespace

void CatchInterrupts() {
#if defined(_WIN32)
    std::signal(SIGINT, OnInterrupt);
#else
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a read at the prompt returns
    sigaction(SIGINT, &action, nullptr);
#endif
}

bool InterruptPending() { return interrupted != 0; }

bool TakeInterrupt() {
    const bool was = interrupted != 0;
    interrupted = 0;
    return was;
}

} // namespace sim
