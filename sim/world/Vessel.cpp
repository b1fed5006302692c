// The host's side of class VESSEL and the default callbacks of VESSEL2. Every
// member function first looks its object up among the live vessel
// interfaces: a stale or foreign `this` is reported and answered as for
// nothing.
#include "sim/display/Gdi.h"
#include "sim/platform/HostCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"
#include "sim/world/Callbacks.h"
#include "sim/world/Frames.h"
#include "sim/world/Scenario.h"
#include "sim/world/World.h"

#include <cstring>

using sim::VesselRecord;

namespace {

// GetName returns a plain char*, which a string literal cannot supply in C++, so the empty answer
// needs a writable buffer. It is shared by every call that finds no vessel and has room for
// nothing but the terminator.
char noName[1] = "";

// The gate nearly all member functions here pass through: the interface pointer is looked up, not
// dereferenced, and null comes back when it belongs to no live vessel. The second argument is the
// name under which a failed lookup is reported, so it should match the function calling it.
// Callers have to test the result before they touch the record.
VesselRecord* Self(const VESSEL* vessel, const char* call) { return sim::FromInterface(vessel, call); }

// The two directions are separate lists, each with its own indices from 0. Each holds 3 pointers
// inside the record; a fourth push_back moves them to a heap array of 6. Only pointers are copied
// then, so attachment handles already given out stay the same, but a reference to a list element
// does not survive the growth.
sim::ShortList<sim::AttachmentRecord*, 3>& List(VesselRecord* vessel, bool toParent) {
    return toParent ? vessel->toParent : vessel->toChild;
}

// An attachment of this vessel; another vessel's point is reported too.
// Nearly always one of the vessel's first points, which its record holds:
// those are compared first, the table of live points is asked otherwise.
sim::AttachmentRecord* OwnAttachment(VesselRecord* vessel, ATTACHMENTHANDLE handle, const char* call) {
    // Matches the 3 inline places of the list type above. With five points towards the parent, the
    // first three are compared here and a handle for the fourth or fifth goes through the table
    // lookup below. A larger list is still handled correctly, only less directly.
    constexpr size_t kFirstPoints = 3;
    for (const auto* list : {&vessel->toParent, &vessel->toChild}) {
        for (size_t i = 0; i < list->size() && i < kFirstPoints; ++i)
            if ((*list)[i] == handle) return (*list)[i];
    }
    // A handle found in one of the lists needed no owner check, since the lists belong to this
    // vessel. One from the table can be a live point of another vessel, so the owner is compared
    // before it is handed back.
    sim::AttachmentRecord* attachment = sim::FindAttachment(handle, call);
    if (attachment && attachment->owner != vessel) {
        sim::ReportBadHandle(call, handle);
        return nullptr;
    }
    return attachment;
}

} // namespace

// The object has no destructor: the host forgets it when its module's
// ovcExit has returned (DestroyVesselObject).
VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel)
    : hostVessel(sim::RegisterInterface(this, hVessel)), flightmodel(static_cast<short>(fmodel)), version(0) {}

// ---- Identity ---------------------------------------------------------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
const OBJHANDLE VESSEL::GetHandle() const {
    HOST_CALL("VESSEL::GetHandle");
    VesselRecord* self = Self(this, "VESSEL::GetHandle");
    // The handle of the host's record, not the address of this object; other calls such as
    // GetRelativePos take handles of this sort as their reference.
    return self ? self->handle : nullptr;
}
#pragma GCC diagnostic pop

char* VESSEL::GetName() const {
    HOST_CALL("VESSEL::GetName");
    VesselRecord* self = Self(this, "VESSEL::GetName");
    // Points at the record's own characters rather than at a copy, so the pointer is good only as
    // long as the record and its name stay as they are. Without a vessel the answer is an empty
    // string, never null, which clbkDrawHUD relies on when it measures the name.
    return self ? &self->name[0] : noName;
}

char* VESSEL::GetClassNameA() const {
    HOST_CALL("VESSEL::GetClassNameA");
    VesselRecord* self = Self(this, "VESSEL::GetClassNameA");
    // Unlike GetName this can answer null, both for an unknown object and for a vessel without a
    // class. Callers must test it before using it as a string.
    return self && self->hasClass ? &self->className[0] : nullptr;
}

// ---- State and frames ---------------------------------------------------------------

void VESSEL::GetStatus(VESSELSTATUS& status) const {
    HOST_CALL("VESSEL::GetStatus");
    // Cleared before the lookup, so an unknown object leaves a zeroed status rather than whatever
    // the caller had in it.
    status = VESSELSTATUS{};
    VesselRecord* self = Self(this, "VESSEL::GetStatus");
    if (!self) return;
    const sim::VesselState& state = self->state;
    status.rpos = sim::RelativePosition(state);
    status.rvel = sim::RelativeVelocity(state);
    status.vrot = state.vrot;
    // The state's orientation is turned into three angles here, the form the status record
    // carries; GetRotationMatrix gives the same orientation as a matrix.
    status.arot = sim::AnglesFromRotation(sim::Rotation(state));
    // No tanks or engines: fuel and engine levels 0, as are the further fields.
    status.rbody = state.body ? state.body->handle : nullptr;
    // A base is told only while the vessel is landed, so one still named in the state of a flying
    // vessel does not show.
    status.base = state.landed && state.base ? state.base->handle : nullptr;
    // Here 0 also stands for no pad, so a reader has to look at base first; GetStatusEx uses -1
    // for that case.
    status.port = state.landed && state.base ? state.pad : 0;
    status.status = state.landed ? 1 : 0;
}

void VESSEL::GetStatusEx(void* status) const {
    HOST_CALL("VESSEL::GetStatusEx");
    VesselRecord* self = Self(this, "VESSEL::GetStatusEx");
    VESSELSTATUS2* out = static_cast<VESSELSTATUS2*>(status);
    // The caller states the layout of its record in version. Anything but 2 is left wholly
    // untouched, because writing a VESSELSTATUS2 over a record of another layout could run past
    // its end.
    if (!self || !out || out->version != 2) return;
    const sim::VesselState& state = self->state;
    // The whole record: the flag asks for lists this host does not keep
    // (no tanks, thrusters or further ports to tell), so each is empty.
    const DWORD flag = out->flag;
    *out = VESSELSTATUS2{};
    // Clearing the record wiped the caller's version and flag too, so both are put back; flag had
    // to be saved beforehand.
    out->version = 2;
    out->flag = flag;
    out->rbody = state.body ? state.body->handle : nullptr;
    out->base = state.landed && state.base ? state.base->handle : nullptr;
    out->port = state.landed && state.base ? state.pad : -1;
    out->status = state.landed ? 1 : 0;
    out->rpos = sim::RelativePosition(state);
    out->rvel = sim::RelativeVelocity(state);
    out->vrot = state.vrot;
    out->arot = sim::AnglesFromRotation(sim::Rotation(state));
    double radius = 0.0;
    // On the ground longitude, latitude and heading are the stored quantities and are copied as
    // they stand. In flight they are derived from position and orientation in the body's own
    // frame.
    if (state.landed) {
        out->surf_lng = state.lng;
        out->surf_lat = state.lat;
        out->surf_hdg = state.heading;
    } else {
        // Must come before the heading, which is measured against north at the longitude and
        // latitude written here. The radius is a by-product that this record does not take.
        sim::EquatorialFromPoint(sim::BodyPosition(state), &out->surf_lng, &out->surf_lat, &radius);
        out->surf_hdg = sim::HeadingOf(sim::BodyRotation(state), out->surf_lng, out->surf_lat);
    }
}

void VESSEL::GetRelativePos(OBJHANDLE ref, VECTOR3& pos) const {
    HOST_CALL("VESSEL::GetRelativePos");
    pos = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::GetRelativePos");
    VECTOR3 other;
    // GlobalPositionOf fills in other only when it succeeds, so the subtraction must not be
    // reached after a failure; pos then stays zero.
    if (!self || !sim::GlobalPositionOf(ref, &other, "VESSEL::GetRelativePos")) return;
    // The vector runs from the reference to the vessel: with the vessel at x = 7000 and the
    // reference at x = 1000, pos.x is 6000.
    pos = sim::Sub(sim::GlobalPosition(self->state), other);
}

OBJHANDLE VESSEL::GetEquPos(double& lng, double& lat, double& rad) const {
    HOST_CALL("VESSEL::GetEquPos");
    lng = lat = rad = 0.0;
    VesselRecord* self = Self(this, "VESSEL::GetEquPos");
    if (!self) return nullptr;
    const sim::VesselState& state = self->state;
    OBJHANDLE body = state.body ? state.body->handle : nullptr;
    // A landed vessel counts as being on the surface, so its distance from the centre is the
    // body's radius. Without a body the radius is 0 and the returned handle is null.
    if (state.landed) {
        lng = state.lng;
        lat = state.lat;
        rad = state.body ? state.body->radius : 0.0;
        return body;
    }
    sim::EquatorialFromPoint(sim::BodyPosition(state), &lng, &lat, &rad);
    return body;
}

void VESSEL::GetRotationMatrix(MATRIX3& R) const {
    HOST_CALL("VESSEL::GetRotationMatrix");
    // The fallback is the identity, not zeros, so a caller that multiplies by the result still has
    // a proper rotation.
    R = sim::Identity();
    VesselRecord* self = Self(this, "VESSEL::GetRotationMatrix");
    if (self) R = sim::Rotation(self->state);
}

// Free flight: the matrix is the new orientation. Landed: the vessel stays
// upright on the ground; only the heading of the matrix's z axis is taken.
void VESSEL::SetRotationMatrix(const MATRIX3& R) const {
    HOST_CALL("VESSEL::SetRotationMatrix");
    VesselRecord* self = Self(this, "VESSEL::SetRotationMatrix");
    if (!self) return;
    // Changes are made on a copy, so a refused matrix leaves the running state exactly as it was.
    sim::VesselState next = self->state;
    if (next.landed) {
        // The transpose of the body's turn undoes that turn, taking the matrix from global axes to
        // the body's own, in which the stored longitude and latitude are given. If R equals the
        // turn, the product is the identity.
        const MATRIX3 toBody = next.body ? sim::Transpose(next.body->turn) : sim::Identity();
        next.heading = sim::HeadingOf(sim::Multiply(toBody, R), next.lng, next.lat);
    } else {
        next.rotation = R;
    }
    if (sim::WithinWorld(next)) self->state = next; // a matrix of non-finite numbers is not taken
}

void VESSEL::GetAngularVel(VECTOR3& omega) const {
    HOST_CALL("VESSEL::GetAngularVel");
    omega = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::GetAngularVel");
    if (self) omega = self->state.vrot;
}

void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
    HOST_CALL("VESSEL::Local2Rel");
    rel = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::Local2Rel");
    if (!self) return;
    // The local point is first rotated into global axes, then moved by the vessel's position
    // relative to its body. With no rotation and the vessel at (10, 0, 0), local (0, 0, 2) becomes
    // (10, 0, 2).
    rel = sim::Add(sim::RelativePosition(self->state), sim::Apply(sim::Rotation(self->state), local));
}

void VESSEL::GlobalRot(const VECTOR3& local, VECTOR3& global) const {
    HOST_CALL("VESSEL::GlobalRot");
    global = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::GlobalRot");
    // Rotation alone, with no position added: this is for directions, whereas Local2Rel is for
    // points.
    if (self) global = sim::Apply(sim::Rotation(self->state), local);
}

void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const {
    HOST_CALL("VESSEL::Global2Local");
    const VECTOR3 g = global; // global and local may be one vector
    local = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::Global2Local");
    if (!self) return;
    // The inverse order of a local-to-global conversion: the position is taken off first, then the
    // transpose undoes the rotation. With no rotation and the vessel at (100, 0, 0), the global
    // point (105, 0, 0) becomes (5, 0, 0).
    local = sim::ApplyTransposed(sim::Rotation(self->state), sim::Sub(g, sim::GlobalPosition(self->state)));
}

// ---- Docking ------------------------------------------------------------------------

UINT VESSEL::DockCount() const {
    HOST_CALL("VESSEL::DockCount");
    VesselRecord* self = Self(this, "VESSEL::DockCount");
    return self ? static_cast<UINT>(self->docks.size()) : 0;
}

DOCKHANDLE VESSEL::GetDockHandle(UINT port) const {
    HOST_CALL("VESSEL::GetDockHandle");
    VesselRecord* self = Self(this, "VESSEL::GetDockHandle");
    // Ports count from 0, so with two ports 0 and 1 are answered. The type is unsigned, so a -1
    // passed in becomes a huge number and is refused by the same test.
    if (!self || port >= self->docks.size()) return nullptr;
    return self->docks[port];
}

// Answered by the host's machine code at 0x004217E0: it reads the mate
// handle at offset 0x48 of the dock record. A plug-in may have patched it,
// and then its code answers every query, a null or unknown dock handle too
// (a vessel without ports asks with null). Only the host's own code, which
// would read address 0x48, is spared those.
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE dock) const {
    HOST_CALL("VESSEL::GetDockStatus");
    if (!Self(this, "VESSEL::GetDockStatus")) return nullptr;
    // The null test comes first so that FindDock is not asked about a null handle, which is an
    // ordinary question here.
    const bool known = dock && sim::FindDock(dock, "VESSEL::GetDockStatus");
    // Only the pair of an unknown handle and the host's own code stops here. A known handle goes
    // on in either case, and an unknown one goes on when the code has been patched.
    if (!known && sim::platform::DockStatusCodeIsHosts()) return nullptr;
    sim::CallScope scope; // a patch may call module code
    // Counted as module code: a patch's, or the host's own few instructions.
    sim::CodeSide side(true);
    return sim::platform::CallDockStatusCode(sim::Host::kDockStatusAddress, this, dock);
}

void VESSEL::SetDockParams(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) const {
    HOST_CALL("VESSEL::SetDockParams");
    VesselRecord* self = Self(this, "VESSEL::SetDockParams");
    if (!self) return;
    // Sets the first port only, making it if the vessel has none yet. Calling this again changes
    // that same port and never adds a second.
    sim::DockRecord* dock = self->docks.empty() ? sim::NewDock(self) : self->docks[0];
    dock->pos = pos;
    dock->dir = dir;
    dock->rot = rot;
}

// ---- Attachments --------------------------------------------------------------------

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toParent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                          const char* id, bool loose) const {
    HOST_CALL("VESSEL::CreateAttachment");
    VesselRecord* self = Self(this, "VESSEL::CreateAttachment");
    if (!self) return nullptr;
    sim::AttachmentRecord* attachment = sim::NewAttachment(self);
    attachment->toParent = toParent;
    attachment->loose = loose;
    // One byte is held back for the terminator: were the field 9 bytes long, an id of 12 letters
    // would keep its first 8. A null id is stored as an empty one.
    size_t length = id ? strnlen(id, sizeof attachment->id - 1) : 0; // cut, always terminated
    // memcpy must not be given a null pointer even for a length of 0, hence the empty string in
    // its place.
    std::memcpy(attachment->id, id ? id : "", length);
    attachment->id[length] = '\0';
    attachment->pos = pos;
    attachment->dir = dir;
    attachment->rot = rot;
    // Joins the list of its own direction, at the index GetAttachmentHandle will answer to. Points
    // created towards the parent, towards a child and towards the parent again get the indices 0,
    // 0 and 1.
    List(self, toParent).push_back(attachment);
    return attachment;
}

void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE handle, const VECTOR3& pos, const VECTOR3& dir,
                                 const VECTOR3& rot) const {
    HOST_CALL("VESSEL::SetAttachmentParams");
    VesselRecord* self = Self(this, "VESSEL::SetAttachmentParams");
    // The point is looked up only when the vessel is known, since ownership is judged against that
    // record. A point of another vessel is left unchanged.
    sim::AttachmentRecord* attachment = self ? OwnAttachment(self, handle, "VESSEL::SetAttachmentParams") : nullptr;
    if (!attachment) return;
    attachment->pos = pos;
    attachment->dir = dir;
    attachment->rot = rot;
}

void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE handle, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    HOST_CALL("VESSEL::GetAttachmentParams");
    // Zeroed ahead of both lookups, so the three outputs are defined whichever of them fails.
    pos = dir = rot = {0, 0, 0};
    VesselRecord* self = Self(this, "VESSEL::GetAttachmentParams");
    sim::AttachmentRecord* attachment = self ? OwnAttachment(self, handle, "VESSEL::GetAttachmentParams") : nullptr;
    if (!attachment) return;
    pos = attachment->pos;
    dir = attachment->dir;
    rot = attachment->rot;
}

DWORD VESSEL::AttachmentCount(bool toParent) const {
    HOST_CALL("VESSEL::AttachmentCount");
    VesselRecord* self = Self(this, "VESSEL::AttachmentCount");
    return self ? static_cast<DWORD>(List(self, toParent).size()) : 0;
}

ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toParent, DWORD index) const {
    HOST_CALL("VESSEL::GetAttachmentHandle");
    VesselRecord* self = Self(this, "VESSEL::GetAttachmentHandle");
    // The index runs within the chosen direction only, so the limit is AttachmentCount for the
    // same toParent.
    if (!self || index >= List(self, toParent).size()) return nullptr;
    return List(self, toParent)[index];
}

const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE handle) const {
    HOST_CALL("VESSEL::GetAttachmentId");
    VesselRecord* self = Self(this, "VESSEL::GetAttachmentId");
    sim::AttachmentRecord* attachment = self ? OwnAttachment(self, handle, "VESSEL::GetAttachmentId") : nullptr;
    // The text lies in the attachment's record and is not copied; failure gives an empty string
    // rather than null.
    return attachment ? attachment->id : "";
}

// ---- Physical set-up ------------------------------------------------------------------

void VESSEL::SetSize(double size) const {
    HOST_CALL("VESSEL::SetSize");
    VesselRecord* self = Self(this, "VESSEL::SetSize");
    // The setters are const because the values live in the host's record, not in the interface
    // object the module holds.
    if (self) self->size = size;
}

void VESSEL::SetEmptyMass(double mass) const {
    HOST_CALL("VESSEL::SetEmptyMass");
    VesselRecord* self = Self(this, "VESSEL::SetEmptyMass");
    if (self) self->emptyMass = mass;
}

void VESSEL::SetCameraOffset(const VECTOR3& offset) const {
    HOST_CALL("VESSEL::SetCameraOffset");
    VesselRecord* self = Self(this, "VESSEL::SetCameraOffset");
    if (self) self->cameraOffset = offset;
}

void VESSEL::SetTouchdownPoints(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c) const {
    HOST_CALL("VESSEL::SetTouchdownPoints");
    VesselRecord* self = Self(this, "VESSEL::SetTouchdownPoints");
    if (!self) return;
    self->touchdown[0] = a;
    self->touchdown[1] = b;
    self->touchdown[2] = c;
}

// ---- Scenario -------------------------------------------------------------------------

// Takes the host's own lines into the state being loaded; its default lines
// that it does not interpret are kept and written back by SaveDefaultState.
void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    HOST_CALL("VESSEL::ParseScenarioLineEx");
    if (!Self(this, "VESSEL::ParseScenarioLineEx")) return;
    // The status pointer is only a token to look up, live while the load callback runs. Lines
    // gathered through it do not touch the vessel's record here; they become a state once
    // ApplyStateLines is run on them.
    sim::StateLines* lines = sim::FindStateLines(status, "VESSEL::ParseScenarioLineEx");
    if (!lines || !line) return;
    std::string what;
    // ParseStateLine must go first: lines it takes are written again from the state, so keeping
    // them as text too would double them in a save. Repeated default lines are all kept, in the
    // order they came.
    if (sim::ParseStateLine(line, lines, &what) == sim::LineKind::kModule && sim::IsKeptDefaultLine(line))
        lines->kept.push_back(sim::TrimBlanks(line));
}

void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    HOST_CALL("VESSEL::SaveDefaultState");
    VesselRecord* self = Self(this, "VESSEL::SaveDefaultState");
    // The writer is live only while a save callback runs, so this call has an effect only from
    // inside one, as in clbkSaveState below.
    sim::ScenarioWriter* writer = self ? sim::FindWriter(scn, "VESSEL::SaveDefaultState") : nullptr;
    if (writer) sim::WriteDefaultState(*self, writer);
}

// ---- VESSEL2 ------------------------------------------------------------------------------
// The host's defaults of every callback. Each counts as a host call under
// its own name (sim/world/Callbacks.h), so what a vtable slot reached can be told.

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) { version = 1; }

void VESSEL2::clbkSetClassCaps(FILEHANDLE) { sim::CountDefaultCallback(sim::kClbkSetClassCaps); }

// A class that overrides this and still wants the host's lines in its block has to call
// SaveDefaultState itself.
void VESSEL2::clbkSaveState(FILEHANDLE scn) {
    sim::CountDefaultCallback(sim::kClbkSaveState);
    SaveDefaultState(scn);
}

// Reads the block to its end and offers every line to the host's parser. An overriding class has
// the same duty: it takes its own lines and passes the others to ParseScenarioLineEx, or the
// host's state lines do not reach the gathered state.
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    sim::CountDefaultCallback(sim::kClbkLoadStateEx);
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line))
        ParseScenarioLineEx(line, status);
}

// This and the one-line defaults after it do nothing but count themselves; their parameters are
// unnamed because none is read.
void VESSEL2::clbkSetStateEx(const void*) { sim::CountDefaultCallback(sim::kClbkSetStateEx); }
void VESSEL2::clbkPostCreation() { sim::CountDefaultCallback(sim::kClbkPostCreation); }
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) { sim::CountDefaultCallback(sim::kClbkFocusChanged); }
void VESSEL2::clbkPreStep(double, double, double) { sim::CountDefaultCallback(sim::kClbkPreStep); }
void VESSEL2::clbkPostStep(double, double, double) { sim::CountDefaultCallback(sim::kClbkPostStep); }

bool VESSEL2::clbkPlaybackEvent(double, double, const char*, const char*) {
    sim::CountDefaultCallback(sim::kClbkPlaybackEvent);
    return false;
}

void VESSEL2::clbkVisualCreated(VISHANDLE, int) { sim::CountDefaultCallback(sim::kClbkVisualCreated); }
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) { sim::CountDefaultCallback(sim::kClbkVisualDestroyed); }

void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) {
    sim::CountDefaultCallback(sim::kClbkDrawHUD);
    const char* name = GetName();
    // Relies on GetName never giving null, since strlen runs on the result. TextOutA takes an
    // explicit length, so an empty name draws nothing.
    GATE_GDI(TextOutA)(hDC, 0, 0, name, static_cast<int>(std::strlen(name)));
}

void VESSEL2::clbkRCSMode(int) { sim::CountDefaultCallback(sim::kClbkRCSMode); }
void VESSEL2::clbkADCtrlMode(DWORD) { sim::CountDefaultCallback(sim::kClbkADCtrlMode); }
void VESSEL2::clbkHUDMode(int) { sim::CountDefaultCallback(sim::kClbkHUDMode); }
void VESSEL2::clbkMFDMode(int, int) { sim::CountDefaultCallback(sim::kClbkMFDMode); }
void VESSEL2::clbkNavMode(int, bool) { sim::CountDefaultCallback(sim::kClbkNavMode); }
void VESSEL2::clbkDockEvent(int, OBJHANDLE) { sim::CountDefaultCallback(sim::kClbkDockEvent); }
void VESSEL2::clbkAnimate(double) { sim::CountDefaultCallback(sim::kClbkAnimate); }

// The key state is neither read nor changed, and 0 reports that nothing was consumed.
int VESSEL2::clbkConsumeDirectKey(char*) {
    sim::CountDefaultCallback(sim::kClbkConsumeDirectKey);
    return 0;
}

int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) {
    sim::CountDefaultCallback(sim::kClbkConsumeBufferedKey);
    return 0;
}

bool VESSEL2::clbkLoadGenericCockpit() {
    sim::CountDefaultCallback(sim::kClbkLoadGenericCockpit);
    return false;
}

// No panel is set up here whatever the number asked for, so a class with panels has to override
// this.
bool VESSEL2::clbkLoadPanel(int) {
    sim::CountDefaultCallback(sim::kClbkLoadPanel);
    return false;
}

bool VESSEL2::clbkPanelMouseEvent(int, int, int, int) {
    sim::CountDefaultCallback(sim::kClbkPanelMouseEvent);
    return false;
}

bool VESSEL2::clbkPanelRedrawEvent(int, int, SURFHANDLE) {
    sim::CountDefaultCallback(sim::kClbkPanelRedrawEvent);
    return false;
}

bool VESSEL2::clbkLoadVC(int) {
    sim::CountDefaultCallback(sim::kClbkLoadVC);
    return false;
}

// The vector is passed by reference but left as the caller set it.
bool VESSEL2::clbkVCMouseEvent(int, int, VECTOR3&) {
    sim::CountDefaultCallback(sim::kClbkVCMouseEvent);
    return false;
}

// The surface is not drawn on, and false goes with that.
bool VESSEL2::clbkVCRedrawEvent(int, int, SURFHANDLE) {
    sim::CountDefaultCallback(sim::kClbkVCRedrawEvent);
    return false;
}
