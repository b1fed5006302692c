// Test stand-in of the host's trace (sim/platform/Trace.h): events and bad-handle
// reports are kept so that tests can look at them.
#pragma once

#include <string>
#include <vector>

namespace trace {

struct BadHandle {
    std::string call;
    const void* value;
};

std::vector<std::string>& Events();
std::vector<BadHandle>& BadHandles();
void Forget(); // both lists emptied

} // namespace trace
