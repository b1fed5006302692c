// The stand-in host's control surface (sim::Host): start and stop a world in
// a host folder, scenarios, time, keys, vessel moves, docking and displays.
#include "sim/world/Host.h"

#include "sim/platform/HostCalls.h"

#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"
#include "sim/world/Callbacks.h"
#include "sim/world/Frames.h"
#include "sim/world/Motion.h"
#include "sim/world/Scenario.h"
#include "sim/world/World.h"
#include "sim/world/WorldFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {

bool LoadPluginModule(const std::string& name, std::string* error); // Plugins.cpp
void UnloadPluginModule(const std::string& name);
void UnloadAllPlugins();

namespace {

uint64_t SeedState(uint32_t seed) { // splitmix64 of the seed: never 0
    // The addition, the xor-shifts and the odd multiplications can all be undone, so two seeds
    // cannot give the same z before the last line, which replaces a 0 by 1.
    uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z ? z : 1;
}

// A null handle is answered here without a lookup, and the callers below take a null record as a
// refusal.
VesselRecord* Record(OBJHANDLE vessel, const char* call) { return vessel ? FindVesselRecord(vessel, call) : nullptr; }

Display* DisplayOf(OBJHANDLE vessel, DisplaySide side, const char* call) {
    VesselRecord* record = Record(vessel, call);
    // The side is checked before it serves as an index into displays. The record keeps ownership
    // of the display returned.
    if (!record || (side != kLeftDisplay && side != kRightDisplay)) return nullptr;
    return record->displays[side].get();
}

// A relative path names a file of the directory the host was started from,
// else of the host folder.
std::filesystem::path Resolve(const std::string& path) {
    // While the host runs, the current directory is the host folder, so a relative path handed
    // back unchanged is read from there. Started from /work, "a.scn" means /work/a.scn if that
    // exists, else a.scn in the host folder. An error in the check counts as not found and throws
    // nothing.
    std::filesystem::path given(path);
    if (given.is_absolute()) return given;
    std::filesystem::path outside = std::filesystem::path(TheWorld().oldDirectory) / given;
    std::error_code ignored;
    return std::filesystem::exists(outside, ignored) ? outside : given;
}

void StopWorld() {
    World& world = TheWorld();
    // The vessels go first because their objects run code of the class modules, which must still
    // be loaded when they are destroyed. The plug-ins follow, and the world's own lists are
    // dropped after the code that could use them.
    DestroyAllVessels();
    UnloadClassModules();
    UnloadAllPlugins();
    ForgetModes();
    ForgetWorldObjects();
    world.layout.clear();
    world.focus = nullptr;
    world.exchangeFiles.clear();
    world.unusableExchangeFiles.clear();
    std::error_code ignored;
    // The directory is empty if it could not be read at the start; the process then stays where it
    // is.
    if (!world.oldDirectory.empty()) std::filesystem::current_path(world.oldDirectory, ignored);
    world.running = false;
    // Tracing ends last, so that calls made during the teardown can still be traced.
    TheTraceSettings().on = false;
}

bool EnterHostFolder(const std::string& root, std::string* error) {
    World& world = TheWorld();
    std::error_code failed;
    // The old directory must be read before the change, since StopWorld returns to it and relative
    // scenario paths are looked up in it. The second call sets the error code anew, so the test
    // below concerns the entry into the host folder alone.
    world.oldDirectory = std::filesystem::current_path(failed).string();
    std::filesystem::current_path(root, failed);
    if (failed) {
        *error = root + ": cannot enter the host folder: " + failed.message();
        return false;
    }
    return true;
}

} // namespace

Host& Host::Instance() {
    // One object serves the whole process. It holds none of the state used here: that lies in
    // TheWorld() and the trace settings.
    static Host host;
    return host;
}

bool Host::Start(const HostOptions& options, std::string* error) {
    std::string ignored;
    // A null error is pointed at a local string, so the code below can write messages without
    // testing for it.
    if (!error) error = &ignored;
    World& world = TheWorld();
    if (world.running) {
        *error = "the host is running already";
        return false;
    }
    // A failure here returns before the options, the trace settings or the current directory have
    // changed.
    if (!platform::MapHostCodePage(error)) return false;
    platform::ResetHostCode();
    world.options = options;
    if (world.options.root.empty()) world.options.root = GATE_DEFAULT_ROOT;
    TraceSettings& trace = TheTraceSettings();
    trace.out = options.traceOut;
    trace.abortOnBadHandle = options.abortOnBadHandle;
    ResetBadHandleCount();
    if (!EnterHostFolder(world.options.root, error)) return false;
    // Set once the folder is entered: from here on a failure has something to undo and goes
    // through StopWorld, while the returns above leave without it.
    world.running = true;
    trace.on = options.trace;
    // The clock, random state and focus are set before the plug-ins load, so code that runs while
    // they load finds them ready.
    world.simTime = world.simStep = world.clockOffset = 0.0;
    world.randState = SeedState(options.seed);
    world.focus = nullptr;
    SetDefaultPenColour(2, options.pen2Colour);
    WatchExchangeFiles(false);

    const std::string settings = "config/host.cfg";
    std::vector<std::string> plugins = options.plugins;
    std::vector<int> settingsLines; // where host.cfg named them
    bool ready = ReadWorldFile("config/world.cfg", error);
    if (ready) PlaceBodies(world);
    // With pluginsGiven the list in the options stands and host.cfg is not read. settingsLines
    // then stays empty, and a plug-in's error below gets no file and line in front, where it would
    // otherwise begin like "config/host.cfg:12: ".
    ready = ready && (options.pluginsGiven || ReadHostConfig(settings, &plugins, &settingsLines, error));
    for (size_t i = 0; ready && i < plugins.size(); ++i) {
        ready = LoadPluginModule(plugins[i], error);
        if (!ready && i < settingsLines.size())
            *error = settings + ":" + std::to_string(settingsLines[i]) + ": " + *error;
    }
    // Undoes a partial start: plug-ins loaded before the failing one are unloaded and the old
    // directory is entered again. The message in *error is left for the caller.
    if (!ready) StopWorld();
    return ready;
}

void Host::Stop() {
    if (TheWorld().running) StopWorld();
}

// Starts over without a restart: vessels, class modules, layout, focus and clock are reset, while
// the plug-ins, the options and the host folder stay. It reports failure just when the host is not
// running.
bool Host::NewRun(std::string* error) {
    World& world = TheWorld();
    if (!world.running) {
        if (error) *error = "the host is not running";
        return false;
    }
    DestroyAllVessels();
    UnloadClassModules();
    world.layout.clear();
    world.focus = nullptr;
    world.simTime = world.simStep = world.clockOffset = 0.0;
    // Comes after the clock is set to 0, because the bodies turn with time and must be placed for
    // the new run's start.
    PlaceBodies(world);
    // The same seed again, so a new run draws the same random sequence as the first.
    world.randState = SeedState(world.options.seed);
    WatchExchangeFiles(false);
    return true;
}

bool Host::Running() const { return TheWorld().running; }

const HostOptions& Host::Options() const { return TheWorld().options; }

void Host::SetTraceOut(std::ostream* out) {
    // The stream is noted in both places so that Options() agrees with what the trace writes to.
    // It is held as a plain pointer and must outlive its use here.
    TheWorld().options.traceOut = out;
    TheTraceSettings().out = out;
}

// ---- Scenarios ------------------------------------------------------------------------

namespace {

bool ReadScenario(const std::string& path, std::string* text, std::string* error) {
    std::string refusal;
    // The file is opened under its resolved path, but messages name it as the caller wrote it. An
    // empty refusal means that there is no more exact reason than that it could not be opened.
    if (ReadWholeFile(Resolve(path).string(), path, text, &refusal)) return true;
    *error = refusal.empty() ? path + ": cannot open the scenario" : refusal;
    return false;
}

} // namespace

namespace {

// Loads a scenario over the running world. What the text shows is checked
// before anything changes, and so is what the modules decide (a module
// refusing its vessel, a port its class does not make), rehearsed while the
// running world stands. A module that still refuses once the old vessels are
// gone gets the running world back as a save would have written it, with
// its clock, and the message says so.
bool LoadOverRunningWorld(const std::string& text, const std::string& fileName, bool newRun, std::string* error) {
    World& world = TheWorld();
    if (!world.running) {
        *error = fileName + ": the host is not running";
        return false;
    }
    // The first of two checks that leave the world untouched; this one looks at the text alone and
    // is made even when there are no vessels.
    if (!CheckScenarioText(text, fileName, error)) return false;
    const bool hadVessels = !world.vessels.empty();
    // A refusal found before the running world ends keeps all of it: pairs,
    // selections, HUD lines and open pages live in the modules and displays,
    // and no save text holds them.
    if (hadVessels && !RehearseScenarioText(text, fileName, error)) {
        *error += ": the running world is kept";
        return false;
    }
    // All that a way back needs is copied here, before NewRun destroys the vessels and sets the
    // clock to 0. The clock values and the random state are kept apart from the text, since NewRun
    // resets them too.
    const std::string kept = SaveScenarioText();
    const std::vector<std::string> notes = world.loadNotes;
    const double simTime = world.simTime, simStep = world.simStep, clockOffset = world.clockOffset;
    const uint64_t randState = world.randState;
    // Cannot fail here, as the host was found running above.
    if (newRun) Host::Instance().NewRun(error);
    // This is the free function of the scenario code, not Host::LoadScenarioText, which itself
    // calls this function. The file name is noted after success only, so a refused scenario does
    // not appear in a later save's description.
    if (LoadScenarioText(text, fileName, error)) {
        world.scenarioFile = fileName;
        return true;
    }
    std::string why;
    // Its message goes to a string of its own, so that the reason for the first refusal stays at
    // the front of *error.
    if (!LoadScenarioText(kept, "the running world", &why)) {
        *error += ": the running world could not be put back: " + why;
        return false;
    }
    // Putting the world back was itself a load, so the notes, the clock and the random state are
    // set after it. The bodies are placed once the clock is right, since their positions follow
    // from it.
    world.loadNotes = notes;
    world.simTime = simTime;
    world.simStep = simStep;
    world.clockOffset = clockOffset;
    PlaceBodies(world);
    world.randState = randState;
    // An empty world had nothing to put back, so the message then gives the refusal alone. The
    // result is false either way: the scenario asked for was not loaded.
    if (hadVessels) *error += ": the running world is put back as a save holds it";
    return false;
}

} // namespace

bool Host::LoadScenario(const std::string& path, std::string* error) {
    std::string ignored, text;
    if (!error) error = &ignored;
    // Passes false for newRun: the clock and the random state are not reset before the load,
    // unlike in RunScenario.
    return ReadScenario(path, &text, error) && LoadOverRunningWorld(text, path, false, error);
}

bool Host::RunScenario(const std::string& path, std::string* error) {
    std::string ignored, text;
    if (!error) error = &ignored;
    return ReadScenario(path, &text, error) && LoadOverRunningWorld(text, path, true, error);
}

const std::vector<std::string>& Host::LoadNotes() const { return TheWorld().loadNotes; }

std::vector<std::string> Host::VesselNames() const {
    std::vector<std::string> names;
    for (const auto& vessel : TheWorld().vessels)
        names.push_back(vessel->name);
    return names;
}

std::vector<std::string> Host::BaseNames() const {
    std::vector<std::string> names;
    for (const auto& base : TheWorld().bases)
        names.push_back(base->name);
    return names;
}

bool Host::HasModule(OBJHANDLE handle) const {
    // Compares handles along the list instead of going through Record, so a handle that matches no
    // vessel simply gives false.
    for (const auto& vessel : TheWorld().vessels)
        if (vessel->handle == handle) return vessel->module != nullptr;
    return false;
}

bool Host::ClassHasModule(const std::string& className) const {
    const std::string path = ClassModulePath(className);
    // substr(8) drops a prefix as long as "modules/", because the folder is passed separately. A
    // path that is not empty must have at least those 8 characters, or substr throws.
    return !path.empty() && !platform::FindModuleFile("modules", path.substr(8)).empty();
}

bool Host::LoadScenarioText(const std::string& text, const std::string& fileName, std::string* error) {
    std::string ignored;
    return LoadOverRunningWorld(text, fileName, false, error ? error : &ignored);
}

std::string Host::SavedText(const std::string& description) {
    if (!TheWorld().running) return "";
    // An empty description is passed on as none at all, not as an empty text.
    return description.empty() ? SaveScenarioText() : SaveScenarioText(&description);
}

std::string Host::SaveDescription() const {
    const World& world = TheWorld();
    // The largest finite double has 309 digits before the point; with a sign, ".00" and the
    // closing zero that makes 314 characters.
    char time[320]; // any finite time in full
    std::snprintf(time, sizeof time, "%.2f", world.simTime);
    // Only the last part of the path is named: a world loaded from "tests/a.scn" gives ", from
    // a.scn".
    const std::string from =
        world.scenarioFile.empty() ? "" : ", from " + std::filesystem::path(world.scenarioFile).filename().string();
    return std::string("Saved by the stand-in host after ") + time + " s of simulated time" + from + ".";
}

bool Host::SaveScenario(const std::string& path, std::string* error, const std::string& description) {
    std::filesystem::path target(path);
    // Relative to the directory the host was started from, with no fall-back to the host folder:
    // Resolve looks for an existing file, but a save may create one.
    if (target.is_relative() && !TheWorld().oldDirectory.empty())
        target = std::filesystem::path(TheWorld().oldDirectory) / target;
    // Only a regular file or a new one: a FIFO would block the save.
    const std::string kind = NotARegularFile(target.string());
    if (!kind.empty()) {
        if (error) *error = path + ": " + kind + ", not a regular file: the scenario is not written";
        return false;
    }
    std::string why;
    // Tested before the file is written, so a description that would not survive a reload leaves
    // an existing file as it was.
    if (!description.empty() && !DescriptionReadsBack(description, &why)) {
        if (error) *error = path + ": " + why + ": the scenario is not written";
        return false;
    }
    if (!WriteWholeFile(target.string(), SavedText(description), &why)) {
        if (error) *error = path + ": " + why + ": the scenario is not written";
        return false;
    }
    return true;
}

std::string Host::ScenarioText() { return TheWorld().running ? SaveScenarioText() : ""; }

std::string Host::VesselBlock(OBJHANDLE vessel) {
    VesselRecord* record = Record(vessel, "Host::VesselBlock");
    return record ? SaveVesselBlock(record) : "";
}

// ---- Plug-ins -------------------------------------------------------------------------

bool Host::LoadPlugin(const std::string& name, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (!TheWorld().running) {
        *error = "the host is not running";
        return false;
    }
    return LoadPluginModule(name, error);
}

void Host::UnloadPlugin(const std::string& name) { UnloadPluginModule(name); }

bool Host::PluginLoaded(const std::string& name) const {
    for (const Plugin& plugin : TheWorld().plugins)
        if (SameWord(plugin.name, name.c_str())) return true; // one file whatever the letter case
    return false;
}

// ---- Time -----------------------------------------------------------------------------

namespace {

// Before the state moves: every vessel's pre-step callback, in list order,
// and the focus vessel's look at the keyboard (no key held).
void PreStep(World& world, double dt) {
    // The handles are copied because a callback may create or delete vessels, which would upset a
    // walk over the list itself. A vessel created by a callback is not in the copy and gets no
    // pre-step call in this step.
    std::vector<OBJHANDLE> order;
    for (const auto& vessel : world.vessels)
        order.push_back(vessel->handle);
    // Taken once, so that all vessels are told the same date. The time passed below is likewise
    // the one before the step, as Step moves the clock afterwards.
    const double mjd = WorldDate(world);
    for (OBJHANDLE handle : order) {
        if (!IsVesselObject(handle)) continue; // deleted during this step
        VesselRecord* vessel = FindVesselRecord(handle, "Host::Step");
        // A named local, so that it lasts until the callback has returned. Its argument tells
        // whether the vessel runs a module's code or the host's own.
        CodeSide side(vessel->module != nullptr);
        ClbkPreStep(vessel->iface, world.simTime, dt, mjd);
    }
    // Read after the loop, so a change of focus made by one of the callbacks already counts.
    if (VesselRecord* focus = world.focus ? FindVesselRecord(world.focus, "Host::Step") : nullptr) {
        char kstate[256] = {};
        CodeSide side(focus->module != nullptr);
        ClbkConsumeDirectKey(focus->iface, kstate);
    }
}

} // namespace

// Vessels created during a step get their first clbkPostStep in the next one.
void Host::Step(double dt) {
    World& world = TheWorld();
    // Written as !(dt >= 0.0) so that NaN is refused along with negative steps. A dt of 0 passes:
    // the callbacks run, but the clock stays.
    if (!world.running || !(dt >= 0.0) || !std::isfinite(world.simTime + dt) ||
        !std::isfinite(WorldSeconds(world) + dt))
        return; // the clock and the date stay finite
    CallScope scope;
    // Set before the pre-step callbacks, so code they run finds the length of the step now being
    // made.
    world.simStep = dt;
    PreStep(world, dt);
    const double before = world.simTime;
    world.simTime += dt;
    // The bodies take their places for the new time before the vessels are moved among them.
    PlaceBodies(world);
    // What moves moves with the clock: where it no longer advances, the world stands.
    MoveFreeVessels(world, world.options.stillWorld ? dt : world.simTime - before);
    std::vector<OBJHANDLE> order;
    for (const auto& vessel : world.vessels)
        order.push_back(vessel->handle);
    // Worked out again after the clock has moved: post-step callbacks get the new time and date,
    // pre-step ones the old.
    const double mjd = WorldDate(world);
    for (OBJHANDLE handle : order) {
        if (!IsVesselObject(handle)) continue; // deleted during this step
        VesselRecord* vessel = FindVesselRecord(handle, "Host::Step");
        CodeSide side(vessel->module != nullptr);
        ClbkPostStep(vessel->iface, world.simTime, dt, mjd);
    }
    // A page's redraw may create or delete vessels: walk a copy of the list.
    order.clear();
    for (const auto& vessel : world.vessels)
        order.push_back(vessel->handle);
    for (OBJHANDLE handle : order) {
        if (!IsVesselObject(handle)) continue;
        for (const auto& display : FindVesselRecord(handle, "Host::Step")->displays)
            display->RedrawIfDue(world.simTime, world.options.displayRefresh);
    }
}

// ---- Vessels --------------------------------------------------------------------------

OBJHANDLE Host::FindVessel(const std::string& name) const {
    VesselRecord* vessel = VesselByName(name);
    return vessel ? vessel->handle : nullptr;
}

bool Host::SendKey(OBJHANDLE vessel, DWORD key, bool down) {
    VesselRecord* record = Record(vessel, "Host::SendKey");
    if (!record) return false;
    CallScope scope;
    char kstate[256] = {};
    CodeSide side(record->module != nullptr);
    // Any non-zero answer counts as the key being used. The key state handed over is all zero, so
    // no other key appears to be held.
    return ClbkConsumeBufferedKey(record->iface, key, down, kstate) != 0;
}

bool Host::MoveTo(OBJHANDLE vessel, const VECTOR3& local, OBJHANDLE other) {
    VesselRecord* record = Record(vessel, "Host::MoveTo");
    VesselRecord* reference = Record(other, "Host::MoveTo");
    if (!record || !reference) return false;
    // The new state is built apart and stored at the end, so a refusal changes nothing and the
    // vessel may even be its own reference.
    const VesselState& there = reference->state;
    VesselState state;
    state.body = there.body;
    state.rotation = Rotation(there);
    // `local` is in the other vessel's axes: (0, 0, 50) puts the vessel 50 metres along the
    // other's z axis, turned the same way.
    state.rpos = Add(RelativePosition(there), Apply(state.rotation, local));
    // Beside a landed vessel the new place moves with the ground beneath it; beside a flying one
    // it takes over that vessel's velocity. The turn rate is not copied.
    state.rvel = there.landed && there.body ? GroundVelocity(*there.body, state.rpos) : there.rvel;
    if (!WithinWorld(state)) return false;
    record->state = state;
    return true;
}

bool Host::Land(OBJHANDLE vessel, const std::string& baseName, int pad) {
    VesselRecord* record = Record(vessel, "Host::Land");
    Base* base = BaseByName(baseName);
    // Pads are counted from 1 by the caller and from 0 inside: pad 1 is pads[0] and is stored as
    // pad 0 in the state.
    if (!record || !base || pad < 1 || pad > static_cast<int>(base->pads.size())) return false;
    VesselState& state = record->state;
    const Pad& spot = base->pads[static_cast<size_t>(pad - 1)];
    // Must be worked out before the state is replaced. A landed vessel keeps its heading, and a
    // flying one gets the direction of its z axis as seen at the pad.
    double heading = state.landed ? state.heading : HeadingOf(BodyRotation(state), spot.lng, spot.lat);
    VesselState landed;
    landed.body = base->planet;
    landed.landed = true;
    landed.lng = spot.lng;
    landed.lat = spot.lat;
    landed.heading = heading;
    landed.base = base;
    landed.pad = pad - 1;
    // The whole state is replaced, so no position, velocity or turn rate of the flight is carried
    // over to SettleOnGround.
    state = landed;
    SettleOnGround(record);
    return true;
}

bool Host::LandAt(OBJHANDLE vessel, double lng, double lat) {
    VesselRecord* record = Record(vessel, "Host::LandAt");
    // Latitude and longitude are in degrees here. The negated comparison also refuses a NaN
    // latitude, and any finite longitude is accepted. The vessel stays on its present body, so it
    // must have one.
    if (!record || !record->state.body || !(std::fabs(lat) <= 90.0) || !std::isfinite(lng)) return false;
    VesselState& state = record->state;
    VesselState landed;
    landed.body = state.body;
    landed.landed = true;
    landed.lng = Radians(lng);
    landed.lat = Radians(lat);
    landed.heading = state.landed ? state.heading : HeadingOf(BodyRotation(state), landed.lng, landed.lat);
    state = landed;
    SettleOnGround(record);
    return true;
}

int Host::BasePadCount(const std::string& baseName) const {
    const Base* base = BaseByName(baseName);
    // -1 means that there is no such base, while 0 is a base without pads.
    return base ? static_cast<int>(base->pads.size()) : -1;
}

double Host::HeightAboveGround(OBJHANDLE vessel) const {
    VesselRecord* record = Record(vessel, "Host::HeightAboveGround");
    // 0 stands for a landed vessel, for one without a body and for an unknown one, so the caller
    // must tell these apart by other means.
    if (!record || !record->state.body || record->state.landed) return 0.0;
    return Length(record->state.rpos) - record->state.body->radius;
}

bool Host::StateNotComputed(OBJHANDLE vessel) const {
    VesselRecord* record = Record(vessel, "Host::StateNotComputed");
    return record && StateAsLoaded(*record);
}

bool Host::TakeOff(OBJHANDLE vessel, double metres) {
    VesselRecord* record = Record(vessel, "Host::TakeOff");
    if (!record || !record->state.body) return false;
    VesselState& state = record->state;
    double lng = state.lng, lat = state.lat, radius = 0.0, heading = state.heading;
    if (!state.landed) {
        // A flying vessel's longitude and latitude are measured in the body's turning axes, so it
        // ends up `metres` above the point it is over now, whether that is higher or lower than
        // before.
        EquatorialFromPoint(BodyPosition(state), &lng, &lat, &radius);
        heading = HeadingOf(BodyRotation(state), lng, lat);
    }
    const Planet& body = *state.body;
    VesselState flying;
    flying.body = state.body;
    // The point is found in the body's axes and then turned with the body. The rotation below goes
    // through the same turn, so place and attitude agree at any time of day.
    flying.rpos = Apply(body.turn, SurfacePoint(lng, lat, body.radius + metres));
    // Starting with the ground's own velocity, the vessel has no sideways motion relative to the
    // spot below it.
    flying.rvel = GroundVelocity(body, flying.rpos);
    flying.rotation = Multiply(body.turn, SurfaceRotation(lng, lat, heading));
    // Also catches a height that is NaN or far too large; the vessel then keeps its old state.
    if (!WithinWorld(flying)) return false;
    state = flying;
    return true;
}

bool Host::Dock(OBJHANDLE a, int portA, OBJHANDLE b, int portB, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    VesselRecord* first = Record(a, "Host::Dock");
    VesselRecord* second = Record(b, "Host::Dock");
    if (!first || !second || first == second) {
        *error = "docking needs two different vessels";
        return false;
    }
    // Both ports are checked before either is written, so a refusal leaves no half-made pair.
    // Ports are counted from 0.
    for (auto [vessel, port] : {std::pair{first, portA}, std::pair{second, portB}}) {
        if (port < 0 || port >= static_cast<int>(vessel->docks.size())) {
            *error = vessel->name + " has no docking port " + std::to_string(port);
            return false;
        }
        if (vessel->docks[static_cast<size_t>(port)]->mate) {
            *error = "port " + std::to_string(port) + " of " + vessel->name + " is in use";
            return false;
        }
    }
    // The two sides are written together, and each holds the other vessel's handle, not its port.
    first->docks[static_cast<size_t>(portA)]->mate = second->handle;
    second->docks[static_cast<size_t>(portB)]->mate = first->handle;
    TraceEvent("docked " + first->name + ":" + std::to_string(portA) + " " + second->name + ":" +
               std::to_string(portB));
    return true;
}

bool Host::Undock(OBJHANDLE a, int port) {
    VesselRecord* record = Record(a, "Host::Undock");
    if (!record || port < 0 || port >= static_cast<int>(record->docks.size())) return false;
    DockRecord* dock = record->docks[static_cast<size_t>(port)];
    if (!dock->mate) return false;
    if (VesselRecord* mate = Record(dock->mate, "Host::Undock")) {
        for (DockRecord* other : mate->docks)
            if (other->mate == record->handle) {
                other->mate = nullptr;
                break;
            }
    }
    dock->mate = nullptr;
    TraceEvent("undocked " + record->name + ":" + std::to_string(port));
    return true;
}

// ---- Displays -------------------------------------------------------------------------

bool Host::OpenMfd(OBJHANDLE vessel, DisplaySide side, const std::string& mode) {
    VesselRecord* record = Record(vessel, "Host::OpenMfd");
    Display* display = DisplayOf(vessel, side, "Host::OpenMfd");
    // DisplayOf looks up the same vessel, so a display found here means that record is not null
    // either.
    if (!display) return false;
    CallScope scope;
    return display->Open(mode, record->iface);
}

bool Host::MfdButton(OBJHANDLE vessel, DisplaySide side, int button) {
    Display* display = DisplayOf(vessel, side, "Host::MfdButton");
    if (!display) return false;
    CallScope scope;
    return display->Button(button);
}

bool Host::MfdKey(OBJHANDLE vessel, DisplaySide side, DWORD key) {
    Display* display = DisplayOf(vessel, side, "Host::MfdKey");
    if (!display) return false;
    CallScope scope;
    return display->Key(key);
}

std::string Host::MfdButtonLabel(OBJHANDLE vessel, DisplaySide side, int button) {
    Display* display = DisplayOf(vessel, side, "Host::MfdButtonLabel");
    if (!display) return "";
    CallScope scope;
    return display->ButtonLabel(button);
}

int Host::MfdButtonCount(OBJHANDLE vessel, DisplaySide side) {
    Display* display = DisplayOf(vessel, side, "Host::MfdButtonCount");
    if (!display) return 0;
    CallScope scope;
    return display->ButtonCount();
}

std::string Host::MfdModeName(OBJHANDLE vessel, DisplaySide side) {
    Display* display = DisplayOf(vessel, side, "Host::MfdModeName");
    // A closed display has no mode to look up and gives an empty name, as an unknown vessel does.
    const ModeInfo* mode = display && display->IsOpen() ? FindModeById(display->ModeId()) : nullptr;
    return mode ? mode->name : "";
}

const DeviceContext* Host::DrawMfd(OBJHANDLE vessel, DisplaySide side) {
    Display* display = DisplayOf(vessel, side, "Host::DrawMfd");
    // A closed display gives null, not a blank page. The context returned belongs to the display,
    // and its contents change with the next redraw.
    if (!display || !display->IsOpen()) return nullptr;
    CallScope scope;
    return &display->Redraw();
}

const DeviceContext* Host::DrawHud(OBJHANDLE vessel) {
    VesselRecord* record = Record(vessel, "Host::DrawHud");
    if (!record) return nullptr;
    CallScope scope;
    DeviceContext* hud = record->hud.get();
    // Cleared before each drawing, so that the HUD holds the text of this call alone; HudText
    // would otherwise join old lines to new ones.
    hud->Clear();
    HUDPAINTSPEC paint = {};
    paint.W = kHudWidth;
    paint.H = kHudHeight;
    paint.CX = kHudWidth / 2;
    paint.CY = kHudHeight / 2;
    // Pixels per degree: a HUD 600 wide would have 10.
    paint.Scale = kHudWidth / 60.0; // a field of view of 60 degrees across
    paint.Markersize = kHudHeight / 2;
    CodeSide side(record->module != nullptr);
    ClbkDrawHUD(record->iface, 1, &paint, hud->Handle());
    return hud;
}

std::vector<std::string> Host::TowerPairs() {
    World& world = TheWorld();
    std::vector<std::string> pairs;
    CallScope scope; // the tower's query runs the plug-in's code
    for (size_t i = 0; i < world.vessels.size(); ++i) {
        VesselRecord* tower = world.vessels[i].get();
        if (tower->deleted || !tower->iface || tower->className != "KoviBase") continue;
        for (DockRecord* dock : tower->docks) {
            OBJHANDLE other = tower->iface->GetDockStatus(dock);
            // Leaves the pairs that the tower itself reports: an empty answer, a mate the host has
            // docked at this port, and the tower's own handle are passed over.
            if (!other || other == dock->mate || other == tower->handle) continue;
            for (const auto& ship : world.vessels) {
                if (ship->handle != other || ship->deleted) continue;
                // Two towers paired name each other: one entry for both.
                const std::string reverse = tower->name + " with " + ship->name;
                // With towers A and B, the walk over A adds "B with A". When B is reached, the
                // reverse of its entry is that same text, so nothing is added.
                if (std::find(pairs.begin(), pairs.end(), reverse) == pairs.end())
                    pairs.push_back(ship->name + " with " + tower->name);
            }
        }
    }
    return pairs;
}

std::string Host::HudText(OBJHANDLE vessel) {
    // Draws the HUD afresh, so asking for the text runs the vessel's callback. The runs are joined
    // in order with nothing between them.
    const DeviceContext* hud = DrawHud(vessel);
    std::string text;
    if (hud)
        for (const TextRun& run : hud->Runs())
            text += run.text;
    return text;
}

int Host::BadHandleCount() const { return BadHandles(); }

size_t Host::RecordCount() const { return HeldRecordCount(); }

// ---- Host call figures ---------------------------------------------------------------

const volatile std::sig_atomic_t* Host::MarkCodeSides(bool on) {
    // The flag returned is a volatile sig_atomic_t, which a signal handler may read while vessel
    // code is running. It starts from 0 at each call, whether marking is switched on or off.
    markCodeSides = on;
    moduleCodeRunning = 0;
    return &moduleCodeRunning;
}

std::vector<HostCallFigure> Host::HostCalls() const {
    std::vector<HostCallFigure> figures;
    // The counters form a linked list. Those at 0 are left out, so the result names just the calls
    // made since the last reset.
    for (const HostCallCounter* counter = FirstHostCallCounter(); counter; counter = counter->next)
        if (counter->count) figures.push_back({counter->name, counter->count});
    return figures;
}

uint64_t Host::HostCallTotal() const {
    uint64_t total = 0;
    for (const HostCallCounter* counter = FirstHostCallCounter(); counter; counter = counter->next)
        total += counter->count;
    return total;
}

void Host::ResetHostCalls() {
    // The counters stay in the list and only their counts go back to 0.
    for (HostCallCounter* counter = FirstHostCallCounter(); counter; counter = counter->next)
        counter->count = 0;
}

} // namespace sim
