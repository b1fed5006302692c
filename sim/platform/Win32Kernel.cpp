// Kernel stand-ins of host/Win32.h. They act on the real process: handles
// exist only for the own process, memory queries read the kernel's map of
// this process, protection changes are real mprotect calls.
#include "host/Win32.h"

#if !defined(_WIN32) // a Windows build has the real calls and its own loader

#include "sim/platform/Platform.h"
#include "sim/platform/Trace.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for the Windows process and memory calls by acting on the running process itself.
// OpenProcess hands out numbers kept in openHandles, and the calls that take a handle check it
// there first, reporting an unknown one through ReportBadHandle. VirtualQueryEx and
// VirtualProtectEx each read a new snapshot of the kernel's map, find the page in it and translate
// between PROT_ bits and PAGE_ values. Changes that leave the code page unwritable, and accepted
// cache flushes, end in NoteHostCodeWrites.
constexpr uint64_t kPageSize = 4096;
// The first address past 32 bits, held in 64 bits so that it can be an exclusive end. ReadMaps
// drops mappings that reach beyond it.
constexpr uint64_t kAddressSpaceEnd = 1ull << 32;

// ---- Process handles -------------------------------------------------------

std::set<uintptr_t>& openHandles = *new std::set<uintptr_t>; // never destroyed: unload code may still call
// Goes up by 4 with each open: 0x100, 0x104, 0x108.
uintptr_t nextHandle = 0x100;                                // never reused, so a closed handle stays unknown
int flushCount = 0;
// Set to 2, it lets the next call through and fails the one after; once at 0 it stays there and
// calls run normally. Calls with a bad handle are not counted.
int protectionCallToFail = 0; // counts down VirtualProtectEx calls; the one reaching 0 fails

bool IsOwnProcess(HANDLE process) { return openHandles.count(reinterpret_cast<uintptr_t>(process)) != 0; }

// ---- The process's memory map ------------------------------------------------

struct Mapping {
    // 64 bits wide so that an end of exactly 4 GiB still fits.
    uint64_t start, end; // [start, end), page aligned
    int prot;            // PROT_READ | PROT_WRITE | PROT_EXEC
    bool shared;
    uint64_t inode;
    std::string device, file;
};

// Reads one line of the map. "08048000-08049000 r-xp 00000000 08:01 1234 /bin/x" gives that range,
// read and execute, not shared, inode 1234 and the file /bin/x.
bool ParseMapping(const char* line, Mapping* out) {
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = "", device[16] = "";
    int used = 0;
    // Six fields must be read; %n is not counted by sscanf. The blank before it skips the padding,
    // so `used` is where the file name starts, or the end of the line for a mapping without a
    // name.
    if (sscanf(line, "%llx-%llx %7s %llx %15s %llu %n", &start, &end, perms, &offset, device, &inode, &used) < 6)
        return false;
    if (strlen(perms) < 4 || start >= end) return false;
    out->start = start;
    out->end = end;
    out->prot =
        (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0);
    out->shared = perms[3] == 's';
    out->inode = inode;
    out->device = device;
    out->file = used > 0 ? line + used : "";
    // The line still has its newline, which would otherwise become part of the name that
    // SameAllocation compares.
    while (!out->file.empty() && (out->file.back() == '\n' || out->file.back() == ' '))
        out->file.pop_back();
    return true;
}

// Read anew for each query, because any mmap or mprotect in between changes the map. An unreadable
// map gives an empty list, so queries then see free memory and protection changes are refused.
std::vector<Mapping> ReadMaps() {
    std::vector<Mapping> maps;
    FILE* file = fopen("/proc/self/maps", "re");
    if (!file) return maps;
    std::string line;
    char chunk[512];
    while (fgets(chunk, sizeof chunk, file)) {
        line += chunk;
        if (line.back() != '\n' && !feof(file)) continue; // a long file name: read on
        Mapping mapping;
        // In a 64-bit process this leaves out what lies above 4 GiB, so each remaining address
        // fits the 32-bit picture.
        if (ParseMapping(line.c_str(), &mapping) && mapping.end <= kAddressSpaceEnd) maps.push_back(mapping);
        line.clear();
    }
    fclose(file);
    return maps;
}

// Index of the mapping holding `address`, or -1.
int MappingAt(const std::vector<Mapping>& maps, uint64_t address) {
    for (size_t i = 0; i < maps.size(); ++i)
        if (maps[i].start <= address && address < maps[i].end) return static_cast<int>(i);
    return -1;
}

// Two neighbouring entries of one allocation: the kernel splits a mapping
// where its protection changes.
bool SameAllocation(const Mapping& a, const Mapping& b) {
    // Protection is left out on purpose: pieces that differ only there still belong together.
    return a.end == b.start && a.shared == b.shared && a.inode == b.inode && a.device == b.device && a.file == b.file;
}

DWORD ToPageProtection(int prot) {
    bool read = prot & PROT_READ, write = prot & PROT_WRITE, exec = prot & PROT_EXEC;
    // Windows has no write-only page, so a writable page is reported as readable too, whatever
    // PROT_READ says.
    if (exec) return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (write) return PAGE_READWRITE;
    return read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Accepts one plain PAGE_ value. A value with a modifier bit such as PAGE_GUARD matches no case,
// and `prot` is left untouched.
bool ToProt(DWORD protection, int* prot) {
    switch (protection) {
    case PAGE_NOACCESS:
        *prot = PROT_NONE;
        return true;
    case PAGE_READONLY:
        *prot = PROT_READ;
        return true;
    case PAGE_READWRITE:
        *prot = PROT_READ | PROT_WRITE;
        return true;
    case PAGE_EXECUTE:
        *prot = PROT_EXEC;
        return true;
    case PAGE_EXECUTE_READ:
        *prot = PROT_READ | PROT_EXEC;
        return true;
    case PAGE_EXECUTE_READWRITE:
        *prot = PROT_READ | PROT_WRITE | PROT_EXEC;
        return true;
    default:
        return false; // guard pages, write-copy and combinations are not modelled
    }
}

DWORD MemoryType(const Mapping& mapping) {
    // Inode 0 means no file behind the mapping. A private file mapping counts as an image, the way
    // a loader maps a module.
    if (mapping.inode == 0) return MEM_PRIVATE;
    return mapping.shared ? MEM_MAPPED : MEM_IMAGE;
}

void DescribeFree(const std::vector<Mapping>& maps, uint64_t page, MEMORY_BASIC_INFORMATION* info) {
    // The free region runs to the nearest mapping above, or to the end of the address space: page
    // 0x1000 with the next mapping at 0x5000 gives 0x4000 bytes.
    uint64_t next = kAddressSpaceEnd;
    for (const Mapping& mapping : maps)
        if (mapping.start > page && mapping.start < next) next = mapping.start;
    info->BaseAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(page));
    info->AllocationBase = nullptr;
    info->AllocationProtect = 0;
    // With nothing mapped and page 0 the size would be 4 GiB, which becomes 0 in a 32-bit SIZE_T;
    // one page less still fits.
    info->RegionSize = static_cast<SIZE_T>(next - page < kAddressSpaceEnd ? next - page : kAddressSpaceEnd - kPageSize);
    info->State = MEM_FREE;
    info->Protect = PAGE_NOACCESS;
    info->Type = 0;
}

void DescribeMapped(const std::vector<Mapping>& maps, int at, uint64_t page, MEMORY_BASIC_INFORMATION* info) {
    const Mapping& here = maps[at];
    // Forward the region ends where the protection changes; backward only the allocation matters.
    // With 0x10000-0x11000 r-x and 0x11000-0x13000 rw- of one file, a query at 0x12000 gives
    // allocation base 0x10000 and size 0x1000.
    size_t last = at;
    while (last + 1 < maps.size() && SameAllocation(maps[last], maps[last + 1]) && maps[last + 1].prot == here.prot)
        ++last;
    size_t first = at;
    while (first > 0 && SameAllocation(maps[first - 1], maps[first]))
        --first;
    info->BaseAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(page));
    info->AllocationBase = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(maps[first].start));
    info->AllocationProtect = ToPageProtection(maps[first].prot);
    info->RegionSize = static_cast<SIZE_T>(maps[last].end - page);
    info->State = MEM_COMMIT;
    info->Protect = ToPageProtection(here.prot);
    info->Type = MemoryType(here);
}

// True when every byte of [start, end) is mapped.
bool AllMapped(const std::vector<Mapping>& maps, uint64_t start, uint64_t end) {
    // Hops from the end of one mapping to the next, so a range may span several mappings but no
    // gap.
    for (uint64_t at = start; at < end;) {
        int index = MappingAt(maps, at);
        if (index < 0) return false;
        at = maps[index].end;
    }
    return true;
}

bool TouchesCodePage(uint64_t start, uint64_t end) {
    // Both ranges are half open: one that ends exactly where the code page starts does not touch
    // it.
    return start < sim::platform::kCodePageBase + sim::platform::kCodePageSize && end > sim::platform::kCodePageBase;
}

} // namespace

namespace sim::platform {
int OpenProcessHandleCount() { return static_cast<int>(openHandles.size()); }
int FlushInstructionCacheCount() { return flushCount; }
void FailProtectionCall(int call) { protectionCallToFail = call; }
} // namespace sim::platform

extern "C" {

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD processId) {
    if (processId != GetCurrentProcessId()) return nullptr; // only the own process is reachable
    uintptr_t handle = nextHandle;
    // Each open gets its own handle, so each needs its own CloseHandle.
    nextHandle += 4;
    openHandles.insert(handle);
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    // A second close of the same handle finds nothing to erase and is reported like a foreign one.
    if (openHandles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        sim::ReportBadHandle("CloseHandle", handle);
        return FALSE;
    }
    return TRUE;
}

SIZE_T WINAPI VirtualQueryEx(HANDLE process, LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    if (!IsOwnProcess(process)) {
        sim::ReportBadHandle("VirtualQueryEx", process);
        return 0;
    }
    if (!info || length < sizeof(MEMORY_BASIC_INFORMATION)) return 0;
    // Rounds down to the page: 0x12345 becomes 0x12000, which is also the BaseAddress reported.
    uint64_t page = reinterpret_cast<uintptr_t>(address) & ~(kPageSize - 1);
    std::vector<Mapping> maps = ReadMaps();
    int at = MappingAt(maps, page);
    if (at < 0)
        DescribeFree(maps, page, info);
    else
        DescribeMapped(maps, at, page, info);
    return sizeof(MEMORY_BASIC_INFORMATION);
}

BOOL WINAPI VirtualProtectEx(HANDLE process, LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
    if (!IsOwnProcess(process)) {
        sim::ReportBadHandle("VirtualProtectEx", process);
        return FALSE;
    }
    if (protectionCallToFail > 0 && --protectionCallToFail == 0) return FALSE;
    int prot = 0;
    if (!oldProtect || size == 0 || !ToProt(newProtect, &prot)) return FALSE;
    uint64_t start = reinterpret_cast<uintptr_t>(address) & ~(kPageSize - 1);
    // Rounds up to whole pages: 4 bytes at 0x1ffe end at 0x3000, so both pages change. The sum is
    // made in 64 bits, where a range near 4 GiB cannot wrap round to a low address.
    uint64_t end =
        (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) + size + kPageSize - 1) & ~(kPageSize - 1);
    if (end > kAddressSpaceEnd) return FALSE;
    std::vector<Mapping> maps = ReadMaps();
    // Checked beforehand because mprotect can change the pages before a gap and then fail.
    if (!AllMapped(maps, start, end)) return FALSE;
    // Taken before mprotect changes it. The old protection is that of the first page only, even
    // when the range covers several. AllMapped has made sure that the index is not -1.
    int before = maps[MappingAt(maps, start)].prot;
    if (mprotect(reinterpret_cast<void*>(static_cast<uintptr_t>(start)), static_cast<size_t>(end - start), prot) != 0)
        return FALSE;
    *oldProtect = ToPageProtection(before);
    if (TouchesCodePage(start, end) && !(prot & PROT_WRITE)) sim::platform::NoteHostCodeWrites();
    return TRUE;
}

BOOL WINAPI FlushInstructionCache(HANDLE process, LPCVOID, SIZE_T) {
    // Counted before the handle check, so refused calls count too.
    ++flushCount;
    if (!IsOwnProcess(process)) {
        sim::ReportBadHandle("FlushInstructionCache", process);
        return FALSE;
    }
    // x86 keeps instruction and data caches coherent: nothing to flush.
    sim::platform::NoteHostCodeWrites();
    return TRUE;
}

} // extern "C"

#endif
