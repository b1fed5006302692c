/*
 * Swaps ten bytes of host code for a jump and back again, and answers dock queries for paired
 * vessels. InstallInterception completes the trampoline with the address of HookCell before
 * copying it in; from then on a call goes through the cell to DockStatusHook, which hands vessels
 * that may be paired to PairedDockStatus. Install and removal compare the bytes first, so a repeat
 * after success writes nothing.
 */
#include "boarding/DockStatusInterception.h"

#include "boarding/PairRegistry.h"

#include <string.h>

const BYTE HostDockStatusCode[10] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};
BYTE DockStatusTrampoline[10] = {0x58, 0x51, 0x50, 0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0x90};
uint32_t HookCell = 0;

namespace {

BYTE* HostCode() { return reinterpret_cast<BYTE*>(static_cast<uintptr_t>(kHostDockStatusAddress)); }

BOOL Protect(HANDLE process, BYTE* page, DWORD protection, DWORD* old) {
    return VirtualProtectEx(process, page, kPageSize, protection, old);
}

int PatchPages(HANDLE process, void* destination, const void* source, DWORD length) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQueryEx(process, destination, &info, sizeof info) != sizeof info) return -1;
    BYTE* page = static_cast<BYTE*>(info.BaseAddress);
    BYTE* nextPage = page + kPageSize;
    DWORD oldFirst = 0, oldNext = 0;
    if (!Protect(process, page, PAGE_EXECUTE_READWRITE, &oldFirst)) return -2;
    // Ten bytes at 0x004217E0 end at 0x004217EA, short of the next page at 0x00422000, so one page
    // is enough there.
    bool crosses = static_cast<BYTE*>(destination) + length > nextPage;
    if (crosses && !Protect(process, nextPage, PAGE_EXECUTE_READWRITE, &oldNext)) {
        Protect(process, page, oldFirst, &oldFirst);
        return -3;
    }
    memcpy(destination, source, length);
    // Keeps the processor from running stale instructions fetched before the copy.
    FlushInstructionCache(process, destination, length);
    DWORD ignored = 0;
    BOOL restored = Protect(process, page, oldFirst, &ignored);
    if (crosses) restored = Protect(process, nextPage, oldNext, &ignored);
    return restored;
}

} // namespace

int PatchHostCode(void* destination, const void* source, DWORD length) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    int result = PatchPages(process, destination, source, length);
    if (process) CloseHandle(process);
    return result;
}

void InstallInterception() {
    HookCell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&DockStatusHook));
    uint32_t cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HookCell));
    // Low byte first: a cell at 0x00ABCDEF is stored as EF, CD, AB, 00 in bytes 5 to 8.
    for (int i = 0; i < 4; ++i)
        DockStatusTrampoline[5 + i] = static_cast<BYTE>(cell >> (8 * i));
    if (memcmp(HostCode(), HostDockStatusCode, kDockStatusPatchLength) == 0)
        PatchHostCode(HostCode(), DockStatusTrampoline, kDockStatusPatchLength);
}

void RemoveInterception() {
    // The comparison includes the cell address, so a jump through another cell is left alone.
    if (memcmp(HostCode(), DockStatusTrampoline, kDockStatusPatchLength) == 0)
        PatchHostCode(HostCode(), HostDockStatusCode, kDockStatusPatchLength);
}

// The hook's answer for a vessel that may be paired: its partner while the
// pair holds (the tower at the pair's base, the ship at one of its gates);
// a pair that no longer holds is dissolved.
DOCK_HOOK_REALIGN OBJHANDLE PairedDockStatus(VESSEL* vessel, DOCKHANDLE dock) {
    // While the pair holds, `dock` is ignored: every dock of the vessel reports the same partner.
    PairEntry* pair = FindHoldingPair(vessel);
    if (pair) return pair->partner;
    return HostDockStatus(dock);
}
