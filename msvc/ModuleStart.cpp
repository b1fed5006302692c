// The start-up linked into every module of the Microsoft-ABI build, in place
// of a compiler's run-time library: Wine's C run-time (ucrtbase.dll) starts no
// C++ of a DLL. It runs the module's C++ initialisers on load, keeps the
// exit table their destructors register, runs it on unload, and gives the
// floating-point marker the compiler expects. (ModuleNew.cpp: operator new
// and delete; this file sees no C run-time header, which would declare
// atexit as the run-time's own.)
extern "C" {
// The module's own DllMain (host/ModuleGlue.cpp), as <windows.h> declares it.
int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);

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

const unsigned long kProcessAttach = 1, kProcessDetach = 0; // DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH

// Destructors of the module's static objects, in the order they were
// registered. A module has a few; a full table refuses more.
const int kExitTableSize = 64;
StartFunction exitTable[kExitTableSize];
int exitCount = 0;

void RunInitialisers() {
    for (const StartFunction* f = &initialisersBegin + 1; f < &initialisersEnd; ++f) {
        if (*f) (*f)();
    }
}

void RunExitTable() {
    while (exitCount > 0)
        exitTable[--exitCount]();
}

} // namespace

// The compiler registers each static object's destructor here.
extern "C" int __cdecl atexit(StartFunction function) {
    if (!function || exitCount == kExitTableSize) return -1;
    exitTable[exitCount++] = function;
    return 0;
}

// The DLL's entry point: initialisers before the module's own DllMain sees
// the load, the exit table after it has seen the unload.
extern "C" int __stdcall _DllMainCRTStartup(void* instance, unsigned long reason, void* reserved) {
    if (reason == kProcessAttach) RunInitialisers();
    int result = DllMain(instance, reason, reserved);
    if (reason == kProcessDetach) RunExitTable();
    return result;
}
