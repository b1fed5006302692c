// The host's plain functions (oapi...), as modules call them. Every handle is
// looked up first; a stale or foreign one is reported and answered as for
// nothing.
#include "sim/platform/HostCalls.h"
#include "sim/platform/Trace.h"
#include "sim/world/Frames.h"
#include "sim/world/Scenario.h"
#include "sim/world/Callbacks.h"
#include "sim/world/World.h"

#include <algorithm>
#include <cstring>

using sim::TheWorld;
using sim::VesselRecord;

namespace {

// The state a VESSELSTATUS describes. Landed: at the surface point below
// rpos, with the heading of arot's z axis; free flight: as given.
sim::VesselState StateFromStatus(sim::Planet* body, const VESSELSTATUS& status) {
    sim::VesselState state;
    state.body = body;
    // Carried over in both cases; the landed branch takes no other motion from the status, since a
    // landed vessel's velocity follows from its body's spin.
    state.vrot = status.vrot;
    const MATRIX3 rotation = sim::RotationFromAngles(status.arot);
    if (status.status == 1) {
        double radius = 0.0;
        state.landed = true;
        const MATRIX3 toBody = sim::Transpose(body->turn); // the ground below, as the body has turned
        // The radius found here is dropped: a landed vessel's height comes from its touchdown
        // points, which SettleOnGround turns into an elevation later.
        sim::EquatorialFromPoint(sim::Apply(toBody, status.rpos), &state.lng, &state.lat, &radius);
        // Of the attitude only the heading survives. BodyRotation rebuilds the axes from
        // longitude, latitude and heading, so any pitch or bank in arot is lost.
        state.heading = sim::HeadingOf(sim::Multiply(toBody, rotation), state.lng, state.lat);
    } else {
        state.rpos = status.rpos;
        state.rvel = status.rvel;
        state.rotation = rotation;
    }
    return state;
}

// xorshift64*: small, fast, and the same sequence for the same seed.
uint64_t NextRandom(uint64_t* state) {
    // The state must not be zero: shifts and xors of zero give zero, and every later number would
    // be zero too.
    uint64_t x = *state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *state = x;
    // The product is only the answer; the state kept for the next call is the unmultiplied x.
    return x * 2685821657736338717ull;
}

} // namespace

DWORD oapiGetVesselCount() {
    HOST_CALL("oapiGetVesselCount");
    return static_cast<DWORD>(TheWorld().vessels.size());
}

OBJHANDLE oapiGetVesselByIndex(int index) {
    HOST_CALL("oapiGetVesselByIndex");
    // Runs parallel to the vessel list. DeleteVessel erases from both at once, so indices above a
    // deleted vessel move down: after index 0 goes, the old index 1 answers to 0.
    const auto& handles = TheWorld().vesselHandles;
    if (index < 0 || static_cast<size_t>(index) >= handles.size()) {
        sim::ReportBadIndex("oapiGetVesselByIndex", index, handles.size());
        return nullptr;
    }
    return handles[static_cast<size_t>(index)];
}

VESSEL* oapiGetVesselInterface(OBJHANDLE vessel) {
    HOST_CALL("oapiGetVesselInterface");
    const sim::HandleSlot* slot = sim::Checked(sim::SlotOf(vessel), vessel, "oapiGetVesselInterface");
    // The slot's object is an untyped pointer, so its kind has to be checked before the cast.
    if (!slot || slot->kind != sim::ObjectKind::kVessel) return nullptr; // a planet or a base
    return static_cast<VesselRecord*>(slot->object)->iface;
}

OBJHANDLE oapiGetObjectByName(char* name) {
    HOST_CALL("oapiGetObjectByName");
    if (!name) return nullptr;
    // The order decides between equal names: a vessel hides a base, and a base hides a planet.
    if (VesselRecord* vessel = sim::VesselByName(name)) return vessel->handle;
    if (sim::Base* base = sim::BaseByName(name)) return base->handle;
    if (sim::Planet* planet = sim::PlanetByName(name)) return planet->handle;
    return nullptr;
}

void oapiGetObjectName(OBJHANDLE object, char* name, int size) {
    HOST_CALL("oapiGetObjectName");
    if (!name || size <= 0) return;
    // Emptied before the lookup, so a null or stale handle leaves an empty string and not the
    // caller's old text.
    name[0] = '\0';
    if (!object) return;
    const std::string* text = sim::ObjectNameText(object, "oapiGetObjectName");
    if (!text) return;
    // With a size of 8, at most 7 characters are copied and the terminator lands at index 7 or
    // before.
    size_t length = std::min(text->size(), static_cast<size_t>(size) - 1); // cut, always terminated
    std::memcpy(name, text->data(), length);
    name[length] = '\0';
}

void oapiGetGlobalPos(OBJHANDLE object, VECTOR3* pos) {
    HOST_CALL("oapiGetGlobalPos");
    VECTOR3 position;
    // Sets the position to zero before it looks the handle up, so a null or stale handle yields
    // the origin.
    sim::GlobalPositionOf(object, &position, "oapiGetGlobalPos");
    if (pos) *pos = position;
}

OBJHANDLE oapiCreateVessel(const char* name, const char* className, const VESSELSTATUS& status) {
    HOST_CALL("oapiCreateVessel");
    if (!TheWorld().running || !name) return nullptr;
    sim::Planet* body = sim::FindPlanet(status.rbody, "oapiCreateVessel");
    if (!body) return nullptr;
    const sim::VesselState state = StateFromStatus(body, status);
    // Checked before anything is created, so a refusal leaves no vessel, handle or name to undo.
    if (!sim::WithinWorld(state)) {
        sim::TraceEvent(std::string("vessel refused ") + name + ": its state is not finite or beyond the world");
        return nullptr;
    }
    sim::CallScope scope;
    std::string why;
    // An empty class name counts as none and gives the host's plain vessel with its one dock.
    bool hasClass = className && className[0];
    VesselRecord* vessel = sim::CreateVesselObject(name, hasClass ? className : "", hasClass, &why);
    if (!vessel) {
        sim::TraceEvent(std::string("vessel refused ") + name + ": " + why);
        return nullptr;
    }
    // Copied now because the callback below may delete the vessel, and the caller still gets the
    // handle it had.
    OBJHANDLE handle = vessel->handle;
    // The class's own callbacks may already have deleted it during creation; the handle returned
    // is then stale.
    if (vessel->deleted) return handle;
    // Replaces the default state, which is what ovcInit and ClbkSetClassCaps saw; ClbkPostCreation
    // is the first of these callbacks to see the requested one.
    vessel->state = state;
    // Needs both the new state and the touchdown points as creation left them: a lowest point at y
    // = -2.5 gives an elevation of 2.5. In free flight it does nothing.
    sim::SettleOnGround(vessel);
    sim::CodeSide side(vessel->module != nullptr); // the module's code, though inside a host call
    sim::ClbkPostCreation(vessel->iface);
    return handle;
}

bool oapiDeleteVessel(OBJHANDLE vessel, OBJHANDLE alternativeCameraTarget) {
    HOST_CALL("oapiDeleteVessel");
    VesselRecord* record = sim::FindVesselRecord(vessel, "oapiDeleteVessel");
    if (!record) return false;
    // The handle goes stale at once, but the object is destroyed only at call depth zero, so a
    // module can delete a vessel whose code is still running.
    sim::DeleteVessel(record, alternativeCameraTarget);
    return true;
}

OBJHANDLE oapiGetFocusObject() {
    HOST_CALL("oapiGetFocusObject");
    return TheWorld().focus;
}

OBJHANDLE oapiSetFocusObject(OBJHANDLE vessel) {
    HOST_CALL("oapiSetFocusObject");
    VesselRecord* record = sim::FindVesselRecord(vessel, "oapiSetFocusObject");
    if (!record) return nullptr;
    // Read before SetFocus overwrites it. A null answer can mean a refused handle or that nothing
    // had the focus.
    OBJHANDLE previous = TheWorld().focus;
    sim::SetFocus(vessel);
    return previous;
}

double oapiGetEmptyMass(OBJHANDLE vessel) {
    HOST_CALL("oapiGetEmptyMass");
    VesselRecord* record = sim::FindVesselRecord(vessel, "oapiGetEmptyMass");
    return record ? record->emptyMass : 0.0;
}

void oapiSetEmptyMass(OBJHANDLE vessel, double mass) {
    HOST_CALL("oapiSetEmptyMass");
    VesselRecord* record = sim::FindVesselRecord(vessel, "oapiSetEmptyMass");
    if (record) record->emptyMass = mass;
}

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    HOST_CALL("oapiReadScenario_nextline");
    sim::ScenarioReader* reader = sim::FindReader(scn, "oapiReadScenario_nextline");
    if (!reader || reader->next >= reader->lines->size()) return false;
    // A copy, so a module that writes through the pointer leaves the scenario's lines intact. The
    // next call on this reader overwrites it.
    reader->current = (*reader->lines)[reader->next++];
    line = &reader->current[0];
    return true;
}

void oapiWriteScenario_string(FILEHANDLE scn, char* key, char* value) {
    HOST_CALL("oapiWriteScenario_string");
    sim::ScenarioWriter* writer = sim::FindWriter(scn, "oapiWriteScenario_string");
    if (!writer || !key) return;
    sim::WriteLine(writer, key, value ? value : "");
}

DWORD oapiGetBaseCount(OBJHANDLE planet) {
    HOST_CALL("oapiGetBaseCount");
    sim::Planet* body = sim::FindPlanet(planet, "oapiGetBaseCount");
    return body ? static_cast<DWORD>(body->bases.size()) : 0;
}

OBJHANDLE oapiGetBaseByIndex(OBJHANDLE planet, int index) {
    HOST_CALL("oapiGetBaseByIndex");
    sim::Planet* body = sim::FindPlanet(planet, "oapiGetBaseByIndex");
    // Unlike oapiGetVesselByIndex, an index out of range is answered with null and no bad-index
    // report.
    if (!body || index < 0 || static_cast<size_t>(index) >= body->bases.size()) return nullptr;
    return body->bases[static_cast<size_t>(index)]->handle;
}

DWORD oapiGetBasePadCount(OBJHANDLE base) {
    HOST_CALL("oapiGetBasePadCount");
    sim::Base* record = sim::FindBase(base, "oapiGetBasePadCount");
    return record ? static_cast<DWORD>(record->pads.size()) : 0;
}

bool oapiGetBasePadEquPos(OBJHANDLE base, DWORD pad, double* lng, double* lat, double* rad) {
    HOST_CALL("oapiGetBasePadEquPos");
    sim::Base* record = sim::FindBase(base, "oapiGetBasePadEquPos");
    if (!record || pad >= record->pads.size()) return false;
    // Each output is optional, and none is touched when the call returns false. The angles are in
    // the body's own axes, so they do not change as it turns.
    if (lng) *lng = record->pads[pad].lng;
    if (lat) *lat = record->pads[pad].lat;
    if (rad) *rad = record->planet->radius;
    return true;
}

double oapiGetSimTime() {
    HOST_CALL("oapiGetSimTime");
    // Without the clock offset: SetWorldDate changes the date but not this time.
    return TheWorld().simTime;
}

double oapiGetSimStep() {
    HOST_CALL("oapiGetSimStep");
    return TheWorld().simStep;
}

double oapiRand() {
    HOST_CALL("oapiRand");
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // runs from 0 to just below 1; a shifted value of 2^52 gives 0.5.
    return static_cast<double>(NextRandom(&TheWorld().randState) >> 11) * (1.0 / 9007199254740992.0);
}
