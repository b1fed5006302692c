// The stand-in host's own control surface: what the runner (gatesim) and the
// tests use to start a world, load scenarios, step time, press keys, look at
// displays and move vessels about. Modules never see this header; they reach
// the host only through host/HostApi.h.
#pragma once

#include "host/HostApi.h"
#include "sim/display/DeviceContext.h"

#include <csignal>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

struct HostOptions {
    std::string root;       // host folder; the host makes it the current directory
    uint32_t seed = 1;      // oapiRand seed
    int displayWidth = 350; // MFD size, pixels
    int displayHeight = 280;
    double displayRefresh = 1.0;      // simulation seconds between display redraws
    COLORREF pen2Colour = 0x00FF00;   // colour of the default MFD pen 2
    bool stillWorld = false;          // bodies do not turn, nothing falls (sim/world/Motion.h)
    bool trace = false;               // print host events as they happen
    std::ostream* traceOut = nullptr; // where trace and handle reports go (null: stderr)
    bool abortOnBadHandle = false;    // abort() on a stale or foreign handle
    bool pluginsGiven = false;        // true: `plugins` replaces the host folder's list
    std::vector<std::string> plugins;
};

// How often modules called one host function.
struct HostCallFigure {
    const char* name; // "VESSEL::GetName", "oapiGetVesselCount", "TextOutA", ...
    uint64_t count;
};

enum DisplaySide { kLeftDisplay = 0, kRightDisplay = 1 };

// The one stand-in host of the process. Start it, use it, Stop it; a stopped
// host can be started again (each test starts its own world).
class Host {
  public:
    static Host& Instance();

    // Enter the host folder, map the host's code page, read config/world.cfg and
    // config/host.cfg, load the active plug-ins. False with a message on failure.
    bool Start(const HostOptions& options, std::string* error);
    // Delete every vessel and display, unload every module (plug-ins last,
    // through their load glue), forget the world, go back to the old directory.
    void Stop();
    // A new simulation run, as when the user starts another scenario: every
    // vessel and vessel module goes, time starts again at 0, and the plug-ins
    // stay loaded (the host loads a plug-in once per process start).
    bool NewRun(std::string* error);
    bool Running() const;
    const HostOptions& Options() const;
    // Where trace and handle reports go from now on (null: stderr); e.g. before
    // Stop, when the stream given in the options is gone.
    void SetTraceOut(std::ostream* out);

    // Scenarios. A malformed file is refused with "file:line: what is wrong"
    // and nothing of it is loaded; a refusal found only once the old vessels
    // are gone (a module's) puts the running world back, as a save would
    // have written it, and says so (": the running world is kept").
    bool LoadScenario(const std::string& path, std::string* error);
    bool LoadScenarioText(const std::string& text, const std::string& fileName, std::string* error);
    // The same as a new run (NewRun), as when the user starts another scenario.
    bool RunScenario(const std::string& path, std::string* error);
    // With a description, that is the save's free text (BEGIN_DESC) in place
    // of the one loaded, which need no longer be true of the world.
    bool SaveScenario(const std::string& path, std::string* error, const std::string& description = std::string());
    std::string SavedText(const std::string& description); // what SaveScenario writes
    // "Saved by the stand-in host after <t> s of simulated time, from <file>."
    std::string SaveDescription() const;
    // "file:line: ..." for each line the last load took in its own way (a
    // class without a module file, POS beside BASE).
    const std::vector<std::string>& LoadNotes() const;
    std::string ScenarioText();                // the whole scenario as a save writes it
    std::string VesselBlock(OBJHANDLE vessel); // "Name:Class", its lines, "END"

    // Plug-ins: modules/plugin/<name>.dll.
    bool LoadPlugin(const std::string& name, std::string* error);
    void UnloadPlugin(const std::string& name);
    bool PluginLoaded(const std::string& name) const;

    // Time: advance by dt, turn the bodies, move free-flying vessels (they
    // fall, and come to rest on the ground), call every clbkPostStep.
    void Step(double dt);

    // Vessels.
    OBJHANDLE FindVessel(const std::string& name) const;     // null when none
    std::vector<std::string> VesselNames() const;            // in the vessel list's order
    std::vector<std::string> BaseNames() const;              // in the world file's order
    bool HasModule(OBJHANDLE vessel) const;                  // its class has a module file (not a plain vessel)
    bool ClassHasModule(const std::string& className) const; // modules/<class>.dll is there (any letter case)
    bool SendKey(OBJHANDLE vessel, DWORD key, bool down);    // true when consumed
    // Place a vessel (in free flight, at rest relative to `other`, or to the
    // ground when `other` is landed) at a point of another vessel's local
    // frame, keeping the other's orientation.
    bool MoveTo(OBJHANDLE vessel, const VECTOR3& local, OBJHANDLE other);
    bool Land(OBJHANDLE vessel, const std::string& base, int pad); // pad from 1
    bool LandAt(OBJHANDLE vessel, double lng, double lat);         // on its body, off any pad; degrees
    int BasePadCount(const std::string& base) const;               // -1 when there is no such base
    double HeightAboveGround(OBJHANDLE vessel) const;              // metres above its body's surface; 0 when landed
    bool StateNotComputed(OBJHANDLE vessel) const; // orbiting by elements as read, held where the load put it
    // Free flight that far above the ground where it stands, at rest relative
    // to the ground; it falls back unless moved.
    bool TakeOff(OBJHANDLE vessel, double metres);
    bool Dock(OBJHANDLE a, int portA, OBJHANDLE b, int portB, std::string* error);
    bool Undock(OBJHANDLE a, int port);

    // Displays: every vessel has a left and a right MFD.
    bool OpenMfd(OBJHANDLE vessel, DisplaySide side, const std::string& mode);
    bool MfdButton(OBJHANDLE vessel, DisplaySide side, int button); // event 16
    bool MfdKey(OBJHANDLE vessel, DisplaySide side, DWORD key);
    std::string MfdButtonLabel(OBJHANDLE vessel, DisplaySide side, int button); // "" for null
    int MfdButtonCount(OBJHANDLE vessel, DisplaySide side);                     // Display::ButtonCount; 0 when closed
    std::string MfdModeName(OBJHANDLE vessel, DisplaySide side);                // "" when closed
    const DeviceContext* DrawMfd(OBJHANDLE vessel, DisplaySide side);           // redraws now; null if closed
    const DeviceContext* DrawHud(OBJHANDLE vessel);                             // redraws now
    std::string HudText(OBJHANDLE vessel);                                      // the HUD's text runs, in order
    // "ship with tower" for each ship a gate tower's dock-status query names
    // though no host dock joins them: the PAX pairs, as the tower sees them.
    // A tower's query ends no pair, so looking changes nothing.
    std::vector<std::string> TowerPairs();

    // Host code at 0x004217E0 and the words written there.
    static constexpr uint32_t kDockStatusAddress = 0x004217E0;

    // Stale or foreign handles and interfaces seen by host calls since Start.
    int BadHandleCount() const;
    // Dock and attachment records the host holds now, of this run.
    size_t RecordCount() const;

    // Host calls made by modules (every host function of host/), counted by
    // function for the whole process; Start does not reset them.
    std::vector<HostCallFigure> HostCalls() const; // functions called at least once
    uint64_t HostCallTotal() const;
    void ResetHostCalls();
    // With `on`, host calls and calls into modules keep the flag returned
    // non-zero while module code runs, zero while host code does; safe to
    // read from a signal handler (a sampling profiler's). Off by default, as
    // it costs every host call a little.
    const volatile std::sig_atomic_t* MarkCodeSides(bool on);

    // Text of a key name ("1", "E", "ESC", ...) as a key code; 0 when unknown.
    static DWORD KeyCode(const std::string& name);
    static std::vector<std::string> KeyNames(); // every name KeyCode knows
};

} // namespace sim
