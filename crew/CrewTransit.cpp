// A transfer in flight. One carrier is in flight in the world at a time, and
// while it is, exactly one party owns its person: the sender, which keeps
// them in a transit slot until the addressee has taken the carrier in, and
// hands them back when it cannot. The states and their ends are listed in
// docs/architecture.md.
#include "crew/CrewTransit.h"

#include "crew/CrewAddon.h"
#include "host/HostFiles.h"

#include <string.h>

namespace {

bool IsCarrierName(const char* name) {
    size_t prefix = strlen(kCarrierPrefix);
    return strncmp(name, kCarrierPrefix, prefix) == 0 && name[prefix] != '\0';
}

// The ship a transit was sent to; a hand-edited line's name without the prefix as it stands.
const char* AddresseeOf(const CrewTransit& transit) {
    return IsCarrierName(transit.carrierName) ? transit.carrierName + strlen(kCarrierPrefix) : transit.carrierName;
}

bool SamePerson(const CrewTransferRecord& a, const CrewTransferRecord& b) {
    return strncmp(a.name, b.name, sizeof a.name) == 0 && a.age == b.age && a.pulse == b.pulse && a.weight == b.weight;
}

// The same hand-over: the same person under the same transfer mark; an
// unmarked record (an older save's, a kept copy) is known by its person.
bool SameRecord(const CrewTransferRecord& a, const CrewTransferRecord& b) {
    return SamePerson(a, b) && (a.reserved == b.reserved || a.reserved == 0 || b.reserved == 0);
}

// The transit's carrier is still there: same vessel, same name, same person aboard.
bool CarrierStillThere(const CrewTransit& transit) {
    if (!VesselExists(transit.carrier)) return false;
    char name[96] = {0};
    oapiGetObjectName(transit.carrier, name, sizeof name);
    name[sizeof name - 1] = '\0';
    return strcmp(name, transit.carrierName) == 0 && RecordFitsCarrier(transit.record, transit.carrier);
}

bool FileHolds(const CrewTransferRecord& record) {
    CrewTransferRecord posted;
    return ReadCrewRecordFile(kTransferRecordFile, posted) && SameRecord(posted, record);
}

void RemoveFileHolding(const CrewTransferRecord& record) {
    if (FileHolds(record)) RemoveCrewRecord(kTransferRecordFile);
}

// The carrier of a loaded line, by its name, when it still holds the person.
void FindCarrier(CrewTransit& transit) {
    if (transit.carrier || !IsCarrierName(transit.carrierName)) return; // no carrier bears that name
    OBJHANDLE carrier = oapiGetObjectByName(transit.carrierName);
    if (carrier && RecordFitsCarrier(transit.record, carrier)) transit.carrier = carrier;
}

// One more step of waiting for the addressee.
void Wait(CrewTransit& transit) {
    transit.waited += oapiGetSimStep();
    if (transit.stepsWaited < kTransferWaitSteps) ++transit.stepsWaited;
}

// The addressee has had its time and its scans: both bounds have passed.
bool WaitedOut(const CrewTransit& transit) {
    return transit.waited > kTransferWaitLimit && transit.stepsWaited >= kTransferWaitSteps;
}

// A carrier that is gone while the file no longer holds its record was taken
// in: an addressee removes the file before it deletes the carrier, and no
// other ship replaces the file while a carrier waits.
bool TakenIn(const CrewTransit& transit) { return !CarrierStillThere(transit) && !FileHolds(transit.record); }

// The hand-over written again when the file lost it after a load (taken in
// after the save, removed, or replaced by a record no other carrier fits). A
// save does not hold the mark: the file's when it holds this person, else a
// new one. Another waiting carrier's hand-over (an older save's) stays.
void PostHandOver(CrewTransit& transit, OBJHANDLE sender) {
    CrewTransferRecord posted;
    if (ReadCrewRecordFile(kTransferRecordFile, posted)) {
        if (SamePerson(posted, transit.record)) {
            if (transit.record.reserved == 0) transit.record.reserved = posted.reserved;
            return;
        }
        // Another person with this carrier's figures is a stale record (of
        // another world): this carrier is this ship's.
        if (OtherCarrierFits(posted, transit.carrier)) return;
    }
    if (transit.record.reserved == 0) transit.record.reserved = TransferMark(sender);
    crewRecordArea = transit.record;
    WriteCrewRecord(kTransferRecordFile);
}

// The person's name from a record name "Kovi_" + label.
void NameOfRecord(const CrewTransferRecord& record, char (&label)[kCrewLabelSize], char (&name)[50]) {
    size_t prefix = strlen(kEvaPrefix);
    const char* text = strncmp(record.name, kEvaPrefix, prefix) == 0 ? record.name + prefix : record.name;
    CopyCrewText(label, sizeof label, text);
    const char* dash = strchr(label, '-');
    CopyCrewText(name, sizeof name, dash ? dash + 1 : label, kCrewNameChars);
}

// The transfer file as this module first met it with no carrier that fits:
// stale once the host has stepped since, for by then every sender that owned
// it has had a step to hand its person back and remove it. Each module keeps
// its own watch, so it concerns only the very record seen: a file rewritten
// since (another hand-over, with its own mark) is met anew.
struct StaleFileWatch {
    bool seen;
    double since;
    CrewTransferRecord record;
};
StaleFileWatch staleFile = {};

} // namespace

bool NamesShip(const char* addressee, const char* shipName) {
    if (!addressee || !shipName) return false;
    for (;; ++addressee, ++shipName) {
        char own = *shipName == ' ' ? '_' : *shipName;
        if (*addressee != own) return false;
        if (own == '\0') return true;
    }
}

OBJHANDLE ShipNamedInCarrier(const char* addressee) {
    if (OBJHANDLE exact = oapiGetObjectByName(const_cast<char*>(addressee))) return exact;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        name[sizeof name - 1] = '\0';
        if (NamesShip(addressee, name)) return vessel;
    }
    return nullptr;
}

bool OtherCarrierFits(const CrewTransferRecord& record, OBJHANDLE own) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel || vessel == own) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (IsCarrierName(name) && RecordFitsCarrier(record, vessel)) return true;
    }
    return false;
}

bool CarrierInWorld() {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (!IsCarrierName(name)) continue;
        // A carrier is of the crew add-on's class: a player's "KoviTug" is a ship.
        VESSEL* carrier = oapiGetVesselInterface(vessel);
        const char* className = carrier ? carrier->GetClassNameA() : nullptr;
        if (className && strcmp(className, kCrewVesselClass) == 0) return true;
    }
    return false;
}

bool TransferFileInUse() {
    CrewTransferRecord posted;
    if (!ReadCrewRecordFile(kTransferRecordFile, posted)) {
        staleFile.seen = false;
        return false;
    }
    double now = oapiGetSimTime();
    // First met, time went back with a load, or another record written since.
    if (!staleFile.seen || now < staleFile.since || memcmp(&posted, &staleFile.record, sizeof posted) != 0) {
        staleFile.seen = true;
        staleFile.since = now;
        staleFile.record = posted;
        return true;
    }
    return !(now > staleFile.since);
}

CrewTransit* FreeTransitSlot(CrewManager& crew) {
    for (CrewTransit& slot : crew.transits)
        if (slot.state == kTransitNone) return &slot;
    return nullptr;
}

int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight) {
    AirlockLink& link = crew.Link();
    link.SetForceEva(1);
    int spawned = link.SpawnCrewVessel(label, age, setting, pulse, weight, crew.suitMesh, &crew.evaPosition,
                                       &crew.evaRotation, nullptr);
    link.SetForceEva(0);
    return spawned;
}

void BeginTransit(CrewManager& crew, CrewTransit& slot, int member) {
    memset(&slot, 0, sizeof slot);
    slot.carrier = crew.Link().lastCarrier;
    oapiGetObjectName(slot.carrier, slot.carrierName, sizeof slot.carrierName);
    slot.carrierName[sizeof slot.carrierName - 1] = '\0';
    slot.person = crew.roster[member];
    slot.record = crewRecordArea; // just written for this carrier
    slot.state = kTransitWaiting;
}

bool CrewManager::TransitOwned(const CrewTransit& transit) const {
    switch (transit.state) {
    case kTransitWaiting:
        return !TakenIn(transit);
    case kTransitReturning:
    case kTransitLoaded:
        return true;
    case kTransitLoadedKept: // a copy, saved while its carrier is there (found once the load is done)
        return CarrierStillThere(transit);
    default:
        return false;
    }
}

void CrewManager::ResumeTransfer() {
    if (!Tends()) return;
    // Every vessel exists now; nothing is resolved before the first step, so
    // that every ship has found its carriers first.
    for (CrewTransit& transit : transits) {
        if (transit.state != kTransitLoaded && transit.state != kTransitLoadedKept) continue;
        FindCarrier(transit);
        if (transit.carrier) PostHandOver(transit, vesselHandle);
    }
    ReturnHeldTransfers();
}

int CrewManager::TendTransit(CrewTransit& transit) {
    switch (transit.state) {
    case kTransitLoaded:
        FindCarrier(transit);
        if (transit.carrier && !CarrierStillThere(transit)) {
            // Gone before the first step. Nobody could write the file since
            // the load, so one that holds anybody was not taken in this time.
            CrewTransferRecord posted;
            if (!ReadCrewRecordFile(kTransferRecordFile, posted)) {
                memset(&transit, 0, sizeof transit); // taken in by the addressee
                return kIntakeNothing;
            }
            transit.carrier = nullptr;
        }
        if (!transit.carrier) {
            // A carrier the load did not bring back holds nobody: the person is only here.
            RemoveFileHolding(transit.record);
            transit.state = kTransitReturning;
            return ReturnTransfer(transit);
        }
        // Its wait goes on from where it was saved.
        transit.state = kTransitWaiting;
        [[fallthrough]];
    case kTransitWaiting:
        Wait(transit);
        if (!CarrierStillThere(transit)) {
            if (!FileHolds(transit.record)) {
                memset(&transit, 0, sizeof transit); // taken in by the addressee
                return kIntakeNothing;
            }
            RemoveCrewRecord(kTransferRecordFile); // removed, not taken in
        } else if (ShipNamedInCarrier(AddresseeOf(transit)) && !WaitedOut(transit)) {
            PostHandOver(transit, vesselHandle);
            return kIntakeNothing;
        } else {
            // Addressee gone, or it had its scans and did not take the carrier in.
            oapiDeleteVessel(transit.carrier, nullptr);
            RemoveFileHolding(transit.record);
        }
        transit.carrier = nullptr;
        transit.state = kTransitReturning;
        return ReturnTransfer(transit);
    case kTransitReturning:
        return ReturnTransfer(transit);
    case kTransitLoadedKept:
        // An older save's copy of another ship's hand-over: posted while its
        // carrier waits and the file is free, forgotten once the carrier is gone.
        if (!CarrierStillThere(transit))
            memset(&transit, 0, sizeof transit);
        else
            PostHandOver(transit, vesselHandle);
        return kIntakeNothing;
    default:
        return kIntakeNothing;
    }
}

int CrewManager::TendTransfers() {
    for (CrewTransit& transit : transits) {
        int tended = TendTransit(transit);
        if (tended != kIntakeNothing) return tended;
    }
    return kIntakeNothing;
}

bool CrewManager::StepOutOfCarrier(const CrewTransit& transit) {
    VESSEL* place = oapiGetVesselInterface(transit.carrier);
    if (!place) return false;
    char label[kCrewLabelSize];
    BuildCrewLabel(transit.person, label);
    if (SpawnOnFootAt(*place, label, transit.record, suitMesh) != kSpawnedEva) return false;
    oapiDeleteVessel(transit.carrier, nullptr);
    RemoveFileHolding(transit.record);
    return true;
}

CrewManager::~CrewManager() {
    if ((state & 1) && Link().owner == this) Link().owner = nullptr;
    // A world being cleared (a load, the end of the run; the host drops the
    // focus first) takes every vessel with it: a person in flight stays in
    // the save, the file as it was.
    if (state != 3 || oapiGetVesselCount() == 0 || !oapiGetFocusObject()) return;
    for (CrewTransit& transit : transits) {
        if (transit.state == kTransitNone || transit.state == kTransitLoadedKept || !TransitOwned(transit)) continue;
        // A removed sender's person steps out on foot: out of the carrier
        // while it waits, else beside the sender's last place.
        FindCarrier(transit);
        if (CarrierStillThere(transit)) {
            // When the person cannot step out, the carrier keeps them with its
            // hand-over, for the addressee or a watcher to resolve.
            if (!StepOutOfCarrier(transit)) PostHandOver(transit, vesselHandle);
            continue;
        }
        char label[kCrewLabelSize];
        BuildCrewLabel(transit.person, label);
        const CrewMember& person = transit.person;
        if (SpawnOnFoot(*this, label, person.age, crewRecordSetting, person.pulse, (int)person.weight) == kSpawnedEva)
            RemoveFileHolding(transit.record);
    }
}

int CrewManager::ReturnTransfer(CrewTransit& sent) {
    const CrewMember& person = sent.person;
    // A ship without a link record holds its crew as lines: the person comes back as one.
    if (!Ready() && !HoldPerson(person)) return kIntakeNothing; // no room: saved, tried at the next step
    bool seat = !Ready() || (count < maxSeats && count < kMaxCrew);
    if (!seat) {
        char label[kCrewLabelSize];
        BuildCrewLabel(person, label);
        int spawned = SpawnOnFoot(*this, label, person.age, crewRecordSetting, person.pulse, (int)person.weight);
        if (spawned != kSpawnedEva) return kIntakeNothing; // tried again at the next step
    }
    CopyCrewText(outcomeName, sizeof outcomeName, person.name);
    CopyCrewText(outcomePeer, sizeof outcomePeer, AddresseeOf(sent));
    CrewMember back = person;
    memset(&sent, 0, sizeof sent);
    if (!seat) return kIntakeTransferOnFoot;
    if (Ready()) AddMember(back.name, back.age, back.pulse, (int)back.weight, back.miscId);
    return kIntakeTransferReturned;
}

int CrewManager::ResolveStranded() {
    AirlockLink& link = Link();
    OBJHANDLE carrier = link.strandedCarrier;
    link.strandedCarrier = nullptr;
    if (!VesselExists(carrier)) return kIntakeNothing;
    outcomePeer[0] = '\0';
    oapiGetObjectName(carrier, outcomePeer, sizeof outcomePeer);
    outcomePeer[sizeof outcomePeer - 1] = '\0';
    // Nobody hands this carrier back: its person, when the file knows them,
    // steps out beside this ship; a carrier the file knows nothing of is removed.
    CrewTransferRecord record;
    bool known = ReadCrewRecordFile(kTransferRecordFile, record) && RecordFitsCarrier(record, carrier);
    outcomeName[0] = '\0';
    if (known) {
        char label[kCrewLabelSize];
        NameOfRecord(record, label, outcomeName);
        int spawned = SpawnOnFoot(*this, label, record.age, record.setting, record.pulse, record.weight);
        if (spawned != kSpawnedEva) {
            link.strandedCarrier = carrier; // watched again and retried
            return kIntakeNothing;
        }
        RemoveCrewRecord(kTransferRecordFile);
    }
    oapiDeleteVessel(carrier, nullptr);
    return known ? kIntakeStrandedOnFoot : kIntakeCarrierRemoved;
}
