// The operating-system specific part of the stand-in host, kept in one place
// so that a Windows build can replace it: loading module files, the page of
// host machine code, and calling that code with the host's member-function
// convention. (The Win32 kernel and GDI stand-ins live in Win32Kernel.cpp and
// Gdi.cpp beside this file.)
#pragma once

#include "host/HostApi.h"

#include <cstdint>
#include <string>

namespace sim::platform {

// Module files (shared libraries), loaded at run time by file name.
void* LoadModuleFile(const std::string& path, std::string* error); // null on failure
void* ModuleSymbol(void* module, const char* name);                // null when not exported
void UnloadModuleFile(void* module);

// The host's code page: two pages at 0x00421000, read and execute only, with
// the host's dock-status code at 0x004217E0. Mapped once per process; Reset
// writes the host's own bytes back (a fresh start for every world).
constexpr uint32_t kCodePageBase = 0x00421000;
constexpr uint32_t kCodePageSize = 2 * 4096;
bool MapHostCodePage(std::string* error);
void ResetHostCode();
const uint8_t* HostCodeBytes(uint32_t address); // view of the code page, for tracing and tests; null outside
// Compare the dock-status bytes with those last seen and trace a change
// ("host code at 0x004217E0 written: ..."). The kernel stand-ins call it when
// the code page stops being writable and at FlushInstructionCache.
void NoteHostCodeWrites();

// Calls the machine code at `address` as the member function
// OBJHANDLE VESSEL::f(DOCKHANDLE): object pointer in ECX, the dock handle on
// the stack, the callee removes it.
OBJHANDLE CallDockStatusCode(uint32_t address, const VESSEL* vessel, DOCKHANDLE dock);
// True while the dock-status code holds the host's own ten bytes (no plug-in
// has patched it).
bool DockStatusCodeIsHosts();

// Win32 kernel stand-ins (Win32Kernel.cpp), for tests and leak checks.
int OpenProcessHandleCount();      // own-process handles not yet closed
int FlushInstructionCacheCount();  // FlushInstructionCache calls so far
void FailProtectionCall(int call); // the call-th VirtualProtectEx from now fails (1: the next; 0: none)

} // namespace sim::platform
