// The count of host calls that modules make, by function. Every host
// function counts itself on entry with HOST_CALL("name"): a counter of its
// own in static storage, constant-initialised (no guard on the call path)
// and put on the list of counters the first time it counts.
#pragma once

#include <cstdint>

namespace sim {

struct HostCallCounter {
    constexpr explicit HostCallCounter(const char* function) : name(function) {}
    const char* name;
    uint64_t count = 0;
    HostCallCounter* next = nullptr;
    bool listed = false;
};

void ListHostCallCounter(HostCallCounter* counter);

inline void CountHostCall(HostCallCounter& counter) {
    if (!counter.listed) ListHostCallCounter(&counter);
    ++counter.count;
}

} // namespace sim

#define HOST_CALL(function)                                                                                            \
    static ::sim::HostCallCounter hostCallCounter{function};                                                           \
    ::sim::CountHostCall(hostCallCounter)
