// The stand-in host's world, shared by its parts: planets, bases, vessels and
// the records behind their handles, loaded modules, time and focus.
//
// Handles are opaque values that name a slot of the process's handle table
// and the slot's generation: found in constant time, never reused, not even
// across Stop and Start. Dock and attachment records live in pools
// of the process that never give memory back, so their addresses (the dock
// and attachment handles) are never reused either; a record of a destroyed
// vessel is simply no longer live.
#pragma once

#include "host/HostApi.h"
#include "sim/display/DeviceContext.h"
#include "sim/display/Displays.h"
#include "sim/platform/Trace.h"
#include "sim/world/Host.h"
#include "sim/world/PointerTable.h"
#include "sim/world/ShortList.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

struct Planet;
struct VesselRecord;

// The HUD surface: one wide line of 128 cells of 8 x 20 pixels.
constexpr int kHudWidth = 1024, kHudHeight = 20, kHudCellWidth = 8;

struct Pad {
    double lng, lat; // radians
};

struct Base {
    OBJHANDLE handle = nullptr;
    std::string name;
    Planet* planet = nullptr;
    double lng = 0.0, lat = 0.0; // reference position, radians
    std::vector<Pad> pads;
};

// A body of the world file; how it moves is sim/world/Motion.h.
struct Planet {
    OBJHANDLE handle = nullptr;
    std::string name;
    double radius = 0.0;      // metres
    VECTOR3 start = {};       // global position at time 0, metres
    double period = 0.0;      // sidereal rotation, seconds; 0: it does not turn
    double gm = 0.0;          // gravitational parameter, m^3/s^2; 0: it pulls nothing
    Planet* centre = nullptr; // the body it goes round, or null
    double orbitPeriod = 0.0; // seconds, when it has a centre
    std::vector<Base*> bases;
    // Now, as the clock puts it (PlaceBodies):
    VECTOR3 position = {};                      // global, metres
    VECTOR3 velocity = {};                      // global, m/s
    MATRIX3 turn = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // body axes to global axes
    double spin = 0.0;                          // rad/s about the north pole
};

// A docking port. The host's dock-status code reads the mate at offset 0x48.
struct DockRecord {
    VECTOR3 pos, dir, rot;
    OBJHANDLE mate;      // vessel docked here, or null
    VesselRecord* owner; // null once the vessel is gone
};
static_assert(offsetof(DockRecord, mate) == 0x48, "the host's code reads the mate handle at offset 0x48");

struct AttachmentRecord {
    VesselRecord* owner; // null once the vessel is gone
    bool toParent;
    bool loose;
    char id[9]; // up to 8 characters, terminated
    VECTOR3 pos, dir, rot;
};

// Where a vessel is. Landed: on the body's surface at (lng, lat), turned by
// heading, possibly on a pad of a base; it turns with the body. Free flight:
// rpos, rvel (relative to the body, global axes) and rotation.
// A landed vessel's place and axes in its body's frame, as last worked out
// for the same longitude, latitude, radius and heading: they change only
// when the vessel moves, and their trigonometry is most of a position's cost.
struct GroundCache {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // equal to nothing
    double pointLng = kNone, pointLat = kNone, pointRadius = kNone;
    double axesLng = kNone, axesLat = kNone, axesHeading = kNone;
    VECTOR3 point = {};
    MATRIX3 axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct VesselState {
    Planet* body = nullptr;
    bool landed = false;
    double lng = 0.0, lat = 0.0, heading = 0.0;
    Base* base = nullptr;   // landed on one of its pads
    int pad = -1;           // pad index from 0
    double elevation = 0.0; // landed: its origin's height above the ground (RestHeight)
    VECTOR3 rpos = {}, rvel = {};
    MATRIX3 rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    VECTOR3 vrot = {}; // rad/s, vessel frame; constant
    mutable GroundCache ground;
};

VECTOR3 RelativePosition(const VesselState& state); // to the body, global axes
VECTOR3 RelativeVelocity(const VesselState& state); // to the body, global axes: a landed one's is the ground's
VECTOR3 BodyPosition(const VesselState& state);     // to the body, in the body's own (turning) axes
MATRIX3 BodyRotation(const VesselState& state);     // local to the body's own axes
// The state keeps to the world: every number finite, the position within
// kWorldExtent in each axis. The host takes no other: a save must load.
bool WithinWorld(const VesselState& state);
MATRIX3 Rotation(const VesselState& state); // local to global
// How high a vessel's origin stands above the ground when it rests on its
// touchdown points (0 when they are at or above the origin), and that height
// given to a landed vessel: every landed state a vessel takes goes through it.
double RestHeight(const VesselRecord& vessel);
void SettleOnGround(VesselRecord* vessel);
VECTOR3 GlobalPosition(const VesselState& state);

// The module of a vessel class, loaded once and kept until Stop.
struct ClassModule {
    std::string className;
    std::string classFile; // the class file as found, "config/<folders>/<name>.cfg"
    std::string path;      // the module file its Module entry names, as found, "modules/<folders>/<name>.dll"
    void* file = nullptr;
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
};

// What a scan of the vessel list reads of every vessel comes first, so that
// it shares the record's first cache lines.
struct VesselRecord {
    OBJHANDLE handle = nullptr;
    VESSEL* iface = nullptr; // registered by the VESSEL constructor
    bool hasClass = true;
    std::string className;
    std::string name;
    ShortList<AttachmentRecord*, 3> toParent, toChild;
    ShortList<DockRecord*, 2> docks;
    ClassModule* module = nullptr; // null: a plain vessel of the host
    VesselState state;
    double emptyMass = 1000.0;
    double size = 1.0;
    VECTOR3 cameraOffset = {};
    VECTOR3 touchdown[3] = {};
    std::vector<std::string> keptLines; // default lines of its block kept without interpreting
    // A vessel without a module loaded from a block keeps every line of it as
    // read and writes it back in place, its state where its state lines stood.
    bool keepsBlock = false;
    std::vector<std::string> blockLines;
    // A state the host does not compute (orbiting by ELEMENTS, without RPOS)
    // and its docking as the load left them: while they stand, its state
    // lines are written back as read too, never replaced by a made-up state.
    bool loadedStateKnown = false;
    VesselState loadedState;
    std::string loadedDocking;
    std::unique_ptr<Display> displays[2];
    std::unique_ptr<DeviceContext> hud;
    bool deleted = false; // off the list, waiting for destruction
};

struct Plugin {
    std::string name;
    void* file = nullptr;
    HINSTANCE instance = nullptr;
    std::vector<int> modes; // modes registered while it started
};

// A top-level section of the loaded scenario, in file order. Those the host
// interprets (kind FOCUS, PLUGINS, MFD, SHIPS) are written afresh on a save,
// in their place; every other one (kind empty) as it was read.
struct ScenarioSection {
    std::string kind;
    int side = -1;                // MFD: the display, kLeftDisplay or kRightDisplay
    bool applied = false;         // MFD: its mode was opened when the scenario loaded
    std::vector<std::string> raw; // as read, BEGIN and END lines included
};

struct World {
    HostOptions options;
    bool running = false;
    std::string oldDirectory;

    std::vector<std::unique_ptr<Planet>> planets;
    std::vector<std::unique_ptr<Base>> bases;
    std::vector<std::unique_ptr<VesselRecord>> vessels;         // the vessel list, creation order
    std::vector<OBJHANDLE> vesselHandles;                       // their handles, side by side, for walks by index
    std::unordered_map<std::string, VesselRecord*> vesselNames; // the list by name
    std::deque<std::unique_ptr<VesselRecord>> doomed;           // deleted, destroyed when the call ends
    std::vector<ScenarioSection> layout;                        // the loaded scenario's sections
    std::string scenarioFile;                                   // the last scenario loaded, as named
    std::vector<std::string> keptDisplayLines;                  // of its DISPLAYS section, whose display did not open
    std::vector<std::string> loadNotes; // "file:line: ..." of the last load: lines taken in the host's own way

    OBJHANDLE focus = nullptr;
    double simTime = 0.0, simStep = 0.0;
    // Seconds from the world file's time 0 to this run's time 0: a scenario's
    // date puts the bodies where they stood then (sim/world/Motion.h).
    double clockOffset = 0.0;
    uint64_t randState = 1;
    int callDepth = 0;

    std::vector<std::unique_ptr<ClassModule>> classModules;
    std::vector<Plugin> plugins;
    HINSTANCE loadedInstance = nullptr; // InitLib of the module being loaded
    VesselRecord* creating = nullptr;   // vessel whose VESSEL constructor is due

    std::map<std::string, std::pair<long long, long long>> exchangeFiles; // traced: name -> (mtime, size)
    std::set<std::string> unusableExchangeFiles; // traced: exchange names that stand for no regular file
};

// The world is made on first use (MakeWorld); nearly every host call reads
// it, so later uses take the pointer kept then.
World& MakeWorld();
extern World* knownWorld;
inline World& TheWorld() { return knownWorld ? *knownWorld : MakeWorld(); }

// ---- Handles and records ------------------------------------------------------
// Lookups take the calling host function's name: a stale or foreign value is
// reported there (ReportBadHandle) and gives null; a null value gives null
// without a report. They are inline, as every host call makes one or two.

enum class ObjectKind : uint8_t { kFree, kPlanet, kBase, kVessel };

// One entry of the handle table. A handle names a slot and the slot's
// generation when it was handed out; a slot that is given back gets the next
// generation, and one whose generations are used up is never given out again,
// so no handle value ever names two objects.
struct HandleSlot {
    uint32_t generation;
    ObjectKind kind;
    void* object;
};

constexpr uint32_t kHandleTag = 0x40000000u; // in every handle: small numbers and most pointers are foreign
constexpr uint32_t kHandleTagMask = 0xC0000000u;
constexpr unsigned kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

// Process-wide (Objects.cpp): handles are never reused, not even by a later Start.
// Never destroyed, like the world: module unload code may still call the host.
extern std::vector<HandleSlot>& handleSlots;
extern PointerTable<VesselRecord>& liveInterfaces;
extern PointerTable<DockRecord>& liveDocks;
extern PointerTable<AttachmentRecord>& liveAttachments;

// The live slot a handle names, or null for a stale or foreign value.
inline HandleSlot* SlotOf(OBJHANDLE handle) {
    uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    uint32_t index = bits & kSlotMask;
    if ((bits & kHandleTagMask) != kHandleTag || index >= handleSlots.size()) return nullptr;
    HandleSlot& slot = handleSlots[index];
    if (slot.kind == ObjectKind::kFree || slot.generation != ((bits & ~kHandleTagMask) >> kSlotBits)) return nullptr;
    return &slot;
}

template <typename T> T* Checked(T* found, const void* value, const char* call) {
    if (!found && value) ReportBadHandle(call, value);
    return found;
}

template <typename T> T* LookupObject(OBJHANDLE handle, ObjectKind kind, const char* call) {
    HandleSlot* slot = SlotOf(handle);
    return Checked(slot && slot->kind == kind ? static_cast<T*>(slot->object) : nullptr, handle, call);
}

inline bool IsLiveObject(OBJHANDLE handle) { return SlotOf(handle) != nullptr; }
inline bool IsVesselObject(OBJHANDLE handle) { // live and a vessel
    HandleSlot* slot = SlotOf(handle);
    return slot && slot->kind == ObjectKind::kVessel;
}
inline Planet* FindPlanet(OBJHANDLE handle, const char* call) {
    return LookupObject<Planet>(handle, ObjectKind::kPlanet, call);
}
inline Base* FindBase(OBJHANDLE handle, const char* call) {
    return LookupObject<Base>(handle, ObjectKind::kBase, call);
}
inline VesselRecord* FindVesselRecord(OBJHANDLE handle, const char* call) {
    return LookupObject<VesselRecord>(handle, ObjectKind::kVessel, call);
}
inline VesselRecord* FromInterface(const VESSEL* vessel, const char* call) {
    return Checked(liveInterfaces.Find(vessel), vessel, call);
}
inline DockRecord* FindDock(DOCKHANDLE dock, const char* call) { return Checked(liveDocks.Find(dock), dock, call); }
inline AttachmentRecord* FindAttachment(ATTACHMENTHANDLE attachment, const char* call) {
    return Checked(liveAttachments.Find(attachment), attachment, call);
}

OBJHANDLE NewHandle();
void RegisterObject(OBJHANDLE handle, Planet* planet);
void RegisterObject(OBJHANDLE handle, Base* base);
void RegisterObject(OBJHANDLE handle, VesselRecord* vessel);
void ForgetObject(OBJHANDLE handle);
bool ObjectName(OBJHANDLE object, std::string* name, const char* call);
const std::string* ObjectNameText(OBJHANDLE object, const char* call); // null when stale or foreign
bool GlobalPositionOf(OBJHANDLE object, VECTOR3* position, const char* call);

DockRecord* NewDock(VesselRecord* owner);
AttachmentRecord* NewAttachment(VesselRecord* owner);

VesselRecord* VesselByName(const std::string& name); // in the list; null when none
Planet* PlanetByName(const std::string& name);
Base* BaseByName(const std::string& name);

// ---- Vessel life ----------------------------------------------------------------
// Names a vessel may have: not empty, no ':', no control characters, no blank at
// either end (a scenario line loses those), not starting with ';' or "BEGIN_"
// in any case (its line would read as a comment or a section).
bool ValidVesselName(const std::string& name);
// Plug-in names and each part of a class name: letters, digits, '_', '-',
// '.'; not starting with '.'.
bool ValidModuleName(const std::string& name);

// A new vessel on the list: its module's ovcInit (or a plain VESSEL2 with one
// docking port at its origin), then clbkSetClassCaps. Null with a reason when
// refused. The caller gives it its state and calls clbkPostCreation.
VesselRecord* CreateVesselObject(const std::string& name, const std::string& className, bool hasClass,
                                 std::string* error);
// A vessel of a class made and handed back at once, off the list and out of
// every lookup by name, to learn before a load ends the running world
// whether the class's module takes the vessel and how many docking ports it
// makes (*ports; a class without a module takes any vessel).
bool RehearseVesselObject(const std::string& name, const std::string& className, int* ports, std::string* error);
// Off the list at once; destroyed when the outermost host call ends.
void DeleteVessel(VesselRecord* vessel, OBJHANDLE alternativeFocus);
void DestroyDoomed();
void DestroyAllVessels(); // Stop and scenario loads: every vessel, now, and their records
size_t HeldRecordCount(); // dock and attachment records of the run
void SetFocus(OBJHANDLE vessel);

// The VESSEL constructor (host code run by every vessel object): the
// vessel's record, which the object keeps as the host's own vessel object;
// null for an object made outside ovcInit.
VesselRecord* RegisterInterface(VESSEL* vessel, OBJHANDLE handle);

// The module of a class, found as the host finds it: the class file
// config/<Class>.cfg names it in its Module entry. *module null when the
// class has neither file, or a class file without a Module entry or whose
// module file is not there (the host's own vessel); false, with the reason,
// for a class that has a module file but no class file.
// A class name may name folders of modules/ before the file's name, with the
// host's '\\' (or '/') between them: "ProjectApollo\\Saturn5".
bool ClassModuleFor(const std::string& className, ClassModule** module, std::string* error);
// "modules/<folders>/<name>.dll" of a class (or of a class file's Module
// entry); empty for a name that is no such path.
std::string ClassModulePath(const std::string& className);
// "config/<folders>/<name>.cfg", the class file; empty as above.
std::string ClassFilePath(const std::string& className);
void UnloadClassModules();

// Marks a call of the host into module code. When the outermost one ends,
// deleted vessels are destroyed and exchange files are traced.
// When the outermost call into module code ends: deleted vessels are
// destroyed, the platform and the trace take note.
void EndOutermostCall();

class CallScope {
  public:
    CallScope() { ++TheWorld().callDepth; }
    ~CallScope() {
        World& world = TheWorld();
        if (--world.callDepth == 0) EndOutermostCall();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// Trace: exchange files config/Kovitmp*.cfg written or removed since the last
// look; `report` false only takes a fresh look.
void WatchExchangeFiles(bool report = true);

} // namespace sim
