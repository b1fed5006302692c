// The host's dock-status code as both platforms see it: the trace of writes
// to it and the call into it with the host's member-function convention.
#include "sim/platform/Platform.h"
#include "sim/platform/Trace.h"

#include <cstdio>
#include <cstring>

namespace sim::platform {
namespace {

uint8_t lastSeenCode[kDockStatusLength]; // the dock-status bytes as last traced

void TraceCodeBytes(const uint8_t* c) {
    char text[80];
    snprintf(text, sizeof text, "host code at 0x%08X written: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X",
             static_cast<unsigned>(kDockStatusAddress), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
    TraceEvent(text);
}

} // namespace

void ForgetHostCodeWrites() { memcpy(lastSeenCode, kHostDockStatusCode, kDockStatusLength); }

void NoteHostCodeWrites() {
    uint8_t now[kDockStatusLength];
    if (!ReadDockStatusBytes(now) || memcmp(now, lastSeenCode, sizeof now) == 0) return;
    memcpy(lastSeenCode, now, sizeof now);
    TraceCodeBytes(now);
}

OBJHANDLE CallDockStatusCode(uint32_t address, const VESSEL* vessel, DOCKHANDLE dock) {
    // The host's member-function convention: object in ECX, callee pops the argument.
    typedef OBJHANDLE(__attribute__((thiscall)) * DockStatusCode)(const VESSEL*, DOCKHANDLE);
    if (!HostCodeBytes(address)) return nullptr;
    DockStatusCode code = reinterpret_cast<DockStatusCode>(static_cast<uintptr_t>(address));
    return code(vessel, dock);
}

bool DockStatusCodeIsHosts() {
    const uint8_t* code = HostCodeBytes(kDockStatusAddress);
    return code && memcmp(code, kHostDockStatusCode, kDockStatusLength) == 0;
}

} // namespace sim::platform
