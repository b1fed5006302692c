// Load glue compiled into every module. When the module is loaded it hands
// the module's instance to the host (InitLib); when it is unloaded it calls
// the module's own ExitModule, if the module exports one.
#include "host/HostApi.h"

#if !defined(_WIN32)
#include <dlfcn.h>

namespace {

HINSTANCE moduleInstance = 0;
MODULE_EXIT moduleExit = 0;

// The module's own exported ExitModule, looked up in this module only.
MODULE_EXIT FindOwnExitModule() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&FindOwnExitModule), &info) || !info.dli_fname) return 0;
    void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!self) return 0;
    void* symbol = dlsym(self, "ExitModule");
    Dl_info where;
    // dlsym also searches the module's dependencies: take only our own symbol.
    if (symbol && (!dladdr(symbol, &where) || where.dli_fbase != info.dli_fbase)) symbol = 0;
    dlclose(self);
    return reinterpret_cast<MODULE_EXIT>(symbol);
}

__attribute__((constructor)) void ModuleLoaded() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ModuleLoaded), &info)) moduleInstance = info.dli_fbase;
    moduleExit = FindOwnExitModule();
    InitLib(moduleInstance);
}

__attribute__((destructor)) void ModuleUnloaded() {
    if (moduleExit) moduleExit(moduleInstance);
}

} // namespace

#else
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    static MODULE_EXIT moduleExit = 0;
    if (reason == DLL_PROCESS_ATTACH) {
        moduleExit = reinterpret_cast<MODULE_EXIT>(reinterpret_cast<void*>(GetProcAddress(instance, "ExitModule")));
        InitLib(instance);
    } else if (reason == DLL_PROCESS_DETACH && moduleExit) {
        moduleExit(instance);
    }
    return TRUE;
}
#endif
