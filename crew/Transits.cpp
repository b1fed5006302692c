// A sender's transfers in flight: what each slot's owner sees, and the
// actions the rules of crew/TransitRules.h choose, carried out. At every
// moment exactly one party owns a person in flight: the sender's slot while
// the carrier is out, then the addressee's roster, the sender's again, or
// the crew add-on as a person on foot.
#include "crew/Transits.h"

#include "crew/CrewResults.h"
#include "crew/CrewText.h"
#include "crew/CrewTransferRecord.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

namespace {

// The ship a transit was sent to; a hand-edited line's name without the prefix as it stands.
const char* AddresseeOf(const CrewTransit& transit) {
    const char* addressee = CarrierAddressee(transit.carrierName);
    return addressee ? addressee : transit.carrierName;
}

bool VesselListed(OBJHANDLE vessel) {
    if (!vessel) return false;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i)
        if (oapiGetVesselByIndex((int)i) == vessel) return true;
    return false;
}

// The transit's carrier is still there: same vessel, same name, same person aboard.
bool CarrierStillThere(const CrewTransit& transit) {
    if (!VesselListed(transit.carrier)) return false;
    char name[kHostNameChars] = {0};
    oapiGetObjectName(transit.carrier, name, sizeof name);
    name[sizeof name - 1] = '\0';
    return strcmp(name, transit.carrierName) == 0 && RecordFitsCarrier(transit.record, transit.carrier);
}

// The carrier of a loaded line, by its name, when it still holds the person.
// The "K-Ov" point is the sender's, added at run time: a crew add-on loads a
// carrier without it, and the sender gives it back.
void FindCarrier(CrewTransit& transit) {
    if (transit.carrier) return;
    OBJHANDLE carrier = CarrierOfLine(transit.carrierName, transit.record);
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (vessel && !ReadEntryFigures(*vessel, figures)) {
        const CrewTransferRecord& person = transit.record;
        AddEntryPoint(*vessel, person.age, person.pulse, person.weight);
    }
    transit.carrier = carrier;
}

void SightFile(const CrewTransferRecord* posted);

// False when the file holds the hand-over and cannot be removed.
bool RemoveFileHolding(const CrewTransferRecord& record) {
    CrewTransferRecord posted;
    if (!ReadCrewRecordFile(kTransferRecordFile, posted) || !SameHandOver(posted, record)) return true;
    if (RemoveCrewRecord(kTransferRecordFile) != 0) return false;
    SightFile(nullptr);
    return true;
}

// The free seats the addressee's "Kovi" point publishes; -1 without one.
int PublishedSeats(const CrewTransit& transit) {
    OBJHANDLE addressee = ShipNamedInCarrier(AddresseeOf(transit));
    VESSEL* ship = addressee ? oapiGetVesselInterface(addressee) : nullptr;
    ATTACHMENTHANDLE point = ship ? LinkPointOf(*ship) : nullptr;
    if (!point) return -1;
    VECTOR3 pos, dir, rot;
    ship->GetAttachmentParams(point, pos, dir, rot);
    return TruncateAttachmentFigure(rot.z);
}

// The addressee's "Kovi" point says it takes nobody in now: its airlock
// closed, or no free seat.
bool AddresseeRefuses(OBJHANDLE addressee) {
    VESSEL* ship = addressee ? oapiGetVesselInterface(addressee) : nullptr;
    ATTACHMENTHANDLE point = ship ? LinkPointOf(*ship) : nullptr;
    if (!point) return false;
    VECTOR3 pos, dir, rot;
    ship->GetAttachmentParams(point, pos, dir, rot);
    return rot.x == 0.0 || TruncateAttachmentFigure(rot.z) < 1;
}

// The addressee's "Kovi" point says its airlock is closed: its scan takes nothing in.
bool AddresseeAirlockClosed(const CrewTransit& transit) {
    OBJHANDLE addressee = ShipNamedInCarrier(AddresseeOf(transit));
    VESSEL* ship = addressee ? oapiGetVesselInterface(addressee) : nullptr;
    ATTACHMENTHANDLE point = ship ? LinkPointOf(*ship) : nullptr;
    if (!point) return false;
    VECTOR3 pos, dir, rot;
    ship->GetAttachmentParams(point, pos, dir, rot);
    return rot.x == 0.0;
}

// The ship a transit is addressed to comes after the sender in the vessel
// list, or is gone: in a step, its post-step (its scan) follows the sender's.
bool AddresseeAfterSender(const CrewTransit& transit, OBJHANDLE sender) {
    OBJHANDLE addressee = ShipNamedInCarrier(AddresseeOf(transit));
    int senderAt = -1, addresseeAt = -1;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (sender && vessel == sender) senderAt = (int)i;
        if (addressee && vessel == addressee) addresseeAt = (int)i;
    }
    return addresseeAt < 0 || (senderAt >= 0 && addresseeAt > senderAt);
}

// The first vessel from list place `next` whose name the carrier's
// addressee may stand for (a space and a '_' alike); `next` is left past it.
OBJHANDLE NextShipNamed(const char* addressee, DWORD& next) {
    for (; next < oapiGetVesselCount(); ++next) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)next);
        if (!vessel) continue;
        char name[kHostNameChars] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        name[sizeof name - 1] = '\0';
        if (!NamesShip(addressee, name)) continue;
        ++next;
        return vessel;
    }
    return nullptr;
}

// What the ships the carrier's name may stand for (a space and a '_' alike)
// publish of the hand-overs they took in: `receipts` when every one of them
// publishes receipts, `receipted` when one names this hand-over's mark.
uint32_t ReceiptFacts(const CrewTransit& transit) {
    const char* addressee = AddresseeOf(transit);
    uint32_t facts = 0;
    bool all = true;
    DWORD next = 0;
    while (OBJHANDLE vessel = NextShipNamed(addressee, next)) {
        int32_t receipts[kReceiptMarks];
        if (!ReadReceipts(vessel, receipts)) {
            all = false;
            continue;
        }
        facts |= kSeesReceipts;
        for (int32_t mark : receipts)
            if (mark == transit.record.transferMark) facts |= kSeesReceipted;
    }
    return all ? facts : facts & ~kSeesReceipts;
}

// What the owner of a slot sees; `ship` null for the owner question of a
// save, which gives the sender's vessel alone (its place in the list).
// `betweenSteps`: no post-step runs between the sender's last look and this
// one (a key, a save, a pre-step), so no scan has read a hand-over left unread.
uint32_t Look(const CrewTransit& transit, const TransitShip* ship, bool betweenSteps, OBJHANDLE sender = nullptr) {
    if (ship) sender = ship->vessel;
    uint32_t facts = 0;
    if (CarrierStillThere(transit)) facts |= kSeesCarrier;
    if (transit.carrier) facts |= kSeesCarrierKnown;
    CrewTransferRecord posted;
    if (ReadCrewRecordFile(kTransferRecordFile, posted)) {
        facts |= kSeesAnyRecord;
        if (SameHandOver(posted, transit.record)) facts |= kSeesOwnRecord;
    }
    if (transit.unread != kUnreadNo) {
        facts |= kSeesUnread;
        if (transit.unread == kUnreadNotPosted) facts |= kSeesNotPosted;
        // Since the sender last saw the hand-over posted, only an addressee
        // earlier in the list has had a post-step to scan in; before the
        // step's post-steps, none has.
        if (betweenSteps || AddresseeAfterSender(transit, sender)) facts |= kSeesNotYetScanned;
    }
    if (transit.record.transferMark != 0) facts |= ReceiptFacts(transit);
    for (DWORD i = 0; i < oapiGetVesselCount() && !(facts & kSeesOtherCarrier); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (vessel != transit.carrier && IsCarrier(vessel)) facts |= kSeesOtherCarrier;
    }
    // A receiver takes a person in with a seat of its own: fewer free seats
    // since the carrier was last seen is its trace when the file stays.
    if (!(facts & kSeesCarrier) && (facts & kSeesOwnRecord) && transit.addresseeSeats > 0) {
        int seats = PublishedSeats(transit);
        if (seats >= 0 && seats < transit.addresseeSeats) facts |= kSeesSeatsDropped;
    }
    if (transit.fileKept) facts |= kSeesFileKept;
    if (!ship) return facts;
    if (betweenSteps) facts |= kSeesBetweenSteps;
    if (facts & kSeesCarrier) {
        OBJHANDLE addressee = ShipNamedInCarrier(AddresseeOf(transit));
        if (addressee) facts |= kSeesAddressee;
        if (AddresseeRefuses(addressee)) facts |= kSeesRefused;
    }
    if (transit.waited > kTransferWaitLimit) facts |= kSeesTimePassed;
    if (transit.waited > kTransferWaitLimit && transit.stepsWaited >= kTransferWaitSteps) facts |= kSeesBoundsPassed;
    if (ship->ownLink) facts |= kSeesOwnLink;
    if (ship->seat) facts |= kSeesSeat;
    return facts;
}

} // namespace

bool RecordMayBeAnothers(const CrewTransferRecord& record, OBJHANDLE own) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel || vessel == own || !IsCarrier(vessel)) continue;
        int32_t figures[3];
        VESSEL* carrier = oapiGetVesselInterface(vessel);
        if (!ReadEntryFigures(*carrier, figures) || RecordFitsFigures(record, figures)) return true;
    }
    return false;
}

namespace {

// The hand-over written again when the file lost it after a load (taken in
// after the save, removed, or replaced by a record no other carrier fits). A
// save does not hold the mark: the file's when it holds this person, else a
// new one. Another waiting carrier's hand-over stays. True when the file
// holds this hand-over afterwards.
bool PostHandOver(CrewTransit& transit, OBJHANDLE sender) {
    CrewTransferRecord posted;
    if (ReadCrewRecordFile(kTransferRecordFile, posted)) {
        if (SamePerson(posted, transit.record)) {
            if (transit.record.transferMark == 0) transit.record.transferMark = posted.transferMark;
            return true;
        }
        // Another person with this carrier's figures is a stale record (of
        // another world): this carrier is this ship's.
        if (RecordMayBeAnothers(posted, transit.carrier)) return false;
    }
    if (transit.record.transferMark == 0) transit.record.transferMark = TransferMark(sender);
    crewRecordArea = transit.record;
    return WriteCrewRecord(kTransferRecordFile);
}

void NoteOutcome(Transits& transits, const CrewTransit& sent) {
    CopyCrewText(transits.outcomeName, sizeof transits.outcomeName, sent.person.name);
    CopyCrewText(transits.outcomePeer, sizeof transits.outcomePeer, AddresseeOf(sent));
}

// The transfer file as this module first met it with no carrier that fits:
// stale once the host has stepped since, for by then every sender that owned
// it has had a step to hand its person back and remove it. Each module keeps
// its own watch, so it concerns only the very record seen: a file rewritten
// since (another hand-over, with its own mark) is met anew.
struct FileWatch {
    uint8_t state; // a WatchState
    double since;
    CrewTransferRecord record;
};
FileWatch fileWatch = {};

// What a carrier without "K-Ov" figures (loaded by a crew add-on that keeps
// nothing of them, or made by hand) may be taken in with. Such a carrier
// tells nothing of its person, so the file is its hand-over only when
// nothing since says otherwise:
// - a file met with no carrier in the world is nobody's hand-over (a sender
//   writes it with its carrier): it stays so until a carrier's figures fit it;
// - after a load, a file seen gone or changed since the first look is no
//   longer the one the save noted, whatever it holds later (a courier's
//   send that failed to create its carrier writes the same record again).
struct FileSightings {
    bool staleKnown;      // a file was met with no carrier in the world
    uint32_t staleDigest; // that file
    bool seen;            // a look since the load saw the file, or saw it absent
    bool present;         // as that look saw it
    uint32_t digest;
    bool changed; // seen gone or changed since the first look after the load
};
FileSightings sightings = {};

// A look (or an own removal, with null) saw the file so.
void SightFile(const CrewTransferRecord* posted) {
    uint32_t digest = posted ? RecordDigest(*posted) : 0u;
    if (posted && !CarrierInWorld()) {
        sightings.staleKnown = true;
        sightings.staleDigest = digest;
    } else if (posted && sightings.staleKnown && digest == sightings.staleDigest &&
               OtherCarrierFits(*posted, nullptr)) {
        sightings.staleKnown = false; // a new hand-over of the same record, with its carrier
    }
    if (sightings.seen && (sightings.present != (posted != nullptr) || sightings.digest != digest))
        sightings.changed = true;
    sightings.seen = true;
    sightings.present = posted != nullptr;
    sightings.digest = digest;
}

} // namespace

void BeginFileSightingsAfterLoad(bool noted) {
    sightings.seen = false;
    sightings.changed = false;
    if (noted) sightings.staleKnown = false; // the save found the file beside a carrier it may be
}

bool FileChangedSinceLoad() { return sightings.changed; }

bool FileMetWithoutCarrier(const CrewTransferRecord& record) {
    return sightings.staleKnown && RecordDigest(record) == sightings.staleDigest;
}

void MakeTransitRecord(int setting, const CrewMember& person, CrewTransferRecord& record) {
    char label[kCrewLabelSize];
    BuildCrewLabel(person, label);
    char name[kCrewVesselNameSize];
    snprintf(name, sizeof name, "%s%.33s", kEvaPrefix, label);
    ClampRecordSetting(setting);
    record = crewRecordArea; // the suit mesh as a transfer leaves it
    CopyCrewText(record.name, sizeof record.name, name, kRecordTextChars);
    record.age = person.age;
    record.pulse = person.pulse;
    record.setting = setting;
    record.weight = (int)person.weight;
    record.transferMark = 0;
    record.ejectFlag = 0;
}

OBJHANDLE CarrierOfLine(const char* carrierName, const CrewTransferRecord& record) {
    if (!CarrierAddressee(carrierName)) return nullptr; // no carrier bears that name
    OBJHANDLE carrier = oapiGetObjectByName(const_cast<char*>(carrierName));
    VESSEL* vessel = carrier && IsCarrier(carrier) ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (!vessel) return nullptr;
    return !ReadEntryFigures(*vessel, figures) || RecordFitsFigures(record, figures) ? carrier : nullptr;
}

bool HandOverOfCarrier(const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (!vessel) return false;
    if (ReadEntryFigures(*vessel, figures)) return RecordFitsFigures(record, figures);
    return record.transferMark == 0 && !RecordMayBeAnothers(record, carrier);
}

OBJHANDLE ShipNamedInCarrier(const char* addressee) {
    if (OBJHANDLE exact = oapiGetObjectByName(const_cast<char*>(addressee))) return exact;
    DWORD next = 0;
    return NextShipNamed(addressee, next);
}

bool OtherCarrierFits(const CrewTransferRecord& record, OBJHANDLE own) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (vessel && vessel != own && IsCarrier(vessel) && RecordFitsCarrier(record, vessel)) return true;
    }
    return false;
}

uint32_t RecordDigest(const CrewTransferRecord& record) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    uint32_t digest = 2166136261u;
    for (size_t i = 0; i < sizeof record; ++i)
        digest = (digest ^ bytes[i]) * 16777619u;
    return digest;
}

bool CarrierAwaitedElsewhere(OBJHANDLE own) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        char name[kHostNameChars];
        if (vessel == own || !IsCarrier(vessel, &name)) continue;
        const char* addressee = CarrierAddressee(name);
        if (addressee && ShipNamedInCarrier(addressee)) return true;
    }
    return false;
}

bool CarrierInWorld() {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i)
        if (IsCarrier(oapiGetVesselByIndex((int)i))) return true;
    return false;
}

bool WaitingCarrier(char (&addressee)[kCrewVesselNameSize], char (&place)[kHostNameChars]) {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        char name[kHostNameChars];
        if (!IsCarrier(vessel, &name)) continue;
        CopyCrewText(addressee, sizeof addressee, CarrierAddressee(name));
        VESSELSTATUS status;
        memset(&status, 0, sizeof status);
        oapiGetVesselInterface(vessel)->GetStatus(status);
        place[0] = '\0';
        if (status.rbody) oapiGetObjectName(status.rbody, place, sizeof place);
        VECTOR3 at, base;
        oapiGetGlobalPos(vessel, &at);
        double nearest = -1.0;
        DWORD bases = status.rbody ? oapiGetBaseCount(status.rbody) : 0;
        for (DWORD b = 0; b < bases; ++b) {
            OBJHANDLE handle = oapiGetBaseByIndex(status.rbody, (int)b);
            if (!handle) continue;
            oapiGetGlobalPos(handle, &base);
            double dx = base.x - at.x, dy = base.y - at.y, dz = base.z - at.z;
            double distance = dx * dx + dy * dy + dz * dz;
            if (nearest >= 0.0 && distance >= nearest) continue;
            nearest = distance;
            oapiGetObjectName(handle, place, sizeof place);
        }
        place[sizeof place - 1] = '\0';
        return true;
    }
    return false;
}

namespace {

// The watch looks at the file when a transfer asks, and once at every step
// (`inStep`): a file met in a step counts as met before it, for by the end
// of that step every sender has had its step since.
bool LookAtTransferFile(bool inStep, bool atStart = false) {
    CrewTransferRecord posted;
    uint32_t facts = 0;
    double now = oapiGetSimTime();
    if (ReadCrewRecordFile(kTransferRecordFile, posted)) {
        facts |= kSeesFile;
        if (memcmp(&posted, &fileWatch.record, sizeof posted) == 0) facts |= kSeesSameFile;
        if (now < fileWatch.since) facts |= kSeesTimeBack;
        if (now > fileWatch.since) facts |= kSeesStepped;
        if (posted.transferMark == 0) facts |= kSeesUnmarked;
        if (OtherCarrierFits(posted, nullptr)) facts |= kSeesCarrierFits;
        // A hand-over is written with its carrier, in one call of its sender:
        // met as the run begins with no carrier in the world, it is an
        // earlier run's (which ended while it waited), and nobody of this
        // run owns it.
        if (atStart && !CarrierInWorld()) facts |= kSeesNoCarrier;
    }
    SightFile(facts & kSeesFile ? &posted : nullptr);
    TransitDecision decision = DecideTransit(kMachineFile, fileWatch.state, facts);
    fileWatch.state = decision.to;
    switch (decision.action) {
    case kDoMeetFile:
        fileWatch.since = inStep ? now - oapiGetSimStep() : now;
        fileWatch.record = posted;
        return true;
    case kDoMeetBefore:
        fileWatch.since = -DBL_MAX;
        fileWatch.record = posted;
        return false;
    case kDoFileInUse:
        return true;
    default:
        return false;
    }
}

double fileWatchedAt = -1.0;    // the step the watch last looked in
bool fileLookedAtStart = false; // the module's first look of the run is done

} // namespace

void LookAtTransferFileAtStart() {
    if (fileLookedAtStart) return;
    fileLookedAtStart = true;
    LookAtTransferFile(false, true);
}

bool TransferFileInUse() { return LookAtTransferFile(false); }

void WatchTransferFile() {
    double now = oapiGetSimTime();
    if (now == fileWatchedAt) return;
    fileWatchedAt = now;
    LookAtTransferFile(true);
}

bool TransferMayBePosted() { return !CarrierInWorld() && !TransferFileInUse(); }

bool CarrierWaitedOut(OBJHANDLE& watched, double& since, int32_t& scans, OBJHANDLE carrier, bool forUs) {
    double now = oapiGetSimTime();
    uint32_t facts = 0;
    if (watched == carrier) {
        facts |= kSeesWatched;
        if (now < since) since = now; // time went back with a load
        const double limit = forUs ? kStrandedCarrierLimit : kStrandedElsewhereLimit;
        const int32_t bound = forUs ? kStrandedCarrierScans : kStrandedElsewhereScans;
        if (scans < bound) ++scans;
        if (now - since > limit && scans >= bound) facts |= kSeesWatchPassed;
    } else if (VesselListed(watched)) {
        facts |= kSeesOtherWatched;
    }
    TransitDecision decision = DecideTransit(kMachineCarrier, watched ? kWatchMet : kWatchIdle, facts);
    if (decision.action == kDoWatchCarrier) {
        watched = carrier;
        since = now;
        scans = 0;
    }
    return decision.action == kDoResolveCarrier;
}

bool CarrierNobodyCanTake(OBJHANDLE watched, OBJHANDLE carrier, bool heldHere) {
    char name[kHostNameChars];
    if (!IsCarrier(carrier, &name)) return false;
    uint32_t facts = kSeesBetweenSteps;
    if (watched == carrier) facts |= kSeesWatched;
    const char* addressee = CarrierAddressee(name);
    OBJHANDLE ship = addressee ? ShipNamedInCarrier(addressee) : nullptr;
    if (ship) facts |= kSeesAddressee;
    if (AddresseeRefuses(ship)) facts |= kSeesRefused;
    int32_t receipts[kReceiptMarks];
    if (ship && ReadReceipts(ship, receipts)) facts |= kSeesReceipts;
    CrewTransferRecord posted;
    if (!heldHere && ReadCrewRecordFile(kTransferRecordFile, posted) && posted.transferMark == 0 &&
        RecordFitsCarrier(posted, carrier) && !OtherCarrierFits(posted, carrier))
        facts |= kSeesPeersHandOver;
    return DecideTransit(kMachineCarrier, watched ? kWatchMet : kWatchIdle, facts).action == kDoResolveCarrier;
}

CrewTransit* Transits::FreeSlot() {
    for (CrewTransit& transit : slot)
        if (transit.state == kTransitNone) return &transit;
    return nullptr;
}

bool Transits::Holds(const CrewTransit& loaded) const {
    for (const CrewTransit& transit : slot)
        if (transit.state != kTransitNone && strcmp(transit.carrierName, loaded.carrierName) == 0 &&
            strncmp(transit.record.name, loaded.record.name, sizeof loaded.record.name) == 0)
            return true;
    return false;
}

void Transits::Begin(OBJHANDLE carrier, const CrewMember& person, const CrewTransferRecord& record) {
    CrewTransit* transit = FreeSlot();
    if (!transit) return;
    memset(transit, 0, sizeof *transit);
    transit->carrier = carrier;
    oapiGetObjectName(carrier, transit->carrierName, sizeof transit->carrierName);
    transit->carrierName[sizeof transit->carrierName - 1] = '\0';
    transit->person = person;
    transit->record = record;
    transit->unread = kUnreadPosted;
    transit->addresseeSeats = PublishedSeats(*transit);
    transit->state = kTransitWaiting;
}

bool Transits::Owned(const CrewTransit& transit, OBJHANDLE sender) const {
    if (transit.state == kTransitNone) return false;
    return SenderOwnsPerson(transit.state, Look(transit, nullptr, true, sender));
}

int Transits::HandBack(CrewTransit& sent, const TransitShip& ship) {
    uint32_t facts = (ship.ownLink ? kSeesOwnLink : 0u) | (ship.seat ? kSeesSeat : 0u);
    TransitDecision decision = DecideTransit(kMachineSlot, kTransitReturning, facts);
    bool done = false;
    switch (decision.action) {
    case kDoToRoster:
        done = ship.takeBack(ship.ship, sent.person);
        break;
    case kDoOnFoot:
        done = ship.stepOutBeside(ship.ship, sent.person);
        break;
    case kDoToHeldLine:
        done = ship.holdAsLine(ship.ship, sent.person);
        break;
    default:
        break;
    }
    if (!done) return kIntakeNothing; // tried again at the next step
    NoteOutcome(*this, sent);
    memset(&sent, 0, sizeof sent);
    return decision.action == kDoOnFoot ? kIntakeTransferOnFoot : kIntakeTransferReturned;
}

namespace {

// A step of the sender's while the carrier waits.
void CountStep(CrewTransit& transit) {
    transit.waited += oapiGetSimStep();
    if (transit.stepsWaited < kTransferWaitSteps) ++transit.stepsWaited;
}

} // namespace

void Transits::LookBetweenSteps(const TransitShip& ship) {
    for (CrewTransit& transit : slot)
        if (transit.state == kTransitLoaded) return; // resolved at the first step only
    int outcome = Tend(ship, false);
    if (outcome != kIntakeNothing && unreported == kIntakeNothing) unreported = outcome;
}

int Transits::Tend(const TransitShip& ship) {
    int outcome = Tend(ship, true);
    if (outcome == kIntakeNothing && unreported != kIntakeNothing) outcome = unreported;
    unreported = kIntakeNothing;
    return outcome;
}

int Transits::Tend(const TransitShip& ship, bool step) {
    int resolved = kIntakeNothing;
    for (CrewTransit& transit : slot) {
        if (transit.state == kTransitNone) continue;
        if (resolved != kIntakeNothing) {
            // One outcome a look: the other slots wait for the next. A step
            // still counts for them, and by its end every ship has had its
            // post-step to read their hand-overs.
            if (!step) break;
            if (transit.state == kTransitWaiting) {
                CountStep(transit);
                transit.unread = kUnreadNo;
            } else if (transit.state == kTransitLoaded && transit.unread == kUnreadPosted) {
                transit.unread = kUnreadNo;
            }
            continue;
        }
        for (;;) {
            if (transit.state == kTransitLoaded) FindCarrier(transit);
            if (transit.state == kTransitWaiting && step) CountStep(transit);
            if (transit.state == kTransitReturning) {
                resolved = HandBack(transit, ship);
                break;
            }
            const uint32_t facts = Look(transit, &ship, !step);
            if (facts & kSeesCarrier) transit.addresseeSeats = PublishedSeats(transit);
            TransitDecision decision = DecideTransit(kMachineSlot, transit.state, facts);
            // Only a step can let a receiver read the hand-over; a look between
            // steps leaves it unread. So does a step whose post-step of an
            // addressee earlier in the list left the carrier standing with the
            // hand-over posted and no other carrier about: the addressee can
            // scan again only in a later step. And one at which an addressee
            // later in the list publishes its airlock closed: its post-step of
            // this step scans nothing, and its next comes after the sender's.
            if (transit.state == kTransitWaiting && step) {
                const uint32_t posted = kSeesCarrier | kSeesOwnRecord;
                const bool unscanned = !AddresseeAfterSender(transit, ship.vessel) || AddresseeAirlockClosed(transit);
                transit.unread =
                    (facts & (posted | kSeesOtherCarrier)) == posted && unscanned ? kUnreadPosted : kUnreadNo;
            }
            switch (decision.action) {
            case kDoFree:
                memset(&transit, 0, sizeof transit);
                break;
            case kDoPostAgain:
                PostHandOver(transit, ship.vessel);
                break;
            case kDoDeleteCarrier:
                oapiDeleteVessel(transit.carrier, nullptr);
                RemoveFileHolding(transit.record);
                transit.carrier = nullptr;
                break;
            case kDoRemoveFile:
                RemoveFileHolding(transit.record);
                transit.carrier = nullptr;
                break;
            case kDoTryRemoveFile:
                if (RemoveFileHolding(transit.record)) {
                    transit.carrier = nullptr;
                } else {
                    transit.fileKept = 1;
                    decision.to = transit.state;
                }
                break;
            default:
                break;
            }
            if (decision.action != kDoFree) transit.state = decision.to;
            if (!decision.decideAgain) break;
        }
    }
    return resolved;
}

void Transits::Resume(const TransitShip& ship) {
    // Every vessel exists now; nothing is resolved before the first step, so
    // that every ship has found its carriers first.
    for (CrewTransit& transit : slot) {
        if (transit.state != kTransitLoaded && transit.state != kTransitLoadedKept) continue;
        FindCarrier(transit);
        // No step of this world has run: a hand-over the file holds is unread
        // until the first; one the file cannot take now (it holds another's)
        // was never there for a step of this world to read.
        if (transit.carrier) transit.unread = PostHandOver(transit, ship.vessel) ? kUnreadPosted : kUnreadNotPosted;
    }
}

void Transits::SenderGone(const TransitShip& ship) {
    for (CrewTransit& transit : slot) {
        if (transit.state == kTransitNone) continue;
        FindCarrier(transit);
        TransitDecision decision =
            DecideTransit(kMachineSlot, transit.state, Look(transit, &ship, false) | kSeesSenderGone);
        switch (decision.action) {
        case kDoOutOfCarrier:
            // When the person cannot step out, the carrier keeps them with its
            // hand-over, for the addressee or a watcher to resolve.
            if (ship.stepOutAt(ship.ship, transit.carrier, transit.person, transit.record)) {
                oapiDeleteVessel(transit.carrier, nullptr);
                RemoveFileHolding(transit.record);
            } else {
                PostHandOver(transit, ship.vessel);
            }
            break;
        case kDoLeaveBeside:
            if (ship.stepOutBeside(ship.ship, transit.person)) RemoveFileHolding(transit.record);
            break;
        default:
            break;
        }
    }
}
