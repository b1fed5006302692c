// The count of host calls that modules make, by function. Every host
// function counts itself on entry with HOST_CALL("name"): a counter of its
// own in static storage, constant-initialised (no guard on the call path)
// and put on the list of counters the first time it counts. It also marks
// the code it runs as the host's, so that a sampling profiler can tell the
// modules' own time from the host's.
#pragma once

#include <csignal>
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
// The counters listed so far, the last listed first.
HostCallCounter* FirstHostCallCounter();

inline void CountHostCall(HostCallCounter& counter) {
    if (!counter.listed) ListHostCallCounter(&counter);
    ++counter.count;
}

// Non-zero while module code runs (a callback, a page's redraw, a patch of
// host code), zero while host code does, kept only while markCodeSides is
// set (Host::MarkCodeSides): a sampling profiler's signal handler reads it.
// Unmarked, a passage costs one load of a flag that does not change.
extern bool markCodeSides;
extern volatile std::sig_atomic_t moduleCodeRunning;

// Marks the code run during its lifetime as the module's or the host's.
class CodeSide {
  public:
    explicit CodeSide(bool module) : marking(markCodeSides) {
        if (!marking) return;
        was = moduleCodeRunning;
        moduleCodeRunning = module;
    }
    ~CodeSide() {
        if (marking) moduleCodeRunning = was;
    }
    CodeSide(const CodeSide&) = delete;
    CodeSide& operator=(const CodeSide&) = delete;

  private:
    bool marking;
    std::sig_atomic_t was = 0;
};

} // namespace sim

#define HOST_CALL(function)                                                                                            \
    static ::sim::HostCallCounter hostCallCounter{function};                                                           \
    ::sim::CountHostCall(hostCallCounter);                                                                             \
    ::sim::CodeSide hostCallSide(false)
