// Linux form of the stand-in host's operating-system layer: module files
// through the dynamic loader, the host code page through mmap.
#include "sim/platform/Platform.h"

#if !defined(_WIN32) // a Windows build has the real calls and its own loader

#include "sim/platform/FileCalls.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sim::platform {
namespace {

constexpr uint8_t kBreakpoint = 0xCC; // int3: fills the page around the host's code

bool codePageMapped = false;

uint8_t* CodePage() { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(kCodePageBase)); }

// The host's bytes at their address and breakpoints everywhere else.
void WriteHostCode() {
    memset(CodePage(), kBreakpoint, kCodePageSize);
    memcpy(CodePage() + (kDockStatusAddress - kCodePageBase), kHostDockStatusCode, kDockStatusLength);
    ForgetHostCodeWrites();
}

// The part of the module that the loader made read-only after relocation,
// as it protects it (whole pages from the first): [*from, *to).
struct ReadOnlyAfterRelocation {
    uintptr_t base, from = 0, to = 0;
};

int FindReadOnlyAfterRelocation(dl_phdr_info* info, size_t, void* data) {
    auto* range = static_cast<ReadOnlyAfterRelocation*>(data);
    if (info->dlpi_addr != range->base) return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_GNU_RELRO) continue;
        range->from = (info->dlpi_addr + segment.p_vaddr) / page * page;
        range->to = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) / page * page;
    }
    return 1;
}

using ElfSymbol = ElfW(Sym);

// The symbol a relocation names, in this process's ELF class.
template <typename Relocation> size_t SymbolOf(const Relocation& relocation) {
#if __ELF_NATIVE_CLASS == 32
    return ELF32_R_SYM(relocation.r_info);
#else
    return ELF64_R_SYM(relocation.r_info);
#endif
}

// Every call slot of the module (its procedure linkage table) whose symbol
// `redirects` names.
template <typename Relocation>
void RedirectCallSlots(const link_map* map, const Relocation* slots, size_t bytes, const ElfSymbol* symbols,
                       const char* names, const ImportRedirect* redirects, int count) {
    ReadOnlyAfterRelocation fixed;
    fixed.base = map->l_addr;
    dl_iterate_phdr(FindReadOnlyAfterRelocation, &fixed);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (size_t n = 0; n < bytes / sizeof(Relocation); ++n) {
        const char* name = names + symbols[SymbolOf(slots[n])].st_name;
        for (int i = 0; i < count; ++i) {
            if (strcmp(name, redirects[i].name) != 0) continue;
            void** slot = reinterpret_cast<void**>(map->l_addr + slots[n].r_offset);
            void* first = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(slot) / page * page);
            if (mprotect(first, page, PROT_READ | PROT_WRITE) != 0) break;
            *slot = redirects[i].replacement;
            const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
            if (at >= fixed.from && at < fixed.to) mprotect(first, page, PROT_READ);
            break;
        }
    }
}

void RedirectModuleFileCalls(void* module) {
    int count = 0;
    const ImportRedirect* calls = ModuleFileCalls(&count);
    RedirectImports(module, "libc", calls, count);
}

} // namespace

void RedirectImports(void* module, const char*, const ImportRedirect* redirects, int count) {
    link_map* map = nullptr;
    if (!module || !redirects || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return;
    // The loader has made the table's addresses absolute; a table that it
    // left as the file has them counts from the module's base.
    const auto address = [map](ElfW(Addr) value) { return value < map->l_addr ? map->l_addr + value : value; };
    ElfW(Addr) slots = 0, symbols = 0, names = 0;
    size_t bytes = 0;
    ElfW(Sxword) kind = 0;
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_JMPREL:
            slots = address(entry->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            bytes = entry->d_un.d_val;
            break;
        case DT_PLTREL:
            kind = static_cast<ElfW(Sxword)>(entry->d_un.d_val);
            break;
        case DT_SYMTAB:
            symbols = address(entry->d_un.d_ptr);
            break;
        case DT_STRTAB:
            names = address(entry->d_un.d_ptr);
            break;
        default:
            break;
        }
    }
    if (!slots || !symbols || !names) return;
    const auto* symbolTable = reinterpret_cast<const ElfSymbol*>(symbols);
    const auto* nameTable = reinterpret_cast<const char*>(names);
    if (kind == DT_RELA)
        RedirectCallSlots(map, reinterpret_cast<const ElfW(Rela)*>(slots), bytes, symbolTable, nameTable, redirects,
                          count);
    else
        RedirectCallSlots(map, reinterpret_cast<const ElfW(Rel)*>(slots), bytes, symbolTable, nameTable, redirects,
                          count);
}

#if defined(GATE_KEEP_MODULES)

// The fuzzing build keeps every module file mapped once loaded: unmapping an
// instrumented module would pull its coverage counters from under the fuzzer.
// A module loaded again gets back its writable memory as it stood right after
// its first load, so that it starts as a freshly loaded module does.
namespace {

struct KeptModule {
    void* handle = nullptr;
    int uses = 0;
    std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> writable; // its first state
};
std::vector<KeptModule> keptModules;

// The module's memory holds the sanitizers' guard bytes between its globals:
// copied byte by byte, unchecked.
__attribute__((no_sanitize("address"))) void CopyUnchecked(uint8_t* to, const uint8_t* from, size_t size) {
    volatile uint8_t* out = to;
    for (size_t i = 0; i < size; ++i)
        out[i] = from[i];
}

int KeepWritable(dl_phdr_info* info, size_t, void* data) {
    auto* kept = static_cast<KeptModule*>(data);
    link_map* map = nullptr;
    if (dlinfo(kept->handle, RTLD_DI_LINKMAP, &map) != 0 || !map || info->dlpi_addr != map->l_addr) return 0;
    // What the loader made read-only after relocation stays as it is.
    uintptr_t relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO)
            relroEnd = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    relroEnd = (relroEnd + page - 1) / page * page;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        uintptr_t from = info->dlpi_addr + segment.p_vaddr, to = from + segment.p_memsz;
        if (from < relroEnd) from = relroEnd;
        if (from >= to) continue;
        uint8_t* at = reinterpret_cast<uint8_t*>(from);
        kept->writable.emplace_back(at, std::vector<uint8_t>(to - from));
        CopyUnchecked(kept->writable.back().second.data(), at, to - from);
    }
    return 1;
}

} // namespace

void* LoadModuleFile(const std::string& path, std::string* error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* why = dlerror();
        if (error) *error = why ? why : ("cannot load " + path);
        return nullptr;
    }
    for (KeptModule& kept : keptModules) {
        if (kept.handle != module) continue;
        dlclose(module); // the kept reference stands for it
        if (kept.uses++ == 0)
            for (auto& [at, bytes] : kept.writable)
                CopyUnchecked(at, bytes.data(), bytes.size());
        return module;
    }
    RedirectModuleFileCalls(module); // before its first state is kept
    KeptModule kept;
    kept.handle = module;
    kept.uses = 1;
    dl_iterate_phdr(KeepWritable, &kept);
    keptModules.push_back(std::move(kept));
    return module;
}

void UnloadModuleFile(void* module) {
    for (KeptModule& kept : keptModules)
        if (kept.handle == module && kept.uses > 0) --kept.uses;
}

#else

void* LoadModuleFile(const std::string& path, std::string* error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* why = dlerror();
        *error = why ? why : ("cannot load " + path);
    }
    RedirectModuleFileCalls(module);
    return module;
}

void UnloadModuleFile(void* module) {
    if (module) dlclose(module);
}

#endif

namespace {

// An entry of `folder` named `name` whatever its letter case: the exact name
// first, else the first in sorted order that differs only in case.
std::string FindEntry(const std::string& folder, const std::string& name, bool directory) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto fits = [directory](const fs::path& path) {
        std::error_code ignored;
        return directory ? fs::is_directory(path, ignored) : fs::is_regular_file(path, ignored);
    };
    const fs::path exact = fs::path(folder) / name;
    if (fits(exact)) return exact.string();
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SameWord(entry, name.c_str()) && (found.empty() || entry < found) && fits(it->path())) found = entry;
    }
    return found.empty() ? "" : (fs::path(folder) / found).string();
}

} // namespace

// The host's file system ignores the letter case of names, the folders'
// among them ("Sub/Ship.dll").
std::string FindModuleFile(const std::string& folder, const std::string& name) {
    std::string at = folder;
    size_t from = 0;
    for (size_t slash = name.find('/'); slash != std::string::npos; from = slash + 1, slash = name.find('/', from)) {
        at = FindEntry(at, name.substr(from, slash - from), true);
        if (at.empty()) return "";
    }
    return FindEntry(at, name.substr(from), false);
}

void* ModuleSymbol(void* module, const char* name) {
    if (!module || !name) return nullptr;
    void* symbol = dlsym(module, name);
    if (!symbol) return nullptr;
    // dlsym also searches the module's dependencies (the host library among
    // them): only an entry point of the module file itself counts.
    link_map* map = nullptr;
    Dl_info where;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(symbol, &where)) return nullptr;
    return reinterpret_cast<uintptr_t>(where.dli_fbase) == map->l_addr ? symbol : nullptr;
}

bool MapHostCodePage(std::string* error) {
    if (codePageMapped) return true;
    void* want = CodePage();
    void* got =
        mmap(want, kCodePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got != want) {
        // A kernel without MAP_FIXED_NOREPLACE takes the address as a hint only.
        int why = errno;
        if (got != MAP_FAILED) munmap(got, kCodePageSize);
        if (error) {
            char text[128];
            snprintf(text, sizeof text, "cannot map the host code page at 0x%08X: %s",
                     static_cast<unsigned>(kCodePageBase), got == MAP_FAILED ? strerror(why) : "address taken");
            *error = text;
        }
        return false;
    }
    WriteHostCode();
    if (mprotect(want, kCodePageSize, PROT_READ | PROT_EXEC) != 0) {
        if (error) *error = std::string("cannot protect the host code page: ") + strerror(errno);
        munmap(want, kCodePageSize);
        return false;
    }
    codePageMapped = true;
    return true;
}

void ResetHostCode() {
    if (!codePageMapped) return;
    if (mprotect(CodePage(), kCodePageSize, PROT_READ | PROT_WRITE) != 0) return;
    WriteHostCode();
    mprotect(CodePage(), kCodePageSize, PROT_READ | PROT_EXEC);
}

const uint8_t* HostCodeBytes(uint32_t address) {
    if (!codePageMapped || address < kCodePageBase || address >= kCodePageBase + kCodePageSize) return nullptr;
    return CodePage() + (address - kCodePageBase);
}

bool ReadDockStatusBytes(uint8_t* out) {
    if (!codePageMapped) return false;
    // Read through the kernel: a module may have made the page unreadable.
    int self = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (self < 0) return false;
    bool read = pread(self, out, kDockStatusLength, static_cast<off_t>(kDockStatusAddress)) == kDockStatusLength;
    close(self);
    return read;
}

// The kernel stand-ins see every change of the code page as it happens.
void ModuleCallEnded() {}

bool ColourTerminal() { return isatty(STDOUT_FILENO) != 0; }

} // namespace sim::platform

#endif
