// The operating-system specific part of the stand-in host: loading module
// files, the page of host machine code, and calling that code with the host's
// member-function convention. Platform.cpp is the Linux form (with the Win32
// kernel stand-ins in Win32Kernel.cpp), PlatformWin32.cpp the Windows form,
// where the kernel calls are the real ones. Gdi.cpp holds the host's side of
// the GDI calls on both.
#pragma once

#include "host/HostApi.h"

#include <cstdint>
#include <string>

namespace sim::platform {

// Module files (shared libraries), loaded at run time by file name.
void* LoadModuleFile(const std::string& path, std::string* error); // null on failure
// The module file `<folder>/<name>` (a name may hold folders: "Sub/Ship.dll")
// whatever the letter case of its parts, as the host's file system finds it;
// empty when there is none.
std::string FindModuleFile(const std::string& folder, const std::string& name);
void* ModuleSymbol(void* module, const char* name); // null when not exported
void UnloadModuleFile(void* module);

// The host's code page: two pages at 0x00421000, read and execute only, with
// the host's dock-status code at 0x004217E0. On Linux it is mapped once per
// process; on Windows it is a section of the executable's image. Reset
// writes the host's own bytes back (a fresh start for every world).
constexpr uint32_t kCodePageBase = 0x00421000;
constexpr uint32_t kCodePageSize = 2 * 4096;
constexpr uint32_t kDockStatusAddress = 0x004217E0;
constexpr uint32_t kDockStatusLength = 10;
// mov eax, [esp+4]; mov eax, [eax+48h]; ret 4
#define GATE_HOST_DOCK_STATUS_CODE 0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00
constexpr uint8_t kHostDockStatusCode[kDockStatusLength] = {GATE_HOST_DOCK_STATUS_CODE};
bool MapHostCodePage(std::string* error);
void ResetHostCode();
const uint8_t* HostCodeBytes(uint32_t address); // view of the code page, for tracing and tests; null outside
// Compare the dock-status bytes with those last seen and trace a change
// ("host code at 0x004217E0 written: ..."). The Linux kernel stand-ins call it
// when the code page stops being writable and at FlushInstructionCache; on
// Windows the host calls it after every call into a module.
void NoteHostCodeWrites();
void ModuleCallEnded(); // the outermost call into module code has returned
// Platform parts behind NoteHostCodeWrites: read the ten bytes even when a
// module has made the page unreadable (false when they cannot be read), and
// take the host's own bytes as the last seen.
bool ReadDockStatusBytes(uint8_t* out);
void ForgetHostCodeWrites();

// Calls the machine code at `address` as the member function
// OBJHANDLE VESSEL::f(DOCKHANDLE): object pointer in ECX, the dock handle on
// the stack, the callee removes it.
OBJHANDLE CallDockStatusCode(uint32_t address, const VESSEL* vessel, DOCKHANDLE dock);
// True while the dock-status code holds the host's own ten bytes (no plug-in
// has patched it).
bool DockStatusCodeIsHosts();

// Whether standard output is a terminal that shows colour codes. On Windows
// the console's handling of those codes is switched on here; a console that
// refuses it gets plain text, as a file does.
bool ColourTerminal();

// For tests and leak checks: on Linux the kernel stand-ins' own counts, on
// Windows the process's open kernel handles (every kind, not only processes).
int OpenProcessHandleCount();     // own-process handles not yet closed
int FlushInstructionCacheCount(); // FlushInstructionCache calls so far (Linux only; -1 on Windows)
#if !defined(_WIN32)
void FailProtectionCall(int call); // the call-th VirtualProtectEx from now fails (1: the next; 0: none)
#endif

// On Windows a module's imports of the GDI calls are redirected to the host's
// own functions (Gdi.cpp), which record what the module draws and then draw it
// with the real GDI. LoadModuleFile does it for every module it loads, and on
// both platforms sends the module's file calls through FileCalls.h.
struct ImportRedirect {
    const char* name;  // function imported by name (from gdi32.dll, the C library)
    void* replacement; // the host's function of the same signature
};
const ImportRedirect* HostGdiCalls(int* count);
// Those imports of `library` (by name) that `redirects` names now call the
// replacements instead (tests use it to count a module's allocations). On
// Linux a module binds its imports by name alone: `library` is not looked at.
void RedirectImports(void* module, const char* library, const ImportRedirect* redirects, int count);

} // namespace sim::platform
