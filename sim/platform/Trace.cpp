// Host event reports: the trace of host events, and the loud report of stale
// or foreign handles that reach a host call.
#include "sim/platform/Trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace sim {

namespace {
int badHandleCount = 0; // since the last Start; still readable after Stop

std::ostream& ReportStream() {
    const TraceSettings& settings = TheTraceSettings();
    return settings.out ? *settings.out : std::cerr;
}
} // namespace

TraceSettings& TheTraceSettings() {
    static TraceSettings settings;
    return settings;
}

bool Tracing() { return TheTraceSettings().on; }

void TraceEvent(const std::string& event) {
    if (Tracing()) ReportStream() << "trace: " << event << std::endl;
}

void ReportBadHandle(const char* call, const void* value) {
    ++badHandleCount;
    char text[160];
    std::snprintf(text, sizeof text, "gatehost: %s: stale or foreign handle 0x%08x", call ? call : "host call",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(value)));
    ReportStream() << text << std::endl;
    if (TheTraceSettings().abortOnBadHandle) std::abort();
}

void ReportBadIndex(const char* call, long long index, size_t count) {
    ++badHandleCount;
    char text[160];
    std::snprintf(text, sizeof text, "gatehost: %s: index %lld outside 0..%lld", call ? call : "host call", index,
                  static_cast<long long>(count) - 1);
    ReportStream() << text << std::endl;
    if (TheTraceSettings().abortOnBadHandle) std::abort();
}

void ResetBadHandleCount() { badHandleCount = 0; }
int BadHandles() { return badHandleCount; }

} // namespace sim
