// Replaces the host's VESSEL::GetDockStatus code in the running process with
// a jump to DockStatusHook, so that a paired tower and a paired ship at a
// gate see each other as docked. Bound to one host build: the code lies at
// a fixed address and is patched only when it holds the known bytes.
#pragma once

#include "host/HostApi.h"

#include <string.h>

#if defined(__GNUC__) && defined(__i386__)
// The trampoline enters the hook with the stack 4 bytes off the alignment
// the compiler assumes. The hook's own path (a vessel without a pair) needs no
// alignment; the paired path, which calls the host, realigns its stack.
#define DOCK_HOOK_CALL __attribute__((stdcall))
#if defined(__ELF__)
// Called from the hook's code built at a fixed address: a call the loader
// need not mend.
#define DOCK_HOOK_REALIGN __attribute__((force_align_arg_pointer, noinline, visibility("hidden")))
#else
#define DOCK_HOOK_REALIGN __attribute__((force_align_arg_pointer, noinline))
#endif
#elif defined(_MSC_VER)
#define DOCK_HOOK_CALL __stdcall
#define DOCK_HOOK_REALIGN
#else
#define DOCK_HOOK_CALL
#define DOCK_HOOK_REALIGN
#endif

const uint32_t kHostDockStatusAddress = 0x004217E0;
const DWORD kDockStatusPatchLength = 10;
const uint32_t kPageSize = 4096;

// The host's own code: mov eax,[esp+4]; mov eax,[eax+48h]; ret 4.
extern const BYTE HostDockStatusCode[10];
// pop eax; push ecx; push eax; jmp [HookCell]; nop. The cell's address is
// filled in by InstallInterception.
extern BYTE DockStatusTrampoline[10];
// Entry address of DockStatusHook; the trampoline jumps through it.
extern uint32_t HookCell;

// Patches the host code when it holds HostDockStatusCode.
void InstallInterception();
// Writes the host code back when it still holds the own trampoline.
void RemoveInterception();

// Copies `length` bytes over code in the own process, making the page (and
// the following one, when the span crosses into it) writable for the copy.
// -1 memory query failed, -2 / -3 first / following page not made writable
// (nothing written), else the result of the last protection restore.
int PatchHostCode(void* destination, const void* source, DWORD length);

// The hook: a vessel interface pointer and a dock handle on the stack, the
// docked vessel's handle out; removes both arguments.
OBJHANDLE DOCK_HOOK_CALL DockStatusHook(VESSEL* vessel, DOCKHANDLE dock);

// The host's own answer: the handle held at offset 0x48 of the dock record.
inline OBJHANDLE HostDockStatus(DOCKHANDLE dock) {
    if (!dock) return 0;
    OBJHANDLE mate = 0;
    memcpy(&mate, static_cast<const BYTE*>(dock) + 0x48, sizeof mate);
    return mate;
}

// The hook's answer for a vessel that may be paired (the filter says so).
DOCK_HOOK_REALIGN OBJHANDLE PairedDockStatus(VESSEL* vessel, DOCKHANDLE dock);
