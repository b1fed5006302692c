// Host objects and their handles, the dock and attachment pools, and the
// life of a vessel: creation through its class module, deferred deletion,
// destruction, focus.
#include "sim/platform/FileCalls.h"
#include "sim/platform/HostCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"
#include "sim/world/Callbacks.h"
#include "sim/world/Frames.h"
#include "sim/world/Motion.h"
#include "sim/world/PointerTable.h"
#include "sim/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sim {

namespace {

// Process-wide: handles are never reused, not even by a later Start. Like
// the world, these are never destroyed (module unload code may still look).
std::deque<uint32_t>& freeSlots = *new std::deque<uint32_t>; // oldest first, so a slot's generations last long

// Dock and attachment records: a run never gives one back, so a handle of a
// gone record stays stale for the rest of the run. Between runs nothing holds
// such a handle (no vessel object survives, and the plug-ins keep none), so
// the pools are emptied then and the host does not grow with every load.
std::deque<DockRecord>& dockPool = *new std::deque<DockRecord>;
std::deque<AttachmentRecord>& attachmentPool = *new std::deque<AttachmentRecord>;

constexpr uint32_t kLastGeneration = (1u << (30 - kSlotBits)) - 1;

// A plain vessel's one docking port, at its origin.
const VECTOR3 kPlainDockDir = {0, 0, 1};
const VECTOR3 kPlainDockRot = {0, 1, 0};

OBJHANDLE HandleOf(uint32_t slot, uint32_t generation) {
    return reinterpret_cast<OBJHANDLE>(static_cast<uintptr_t>(kHandleTag | (generation << kSlotBits) | slot));
}

void Register(OBJHANDLE handle, ObjectKind kind, void* object) {
    uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    HandleSlot& slot = handleSlots[bits & kSlotMask];
    slot.kind = kind;
    slot.object = object;
}

} // namespace

World* knownWorld = nullptr;

// Never destroyed: a program that ends without Host::Stop leaves the world
// standing, and the modules' unload code, which runs after every static
// destructor, still finds the host intact.
World& MakeWorld() {
    static World& world = *new World;
    knownWorld = &world;
    return world;
}

std::vector<HandleSlot>& handleSlots = *new std::vector<HandleSlot>;
PointerTable<VesselRecord>& liveInterfaces = *new PointerTable<VesselRecord>;
PointerTable<DockRecord>& liveDocks = *new PointerTable<DockRecord>;
PointerTable<AttachmentRecord>& liveAttachments = *new PointerTable<AttachmentRecord>;

// ---- State ------------------------------------------------------------------------

VECTOR3 BodyPosition(const VesselState& state) {
    if (!state.landed) return state.body ? ApplyTransposed(state.body->turn, state.rpos) : state.rpos;
    GroundCache& c = state.ground;
    const double radius = (state.body ? state.body->radius : 0.0) + state.elevation;
    if (!(c.pointLng == state.lng && c.pointLat == state.lat && c.pointRadius == radius)) {
        c.point = SurfacePoint(state.lng, state.lat, radius);
        c.pointLng = state.lng;
        c.pointLat = state.lat;
        c.pointRadius = radius;
    }
    return c.point;
}

MATRIX3 BodyRotation(const VesselState& state) {
    if (!state.landed) return state.body ? Multiply(Transpose(state.body->turn), state.rotation) : state.rotation;
    GroundCache& c = state.ground;
    if (!(c.axesLng == state.lng && c.axesLat == state.lat && c.axesHeading == state.heading)) {
        c.axes = SurfaceRotation(state.lng, state.lat, state.heading);
        c.axesLng = state.lng;
        c.axesLat = state.lat;
        c.axesHeading = state.heading;
    }
    return c.axes;
}

VECTOR3 RelativePosition(const VesselState& state) {
    if (!state.landed) return state.rpos;
    const VECTOR3 at = BodyPosition(state);
    return state.body ? Apply(state.body->turn, at) : at;
}

VECTOR3 RelativeVelocity(const VesselState& state) {
    if (!state.landed) return state.rvel;
    return state.body ? GroundVelocity(*state.body, RelativePosition(state)) : VECTOR3{0, 0, 0};
}

MATRIX3 Rotation(const VesselState& state) {
    if (!state.landed) return state.rotation;
    const MATRIX3 local = BodyRotation(state);
    return state.body ? Multiply(state.body->turn, local) : local;
}

VECTOR3 GlobalPosition(const VesselState& state) {
    VECTOR3 origin = state.body ? state.body->position : VECTOR3{0, 0, 0};
    return Add(origin, RelativePosition(state));
}

double RestHeight(const VesselRecord& vessel) {
    double lowest = 0.0;
    for (const VECTOR3& point : vessel.touchdown)
        lowest = std::min(lowest, point.y);
    return std::isfinite(lowest) && -lowest < kWorldExtent ? -lowest : 0.0;
}

void SettleOnGround(VesselRecord* vessel) {
    if (vessel->state.landed) vessel->state.elevation = RestHeight(*vessel);
}

// ---- Handles ----------------------------------------------------------------------

OBJHANDLE NewHandle() {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.front();
        freeSlots.pop_front();
        ++handleSlots[index].generation;
    } else {
        if (handleSlots.size() > kSlotMask) std::abort(); // a million objects at once: far beyond any world
        index = static_cast<uint32_t>(handleSlots.size());
        handleSlots.push_back(HandleSlot{1, ObjectKind::kFree, nullptr});
    }
    return HandleOf(index, handleSlots[index].generation);
}

void RegisterObject(OBJHANDLE handle, Planet* planet) { Register(handle, ObjectKind::kPlanet, planet); }
void RegisterObject(OBJHANDLE handle, Base* base) { Register(handle, ObjectKind::kBase, base); }
void RegisterObject(OBJHANDLE handle, VesselRecord* vessel) { Register(handle, ObjectKind::kVessel, vessel); }

void ForgetObject(OBJHANDLE handle) {
    HandleSlot* slot = SlotOf(handle);
    if (!slot) return;
    slot->kind = ObjectKind::kFree;
    slot->object = nullptr;
    if (slot->generation < kLastGeneration) freeSlots.push_back(static_cast<uint32_t>(slot - handleSlots.data()));
}

const std::string* ObjectNameText(OBJHANDLE object, const char* call) {
    HandleSlot* slot = SlotOf(object);
    if (!slot) {
        ReportBadHandle(call, object);
        return nullptr;
    }
    if (slot->kind == ObjectKind::kPlanet) return &static_cast<Planet*>(slot->object)->name;
    if (slot->kind == ObjectKind::kBase) return &static_cast<Base*>(slot->object)->name;
    return &static_cast<VesselRecord*>(slot->object)->name;
}

bool ObjectName(OBJHANDLE object, std::string* name, const char* call) {
    const std::string* text = ObjectNameText(object, call);
    if (text) *name = *text;
    return text != nullptr;
}

bool GlobalPositionOf(OBJHANDLE object, VECTOR3* position, const char* call) {
    *position = {0, 0, 0};
    if (!object) return false;
    HandleSlot* slot = SlotOf(object);
    if (!slot) {
        ReportBadHandle(call, object);
        return false;
    }
    if (slot->kind == ObjectKind::kPlanet) {
        *position = static_cast<Planet*>(slot->object)->position;
    } else if (slot->kind == ObjectKind::kBase) {
        const Base* base = static_cast<Base*>(slot->object);
        const Planet& body = *base->planet;
        *position = Add(body.position, Apply(body.turn, SurfacePoint(base->lng, base->lat, body.radius)));
    } else {
        *position = GlobalPosition(static_cast<VesselRecord*>(slot->object)->state);
    }
    return true;
}

DockRecord* NewDock(VesselRecord* owner) {
    dockPool.push_back(DockRecord{{0, 0, 0}, kPlainDockDir, kPlainDockRot, nullptr, owner});
    DockRecord* dock = &dockPool.back();
    liveDocks.Insert(dock, dock);
    owner->docks.push_back(dock);
    return dock;
}

AttachmentRecord* NewAttachment(VesselRecord* owner) {
    attachmentPool.push_back(AttachmentRecord{owner, false, false, {}, {}, {}, {}});
    AttachmentRecord* attachment = &attachmentPool.back();
    liveAttachments.Insert(attachment, attachment);
    return attachment;
}

VesselRecord* VesselByName(const std::string& name) {
    const auto& names = TheWorld().vesselNames;
    auto found = names.find(name);
    return found == names.end() ? nullptr : found->second;
}

Planet* PlanetByName(const std::string& name) {
    for (const auto& planet : TheWorld().planets)
        if (planet->name == name) return planet.get();
    return nullptr;
}

Base* BaseByName(const std::string& name) {
    for (const auto& base : TheWorld().bases)
        if (base->name == name) return base.get();
    return nullptr;
}

// ---- Vessel life ------------------------------------------------------------------

bool ValidVesselName(const std::string& name) {
    if (name.empty() || name.front() == ';') return false; // a comment line
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == ':' || c < 0x20 || c == 0x7F) return false;
        if (c == ';' && IsTextBlank(name[i - 1])) return false; // a scenario would read a comment there
    }
    return !SameWord(name.substr(0, 6), "BEGIN_") && name.front() != ' ' && name.back() != ' '; // not a section
}

bool ValidModuleName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

std::string ClassModulePath(const std::string& className) {
    constexpr int kMostFolders = 8;
    std::string path = "modules", part;
    int parts = 0;
    for (size_t i = 0; i <= className.size(); ++i) {
        if (i < className.size() && className[i] != '\\' && className[i] != '/') {
            part += className[i];
            continue;
        }
        if (!ValidModuleName(part) || ++parts > kMostFolders + 1) return ""; // no empty part, "." or ".."
        path += "/" + part;
        part.clear();
    }
    return path + ".dll";
}

std::string ClassFilePath(const std::string& className) {
    const std::string modulePath = ClassModulePath(className); // "modules/<folders>/<name>.dll"
    return modulePath.empty() ? "" : "config" + modulePath.substr(7, modulePath.size() - 7 - 4) + ".cfg";
}

namespace {

// The value of a class file's "Module" entry: the key in any letter case,
// blanks around '=', the value up to a blank or ';'; "" when there is none.
std::string ModuleEntry(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.compare(0, 1, ";") == 0) continue;
        std::string key = line.substr(0, equals);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t\r") + 1);
        if (!SameWord(key, "Module")) continue;
        const size_t start = line.find_first_not_of(" \t", equals + 1);
        if (start == std::string::npos) return "";
        return line.substr(start, line.find_first_of(" \t\r;", start) - start);
    }
    return "";
}

} // namespace

bool ClassModuleFor(const std::string& className, ClassModule** module, std::string* error) {
    *module = nullptr;
    World& world = TheWorld();
    for (const auto& loaded : world.classModules) {
        if (loaded->className == className) {
            *module = loaded.get();
            return true;
        }
    }
    const std::string wanted = ClassModulePath(className);
    if (wanted.empty()) {
        *error = "bad class name \"" + className + "\"";
        return false;
    }
    // As the host finds a class: its class file, whose Module entry names the
    // module file. A module file without a class file the host never loads.
    const std::string classFile = platform::FindModuleFile("config", ClassFilePath(className).substr(7));
    if (classFile.empty()) {
        if (platform::FindModuleFile("modules", wanted.substr(8)).empty()) return true; // a plain vessel of the host
        *error = "class " + className + " has the module file " + wanted + " but no class file " +
                 ClassFilePath(className) + " (\"Module = <module>\"), without which the host does not create it";
        return false;
    }
    const std::string moduleName = ModuleEntry(classFile);
    const std::string modulePath = moduleName.empty() ? "" : ClassModulePath(moduleName);
    if (!moduleName.empty() && modulePath.empty()) {
        *error = classFile + ": bad module name \"" + moduleName + "\"";
        return false;
    }
    // A class file without a Module entry, or naming a module file that is
    // not there: the host's own vessel.
    const std::string path = modulePath.empty() ? "" : platform::FindModuleFile("modules", modulePath.substr(8));
    if (path.empty()) return true;
    auto loaded = std::make_unique<ClassModule>();
    loaded->className = className;
    loaded->classFile = classFile;
    std::replace(loaded->classFile.begin(), loaded->classFile.end(), '\\', '/');
    loaded->path = path;
    std::replace(loaded->path.begin(), loaded->path.end(), '\\', '/'); // as Windows joins it
    std::string why;
    loaded->file = platform::LoadModuleFile(path, &why);
    if (!loaded->file) {
        *error = "cannot load " + path + ": " + why;
        return false;
    }
    loaded->init = reinterpret_cast<OVC_INIT>(platform::ModuleSymbol(loaded->file, "ovcInit"));
    loaded->exit = reinterpret_cast<OVC_EXIT>(platform::ModuleSymbol(loaded->file, "ovcExit"));
    if (!loaded->init) {
        platform::UnloadModuleFile(loaded->file);
        *error = path + " exports no ovcInit";
        return false;
    }
    *module = loaded.get();
    world.classModules.push_back(std::move(loaded));
    return true;
}

void UnloadClassModules() {
    World& world = TheWorld();
    while (!world.classModules.empty()) {
        platform::UnloadModuleFile(world.classModules.back()->file);
        world.classModules.pop_back();
    }
}

namespace {

void GiveDisplays(VesselRecord* vessel) {
    const HostOptions& options = TheWorld().options;
    vessel->displays[kLeftDisplay] = std::make_unique<Display>(options.displayWidth, options.displayHeight);
    vessel->displays[kRightDisplay] = std::make_unique<Display>(options.displayWidth, options.displayHeight);
    vessel->hud = std::make_unique<DeviceContext>(kHudWidth, kHudHeight, kHudCellWidth, kHudHeight);
}

// Before any state is given: free flight at rest on the first body's surface
// at longitude 0, latitude 0 (at rest relative to the ground).
VesselState DefaultState() {
    VesselState state;
    World& world = TheWorld();
    state.body = world.planets.empty() ? nullptr : world.planets.front().get();
    state.rotation = SurfaceRotation(0, 0, 0);
    if (!state.body) return state;
    state.rpos = Apply(state.body->turn, VECTOR3{state.body->radius, 0, 0});
    state.rotation = Multiply(state.body->turn, state.rotation);
    state.rvel = GroundVelocity(*state.body, state.rpos);
    return state;
}

// A vessel of a class without a module: the host's own VESSEL2.
class HostVessel final : public VESSEL2 {
  public:
    using VESSEL2::VESSEL2;
};

// Drops the records of a vessel that is being destroyed.
void ReleaseRecords(VesselRecord* vessel) {
    for (DockRecord* dock : vessel->docks) {
        dock->owner = nullptr;
        dock->mate = nullptr;
        liveDocks.Erase(dock);
    }
    for (auto* list : {&vessel->toParent, &vessel->toChild}) {
        for (AttachmentRecord* attachment : *list) {
            attachment->owner = nullptr;
            liveAttachments.Erase(attachment);
        }
    }
    vessel->docks.clear();
    vessel->toParent.clear();
    vessel->toChild.clear();
}

// Closes the displays, hands the object back to its module (ovcExit) or
// deletes the host's own, and drops the records.
void DestroyVesselObject(VesselRecord* vessel) {
    vessel->displays[kLeftDisplay].reset();
    vessel->displays[kRightDisplay].reset();
    VESSEL* iface = vessel->iface;
    if (iface) {
        if (vessel->module && vessel->module->exit) {
            CodeSide side(true);
            vessel->module->exit(iface);
        } else {
            delete static_cast<HostVessel*>(iface); // the host's own object
        }
    }
    if (vessel->iface) { // the module did not destroy it: forget it all the same
        liveInterfaces.Erase(vessel->iface);
        vessel->iface = nullptr;
    }
    ReleaseRecords(vessel);
}

} // namespace

VesselRecord* CreateVesselObject(const std::string& name, const std::string& className, bool hasClass,
                                 std::string* error) {
    World& world = TheWorld();
    if (!ValidVesselName(name)) {
        *error = "bad vessel name \"" + name + "\"";
        return nullptr;
    }
    if (VesselByName(name)) {
        *error = "vessel name " + name + " is in use";
        return nullptr;
    }
    ClassModule* module = nullptr;
    if (hasClass && !ClassModuleFor(className, &module, error)) return nullptr;

    CallScope scope;
    auto owned = std::make_unique<VesselRecord>();
    VesselRecord* vessel = owned.get();
    vessel->handle = NewHandle();
    vessel->name = name;
    vessel->className = hasClass ? className : "";
    vessel->hasClass = hasClass;
    vessel->module = module;
    vessel->state = DefaultState();
    RegisterObject(vessel->handle, vessel);

    VesselRecord* outer = world.creating; // an ovcInit may create vessels of its own
    world.creating = vessel;
    VESSEL* made = nullptr;
    {
        // A module's callbacks run as its code, also inside a host call that creates a vessel.
        CodeSide side(module != nullptr);
        made = module ? module->init(vessel->handle, 1) : new HostVessel(vessel->handle, 1);
    }
    world.creating = outer;
    if (!made || made != vessel->iface) {
        *error = made ? "class " + className + " gave an interface that is not the new vessel's"
                      : "class " + className + " refused to create vessel " + name;
        if (made && module && module->exit) {
            CodeSide side(true);
            module->exit(made);
        }
        if (vessel->iface) liveInterfaces.Erase(vessel->iface);
        vessel->iface = nullptr;
        ForgetObject(vessel->handle);
        ReleaseRecords(vessel);
        return nullptr;
    }
    if (!module) NewDock(vessel);
    GiveDisplays(vessel);
    world.vessels.push_back(std::move(owned));
    world.vesselHandles.push_back(vessel->handle);
    world.vesselNames[name] = vessel;
    TraceEvent("vessel created " + name + " " + (hasClass ? className : "(no class)"));
    if (!world.focus) SetFocus(vessel->handle);
    CodeSide side(module != nullptr);
    ClbkSetClassCaps(vessel->iface, nullptr);
    return vessel;
}

bool RehearseVesselObject(const std::string& name, const std::string& className, int* ports, std::string* error) {
    World& world = TheWorld();
    ClassModule* module = nullptr;
    if (!ClassModuleFor(className, &module, error)) return false;
    if (!module) return true;
    CallScope scope;
    VesselRecord vessel;
    vessel.handle = NewHandle();
    vessel.name = name;
    vessel.className = className;
    vessel.module = module;
    vessel.state = DefaultState();
    RegisterObject(vessel.handle, &vessel);
    VesselRecord* outer = world.creating;
    world.creating = &vessel;
    VESSEL* made = nullptr;
    {
        CodeSide side(true);
        made = module->init(vessel.handle, 1);
    }
    world.creating = outer;
    bool accepted = made && made == vessel.iface;
    if (accepted) {
        CodeSide side(true);
        ClbkSetClassCaps(vessel.iface, nullptr);
    }
    *ports = static_cast<int>(vessel.docks.size());
    if (!accepted)
        *error = made ? "class " + className + " gave an interface that is not the new vessel's"
                      : "class " + className + " refused to create vessel " + name;
    if (made && module->exit) {
        CodeSide side(true);
        module->exit(made);
    }
    if (vessel.iface) liveInterfaces.Erase(vessel.iface);
    vessel.iface = nullptr;
    ForgetObject(vessel.handle);
    ReleaseRecords(&vessel);
    return accepted;
}

void DeleteVessel(VesselRecord* vessel, OBJHANDLE alternativeFocus) {
    World& world = TheWorld();
    // From the back: a teardown deletes the last vessel first.
    auto found = std::find_if(world.vessels.rbegin(), world.vessels.rend(),
                              [vessel](const std::unique_ptr<VesselRecord>& listed) { return listed.get() == vessel; });
    if (found != world.vessels.rend()) {
        auto it = std::next(found).base();
        std::unique_ptr<VesselRecord> owned = std::move(*it);
        world.vesselHandles.erase(world.vesselHandles.begin() + (it - world.vessels.begin()));
        world.vessels.erase(it);
        world.vesselNames.erase(vessel->name);
        // Nothing stays docked to a vessel that is gone. Docking is mutual, so
        // only the mates of its own ports can hold it.
        for (DockRecord* dock : vessel->docks) {
            HandleSlot* mate = dock->mate ? SlotOf(dock->mate) : nullptr;
            if (mate && mate->kind == ObjectKind::kVessel) {
                for (DockRecord* other : static_cast<VesselRecord*>(mate->object)->docks)
                    if (other->mate == vessel->handle) other->mate = nullptr;
            }
            dock->mate = nullptr;
        }
        ForgetObject(vessel->handle);
        vessel->deleted = true;
        TraceEvent("vessel deleted " + vessel->name);
        if (world.focus == vessel->handle) {
            bool alternative = alternativeFocus && alternativeFocus != vessel->handle &&
                               FindVesselRecord(alternativeFocus, "oapiDeleteVessel");
            OBJHANDLE next =
                alternative ? alternativeFocus : (world.vessels.empty() ? nullptr : world.vessels.front()->handle);
            SetFocus(next);
        }
        world.doomed.push_back(std::move(owned));
    }
    if (world.callDepth == 0) DestroyDoomed();
}

void DestroyDoomed() {
    World& world = TheWorld();
    while (!world.doomed.empty()) {
        std::unique_ptr<VesselRecord> vessel = std::move(world.doomed.front());
        world.doomed.pop_front();
        ++world.callDepth; // a module's ovcExit may delete further vessels: they wait in the queue
        DestroyVesselObject(vessel.get());
        --world.callDepth;
    }
}

void DestroyAllVessels() {
    World& world = TheWorld();
    world.focus = nullptr;
    while (!world.vessels.empty())
        DeleteVessel(world.vessels.back().get(), nullptr);
    if (world.callDepth != 0) return; // the doomed wait for the end of the call, their records with them
    DestroyDoomed();
    if (liveDocks.Size() == 0 && liveAttachments.Size() == 0) {
        std::deque<DockRecord>().swap(dockPool);
        std::deque<AttachmentRecord>().swap(attachmentPool);
    }
}

size_t HeldRecordCount() { return dockPool.size() + attachmentPool.size(); }

void SetFocus(OBJHANDLE vessel) {
    World& world = TheWorld();
    if (world.focus == vessel) return;
    world.focus = vessel;
    VesselRecord* record = vessel ? FindVesselRecord(vessel, "oapiSetFocusObject") : nullptr;
    TraceEvent(std::string("focus ") + (record ? record->name : "(none)"));
}

// ---- Calls into module code ---------------------------------------------------------

void EndOutermostCall() {
    World& world = TheWorld();
    platform::ModuleCallEnded();
    DestroyDoomed();
    if (world.options.trace) WatchExchangeFiles();
}

void WatchExchangeFiles(bool report) {
    namespace fs = std::filesystem;
    World& world = TheWorld();
    // What the modules' own file calls could not do leaves nothing in the
    // folder to see: the host noted it as it happened (FileCalls.h).
    for (int i = 0; report && i < platform::FileNoteCount(); ++i)
        TraceEvent(platform::FileNote(i));
    if (report && platform::FileNotesDropped() > 0)
        TraceEvent("exchange file notes dropped: " + std::to_string(platform::FileNotesDropped()));
    platform::ForgetFileNotes();
    std::map<std::string, std::pair<long long, long long>> now;
    std::set<std::string> unusable;
    std::error_code error;
    for (fs::directory_iterator it("config", error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.rfind("Kovitmp", 0) != 0 || file.size() < 4 || file.substr(file.size() - 4) != ".cfg") continue;
        std::error_code ignored;
        // Only a regular file there is one: a module takes anything else for
        // none, and neither reads nor writes it, which is told once.
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) {
            if (report && !world.unusableExchangeFiles.count(file))
                TraceEvent("exchange file config\\" + file + " is not a regular file: no module reads or writes it");
            if (report) unusable.insert(file);
            continue;
        }
        long long stamp = static_cast<long long>(fs::last_write_time(it->path(), ignored).time_since_epoch().count());
        long long size = static_cast<long long>(fs::file_size(it->path(), ignored));
        now[file] = {stamp, size};
    }
    for (const auto& [file, seen] : now) {
        auto before = world.exchangeFiles.find(file);
        if (report && (before == world.exchangeFiles.end() || before->second != seen))
            TraceEvent("exchange file written config\\" + file);
    }
    for (const auto& [file, seen] : world.exchangeFiles)
        if (report && !now.count(file)) TraceEvent("exchange file removed config\\" + file);
    world.exchangeFiles = std::move(now);
    if (report) world.unusableExchangeFiles = std::move(unusable);
}

} // namespace sim

// ---- The VESSEL object's registration (host code the module's constructor runs) ----

namespace sim {
VesselRecord* RegisterInterface(VESSEL* vessel, OBJHANDLE handle) {
    World& world = TheWorld();
    VesselRecord* creating = world.creating;
    if (!creating || creating->handle != handle || creating->iface) {
        ReportBadHandle("VESSEL::VESSEL", handle);
        return nullptr;
    }
    creating->iface = vessel;
    liveInterfaces.Insert(vessel, creating);
    return creating;
}
} // namespace sim
