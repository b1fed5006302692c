// A module's DLL entry point (part of the start-up, ModuleStart.cpp).
#include "msvc/StartUp.h"

extern "C" {
// The module's own DllMain (host/ModuleGlue.cpp), as <windows.h> declares it.
int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);
}

namespace {
const unsigned long kProcessAttach = 1, kProcessDetach = 0; // DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH
}

// The DLL's entry point: initialisers before the module's own DllMain sees
// the load, the exit table after it has seen the unload.
extern "C" int __stdcall _DllMainCRTStartup(void* instance, unsigned long reason, void* reserved) {
    if (reason == kProcessAttach) GateRunInitialisers();
    int result = DllMain(instance, reason, reserved);
    if (reason == kProcessDetach) GateRunExitTable();
    return result;
}
