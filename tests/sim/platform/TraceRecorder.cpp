/*
 * Supplies the sim trace functions for tests, storing events and bad-handle reports in two static
 * lists that grow until Forget empties them. Nothing locks the lists, so threads must not report
 * at once.
 */
#include "TraceRecorder.h"

#include "sim/platform/Trace.h"

namespace trace {

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

std::vector<BadHandle>& BadHandles() {
    static std::vector<BadHandle> reports;
    return reports;
}

void Forget() {
    Events().clear();
    BadHandles().clear();
}

} // namespace trace

namespace sim {

void TraceEvent(const std::string& event) { trace::Events().push_back(event); }
bool Tracing() { return true; }
void ReportBadHandle(const char* call, const void* value) { trace::BadHandles().push_back({call, value}); }

} // namespace sim
