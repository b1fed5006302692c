// The start-up linked into every module of the Microsoft-ABI build (and the
// small test host), in place of a compiler's run-time library: Wine's C
// run-time (ucrtbase.dll) starts no C++ of a DLL. It runs the C++
// initialisers, keeps the exit table their destructors register and runs
// it, and gives the floating-point marker the compiler expects. The entry
// points are ModuleEntry.cpp (a module) and smallhost/HostStart.cpp;
// ModuleNew.cpp holds operator new and delete. This file sees no C run-time
// header, which would declare atexit as the run-time's own.
extern "C" {
// Referenced by every object that uses floating point.
int _fltused = 0;
}

typedef void(__cdecl* StartFunction)(void);

// The linker sorts the .CRT$XC* sections by name into one run: the
// compiler's initialiser pointers lie between these two markers.
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) static const StartFunction initialisersBegin = nullptr;
__declspec(allocate(".CRT$XCZ")) static const StartFunction initialisersEnd = nullptr;

namespace {

// Destructors of the module's static objects, in the order they were
// registered. A module has a few; a full table refuses more.
const int kExitTableSize = 64;
StartFunction exitTable[kExitTableSize];
int exitCount = 0;

} // namespace

extern "C" void GateRunInitialisers() {
    for (const StartFunction* f = &initialisersBegin + 1; f < &initialisersEnd; ++f) {
        if (*f) (*f)();
    }
}

extern "C" void GateRunExitTable() {
    while (exitCount > 0)
        exitTable[--exitCount]();
}

// The compiler registers each static object's destructor here.
extern "C" int __cdecl atexit(StartFunction function) {
    if (!function || exitCount == kExitTableSize) return -1;
    exitTable[exitCount++] = function;
    return 0;
}
