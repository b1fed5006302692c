// Host event reports shared by the parts of the stand-in host.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace sim {

// What the reports go by: set by the host as a run starts and stops.
struct TraceSettings {
    bool on = false;               // a run is going and its options trace
    std::ostream* out = nullptr;   // where trace and handle reports go (null: stderr)
    bool abortOnBadHandle = false; // abort() on a stale or foreign handle
};
TraceSettings& TheTraceSettings();

// One host event ("vessel created Gate1 KoviBase", ...), printed when tracing.
void TraceEvent(const std::string& event);
bool Tracing();

// A host call received a stale or foreign handle or interface: reported
// loudly, counted (Host::BadHandleCount), and abort() when so configured.
void ReportBadHandle(const char* call, const void* value);
// A host call received a list index outside 0..count-1: reported, counted
// and aborted on like a stale handle, as the host allows only that range.
void ReportBadIndex(const char* call, long long index, size_t count);
void ResetBadHandleCount();
int BadHandles();

} // namespace sim
