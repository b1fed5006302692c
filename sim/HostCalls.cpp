// The list of host call counters and the host's view of it.
#include "sim/HostCalls.h"

#include "sim/Host.h"

namespace sim {

bool markCodeSides = false;
volatile std::sig_atomic_t moduleCodeRunning = 0;

const volatile std::sig_atomic_t* Host::MarkCodeSides(bool on) {
    markCodeSides = on;
    moduleCodeRunning = 0;
    return &moduleCodeRunning;
}

namespace {
HostCallCounter* firstCounter = nullptr;
} // namespace

// Pushes the counter on the front of the list, so the newest one comes first in HostCalls.
// CountHostCall tests listed and comes here once per counter; linking the same counter twice would
// make the chain loop.
void ListHostCallCounter(HostCallCounter* counter) {
    counter->listed = true;
    counter->next = firstCounter;
    firstCounter = counter;
}

std::vector<HostCallFigure> Host::HostCalls() const {
    std::vector<HostCallFigure> figures;
    for (const HostCallCounter* counter = firstCounter; counter; counter = counter->next)
        if (counter->count) figures.push_back({counter->name, counter->count});
    return figures;
}

uint64_t Host::HostCallTotal() const {
    uint64_t total = 0;
    for (const HostCallCounter* counter = firstCounter; counter; counter = counter->next)
        total += counter->count;
    return total;
}

void Host::ResetHostCalls() {
    // Counters stay linked with listed set. HostCalls skips those at zero, so they show up again
    // only after their next call.
    for (HostCallCounter* counter = firstCounter; counter; counter = counter->next)
        counter->count = 0;
}

} // namespace sim
