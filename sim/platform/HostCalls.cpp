// The list of host call counters.
#include "sim/platform/HostCalls.h"

namespace sim {

bool markCodeSides = false;
volatile std::sig_atomic_t moduleCodeRunning = 0;

namespace {
HostCallCounter* firstCounter = nullptr;
} // namespace

void ListHostCallCounter(HostCallCounter* counter) {
    counter->listed = true;
    counter->next = firstCounter;
    firstCounter = counter;
}

HostCallCounter* FirstHostCallCounter() { return firstCounter; }

} // namespace sim
