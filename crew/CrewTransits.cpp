// The crew manager's side of its transfers in flight: the TransitShip it
// gives its Transits (take back into the roster, hold as a line, step out
// on foot), and when it asks them to act: at every step, after a load, when
// its vessel is removed, and for a carrier its scan found stranded.
#include "crew/CrewTransfer.h"

#include <stdio.h>
#include <string.h>

namespace {

CrewManager& Crew(void* ship) { return *static_cast<CrewManager*>(ship); }

bool TakeBack(void* ship, const CrewMember& person) {
    CrewManager& crew = Crew(ship);
    crew.AddMember(person.name, person.age, person.pulse, (int)person.weight, person.miscId);
    return true; // a full roster was already told by the ship's seat fact
}

bool HoldAsLine(void* ship, const CrewMember& person) { return Crew(ship).HoldPersonAsCrewLine(person); }

bool StepOutBeside(void* ship, const CrewMember& person) {
    CrewManager& crew = Crew(ship);
    char label[kCrewLabelSize];
    BuildCrewLabel(person, label);
    return SpawnOnFoot(crew, label, person.age, crew.crewRecordSetting, person.pulse, (int)person.weight) ==
           kSpawnedEva;
}

bool StepOutAt(void* ship, OBJHANDLE place, const CrewMember& person, const CrewTransferRecord& record) {
    VESSEL* where = oapiGetVesselInterface(place);
    if (!where) return false;
    char label[kCrewLabelSize];
    BuildCrewLabel(person, label);
    return SpawnOnFootAt(*where, label, record, Crew(ship).suitMesh) == kSpawnedEva;
}

// The person's name from a record name "Kovi_" + label.
void NameOfRecord(const CrewTransferRecord& record, char (&label)[kCrewLabelSize], char (&name)[kPersonTextSize]) {
    size_t prefix = strlen(kEvaPrefix);
    const char* text = strncmp(record.name, kEvaPrefix, prefix) == 0 ? record.name + prefix : record.name;
    CopyCrewText(label, sizeof label, text);
    const char* dash = strchr(label, '-');
    CopyCrewText(name, sizeof name, dash ? dash + 1 : label, kCrewNameChars);
}

} // namespace

TransitShip CrewManager::AsTransitShip() {
    TransitShip ship = {};
    ship.ship = this;
    ship.vessel = vesselHandle;
    ship.ownLink = Ready();
    ship.seat = count < maxSeats && count < kMaxCrew;
    ship.takeBack = TakeBack;
    ship.holdAsLine = HoldAsLine;
    ship.stepOutBeside = StepOutBeside;
    ship.stepOutAt = StepOutAt;
    return ship;
}

int CrewManager::TendTransfers() { return transits.Tend(AsTransitShip()); }

namespace {

// A sender of this module holds `carrier` in a transit slot.
bool HeldByThisModule(OBJHANDLE carrier) {
    for (const AirlockLink& link : AirlockLinkTable) {
        if (!link.owner) continue;
        for (const CrewTransit& transit : link.owner->transits.slot)
            if (transit.state != kTransitNone && transit.carrier == carrier) return true;
    }
    return false;
}

// The ship of this module nearest to `carrier` with a seat free, or null.
CrewManager* NearestWithSeat(OBJHANDLE carrier) {
    VECTOR3 at, ship;
    oapiGetGlobalPos(carrier, &at);
    CrewManager* nearest = nullptr;
    double best = 0.0;
    for (const AirlockLink& link : AirlockLinkTable) {
        CrewManager* crew = link.owner;
        if (!crew || !crew->Ready() || crew->count >= crew->maxSeats || crew->count >= kMaxCrew) continue;
        oapiGetGlobalPos(crew->vesselHandle, &ship);
        const double dx = ship.x - at.x, dy = ship.y - at.y, dz = ship.z - at.z;
        const double distance = dx * dx + dy * dy + dz * dz;
        if (nearest && distance >= best) continue;
        nearest = crew;
        best = distance;
    }
    return nearest;
}

double carriersLookedAt = -1.0; // the time of the step the module's ships last looked at carriers before

} // namespace

void CrewManager::LookBeforeStep() {
    if (Tends()) transits.LookBetweenSteps(AsTransitShip());
    if (!Ready() || oapiGetSimTime() == carriersLookedAt) return;
    // Another author's carrier that nobody can take in is resolved now, not
    // after the watch: until then every transfer of the world is refused.
    // The first ready ship of the module looks, once a step; one carrier a
    // look, for the vessel list changes with it.
    carriersLookedAt = oapiGetSimTime();
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE carrier = oapiGetVesselByIndex((int)i);
        if (!IsCarrier(carrier) || !CarrierNobodyCanTake(Link().strandedCarrier, carrier, HeldByThisModule(carrier)))
            continue;
        int outcome = ResolveCarrier(carrier);
        if (outcome != kIntakeNothing && transits.unreported == kIntakeNothing) transits.unreported = outcome;
        return;
    }
}

void CrewManager::ResumeTransfer() {
    LookAtTransferFileAtStart();
    if (!Tends()) return;
    transits.Resume(AsTransitShip());
    ReturnHeldTransfers();
}

CrewManager::~CrewManager() {
    if (Initialised() && Link().owner == this) Link().owner = nullptr;
    // A world being cleared (a load, the end of the run; the host drops the
    // focus first) takes every vessel with it: a person in flight stays in
    // the save, the file as it was.
    if (!Ready() || oapiGetVesselCount() == 0 || !oapiGetFocusObject()) return;
    transits.SenderGone(AsTransitShip());
}

void CrewManager::ReturnHeldTransfers() {
    for (int i = 0; i < heldLineCount;) {
        CrewTransit loaded;
        if (!HeldTransitLine(i, loaded)) {
            ++i;
            continue;
        }
        // No carrier may deliver a person handed back here.
        OBJHANDLE carrier = CarrierOfLine(loaded.carrierName, loaded.record);
        bool carried = carrier != nullptr;
        loaded.state = kTransitReturning;
        if (transits.HandBack(loaded, AsTransitShip()) == kIntakeNothing) {
            ++i;
            continue;
        }
        if (carried) oapiDeleteVessel(carrier, nullptr);
        memmove(&heldLines[i], &heldLines[i + 1], sizeof heldLines[0] * (size_t)(heldLineCount - i - 1));
        --heldLineCount;
        if (unreportedRefusedLines > 0) --unreportedRefusedLines; // resolved, not kept
    }
}

int CrewManager::ResolveStranded() {
    AirlockLink& link = Link();
    OBJHANDLE carrier = link.strandedCarrier;
    link.strandedCarrier = nullptr;
    int outcome = ResolveCarrier(carrier);
    if (outcome == kIntakeNothing && VesselExists(carrier)) link.strandedCarrier = carrier; // watched again and retried
    return outcome;
}

int CrewManager::ResolveCarrier(OBJHANDLE carrier) {
    AirlockLink& link = Link();
    if (!VesselExists(carrier)) return kIntakeNothing;
    if (link.strandedCarrier == carrier) link.strandedCarrier = nullptr;
    char(&peer)[sizeof transits.outcomePeer] = transits.outcomePeer;
    peer[0] = '\0';
    oapiGetObjectName(carrier, peer, sizeof peer);
    peer[sizeof peer - 1] = '\0';
    // Nobody hands this carrier back: its person, when the file knows them,
    // steps out beside this ship when it was addressed here, else where it
    // stood (at the ship it was sent to, which may be far from this one); a
    // carrier the file knows nothing of is removed.
    CrewTransferRecord record;
    bool known = ReadCrewRecordFile(kTransferRecordFile, record) && RecordFitsCarrier(record, carrier);
    bool ours = true;
    transits.outcomeName[0] = '\0';
    if (known) {
        // The file goes first, as at an intake; when the person cannot step
        // out the hand-over is written back and the carrier watched again.
        if (RemoveCrewRecord(kTransferRecordFile) != 0) return kIntakeNothing;
        char label[kCrewLabelSize];
        NameOfRecord(record, label, transits.outcomeName);
        const char* ownName = link.vessel ? link.vessel->GetName() : nullptr;
        ours = ownName && NamesShip(CarrierAddressee(peer), ownName);
        VESSEL* where = oapiGetVesselInterface(carrier);
        int spawned = ours || !where
                          ? SpawnOnFoot(*this, label, record.age, record.setting, record.pulse, record.weight)
                          : SpawnOnFootAt(*where, label, record, suitMesh);
        if (spawned != kSpawnedEva) {
            // The host takes no vessel of that name (a person of the same
            // name stands outside) or none at all: the nearest ship of the
            // module with a seat takes the person aboard, and reports it.
            CrewManager* taker = NearestWithSeat(carrier);
            if (!taker) {
                crewRecordArea = record;
                WriteCrewRecord(kTransferRecordFile);
                return kIntakeNothing; // tried again at the next look
            }
            char miscId[kLabelMiscIdChars + 1] = {0};
            if (const char* dash = strchr(label, '-')) {
                size_t length = (size_t)(dash - label);
                CopyCrewText(miscId, sizeof miscId, label, length < kLabelMiscIdChars ? length : kLabelMiscIdChars);
            }
            taker->AddMember(transits.outcomeName, record.age, record.pulse, record.weight, miscId);
            oapiDeleteVessel(carrier, nullptr);
            if (taker == this) return kIntakeStrandedAboard;
            CopyCrewText(taker->transits.outcomeName, sizeof taker->transits.outcomeName, transits.outcomeName);
            CopyCrewText(taker->transits.outcomePeer, sizeof taker->transits.outcomePeer, peer);
            taker->transits.unreported = kIntakeStrandedAboard;
            return kIntakeNothing; // the taker reports it
        }
    }
    oapiDeleteVessel(carrier, nullptr);
    if (!known) return kIntakeCarrierRemoved;
    return ours ? kIntakeStrandedOnFoot : kIntakeStrandedWhereItStood;
}
