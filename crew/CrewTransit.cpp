// A transfer in flight: the sender keeps the person until the addressee has
// taken the carrier in, hands them back when it cannot, and posts the
// hand-over again when the transfer file lost it (a later transfer or a
// load). A carrier nobody hands back is resolved by the ship that watches it.
#include "crew/CrewTransit.h"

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

bool SameRecord(const CrewTransferRecord& a, const CrewTransferRecord& b) {
    return strncmp(a.name, b.name, sizeof a.name) == 0 && a.age == b.age && a.pulse == b.pulse && a.weight == b.weight;
}

// The transit's carrier is still there: same vessel, same name, same person aboard.
bool CarrierStillThere(const CrewTransit& transit) {
    if (!VesselExists(transit.carrier)) return false;
    char name[96] = {0};
    oapiGetObjectName(transit.carrier, name, sizeof name);
    name[sizeof name - 1] = '\0';
    return strcmp(name, transit.carrierName) == 0 && RecordFitsCarrier(transit.record, transit.carrier);
}

void PostRecord(const CrewTransferRecord& record) {
    crewRecordArea = record;
    WriteCrewRecord(kTransferRecordFile);
}

bool GoneBeforeHandBack(const CrewTransit& sent, const CrewTransferRecord& record) {
    return sent.active && sent.carrier && !VesselExists(sent.carrier) && SameRecord(sent.record, record);
}

// A ship of this module has a transfer whose carrier was removed with this
// record posted, and has not handed the person back yet: the record tells it
// so, until its next step.
bool AwaitsHandBack(const CrewTransferRecord& record) {
    for (const AirlockLink& link : AirlockLinkTable) {
        const CrewManager* crew = link.owner;
        if (!crew) continue;
        if (GoneBeforeHandBack(crew->transit, record)) return true;
        for (const CrewTransit& handOver : crew->kept)
            if (handOver.sentHere && GoneBeforeHandBack(handOver, record)) return true;
    }
    return false;
}

// The transit's record may go into the transfer file: the file is absent,
// holds no waiting carrier's hand-over (nor one whose removed carrier's
// person is about to be handed back), or holds a stale one that fits this
// carrier's figures (no other waiting carrier has them) but is not its record.
bool MayPost(const CrewTransit& transit) {
    CrewTransferRecord posted;
    if (!ReadCrewRecordFile(kTransferRecordFile, posted)) return true;
    if (RecordFitsCarrier(posted, transit.carrier)) return !SameRecord(posted, transit.record);
    return !WaitingCarrierFitting(posted) && !AwaitsHandBack(posted);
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

bool FileHolds(const CrewTransferRecord& record) {
    CrewTransferRecord posted;
    return ReadCrewRecordFile(kTransferRecordFile, posted) && SameRecord(posted, record);
}

void RemoveFileHolding(const CrewTransferRecord& record) {
    if (FileHolds(record)) HostRemoveFile(kTransferRecordFile);
}

// After a load: the transit's carrier by its name, when it still holds the person.
void FindCarrierAgain(CrewTransit& transit) {
    if (!IsCarrierName(transit.carrierName)) return; // no carrier bears that name: the person is only here
    OBJHANDLE carrier = oapiGetObjectByName(transit.carrierName);
    if (carrier && RecordFitsCarrier(transit.record, carrier)) transit.carrier = carrier;
}

// The person's name from a record name "Kovi_" + label.
void NameOfRecord(const CrewTransferRecord& record, char (&label)[kCrewLabelSize], char (&name)[50]) {
    size_t prefix = strlen(kEvaPrefix);
    const char* text = strncmp(record.name, kEvaPrefix, prefix) == 0 ? record.name + prefix : record.name;
    CopyCrewText(label, sizeof label, text);
    const char* dash = strchr(label, '-');
    CopyCrewText(name, sizeof name, dash ? dash + 1 : label, kCrewNameChars);
}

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
    if (OBJHANDLE exact = oapiGetObjectByName(addressee)) return exact;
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

bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (!vessel || !ReadEntryFigures(*vessel, figures)) return false;
    return figures[0] == record.age && figures[1] == record.pulse && figures[2] == record.weight;
}

OBJHANDLE WaitingCarrierFitting(const CrewTransferRecord& record) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (strncmp(name, kCarrierPrefix, strlen(kCarrierPrefix)) == 0 && RecordFitsCarrier(record, vessel))
            return vessel;
    }
    return nullptr;
}

bool CarrierInWorld() {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (IsCarrierName(name)) return true;
    }
    return false;
}

bool TransferFileAwaitsHandBack() {
    CrewTransferRecord posted;
    return ReadCrewRecordFile(kTransferRecordFile, posted) && AwaitsHandBack(posted);
}

DisplacedHandOver FindDisplaced() {
    DisplacedHandOver displaced = {};
    if (ReadCrewRecordFile(kTransferRecordFile, displaced.record))
        displaced.carrier = WaitingCarrierFitting(displaced.record);
    return displaced;
}

namespace {

CrewTransit HandOverOf(const DisplacedHandOver& displaced) {
    CrewTransit handOver;
    memset(&handOver, 0, sizeof handOver);
    handOver.carrier = displaced.carrier;
    oapiGetObjectName(displaced.carrier, handOver.carrierName, sizeof handOver.carrierName);
    handOver.carrierName[sizeof handOver.carrierName - 1] = '\0';
    handOver.record = displaced.record;
    char label[kCrewLabelSize];
    char name[50];
    NameOfRecord(displaced.record, label, name);
    CopyCrewText(handOver.person.name, sizeof handOver.person.name, name);
    const char* dash = strchr(label, '-');
    if (dash)
        CopyCrewText(handOver.person.miscId, sizeof handOver.person.miscId, label,
                     (size_t)(dash - label) < (size_t)kCrewMiscIdChars ? (size_t)(dash - label) : kCrewMiscIdChars);
    handOver.person.age = displaced.record.age;
    handOver.person.pulse = displaced.record.pulse;
    handOver.person.weight = displaced.record.weight;
    handOver.active = 1;
    return handOver;
}

bool SameHandOver(const CrewTransit& a, const CrewTransit& b) {
    return a.active && strcmp(a.carrierName, b.carrierName) == 0 && SameRecord(a.record, b.record);
}

} // namespace

bool MayKeepDisplaced(const CrewManager& crew, const DisplacedHandOver& displaced) {
    return !displaced.carrier || !VesselExists(displaced.carrier) || crew.MayKeep(HandOverOf(displaced));
}

void KeepDisplaced(CrewManager& crew, const DisplacedHandOver& displaced) {
    if (!displaced.carrier || !VesselExists(displaced.carrier)) return;
    crew.Keep(HandOverOf(displaced));
}

bool CrewManager::MayKeep(const CrewTransit& handOver) const {
    for (const CrewTransit& slot : kept)
        if (!slot.active || SameHandOver(slot, handOver)) return true;
    return false;
}

bool CrewManager::Keep(const CrewTransit& handOver) {
    if (SameHandOver(transit, handOver)) return true; // this ship's own transfer
    for (CrewTransit& slot : kept)
        if (SameHandOver(slot, handOver)) return true;
    for (CrewTransit& slot : kept) {
        if (slot.active) continue;
        slot = handOver; // its wait goes on: a loaded line saves the same
        return true;
    }
    return false;
}

int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight) {
    AirlockLink& link = crew.Link();
    link.SetForceEva(1);
    int spawned = link.SpawnCrewVessel(label, age, setting, pulse, weight, crew.suitMesh, &crew.evaPosition,
                                       &crew.evaRotation, nullptr);
    link.SetForceEva(0);
    return spawned;
}

void BeginTransit(CrewManager& crew, int slot) {
    CrewTransit& transit = crew.transit;
    memset(&transit, 0, sizeof transit);
    transit.carrier = crew.Link().lastCarrier;
    oapiGetObjectName(transit.carrier, transit.carrierName, sizeof transit.carrierName);
    transit.carrierName[sizeof transit.carrierName - 1] = '\0';
    transit.person = crew.roster[slot];
    transit.record = crewRecordArea; // just written for this carrier
    transit.active = 1;
}

bool GoneWithoutIntake(const CrewTransit& transit) {
    return FileHolds(transit.record) && !WaitingCarrierFitting(transit.record);
}

// Also while a carrier removed, not taken in, waits for the next step to hand its person back.
bool CrewManager::TransferWaiting() const {
    return transit.active && (!transit.carrier || CarrierStillThere(transit) || GoneWithoutIntake(transit));
}

void CrewManager::ResumeTransfer() {
    if (!Tends()) return;
    FindKeptCarriers();
    // Slots of kept records whose carrier did not come back are free now;
    // nothing has been taken in yet, so a held line may take one.
    TakeHeldTransitLines();
    FindKeptCarriers();
    ReturnHeldTransfers();
    FindTransitCarrier();
}

void CrewManager::FindKeptCarriers() {
    for (CrewTransit& handOver : kept) {
        if (!handOver.active || handOver.carrier) continue;
        FindCarrierAgain(handOver);
        // Without its carrier the person is not here: its sender hands them back
        // (this ship, for a transfer it sent: TendKept does).
        if (!handOver.carrier && !handOver.sentHere)
            memset(&handOver, 0, sizeof handOver);
        else if (MayPost(handOver))
            PostRecord(handOver.record);
    }
}

void CrewManager::FindTransitCarrier() {
    if (!transit.active || transit.carrier) return;
    FindCarrierAgain(transit);
    // The file may be gone (taken after the save) or hold an older record.
    if (transit.carrier && MayPost(transit)) PostRecord(transit.record);
}

int CrewManager::TendTransfer() {
    if (!transit.active) return kIntakeNothing;
    Wait(transit);
    if (!transit.carrier) FindTransitCarrier();
    if (transit.carrier && !CarrierStillThere(transit)) {
        if (GoneWithoutIntake(transit)) return ReturnTransfer(transit); // removed, not taken in
        memset(&transit, 0, sizeof transit);                            // taken in by the addressee
        return kIntakeNothing;
    }
    // A carrier that a load did not bring back holds nobody: the person is only here.
    bool waiting = transit.carrier && ShipNamedInCarrier(AddresseeOf(transit)) && !WaitedOut(transit);
    if (!waiting) return ReturnTransfer(transit);
    if (MayPost(transit)) PostRecord(transit.record);
    return kIntakeNothing;
}

int CrewManager::TendKept() {
    for (CrewTransit& handOver : kept) {
        if (!handOver.active) continue;
        Wait(handOver);
        if (!handOver.carrier) FindCarrierAgain(handOver);
        if (handOver.sentHere) {
            // A second transfer of this ship, from a hand-edited save: tended as the transfer in flight is.
            if (handOver.carrier && !CarrierStillThere(handOver) && !GoneWithoutIntake(handOver)) {
                memset(&handOver, 0, sizeof handOver); // taken in by the addressee
                continue;
            }
            bool waiting = handOver.carrier && CarrierStillThere(handOver) &&
                           ShipNamedInCarrier(AddresseeOf(handOver)) && !WaitedOut(handOver);
            if (waiting) {
                if (MayPost(handOver)) PostRecord(handOver.record);
                continue;
            }
            int returned = ReturnTransfer(handOver);
            if (returned != kIntakeNothing) return returned;
            continue;
        }
        if (!handOver.carrier || !CarrierStillThere(handOver)) {
            memset(&handOver, 0, sizeof handOver); // resolved by another ship
            continue;
        }
        // A ship without a link record has no airlock to put the person
        // beside it: the record stays posted for the addressee or a watcher.
        if (!Ready() || (ShipNamedInCarrier(AddresseeOf(handOver)) && !WaitedOut(handOver))) {
            if (MayPost(handOver)) PostRecord(handOver.record);
            continue;
        }
        char label[kCrewLabelSize];
        BuildCrewLabel(handOver.person, label);
        const CrewTransferRecord& record = handOver.record;
        if (SpawnOnFoot(*this, label, record.age, record.setting, record.pulse, record.weight) != kSpawnedEva)
            continue; // tried again at the next step
        oapiDeleteVessel(handOver.carrier, nullptr);
        RemoveFileHolding(record);
        CopyCrewText(outcomeName, sizeof outcomeName, handOver.person.name);
        CopyCrewText(outcomePeer, sizeof outcomePeer, handOver.carrierName);
        memset(&handOver, 0, sizeof handOver);
        return kIntakeStrandedOnFoot;
    }
    return kIntakeNothing;
}

namespace {

// A removed ship's carrier with nobody left to look after it: the person
// steps out where the carrier stands, in the addressee's airlock.
void StepOutOfCarrier(const CrewManager& crew, const CrewTransit& handOver) {
    // A carrier gone while the file still holds its record was removed, not
    // taken in: the person steps out at the addressee instead. One gone with
    // its file (taken in), or with the whole world, holds nobody.
    bool carrier = VesselExists(handOver.carrier);
    OBJHANDLE at = carrier ? handOver.carrier : nullptr;
    if (!carrier && FileHolds(handOver.record)) at = ShipNamedInCarrier(AddresseeOf(handOver));
    VESSEL* place = at ? oapiGetVesselInterface(at) : nullptr;
    if (!place) return;
    char label[kCrewLabelSize];
    BuildCrewLabel(handOver.person, label);
    if (SpawnOnFootAt(*place, label, handOver.record, crew.suitMesh) != kSpawnedEva) return;
    if (carrier) oapiDeleteVessel(handOver.carrier, nullptr);
    RemoveFileHolding(handOver.record);
}

// Another ready manager of the module whose vessel exists.
CrewManager* Adopter(const CrewManager& leaving) {
    for (AirlockLink& link : AirlockLinkTable) {
        CrewManager* other = link.owner;
        if (other && other != &leaving && other->Ready() && VesselExists(other->vesselHandle)) return other;
    }
    return nullptr;
}

} // namespace

CrewManager::~CrewManager() {
    if ((state & 1) && Link().owner == this) Link().owner = nullptr;
    if (state != 3) return;
    CrewTransit leaving[kKeptHandOvers + 1];
    int n = 0;
    if (TransferWaiting() && transit.carrier) {
        leaving[n] = transit;
        leaving[n++].sentHere = 1; // the new keeper hands this person back to itself
    }
    // A transfer taken over, whose carrier was removed before this ship handed the person back, goes on too.
    for (const CrewTransit& handOver : kept)
        if (handOver.active && handOver.carrier &&
            (CarrierStillThere(handOver) || (handOver.sentHere && GoneWithoutIntake(handOver))))
            leaving[n++] = handOver;
    CrewManager* adopter = n > 0 ? Adopter(*this) : nullptr;
    for (int i = 0; i < n; ++i) {
        leaving[i].waited = 0.0; // the new keeper waits afresh
        leaving[i].stepsWaited = 0;
        if (!adopter || !adopter->Keep(leaving[i])) StepOutOfCarrier(*this, leaving[i]);
    }
}

int CrewManager::ReturnTransfer(CrewTransit& sent) {
    if (!sent.carrier) FindCarrierAgain(sent); // removed with the person coming back
    const CrewMember& person = sent.person;
    // A ship without a link record holds its crew as lines: the person comes back as one.
    if (!Ready() && !HoldPerson(person)) {
        // No room: waits for a watcher, or, with its carrier gone, stays saved to be handed back later.
        if (sent.carrier && !VesselExists(sent.carrier)) sent.carrier = nullptr;
        return kIntakeNothing;
    }
    bool seat = !Ready() || (count < maxSeats && count < kMaxCrew);
    if (!seat) {
        char label[kCrewLabelSize];
        BuildCrewLabel(person, label);
        int spawned = SpawnOnFoot(*this, label, person.age, crewRecordSetting, person.pulse, (int)person.weight);
        if (spawned != kSpawnedEva) return kIntakeNothing; // tried again at the next step
    }
    if (sent.carrier && VesselExists(sent.carrier)) oapiDeleteVessel(sent.carrier, nullptr);
    CrewTransferRecord posted;
    if (ReadCrewRecordFile(kTransferRecordFile, posted) && SameRecord(posted, sent.record))
        RemoveCrewRecord(kTransferRecordFile);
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
    CrewTransferRecord record;
    bool posted = ReadCrewRecordFile(kTransferRecordFile, record);
    bool known = posted && RecordFitsCarrier(record, carrier);
    if (!known) {
        // While the file holds another waiting carrier's hand-over, or has been
        // seen free only once, a ship that keeps this carrier's record may still
        // post it: the carrier stays watched.
        bool busy = posted && WaitingCarrierFitting(record);
        if (busy || link.strandedFreeSeen != carrier) {
            if (!busy) link.strandedFreeSeen = carrier;
            link.strandedCarrier = carrier;
            return kIntakeNothing;
        }
    }
    outcomeName[0] = '\0';
    if (known) {
        char label[kCrewLabelSize];
        NameOfRecord(record, label, outcomeName);
        int spawned = SpawnOnFoot(*this, label, record.age, record.setting, record.pulse, record.weight);
        if (spawned != kSpawnedEva) return kIntakeNothing; // watched again and retried
        RemoveCrewRecord(kTransferRecordFile);
    }
    oapiDeleteVessel(carrier, nullptr);
    return known ? kIntakeStrandedOnFoot : kIntakeCarrierRemoved;
}
