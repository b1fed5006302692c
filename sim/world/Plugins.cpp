// Plug-in modules: modules/plugin/<name>.dll. Loading runs the module's glue
// (InitLib) and then its InitModule; unloading runs its ExitModule through
// the glue. Also InitLib itself, which every module's glue calls.
#include "sim/platform/HostCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"
#include "sim/world/World.h"

#include <cstdlib>
#include <filesystem>

namespace sim {

namespace {

// Mode ids count up from 1 and are never reused: the modes a plug-in
// registered while it started are the new ids found above the last one seen.
int lastModeSeen = 0;

std::vector<int> NewModes() {
    std::vector<int> found;
    for (int id = lastModeSeen + 1, misses = 0; misses < 32; ++id) {
        if (!FindModeById(id)) {
            ++misses;
            continue;
        }
        found.push_back(id);
        lastModeSeen = id;
        misses = 0;
    }
    return found;
}

// Displays showing one of those modes close before the module's code goes.
void CloseDisplaysOf(const Plugin& plugin) {
    for (const auto& vessel : TheWorld().vessels) {
        for (const auto& display : vessel->displays) {
            if (!display || !display->IsOpen()) continue;
            for (int mode : plugin.modes)
                if (display->ModeId() == mode) display->Close();
        }
    }
}

} // namespace

void UnloadAllPlugins();

bool LoadPluginModule(const std::string& name, std::string* error) {
    World& world = TheWorld();
    for (const Plugin& plugin : world.plugins)
        if (SameWord(plugin.name, name.c_str())) return true; // one file whatever the letter case
    if (!ValidModuleName(name)) {
        *error = "bad plug-in name \"" + Visible(name) + "\"";
        return false;
    }
    const std::string path = platform::FindModuleFile("modules/plugin", name + ".dll");
    if (path.empty()) {
        *error = "no plug-in file modules/plugin/" + name + ".dll";
        return false;
    }
    NewModes(); // modes that are already there are not the plug-in's
#if defined(_WIN32)
    // A plug-in still loaded when the program ends would run its ExitModule in
    // the loader's last DLL detach, after every line of the host has run: the
    // host unloads it at exit itself, so that its ExitModule is seen (and its
    // writes to the host code traced) like any other call into a module.
    static bool unloadAtExit = std::atexit([] { UnloadAllPlugins(); }) == 0;
    (void)unloadAtExit;
#endif
    CallScope scope;
    Plugin plugin;
    plugin.name = name;
    world.loadedInstance = nullptr;
    std::string why;
    plugin.file = platform::LoadModuleFile(path, &why);
    if (!plugin.file) {
        *error = "cannot load " + path + ": " + why;
        return false;
    }
    plugin.instance = world.loadedInstance ? world.loadedInstance : static_cast<HINSTANCE>(plugin.file);
    MODULE_INIT init = reinterpret_cast<MODULE_INIT>(platform::ModuleSymbol(plugin.file, "InitModule"));
    if (init) {
        CodeSide side(true);
        init(plugin.instance);
    }
    platform::ModuleCallEnded();
    plugin.modes = NewModes();
    world.plugins.push_back(plugin);
    TraceEvent("plug-in loaded " + name);
    return true;
}

void UnloadPluginModule(const std::string& name) {
    World& world = TheWorld();
    for (auto it = world.plugins.begin(); it != world.plugins.end(); ++it) {
        if (!SameWord(it->name, name.c_str())) continue;
        Plugin plugin = *it;
        world.plugins.erase(it);
        CallScope scope;
        CloseDisplaysOf(plugin);
        platform::UnloadModuleFile(plugin.file); // the glue calls the module's ExitModule
        platform::ModuleCallEnded();
        TraceEvent("plug-in unloaded " + name);
        return;
    }
}

void UnloadAllPlugins() {
    World& world = TheWorld();
    while (!world.plugins.empty())
        UnloadPluginModule(world.plugins.back().name);
}

} // namespace sim

void InitLib(HINSTANCE instance) {
    HOST_CALL("InitLib");
    sim::TheWorld().loadedInstance = instance;
}
