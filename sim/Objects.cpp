// Host objects and their handles, the dock and attachment pools, and the
// life of a vessel: creation through its class module, deferred deletion,
// destruction, focus.
#include "sim/Frames.h"
#include "sim/Platform.h"
#include "sim/Trace.h"
#include "sim/World.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace sim {

namespace {

// Tells which type stands behind the void pointer of an ObjectRef. RegisterObject sets it from the
// pointer's type, and the casts below rely on it.
enum class Kind { kPlanet, kBase, kVessel };

struct ObjectRef {
    Kind kind;
    void* object;
};

// Process-wide: handles are never reused, not even by a later Start. Like
// the world, these are never destroyed (module unload code may still look).
uint32_t handleCounter = 0;
std::unordered_map<OBJHANDLE, ObjectRef>& objects = *new std::unordered_map<OBJHANDLE, ObjectRef>;
// From an interface to its record, for calls that arrive with only the VESSEL pointer.
// RegisterInterface fills it.
std::unordered_map<const VESSEL*, VesselRecord*>& interfaces = *new std::unordered_map<const VESSEL*, VesselRecord*>;

// Pools that never give memory back: a handle of a gone record stays unique.
std::deque<DockRecord>& dockPool = *new std::deque<DockRecord>;
// A deque, because push_back leaves existing elements where they are: the address of a record is
// its handle, and a vector would move the records as it grows.
std::deque<AttachmentRecord>& attachmentPool = *new std::deque<AttachmentRecord>;
// The docks that still have an owner. A released dock stays in the pool but leaves this table,
// which is how FindDock tells a stale handle from a live one.
std::unordered_map<const void*, DockRecord*>& liveDocks = *new std::unordered_map<const void*, DockRecord*>;
std::unordered_map<const void*, AttachmentRecord*>& liveAttachments =
    *new std::unordered_map<const void*, AttachmentRecord*>;

// The counter goes up before it is used, so the first handle is 0x00B00010, the next 0x00B00020.
constexpr uint32_t kFirstHandle = 0x00B00000;
constexpr uint32_t kHandleStep = 0x10;

// A plain vessel's one docking port, at its origin.
const VECTOR3 kPlainDockDir = {0, 0, 1};
const VECTOR3 kPlainDockRot = {0, 1, 0};

// Null gives null without a report, so callers may pass an empty handle on. An unknown handle, or
// a live one of another kind, is reported under the name of the host call and also gives null.
template <typename T> T* Lookup(OBJHANDLE handle, Kind kind, const char* call) {
    if (!handle) return nullptr;
    auto found = objects.find(handle);
    if (found == objects.end() || found->second.kind != kind) {
        ReportBadHandle(call, handle);
        return nullptr;
    }
    return static_cast<T*>(found->second.object);
}

} // namespace

// Never destroyed: a program that ends without Host::Stop leaves the world
// standing, and the modules' unload code, which runs after every static
// destructor, still finds the host intact.
World& TheWorld() {
    static World& world = *new World;
    return world;
}

// ---- State ------------------------------------------------------------------------

VECTOR3 RelativePosition(const VesselState& state) {
    // In flight the stored rpos counts. Once landed, the position is worked out from longitude and
    // latitude on the body's radius, and rpos is not read.
    if (!state.landed) return state.rpos;
    return SurfacePoint(state.lng, state.lat, state.body ? state.body->radius : 0.0);
}

MATRIX3 Rotation(const VesselState& state) {
    return state.landed ? SurfaceRotation(state.lng, state.lat, state.heading) : state.rotation;
}

VECTOR3 GlobalPosition(const VesselState& state) {
    // Without a body the relative position is taken as the global one.
    VECTOR3 origin = state.body ? state.body->position : VECTOR3{0, 0, 0};
    return Add(origin, RelativePosition(state));
}

// ---- Handles ----------------------------------------------------------------------

OBJHANDLE NewHandle() {
    ++handleCounter;
    return reinterpret_cast<OBJHANDLE>(static_cast<uintptr_t>(kFirstHandle + kHandleStep * handleCounter));
}

// The overload picks the kind from the pointer's type, so the two cannot disagree. Registering a
// handle again replaces its entry.
void RegisterObject(OBJHANDLE handle, Planet* planet) { objects[handle] = {Kind::kPlanet, planet}; }
void RegisterObject(OBJHANDLE handle, Base* base) { objects[handle] = {Kind::kBase, base}; }
void RegisterObject(OBJHANDLE handle, VesselRecord* vessel) { objects[handle] = {Kind::kVessel, vessel}; }
void ForgetObject(OBJHANDLE handle) { objects.erase(handle); }
bool IsLiveObject(OBJHANDLE handle) { return objects.count(handle) != 0; }

// Only asks: unlike FindVesselRecord it reports nothing for an unknown handle or for one of
// another kind.
bool IsVesselObject(OBJHANDLE handle) {
    auto found = objects.find(handle);
    return found != objects.end() && found->second.kind == Kind::kVessel;
}

// Unlike the Find functions this one reports a null handle too. On failure *name keeps its old
// value.
bool ObjectName(OBJHANDLE object, std::string* name, const char* call) {
    auto found = objects.find(object);
    if (found == objects.end()) {
        ReportBadHandle(call, object);
        return false;
    }
    if (found->second.kind == Kind::kPlanet)
        *name = static_cast<Planet*>(found->second.object)->name;
    else if (found->second.kind == Kind::kBase)
        *name = static_cast<Base*>(found->second.object)->name;
    else
        *name = static_cast<VesselRecord*>(found->second.object)->name;
    return true;
}

Planet* FindPlanet(OBJHANDLE handle, const char* call) { return Lookup<Planet>(handle, Kind::kPlanet, call); }
Base* FindBase(OBJHANDLE handle, const char* call) { return Lookup<Base>(handle, Kind::kBase, call); }
VesselRecord* FindVesselRecord(OBJHANDLE handle, const char* call) {
    return Lookup<VesselRecord>(handle, Kind::kVessel, call);
}

VesselRecord* FromInterface(const VESSEL* vessel, const char* call) {
    auto found = interfaces.find(vessel);
    if (found == interfaces.end()) {
        ReportBadHandle(call, vessel);
        return nullptr;
    }
    return found->second;
}

// On failure the position is the zero vector. Null fails without a report, an unknown handle with
// one.
bool GlobalPositionOf(OBJHANDLE object, VECTOR3* position, const char* call) {
    *position = {0, 0, 0};
    if (!object) return false;
    auto found = objects.find(object);
    if (found == objects.end()) {
        ReportBadHandle(call, object);
        return false;
    }
    if (found->second.kind == Kind::kPlanet) {
        *position = static_cast<Planet*>(found->second.object)->position;
    } else if (found->second.kind == Kind::kBase) {
        // A base stores only longitude and latitude, so its place is the planet's position plus
        // the point on the planet's surface.
        const Base* base = static_cast<Base*>(found->second.object);
        *position = Add(base->planet->position, SurfacePoint(base->lng, base->lat, base->planet->radius));
    } else {
        *position = GlobalPosition(static_cast<VesselRecord*>(found->second.object)->state);
    }
    return true;
}

// The new dock is undocked and sits at the vessel's origin with the plain direction and rotation.
// It is entered in the pool, the live table and the owner's list; ReleaseRecords undoes the last
// two.
DockRecord* NewDock(VesselRecord* owner) {
    dockPool.push_back(DockRecord{{0, 0, 0}, kPlainDockDir, kPlainDockRot, nullptr, owner});
    DockRecord* dock = &dockPool.back();
    liveDocks[dock] = dock;
    owner->docks.push_back(dock);
    return dock;
}

DockRecord* FindDock(DOCKHANDLE dock, const char* call) {
    if (!dock) return nullptr;
    // The handle is used only as a key here. It must not be dereferenced before it is found, since
    // a module may pass any value.
    auto found = liveDocks.find(dock);
    if (found == liveDocks.end()) {
        ReportBadHandle(call, dock);
        return nullptr;
    }
    return found->second;
}

// Unlike NewDock this does not add the record to a list of its owner. The caller has to put it in
// toParent or toChild, because ReleaseRecords finds attachments only there.
AttachmentRecord* NewAttachment(VesselRecord* owner) {
    attachmentPool.push_back(AttachmentRecord{owner, false, false, {}, {}, {}, {}});
    AttachmentRecord* attachment = &attachmentPool.back();
    liveAttachments[attachment] = attachment;
    return attachment;
}

AttachmentRecord* FindAttachment(ATTACHMENTHANDLE attachment, const char* call) {
    if (!attachment) return nullptr;
    auto found = liveAttachments.find(attachment);
    if (found == liveAttachments.end()) {
        ReportBadHandle(call, attachment);
        return nullptr;
    }
    return found->second;
}

// Searches only the vessels in the world. One still under construction, or deleted and waiting for
// destruction, is not found by name.
VesselRecord* VesselByName(const std::string& name) {
    for (const auto& vessel : TheWorld().vessels)
        if (vessel->name == name) return vessel.get();
    return nullptr;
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
    if (name.empty()) return false;
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
    // fall under the 0x20 test, refusing names with accented letters.
    for (unsigned char c : name)
        if (c == ':' || c < 0x20 || c == 0x7F) return false;
    return name.front() != ' ' && name.back() != ' ';
}

// The name becomes part of a file path, so slashes, backslashes, colons and a leading dot are out:
// "Ship-2.b" passes, "../Ship" does not.
bool ValidModuleName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// Has three outcomes: true with a module, true with a null module when the class has no module
// file, and false with *error set. Each class is loaded once and then found in classModules.
bool ClassModuleFor(const std::string& className, ClassModule** module, std::string* error) {
    *module = nullptr;
    World& world = TheWorld();
    for (const auto& loaded : world.classModules) {
        if (loaded->className == className) {
            *module = loaded.get();
            return true;
        }
    }
    if (!ValidModuleName(className)) {
        *error = "bad class name \"" + className + "\"";
        return false;
    }
    const std::string path = "modules/" + className + ".dll";
    std::error_code ignored;
    // An error while looking counts as not existing, so it also leads to a plain vessel.
    if (!std::filesystem::exists(path, ignored)) return true; // a plain vessel of the host
    auto loaded = std::make_unique<ClassModule>();
    loaded->className = className;
    std::string why;
    loaded->file = platform::LoadModuleFile(path, &why);
    if (!loaded->file) {
        *error = "cannot load " + path + ": " + why;
        return false;
    }
    loaded->init = reinterpret_cast<OVC_INIT>(platform::ModuleSymbol(loaded->file, "ovcInit"));
    loaded->exit = reinterpret_cast<OVC_EXIT>(platform::ModuleSymbol(loaded->file, "ovcExit"));
    // ovcInit is required, ovcExit is not: without it DestroyVesselObject deletes the object
    // itself.
    if (!loaded->init) {
        platform::UnloadModuleFile(loaded->file);
        *error = path + " exports no ovcInit";
        return false;
    }
    *module = loaded.get();
    // Moving the unique_ptr does not move the ClassModule, so the pointer just given out in
    // *module stays valid.
    world.classModules.push_back(std::move(loaded));
    return true;
}

// Unloads the newest module first. The vessels must be gone by then, since destroying one runs
// ovcExit or a destructor in its module's code.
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
    // The line height equals the display height, so the HUD's text grid has a single row.
    vessel->hud = std::make_unique<DeviceContext>(kHudWidth, kHudHeight, kHudCellWidth, kHudHeight);
}

// Before any state is given: free flight at rest on the first body's surface
// at longitude 0, latitude 0.
VesselState DefaultState() {
    VesselState state;
    World& world = TheWorld();
    // With no planets the body is null and the position is the zero vector.
    state.body = world.planets.empty() ? nullptr : world.planets.front().get();
    state.rpos = {state.body ? state.body->radius : 0.0, 0, 0};
    state.rotation = SurfaceRotation(0, 0, 0);
    return state;
}

// Drops the records of a vessel that is being destroyed.
void ReleaseRecords(VesselRecord* vessel) {
    // The records themselves stay in the pool. Clearing owner and mate and leaving the live table
    // makes every later use of the handle a reported one.
    for (DockRecord* dock : vessel->docks) {
        dock->owner = nullptr;
        dock->mate = nullptr;
        liveDocks.erase(dock);
    }
    for (auto* list : {&vessel->toParent, &vessel->toChild}) {
        for (AttachmentRecord* attachment : *list) {
            attachment->owner = nullptr;
            liveAttachments.erase(attachment);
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
    // A copy, because UnregisterInterface clears vessel->iface when it runs during the
    // destruction. The test further down depends on that.
    VESSEL* iface = vessel->iface;
    if (iface) {
        if (vessel->module && vessel->module->exit) {
            vessel->module->exit(iface);
        } else {
            delete iface; // through the virtual destructor, in the code that made it
        }
    }
    if (vessel->iface) { // the module did not destroy it: forget it all the same
        // The record is freed soon after this, and an entry left behind would let FromInterface
        // hand out a dangling pointer.
        interfaces.erase(vessel->iface);
        vessel->iface = nullptr;
    }
    // Comes last, so that ovcExit and destructors can still use their dock and attachment handles.
    ReleaseRecords(vessel);
}

} // namespace

// Checks the name and finds the module, then has the object built while world.creating points at
// the new record, and only then adds the vessel to the world. Each failure returns null with
// *error set and leaves no vessel behind.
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

    // Holds callDepth above zero while module code runs, so vessels deleted from inside it only
    // queue up. The end of the outermost scope destroys them.
    CallScope scope;
    auto owned = std::make_unique<VesselRecord>();
    VesselRecord* vessel = owned.get();
    vessel->handle = NewHandle();
    vessel->name = name;
    vessel->className = hasClass ? className : "";
    vessel->hasClass = hasClass;
    vessel->module = module;
    vessel->state = DefaultState();
    // Must come before the init call, so that host calls made during construction can resolve the
    // handle.
    RegisterObject(vessel->handle, vessel);

    VesselRecord* outer = world.creating; // an ovcInit may create vessels of its own
    // RegisterInterface reads this to learn which record the VESSEL under construction belongs to.
    // The outer value is put back afterwards, or the rest of an enclosing ovcInit would register
    // against the wrong record.
    world.creating = vessel;
    VESSEL* made = module ? module->init(vessel->handle, 1) : new VESSEL2(vessel->handle, 1);
    world.creating = outer;
    // RegisterInterface has set iface during construction. A different pointer means the module
    // returned some other object, and null means it declined.
    if (!made || made != vessel->iface) {
        *error = made ? "class " + className + " gave an interface that is not the new vessel's"
                      : "class " + className + " refused to create vessel " + name;
        if (made && module && module->exit) module->exit(made);
        // The record is freed on return, so its interface entry, handle, docks and attachments all
        // have to be dropped first.
        if (vessel->iface) interfaces.erase(vessel->iface);
        vessel->iface = nullptr;
        ForgetObject(vessel->handle);
        ReleaseRecords(vessel);
        return nullptr;
    }
    if (!module) NewDock(vessel);
    GiveDisplays(vessel);
    // From here on the vessel can be found by name. The raw pointer stays good, since only
    // ownership moves.
    world.vessels.push_back(std::move(owned));
    TraceEvent("vessel created " + name + " " + (hasClass ? className : "(no class)"));
    if (!world.focus) SetFocus(vessel->handle);
    // Called last, when the vessel is already in the world with its displays, and with focus if
    // none was set before.
    vessel->callbacks()->clbkSetClassCaps(nullptr);
    return vessel;
}

// Takes the vessel out of the world at once: its handle goes dead, its dock partners are freed and
// focus moves on. The object itself is destroyed later if module code is still running.
void DeleteVessel(VesselRecord* vessel, OBJHANDLE alternativeFocus) {
    World& world = TheWorld();
    for (auto it = world.vessels.begin(); it != world.vessels.end(); ++it) {
        if (it->get() != vessel) continue;
        // Keeps the record alive past the erase, since its handle, name and docks are still needed
        // below.
        std::unique_ptr<VesselRecord> owned = std::move(*it);
        world.vessels.erase(it);
        ForgetObject(vessel->handle);
        vessel->deleted = true;
        // Nothing stays docked to a vessel that is gone.
        for (const auto& other : world.vessels) {
            for (DockRecord* dock : other->docks)
                if (dock->mate == vessel->handle) dock->mate = nullptr;
        }
        for (DockRecord* dock : vessel->docks)
            dock->mate = nullptr;
        TraceEvent("vessel deleted " + vessel->name);
        if (world.focus == vessel->handle) {
            // The alternative counts only if it is another, still live vessel. Otherwise focus
            // goes to the first vessel left, or to none.
            bool alternative = alternativeFocus && alternativeFocus != vessel->handle &&
                               FindVesselRecord(alternativeFocus, "oapiDeleteVessel");
            OBJHANDLE next =
                alternative ? alternativeFocus : (world.vessels.empty() ? nullptr : world.vessels.front()->handle);
            SetFocus(next);
        }
        world.doomed.push_back(std::move(owned));
        // The erase has invalidated the iterator, so the loop must not go on.
        break;
    }
    // Inside a module call this could destroy the very object whose method is running, so the
    // vessel then waits for the outermost CallScope to end.
    if (world.callDepth == 0) DestroyDoomed();
}

void DestroyDoomed() {
    World& world = TheWorld();
    while (!world.doomed.empty()) {
        // Taken out of the queue before destruction, because ovcExit may append to the queue
        // meanwhile. The loop then picks up those vessels as well.
        std::unique_ptr<VesselRecord> vessel = std::move(world.doomed.front());
        world.doomed.erase(world.doomed.begin());
        // Raised by hand instead of with a CallScope, whose end would call DestroyDoomed again
        // from within this loop.
        ++world.callDepth; // a module's ovcExit may delete further vessels: they wait in the queue
        DestroyVesselObject(vessel.get());
        --world.callDepth;
    }
}

void DestroyAllVessels() {
    World& world = TheWorld();
    // With focus cleared first, deleting the vessels does not pass it from one to the next and
    // trace each change.
    world.focus = nullptr;
    // Tests the list afresh each round, so a vessel created by an ovcExit on the way is deleted
    // too.
    while (!world.vessels.empty())
        DeleteVessel(world.vessels.back().get(), nullptr);
    if (world.callDepth == 0) DestroyDoomed();
}

void SetFocus(OBJHANDLE vessel) {
    World& world = TheWorld();
    // Setting the same focus again leaves no trace event.
    if (world.focus == vessel) return;
    world.focus = vessel;
    VesselRecord* record = vessel ? FindVesselRecord(vessel, "oapiSetFocusObject") : nullptr;
    TraceEvent(std::string("focus ") + (record ? record->name : "(none)"));
}

// ---- Calls into module code ---------------------------------------------------------

CallScope::CallScope() { ++TheWorld().callDepth; }

CallScope::~CallScope() {
    World& world = TheWorld();
    // Only the outermost scope goes on. When an ovcInit creates a second vessel, the inner scope
    // takes the depth from 2 to 1 and returns here; the outer one reaches 0 and does the work
    // below.
    if (--world.callDepth != 0) return;
    platform::ModuleCallEnded();
    DestroyDoomed();
    // After DestroyDoomed, so that files an ovcExit writes or removes are noticed as well.
    if (world.options.trace) WatchExchangeFiles();
}

// Compares the exchange files in config with the last snapshot and traces what was written or
// removed. With report false it only takes a new snapshot as the baseline.
void WatchExchangeFiles(bool report) {
    namespace fs = std::filesystem;
    World& world = TheWorld();
    std::map<std::string, std::pair<long long, long long>> now;
    std::error_code error;
    // If config cannot be opened the loop does not run, the snapshot is empty and each file known
    // before counts as removed.
    for (fs::directory_iterator it("config", error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        // The name must begin with the prefix and end in .cfg: "Kovitmp3.cfg" counts,
        // "oldKovitmp3.cfg" does not.
        if (file.rfind("Kovitmp", 0) != 0 || file.size() < 4 || file.substr(file.size() - 4) != ".cfg") continue;
        std::error_code ignored;
        long long stamp = static_cast<long long>(fs::last_write_time(it->path(), ignored).time_since_epoch().count());
        long long size = static_cast<long long>(fs::file_size(it->path(), ignored));
        // A file counts as written when its time or its size differs from the last snapshot.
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
}

} // namespace sim

// ---- The VESSEL object's registration (host code the module's constructor runs) ----

namespace sim {
void RegisterInterface(VESSEL* vessel, OBJHANDLE handle) {
    World& world = TheWorld();
    VesselRecord* creating = world.creating;
    // Accepts one interface per record, and only for the vessel being created under this handle. A
    // refused object is not in the table, so FromInterface reports calls through it.
    if (!creating || creating->handle != handle || creating->iface) {
        ReportBadHandle("VESSEL::VESSEL", handle);
        return;
    }
    creating->iface = vessel;
    interfaces[vessel] = creating;
}

void UnregisterInterface(VESSEL* vessel) {
    auto found = interfaces.find(vessel);
    // An object that was refused at registration, or already forgotten, has no entry and needs
    // nothing undone.
    if (found == interfaces.end()) return;
    // The cleared pointer tells DestroyVesselObject and a failed CreateVesselObject that the
    // object is already gone.
    if (found->second->iface == vessel) found->second->iface = nullptr;
    interfaces.erase(found);
}
} // namespace sim
