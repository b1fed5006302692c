// Windows form of the stand-in host's operating-system layer: module files
// through LoadLibrary, the host code page as a section of the executable's
// own image, the modules' kernel calls the real ones. What the Linux form
// learns from its kernel stand-ins, this one learns by looking: the host
// compares the dock-status bytes after every call into a module.
#include "sim/platform/FileCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"

#if defined(_WIN32)

#include <cstring>
#include <filesystem>
#include <windows.h>

// The code section: two pages at 0x00421000 (the executable is linked with
// image base 0x00420000, dynamic base off, this section first), int3 around
// the host's dock-status code at 0x004217E0.
#define GATE_STRING(...) #__VA_ARGS__
#define GATE_EXPAND_STRING(...) GATE_STRING(__VA_ARGS__)
// clang-format off
asm(".section .hostcod,\"xr\"\n"
    ".fill 0x7E0,1,0xCC\n"
    ".byte " GATE_EXPAND_STRING(GATE_HOST_DOCK_STATUS_CODE) "\n"
    ".fill 0x2000-0x7EA,1,0xCC\n"
    ".text\n");
// clang-format on

namespace sim::platform {
namespace {

static_assert(kDockStatusAddress - kCodePageBase == 0x7E0, "the code section's fill puts the host code there");

bool codeSectionFound = false;

uint8_t* CodePage() { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(kCodePageBase)); }

// Both pages are part of this executable's image and hold code.
bool CodeSectionInImage() {
    MEMORY_BASIC_INFORMATION info;
    HMODULE self = GetModuleHandleA(nullptr);
    for (uint32_t page = kCodePageBase; page < kCodePageBase + kCodePageSize; page += 4096) {
        if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(page)), &info, sizeof info) != sizeof info)
            return false;
        if (info.AllocationBase != self || info.Type != MEM_IMAGE || info.State != MEM_COMMIT) return false;
    }
    return true;
}

// The host's bytes at their address, breakpoints everywhere else, both pages
// read and execute only: as the image has them.
bool WriteHostCode() {
    DWORD old = 0;
    if (!VirtualProtect(CodePage(), kCodePageSize, PAGE_EXECUTE_READWRITE, &old)) return false;
    memset(CodePage(), 0xCC, kCodePageSize);
    memcpy(CodePage() + (kDockStatusAddress - kCodePageBase), kHostDockStatusCode, kDockStatusLength);
    VirtualProtect(CodePage(), kCodePageSize, PAGE_EXECUTE_READ, &old);
    FlushInstructionCache(GetCurrentProcess(), CodePage(), kCodePageSize);
    ForgetHostCodeWrites();
    return true;
}

std::string LastErrorText(const std::string& what) {
    char text[320];
    snprintf(text, sizeof text, "%s (error %lu)", what.c_str(), static_cast<unsigned long>(GetLastError()));
    return text;
}

} // namespace

void* LoadModuleFile(const std::string& path, std::string* error) {
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    if (!module) {
        if (error) *error = LastErrorText("LoadLibrary failed on " + windowsPath);
        return nullptr;
    }
    int count = 0;
    const ImportRedirect* gdi = HostGdiCalls(&count);
    RedirectImports(module, "gdi32.dll", gdi, count);
    const ImportRedirect* files = ModuleFileCalls(&count);
    RedirectImports(module, "msvcrt.dll", files, count);
    return reinterpret_cast<void*>(module);
}

// Windows finds a file whatever the letter case of its name and folders;
// the path comes back as the folders spell it, so that a class named in
// another letter case can be told.
std::string FindModuleFile(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(folder) / name, ec)) return "";
    fs::path spelled = folder;
    for (const fs::path& part : fs::path(name)) {
        fs::path found = spelled / part;
        for (fs::directory_iterator it(spelled, ec), end; !ec && it != end; it.increment(ec))
            if (SameWord(it->path().filename().string(), part.string().c_str())) {
                found = it->path();
                break;
            }
        spelled = found;
    }
    return spelled.string();
}

void* ModuleSymbol(void* module, const char* name) {
    if (!module || !name) return nullptr;
    // A module's export table holds only its own entry points.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModuleFile(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

bool MapHostCodePage(std::string* error) {
    if (codeSectionFound) return true;
    if (!CodeSectionInImage()) {
        if (error) *error = "the host code section is not at 0x00421000 of the executable's image";
        return false;
    }
    codeSectionFound = true;
    ForgetHostCodeWrites();
    return true;
}

void ResetHostCode() {
    if (codeSectionFound) WriteHostCode();
}

const uint8_t* HostCodeBytes(uint32_t address) {
    if (!codeSectionFound || address < kCodePageBase || address >= kCodePageBase + kCodePageSize) return nullptr;
    return CodePage() + (address - kCodePageBase);
}

bool ReadDockStatusBytes(uint8_t* out) {
    if (!codeSectionFound) return false;
    SIZE_T read = 0;
    // Through the kernel: a module may have made the page unreadable.
    return ReadProcessMemory(GetCurrentProcess(), CodePage() + (kDockStatusAddress - kCodePageBase), out,
                             kDockStatusLength, &read) &&
           read == kDockStatusLength;
}

void ModuleCallEnded() { NoteHostCodeWrites(); }

// A console may take the mode and still print the codes as text (Wine's
// does): a reset code written where the cursor stands must leave it there.
bool ColourTerminal() {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false; // a file or a pipe
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    const char reset[] = "\x1b[0m";
    DWORD written = 0;
    if (!GetConsoleScreenBufferInfo(console, &before) ||
        !WriteConsoleA(console, reset, sizeof reset - 1, &written, nullptr) ||
        !GetConsoleScreenBufferInfo(console, &after))
        return false;
    if (after.dwCursorPosition.X == before.dwCursorPosition.X && after.dwCursorPosition.Y == before.dwCursorPosition.Y)
        return true;
    // Shown as text: take it back, and the console its mode.
    FillConsoleOutputCharacterA(console, ' ', sizeof reset - 1, before.dwCursorPosition, &written);
    SetConsoleCursorPosition(console, before.dwCursorPosition);
    SetConsoleMode(console, mode);
    return false;
}

int OpenProcessHandleCount() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

int FlushInstructionCacheCount() { return -1; }

void RedirectImports(void* module, const char* library, const ImportRedirect* redirects, int count) {
    if (!module || !library) return;
    uint8_t* base = static_cast<uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return;
    for (const IMAGE_IMPORT_DESCRIPTOR* import =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        if (_stricmp(reinterpret_cast<const char*>(base + import->Name), library) != 0) continue;
        if (import->OriginalFirstThunk == 0) continue; // no names to go by
        const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (int i = 0; i < count; ++i) {
                if (strcmp(reinterpret_cast<const char*>(byName->Name), redirects[i].name) != 0) continue;
                DWORD old = 0;
                if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) break;
                slots->u1.Function = reinterpret_cast<uintptr_t>(redirects[i].replacement);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
                break;
            }
        }
    }
}

} // namespace sim::platform

#endif
