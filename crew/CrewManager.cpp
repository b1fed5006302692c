// The crew manager: configuration, roster and the plain stores and lookups
// that complete the library. Scenario lines, EVA and intake live apart.
#include "crew/CrewManager.h"

#include <string.h>

namespace {

constexpr const char* kDefaultSuitMesh = "Kovi\\KOVi";
const char kNoText[] = "";

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The record the next Init takes: the one at nextLinkIndex while it is free,
// else, once all are handed out, one that is free again: its InitLink failed
// or its vessel no longer exists; -1 when every record belongs to a live
// vessel. A record is held once its InitLink succeeded (it has a vessel interface).
int ChooseLinkRecord() {
    if (!AirlockLinkTable[nextLinkIndex].vessel) return nextLinkIndex;
    for (int i = 0; i < kAirlockLinkCount; ++i) {
        const AirlockLink& link = AirlockLinkTable[i];
        if (!link.vessel || !VesselExists(link.vesselHandle)) return i;
    }
    return -1;
}

void AddToEmptyMass(OBJHANDLE vessel, double kilograms) {
    if (!vessel) return;
    oapiSetEmptyMass(vessel, oapiGetEmptyMass(vessel) + kilograms);
}

// A ship refused a link record still shows docked ships why nothing moves:
// a "Kovi" point with the airlock closed and kNoLinkRecordSeats seats.
void PublishNoLinkRecord(OBJHANDLE vessel, int initRefusal) {
    VESSEL* own = vessel && initRefusal == kInitNoFreeLink ? oapiGetVesselInterface(vessel) : nullptr;
    if (!own) return;
    const VECTOR3 zero = {0, 0, 0};
    const VECTOR3 rot = {0, 0, (double)kNoLinkRecordSeats}; // airlock closed, no seat
    own->CreateAttachment(false, zero, zero, rot, "Kovi", false);
}

} // namespace

// ---- Configuration ------------------------------------------------------

int CrewManager::Init(OBJHANDLE vessel) {
    if (!vessel) return -1;
    int index = ChooseLinkRecord();
    if (index < 0) {
        initRefusal = kInitNoFreeLink; // the E key tells the user why nothing works
        vesselHandle = vessel;         // to publish the refusal to docked ships
        return kInitNoFreeLink;
    }
    // A failed Init keeps linkIndex: a manager set up before stays on its own record.
    int linked = AirlockLinkTable[index].InitLink(vessel);
    if (linked != 1) return linked;

    memset(static_cast<void*>(this), 0, sizeof *this);
    maxSeats = 8;
    scenarioLineCount = -1;
    weightUpdatesMass = 1;
    airlockOpen = 1;
    crewRecordSetting = 100;
    CopyCrewText(suitMesh, sizeof suitMesh, kDefaultSuitMesh, kSuitMeshChars);
    evaPosition = VECTOR3{0, 0, 3};
    ejectVelocity = VECTOR3{0, 2, 0};
    vesselHandle = vessel;
    linkIndex = index;
    AirlockLinkTable[index].owner = this;
    state = kCrewInitDone;
    if (index == nextLinkIndex && nextLinkIndex < kAirlockLinkCount - 1) ++nextLinkIndex;
    return 1;
}

int CrewManager::DefineAirlock(int flag, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    if (!Initialised()) {
        PublishNoLinkRecord(vesselHandle, initRefusal);
        return 0;
    }
    AirlockLink& link = Link();
    if (link.DefineAirlockShape(flag, xMin, xMax, yMin, yMax, zMin, zMax) != 1) return 0;
    state |= kCrewAirlockDefined;
    airlockOpen = flag;
    link.SetFreeSeats(maxSeats - count);
    link.SetDeleteOnEntry(0);
    return 1;
}

int CrewManager::SetEvaPlacement(const VECTOR3& position, const VECTOR3& rotation) {
    if (!Ready()) return 0;
    evaPosition = position;
    evaRotation = rotation;
    return 1;
}

int CrewManager::SetMaxSeats(int seats) {
    if (!Ready() || seats < 1 || seats > kMaxCrew || seats < count) return 0;
    maxSeats = seats;
    Link().SetFreeSeats(maxSeats - count);
    Link().SetAuxValue(0);
    return 1;
}

// ---- Roster ---------------------------------------------------------------

int CrewManager::FindMember(const char* name) const {
    if (!Ready() || !name || strlen(name) > (size_t)kMaxNameArgument || count < 1) return -1;
    for (int i = 0; i < count; ++i) {
        if (EqualsIgnoreCase(roster[i].name, name)) return i;
    }
    return -1;
}

const CrewMember* CrewManager::MemberAt(int slot) const {
    if (!Ready() || slot < 0 || slot >= count) return nullptr;
    return &roster[slot];
}

int CrewManager::GetCrewCount() const { return Ready() ? count : 0; }

const char* CrewManager::GetNameBySlot(int slot) const {
    const CrewMember* member = MemberAt(slot);
    return member ? member->name : kNoText;
}

int CrewManager::GetAgeBySlot(int slot) const {
    const CrewMember* member = MemberAt(slot);
    return member ? member->age : -1;
}

const char* CrewManager::GetMiscIdBySlot(int slot) const {
    const CrewMember* member = MemberAt(slot);
    return member ? member->miscId : kNoText;
}

int CrewManager::GetAgeByName(const char* name) const {
    int i = FindMember(name);
    return i < 0 ? -1 : roster[i].age;
}

const char* CrewManager::GetMiscIdByName(const char* name) const {
    if (!name || !Ready()) return nullptr;
    int i = FindMember(name);
    return i < 0 ? kNoText : roster[i].miscId;
}

int CrewManager::AddMember(const char* name, int age, int pulse, int weight, const char* miscId) {
    if (!Ready() || count >= maxSeats || count >= kMaxCrew || !name) return 0;
    CrewMember& member = roster[count];
    memset(&member, 0, sizeof member);
    // An empty name becomes one space: a crew line without a name is refused on load.
    CopyCrewText(member.name, sizeof member.name, name[0] != '\0' ? name : " ", kCrewNameChars);
    SanitizeCrewName(member.name);
    // The misc id as a crew line reads it back: ended at a '-', cleaned.
    CopyUntilDash(member.miscId, sizeof member.miscId, miscId, kCrewMiscIdChars);
    CleanMiscId(member.miscId);
    member.age = Clamp(age, kMinAge, kMaxAge);
    member.pulse = Clamp(pulse, kMinPulse, kMaxPulse);
    member.weight = (double)Clamp(weight, kMinWeight, kMaxWeight);
    ++count;
    totalWeight += member.weight;
    if (weightUpdatesMass == 1) AddToEmptyMass(vesselHandle, member.weight);
    Link().SetFreeSeats(maxSeats - count);
    Link().SetAuxValue(0);
    return 1;
}

int CrewManager::RemoveMember(const char* name) {
    int i = FindMember(name);
    if (i < 0) return 0;
    double weight = roster[i].weight;
    totalWeight -= weight;
    if (weightUpdatesMass == 1) AddToEmptyMass(vesselHandle, -weight);
    if (i != count - 1) roster[i] = roster[count - 1];
    memset(&roster[count - 1], 0, sizeof roster[count - 1]);
    --count;
    Link().SetFreeSeats(maxSeats - count);
    Link().SetAuxValue(0);
    return 1;
}

// ---- The rest of the library -------------------------------------------------

int CrewManager::SetTransferDock(int port) {
    if (!Ready()) return 0;
    Link().dockPort = port;
    return 1;
}

int CrewManager::SetCrewRecordSetting(int value) {
    if (!Ready()) return 0;
    crewRecordSetting = value;
    return 1;
}

int CrewManager::SetSuitMesh(const char* mesh) {
    if (!mesh || !Ready()) return 0;
    CopyCrewText(suitMesh, sizeof suitMesh, mesh, kSuitMeshChars);
    return 1;
}

int CrewManager::SetAirlockDoor(int doorState) {
    if (!Ready()) return -1;
    Link().SetAirlockState(doorState);
    airlockOpen = Link().GetAirlockState();
    return 1;
}

int CrewManager::GetAirlockDoor() {
    if (!Ready()) return -1;
    airlockOpen = Link().GetAirlockState();
    return airlockOpen;
}

int CrewManager::SetWeightUpdatesMass(int value) {
    if (!Ready() || count > 0) return 0;
    weightUpdatesMass = value;
    return 1;
}

int CrewManager::SetEjectPlacement(const VECTOR3& position, const VECTOR3& rotation, const VECTOR3& velocity) {
    if (!Ready()) return 0;
    ejectPosition = position;
    ejectRotation = rotation;
    ejectVelocity = velocity;
    return 1;
}

int CrewManager::GetPulseBySlot(int slot) const {
    const CrewMember* member = MemberAt(slot);
    return member ? member->pulse : -1;
}

int CrewManager::SetPulseBySlot(int slot, int pulse) {
    if (!MemberAt(slot)) return -1;
    roster[slot].pulse = Clamp(pulse, kMinPulse, kMaxSetPulse);
    return 1;
}

int CrewManager::GetWeightBySlot(int slot) const {
    const CrewMember* member = MemberAt(slot);
    return member ? (int)member->weight : -1;
}

int CrewManager::GetPulseByName(const char* name) const {
    int i = FindMember(name);
    return i < 0 ? -1 : roster[i].pulse;
}

int CrewManager::SetPulseByName(const char* name, int pulse) {
    int i = FindMember(name);
    if (i < 0) return -1;
    roster[i].pulse = Clamp(pulse, kMinPulse, kMaxSetPulse);
    return 1;
}

int CrewManager::GetWeightByName(const char* name) const {
    int i = FindMember(name);
    return i < 0 ? -1 : (int)roster[i].weight;
}

const char* CrewManager::GetLastEvaVesselName() const { return Ready() ? lastEvaVesselName : kNoText; }

OBJHANDLE CrewManager::FindLastEvaVessel() {
    lastEvaVessel = Ready() ? oapiGetObjectByName(lastEvaVesselName) : nullptr;
    return lastEvaVessel;
}
