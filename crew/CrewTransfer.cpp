// People leaving a vessel: the exchange record, EVA vessels beside the ship,
// transfer carriers inside a docked ship's airlock, and the crew manager's
// EVA, transfer and eject operations built on them.
#include "crew/CrewTransfer.h"
#include "host/HostFiles.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

typedef char VesselName[kCrewVesselNameSize];

const VECTOR3 kZero = {0, 0, 0};

// ---- Exchange record ------------------------------------------------------

// Every field but the suit mesh, which an EVA sets and a transfer leaves as it was.
void FillRecord(CrewTransferRecord& record, const char* name, int age, int pulse, int setting, int weight,
                int ejectFlag) {
    CopyCrewText(record.name, sizeof record.name, name, kRecordTextChars);
    record.age = age;
    record.pulse = pulse;
    record.setting = setting;
    record.weight = weight;
    record.transferMark = 0;
    record.ejectFlag = ejectFlag;
}

// ---- Vessels ----------------------------------------------------------------

// Status for a new crew vessel, copied from `source`: full tank, engines off, free flight.
VESSELSTATUS CrewVesselStatus(const VESSEL& source) {
    VESSELSTATUS status;
    memset(&status, 0, sizeof status);
    source.GetStatus(status);
    status.fuel = 1.0;
    status.eng_main = 0.0;
    status.eng_hovr = 0.0;
    status.status = 0;
    return status;
}

// Creates the crew vessel (spaces in its name become '_') and turns it.
OBJHANDLE CreateCrewVessel(VesselName& name, const VESSELSTATUS& status, const VECTOR3* rotation) {
    ReplaceChar(name, ' ', '_');
    OBJHANDLE vessel = oapiCreateVessel(name, kCrewVesselClass, status);
    if (vessel && rotation) OrientCrewVessel(*rotation, vessel);
    return vessel;
}

// The docked ship's first open "Kovi" airlock, as the centre of its box in
// the docked ship's frame. 1 found; kSpawnNoKoviPoint or kSpawnDockedAirlockClosed.
int FindTargetAirlock(const VESSEL& docked, VECTOR3& centre) {
    DWORD points = docked.AttachmentCount(false);
    if (points == 0) return kSpawnNoKoviPoint;
    bool closedSeen = false;
    for (DWORD i = 0; i < points; ++i) {
        ATTACHMENTHANDLE point = docked.GetAttachmentHandle(false, i);
        const char* id = point ? docked.GetAttachmentId(point) : nullptr;
        if (!id || strcmp(id, kLinkPointId) != 0) continue;
        VECTOR3 pos, dir, rot;
        docked.GetAttachmentParams(point, pos, dir, rot);
        if (rot.x == 0.0) {
            closedSeen = true;
            continue;
        }
        centre = LinkPointBoxCentre(pos, dir);
        return 1;
    }
    return closedSeen ? kSpawnDockedAirlockClosed : kSpawnNoKoviPoint;
}

// The ship docked at the link's transfer port, or null for an EVA.
OBJHANDLE TransferPartner(const AirlockLink& link) {
    if (link.forceEva != 0 || link.vessel->DockCount() == 0) return nullptr;
    DOCKHANDLE dock = link.vessel->GetDockHandle((UINT)link.dockPort);
    return dock ? link.vessel->GetDockStatus(dock) : nullptr;
}

struct Person {
    const char* label;
    int age, setting, pulse, weight;
};

int SpawnCarrier(AirlockLink& link, OBJHANDLE partner, const Person& person, const VECTOR3* rotation) {
    VESSEL* docked = oapiGetVesselInterface(partner);
    if (!docked) return kSpawnNoInterface;
    VECTOR3 centre;
    int found = FindTargetAirlock(*docked, centre);
    if (found != 1) return found;

    const char* shipName = docked->GetName() ? docked->GetName() : "";
    VesselName carrierName;
    if (!BuildCarrierName(shipName, carrierName)) return kSpawnCarrierNameTooLong;
    // The host would refuse a second vessel of that name: a carrier for the same ship still waits.
    if (oapiGetObjectByName(carrierName)) return kSpawnCarrierNameInUse;

    VESSELSTATUS status = CrewVesselStatus(*docked);
    docked->Local2Rel(centre, status.rpos); // velocity stays the docked ship's own
    VesselName recordName;
    snprintf(recordName, sizeof recordName, "%s%s", kEvaPrefix, person.label);
    FillRecord(crewRecordArea, recordName, person.age, person.pulse, person.setting, person.weight, 0);
    crewRecordArea.transferMark = TransferMark(link.vesselHandle);
    // Without its file the carrier would arrive holding nobody.
    if (!WriteCrewRecord(kTransferRecordFile)) return kSpawnRecordNotWritten;

    OBJHANDLE carrier = CreateCrewVessel(carrierName, status, rotation);
    VESSEL* carried = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    if (!carried) {
        // The person stays aboard: nothing may take them in a second time.
        RemoveCrewRecord(kTransferRecordFile);
        if (carrier) oapiDeleteVessel(carrier, nullptr);
        return carrier || !oapiGetObjectByName(carrierName) ? kCarrierWithoutInterface : kSpawnCarrierNameInUse;
    }
    link.lastCarrier = carrier;
    AddEntryPoint(*carried, person.age, person.pulse, person.weight);
    return kSpawnedCarrier;
}

// The EVA record and the vessel it names: a person on foot of the crew add-on.
int CreateOnFoot(const Person& person, const char* suitMesh, int ejectFlag, const VESSELSTATUS& status,
                 const VECTOR3* rotation) {
    VesselName name;
    snprintf(name, sizeof name, "%s%s", kEvaPrefix, person.label);
    FillRecord(crewRecordArea, name, person.age, person.pulse, person.setting, person.weight, ejectFlag);
    CopyCrewText(crewRecordArea.suitMesh, sizeof crewRecordArea.suitMesh, suitMesh, kRecordTextChars);
    // The crew add-on's new vessel takes its identity from this file.
    if (!WriteCrewRecord(kEvaRecordFile)) return kSpawnRecordNotWritten;
    return CreateCrewVessel(name, status, rotation) ? kSpawnedEva : kSpawnEvaRefused;
}

int SpawnEva(const AirlockLink& link, const Person& person, const char* suitMesh, const VECTOR3* position,
             const VECTOR3* rotation, const VECTOR3* velocity) {
    VESSEL& own = *link.vessel;
    VECTOR3 omega;
    own.GetAngularVel(omega);
    double spin = 5.0 * (fabs(omega.x) + fabs(omega.y));

    VESSELSTATUS status = CrewVesselStatus(own);
    VECTOR3 offset = velocity ? VECTOR3{velocity->x, velocity->y, velocity->z + spin} : VECTOR3{0, 0, spin};
    VECTOR3 globalOffset;
    own.GlobalRot(offset, globalOffset);
    status.rvel =
        VECTOR3{status.rvel.x + globalOffset.x, status.rvel.y + globalOffset.y, status.rvel.z + globalOffset.z};
    own.Local2Rel(position ? *position : kZero, status.rpos);
    return CreateOnFoot(person, suitMesh, link.ejectFlag, status, rotation);
}

// ---- Rotation ---------------------------------------------------------------

MATRIX3 Multiply(const MATRIX3& a, const MATRIX3& b) {
    return MATRIX3{a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31, a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32,
                   a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33, a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31,
                   a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32, a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33,
                   a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31, a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32,
                   a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33};
}

MATRIX3 RotationX(double a) { return MATRIX3{1, 0, 0, 0, cos(a), sin(a), 0, -sin(a), cos(a)}; }
MATRIX3 RotationY(double a) { return MATRIX3{cos(a), 0, sin(a), 0, 1, 0, -sin(a), 0, cos(a)}; }
MATRIX3 RotationZ(double a) { return MATRIX3{cos(a), sin(a), 0, -sin(a), cos(a), 0, 0, 0, 1}; }

// ---- Crew manager -------------------------------------------------------------

// Readiness, the name argument and anyone aboard: 1 to go on, else the result.
int CheckLeaving(CrewManager& crew, const char* name) {
    if (!crew.Ready()) return crew.initRefusal == kInitNoFreeLink ? kEvaNoLinkRecord : kEvaNotReady;
    if (!name || strnlen(name, kMaxNameArgument + 1) > (size_t)kMaxNameArgument) return kEvaNoSuchMember;
    if (crew.count < 1) return kEvaNobodyAboard;
    crew.lastLeftName[0] = '\0';
    return 1;
}

// A ship docked at the transfer port must take part and have a seat: 2 when
// one does, 1 when none is docked, else -3 or -5.
int CheckDockedShip(const CrewManager& crew) {
    VESSEL* own = crew.vesselHandle ? oapiGetVesselInterface(crew.vesselHandle) : nullptr;
    if (!own) return 1;
    const AirlockLink& link = crew.Link();
    DOCKHANDLE dock = own->GetDockHandle((UINT)link.dockPort);
    if (!dock || !own->GetDockStatus(dock)) return 1;
    int seats = link.GetDockedFreeSeats(link.dockPort);
    if (seats == 0) return kEvaDockedShipFull;
    if (seats == kNoLinkRecordSeats) return kEvaDockedNoLinkRecord;
    return seats < 0 ? kEvaDockedNoKovi : 2;
}

// Sends roster entry `slot` out with the given placement; the spawn result.
int SpawnMember(CrewManager& crew, int slot, const VECTOR3* position, const VECTOR3* rotation,
                const VECTOR3* velocity) {
    const CrewMember& member = crew.roster[slot];
    char label[kCrewLabelSize];
    BuildCrewLabel(member, label);
    snprintf(crew.lastEvaVesselName, sizeof crew.lastEvaVesselName, "%s%s", kEvaPrefix, label);
    ReplaceChar(crew.lastEvaVesselName, ' ', '_');
    return crew.Link().SpawnCrewVessel(label, member.age, crew.crewRecordSetting, member.pulse, (int)member.weight,
                                       crew.suitMesh, position, rotation, velocity);
}

int EvaResultOf(int spawnResult) {
    switch (spawnResult) {
    case kSpawnedEva:
        return kEvaDone;
    case kSpawnedCarrier:
        return kTransferDone;
    case kSpawnDockedAirlockClosed:
        return kEvaDockedAirlockClosed;
    case kSpawnNoKoviPoint:
        return kEvaDockedNoKovi;
    case kSpawnCarrierNameTooLong:
        return kEvaCarrierNameTooLong;
    case kSpawnCarrierNameInUse:
        return kEvaCarrierNameInUse;
    case kSpawnRecordNotWritten:
        return kEvaFolderNotWritable;
    default:
        return kEvaNotReady;
    }
}

// After the spawn: a person who left leaves the roster too.
int FinishLeaving(CrewManager& crew, int slot, int spawnResult) {
    int result = EvaResultOf(spawnResult);
    if (result != kEvaDone && result != kTransferDone) return result;
    char name[sizeof crew.roster[slot].name];
    CopyCrewText(name, sizeof name, crew.roster[slot].name);
    CopyCrewText(crew.lastLeftName, sizeof crew.lastLeftName, name);
    if (result == kTransferDone) crew.transits.Begin(crew.Link().lastCarrier, crew.roster[slot], crewRecordArea);
    crew.RemoveMember(name);
    return result;
}

} // namespace

int SpawnOnFootAt(const VESSEL& place, const char* label, const CrewTransferRecord& person, const char* suitMesh) {
    Person who = {label, person.age, person.setting, person.pulse, person.weight};
    ClampRecordSetting(who.setting);
    return CreateOnFoot(who, suitMesh, 0, CrewVesselStatus(place), nullptr);
}

void OrientCrewVessel(const VECTOR3& rotation, OBJHANDLE vessel) {
    VESSEL* crewVessel = vessel ? oapiGetVesselInterface(vessel) : nullptr;
    if (!crewVessel) return;
    MATRIX3 inherited;
    crewVessel->GetRotationMatrix(inherited);
    MATRIX3 turned =
        Multiply(Multiply(Multiply(inherited, RotationX(rotation.x)), RotationY(rotation.y)), RotationZ(rotation.z));
    crewVessel->SetRotationMatrix(turned);
}

int AirlockLink::SpawnCrewVessel(const char* label, int age, int setting, int pulse, int weight, const char* suitMesh,
                                 const VECTOR3* position, const VECTOR3* rotation, const VECTOR3* velocity) {
    Person person = {label ? label : "", age, setting, pulse, weight};
    ClampRecordSetting(person.setting);
    if (!vessel) return kSpawnNoInterface;
    OBJHANDLE partner = TransferPartner(*this);
    if (partner) return SpawnCarrier(*this, partner, person, rotation);
    return SpawnEva(*this, person, suitMesh, position, rotation, velocity);
}

int CrewManager::EvaOrTransfer(const char* name) {
    int checked = CheckLeaving(*this, name);
    if (checked != 1) return checked;
    if (airlockOpen == 0) return kEvaAirlockClosed;
    int docked = CheckDockedShip(*this);
    if (docked != 1 && docked != 2) return docked;
    int slot = FindMember(name);
    if (slot < 0) return kEvaNoSuchMember;
    // One carrier in flight in the world; and a slot to keep the person in.
    if (docked == 2 && !TransferMayBePosted()) {
        // This module's senders look again now: one whose addressee has
        // filled up or closed hands its person back at once, rather than at
        // its next step, so that an unrelated transfer is not held up.
        for (AirlockLink& other : AirlockLinkTable)
            if (other.owner && other.owner->Tends())
                other.owner->transits.LookBetweenSteps(other.owner->AsTransitShip());
    }
    if (docked == 2 && (!TransferMayBePosted() || !transits.FreeSlot())) return kEvaTransferPending;
    int spawned = SpawnMember(*this, slot, &evaPosition, &evaRotation, nullptr);
    return FinishLeaving(*this, slot, spawned);
}

int CrewManager::EjectMember(const char* name) {
    int checked = CheckLeaving(*this, name);
    if (checked != 1) return checked;
    int slot = FindMember(name);
    if (slot < 0) return kEvaNoSuchMember;
    AirlockLink& link = Link();
    link.SetForceEva(1);
    link.SetEjectFlag(1);
    int spawned = SpawnMember(*this, slot, &ejectPosition, &ejectRotation, &ejectVelocity);
    link.SetEjectFlag(0);
    link.SetForceEva(0);
    return FinishLeaving(*this, slot, spawned);
}

int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight) {
    AirlockLink& link = crew.Link();
    link.SetForceEva(1);
    int spawned = link.SpawnCrewVessel(label, age, setting, pulse, weight, crew.suitMesh, &crew.evaPosition,
                                       &crew.evaRotation, nullptr);
    link.SetForceEva(0);
    return spawned;
}
