// People coming aboard: the airlock scan that finds a returning crew vessel
// inside the airlock box or a transfer carrier addressed to this vessel, and
// the crew manager's intake that turns a find into a roster entry.
#include "crew/CrewManager.h"
#include "crew/StepIndex.h"
#include "crew/Transits.h"

#include <algorithm>
#include <cmath>
#include <string.h>

namespace {

constexpr int kHostNameSize = kScanNameChars;

enum CarrierOutcome { kCarrierTaken, kCarrierSkipped, kCarrierStranded };

// Whether `text` begins with the first `length` characters of `prefix`, as
// strncmp tells it; inline, as the scan asks it of every vessel.
bool BeginsWith(const char* text, const char* prefix, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != prefix[i]) return false;
        if (text[i] == '\0') return true;
    }
    return true;
}

bool IsCrewVesselClass(const VESSEL& candidate) {
    const char* className = candidate.GetClassNameA();
    return className && BeginsWith(className, kCrewVesselClass, 4);
}

bool Inside(const float (&box)[6], const VECTOR3& d) {
    if (d.z < box[4] || d.z > box[5]) return false;
    if (d.y < box[2] || d.y > box[3]) return false;
    return d.x >= box[0] && d.x <= box[1];
}

// The crew vessel that entered: the scan deletes it now (mode 1) or keeps it
// for the crew manager (mode 0).
void TakeVessel(AirlockLink& link, OBJHANDLE crewVessel) {
    if (link.deleteOnEntry == 1) {
        oapiSetFocusObject(link.vesselHandle);
        oapiDeleteVessel(crewVessel, nullptr);
        DropFromStepIndex(crewVessel);
        link.keptVessel = nullptr;
    } else {
        link.keptVessel = crewVessel;
    }
}

// Watches a carrier that waits for an intake nobody gives it; true once it
// has waited out the watch (crew/Transits.h). One carrier is watched at a
// time: another one is looked at once the watched one is gone.
bool StrandedTooLong(AirlockLink& link, OBJHANDLE carrier, bool forUs) {
    return CarrierWaitedOut(link.strandedCarrier, link.strandedSince, link.strandedScans, carrier, forUs);
}

// The own vessel's place and axes, read once per scan and only when a
// returning crew vessel needs its position tested.
struct OwnFrame {
    bool known;
    VECTOR3 global;
    MATRIX3 axes; // local to global
};

double OntoFace(double value, float low, float high) {
    double distanceLow = value - low, distanceHigh = value - high;
    if (distanceLow <= kFaceTolerance && distanceLow >= -kFaceTolerance) return low;
    if (distanceHigh <= kFaceTolerance && distanceHigh >= -kFaceTolerance) return high;
    return value;
}

// Where `crewVessel` stands in the own vessel's frame, relative to the own
// vessel: the difference of the two positions turned into the own frame,
// with offsets on a face of the airlock box put exactly on it.
VECTOR3 OffsetInOwnFrame(const AirlockLink& link, OwnFrame& own, OBJHANDLE crewVessel) {
    if (!own.known) {
        oapiGetGlobalPos(link.vesselHandle, &own.global);
        link.vessel->GetRotationMatrix(own.axes);
        own.known = true;
    }
    VECTOR3 global;
    oapiGetGlobalPos(crewVessel, &global);
    const VECTOR3 g = {global.x - own.global.x, global.y - own.global.y, global.z - own.global.z};
    const MATRIX3& r = own.axes;
    const float(&box)[6] = link.airlockBox;
    return VECTOR3{OntoFace(r.m11 * g.x + r.m21 * g.y + r.m31 * g.z, box[0], box[1]),
                   OntoFace(r.m12 * g.x + r.m22 * g.y + r.m32 * g.z, box[2], box[3]),
                   OntoFace(r.m13 * g.x + r.m23 * g.y + r.m33 * g.z, box[4], box[5])};
}

bool NearAirlock(const AirlockLink& link, OwnFrame& own, OBJHANDLE carrier) {
    const float(&box)[6] = link.airlockBox;
    const float m = kCarrierBoxMargin;
    const float column[6] = {box[0] - m, box[1] + m, box[2] - kCarrierFallDepth, box[3] + m, box[4] - m, box[5] + m};
    return Inside(column, OffsetInOwnFrame(link, own, carrier));
}

// A carrier without its "K-Ov" figures came with a loaded save (a crew
// add-on keeps nothing of them) or was made by hand: the file is its
// hand-over only as the save found it, not gone or rewritten since, and
// never one met while no carrier stood.
bool LoadedFileMayBeCarriers(const AirlockLink& link, const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = oapiGetVesselInterface(carrier);
    int32_t figures[3];
    if (!vessel || ReadEntryFigures(*vessel, figures)) return true;
    if (FileMetWithoutCarrier(record)) return false;
    return !link.owner || link.owner->FileAsSaved(record);
}

// A carrier named "KoviT" + some ship. One for this ship is taken in only
// with a seat free, a transfer file that fits it and no other carrier
// waiting for a ship of the world (which would then read a record area in
// the file's place), and that file is removed
// before anybody is added, so a record is taken at most once. Any other
// carrier is passed over: it holds up nobody else's intake. A carrier for
// this ship or for a ship that no longer exists is watched, so that it is
// resolved here when its sender does not hand it back. A carrier bearing
// this ship's name is this ship's only where the sender placed it, in this
// ship's airlock box, or below it where it fell: a carrier name stands for
// spaces and '_' alike, and the ship it was sent to may have taken off.
CarrierOutcome TakeCarrier(AirlockLink& link, OwnFrame& own, OBJHANDLE carrier, const char* carrierName) {
    const char* ownName = link.vessel->GetName();
    const char* addressee = CarrierAddressee(carrierName);
    bool forUs = ownName && NamesShip(addressee, ownName);
    if (!forUs) {
        // Any ship watches a carrier addressed elsewhere: one its addressee
        // does not take in within the watch (airlock closed, full, a ship
        // that ignores it, or gone) is resolved like one whose addressee is gone.
        bool addresseeWatches = PublishesLink(ShipNamedInCarrier(addressee));
        return StrandedTooLong(link, carrier, !addresseeWatches) ? kCarrierStranded : kCarrierSkipped;
    }
    CrewTransferRecord record;
    bool fits = link.freeSeats > 0 && NearAirlock(link, own, carrier) &&
                ReadCrewRecordFile(kTransferRecordFile, record) && HandOverOfCarrier(record, carrier) &&
                !OtherCarrierFits(record, carrier) && // else its sender hands the person back
                !CarrierAwaitedElsewhere(carrier) && LoadedFileMayBeCarriers(link, record, carrier);
    // The file goes first: a receiver that cannot remove it (a folder turned
    // read-only, a full disk) takes nobody in, or the sender would hand the
    // person back as well.
    if (!fits || RemoveCrewRecord(kTransferRecordFile) != 0)
        return StrandedTooLong(link, carrier, true) ? kCarrierStranded : kCarrierSkipped;
    crewRecordArea = record;
    link.NoteReceipt(record.transferMark);
    CopyCrewText(link.enteredName, sizeof link.enteredName, crewRecordArea.name);
    link.enteredAge = crewRecordArea.age;
    link.enteredPulse = crewRecordArea.pulse;
    link.enteredWeight = crewRecordArea.weight;
    TakeVessel(link, carrier);
    return kCarrierTaken;
}

// What a returning crew vessel carries in: its host name and the figures of
// its last parent point.
struct Entry {
    char name[kHostNameSize];
    int32_t figures[3]; // age, pulse, weight
};

// The entered fields are those of the last returning crew vessel looked at,
// whether it was taken in or not.
void NoteEntry(AirlockLink& link, const Entry& entry) {
    CopyCrewText(link.enteredName, sizeof link.enteredName, entry.name);
    ReplaceChar(link.enteredName, '_', ' ');
    link.enteredAge = entry.figures[0];
    link.enteredPulse = entry.figures[1];
    link.enteredWeight = entry.figures[2];
}

// A returning crew vessel stands inside the airlock box (faces included).
bool InsideAirlock(const AirlockLink& link, OwnFrame& own, OBJHANDLE crewVessel) {
    return Inside(link.airlockBox, OffsetInOwnFrame(link, own, crewVessel));
}

// The crew-vessel tests of the scan on the vessel at `index`: the handle,
// interface and count of parent points of a vessel of a "Kovi" class with at
// least two of them, and its name; false for any other vessel.
struct CrewVessel {
    OBJHANDLE handle;
    VESSEL* vessel;
    DWORD parentPoints;
};

// A carrier counts whatever points it has: one a crew add-on loaded from a
// save without its "K-Ov" point is watched and resolved like any other.
bool ReadCrewVessel(int index, CrewVessel& found, char (&name)[kHostNameSize]) {
    OBJHANDLE handle = oapiGetVesselByIndex(index);
    if (!handle) return false;
    VESSEL* candidate = oapiGetVesselInterface(handle);
    if (!candidate || !IsCrewVesselClass(*candidate)) return false;
    DWORD parentPoints = candidate->AttachmentCount(true);
    name[0] = '\0';
    oapiGetObjectName(handle, name, kHostNameSize);
    name[kHostNameSize - 1] = '\0';
    if (parentPoints < 2 && !IsCarrier(candidate->GetClassNameA(), name)) return false;
    found = CrewVessel{handle, candidate, parentPoints};
    return true;
}

// What a carrier is, as everywhere (crew/ShipContract.h).
bool IsCarrierName(const CrewVessel& found, const char* name) { return IsCarrier(found.vessel->GetClassNameA(), name); }

// Still at its place in the host's list: the vessel the index read.
bool StillListed(const IndexedVessel& vessel) { return oapiGetVesselByIndex(vessel.index) == vessel.handle; }

// The person the scan is about to take is the one the index read: the same
// vessel at its place, of a crew class, with the name read, and figures on
// its last point; `entry` gets its name and figures. A host may give a
// deleted vessel's handle to a new one.
bool StillThePerson(const StepIndex& index, int32_t i, Entry& entry) {
    CrewVessel found;
    if (!ReadCrewVessel(index.person[i].index, found, entry.name) || found.handle != index.person[i].handle)
        return false;
    if (IsCarrierName(found, entry.name) || NameHash(entry.name) != PersonNameHash(index, i)) return false;
    return ReadEntryFigures(*found.vessel, found.parentPoints, entry.figures);
}

// How far a person may have been moved since the step's index was read (by
// the post-step of a module run in between) and still be found: the near
// ones are read again where they stand.
constexpr double kMoveWithinStep = 10.0; // metres

// The distance from the own vessel's origin within which a point of the
// airlock box lies, with room for the face tolerance and a move within the step.
double BoxReach(const float (&box)[6]) {
    double reach = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        double x = box[corner & 1], y = box[2 + ((corner >> 1) & 1)], z = box[4 + ((corner >> 2) & 1)];
        reach = std::max(reach, std::sqrt(x * x + y * y + z * z));
    }
    return reach + 1.0 + kMoveWithinStep;
}

// "misc id-name" into its two parts; without a "-" the label is the name.
void SplitLabel(const char* label, char (&miscId)[8], char (&name)[kCrewTextField]) {
    const char* dash = strchr(label, '-');
    miscId[0] = '\0';
    if (!dash) {
        CopyCrewText(name, sizeof name, label, kCrewNameChars);
        return;
    }
    size_t miscLength = (size_t)(dash - label);
    CopyCrewText(miscId, sizeof miscId, label, miscLength < kLabelMiscIdChars ? miscLength : kLabelMiscIdChars);
    CopyCrewText(name, sizeof name, dash + 1, kCrewNameChars);
}

} // namespace

namespace {

// The scan over the host's whole vessel list, in its order: the first
// returning crew vessel inside the box or carrier that ends the scan wins.
int ScanEveryVessel(AirlockLink& link, bool full, DWORD from = 0) {
    OwnFrame own = {};
    for (DWORD i = from; i < oapiGetVesselCount(); ++i) {
        CrewVessel found;
        char name[kHostNameSize];
        if (!ReadCrewVessel((int)i, found, name) || found.handle == link.vesselHandle) continue;
        const OBJHANDLE other = found.handle;
        if (IsCarrierName(found, name)) {
            CarrierOutcome outcome = TakeCarrier(link, own, other, name);
            if (outcome == kCarrierSkipped) continue;
            return outcome == kCarrierTaken ? kScanCarrierFound : kScanCarrierStranded;
        }
        if (full) continue;
        Entry entry;
        if (!ReadEntryFigures(*found.vessel, found.parentPoints, entry.figures)) continue;
        memcpy(entry.name, name, sizeof name);
        NoteEntry(link, entry);
        if (!InsideAirlock(link, own, other)) continue;
        TakeVessel(link, other);
        return kScanCrewEntered;
    }
    return kScanNothing;
}

// The last returning crew vessel of the index before list place `before`
// (other than the own vessel) gives the entered fields, as the walk in list
// order would have left them: its figures are read now. False when a vessel
// it looks at has left its place in the list.
bool NoteLastEntryBefore(AirlockLink& link, const StepIndex& index, int32_t before) {
    for (int32_t i = index.people - 1; i >= 0; --i) {
        const IndexedVessel& person = index.person[i];
        if (person.index >= before || !person.handle || person.handle == link.vesselHandle) continue;
        if (!StillListed(person)) return false;
        Entry entry;
        if (!ReadEntryFigures(*PersonVessel(index, i), entry.figures)) continue;
        entry.name[0] = '\0';
        oapiGetObjectName(person.handle, entry.name, kHostNameSize);
        entry.name[kHostNameSize - 1] = '\0';
        NoteEntry(link, entry);
        return true;
    }
    return true;
}

// The scan over the step's index: the same outcome as ScanEveryVessel, with
// only the people near the box and the carriers read again, and the list
// places past the index's room walked. -1 when a vessel it needs has left its
// place in the list since the index was read.
int ScanIndexed(AirlockLink& link, bool full, const StepIndex& index) {
    OwnFrame own = {};
    const int32_t kNone = 0x7fffffff;
    // The first returning crew vessel inside the box, in list order.
    int32_t found = -1, foundAt = kNone;
    Entry foundEntry;
    if (!full && index.people > 0) {
        PersonPlace at;
        at.body = link.vessel->GetEquPos(at.lng, at.lat, at.radius);
        const double reach = BoxReach(link.airlockBox);
        // Those near the box, in list order.
        static int32_t nearPeople[kIndexedPeople];
        const int32_t nearCount = NearPeople(index, at, reach, nearPeople);
        // The comparator keeps the sort in the header: a sort of plain ints
        // would call the C++ library's compiled one, which a module in the
        // host's own ABI does not have.
        std::sort(nearPeople, nearPeople + nearCount, [](int32_t a, int32_t b) { return a < b; });
        for (int32_t n = 0; n < nearCount; ++n) {
            const int32_t i = nearPeople[n];
            const IndexedVessel& person = index.person[i];
            if (!person.handle || person.handle == link.vesselHandle) continue;
            if (!StillListed(person)) return -1;
            if (!InsideAirlock(link, own, person.handle)) continue;
            if (!StillThePerson(index, i, foundEntry)) {
                RereadPlace(person.index);
                return -1;
            }
            found = i;
            foundAt = person.index;
            break;
        }
    }
    // Carriers before it in the list are looked at first.
    for (int32_t c = 0; c < index.carriers && index.carrier[c].index < foundAt; ++c) {
        const IndexedVessel& carrier = index.carrier[c];
        if (!carrier.handle || carrier.handle == link.vesselHandle) continue;
        CrewVessel listed;
        char name[kHostNameSize];
        if (!ReadCrewVessel(carrier.index, listed, name) || listed.handle != carrier.handle ||
            !IsCarrierName(listed, name))
            return -1;
        if (!full && !NoteLastEntryBefore(link, index, carrier.index)) return -1;
        CarrierOutcome outcome = TakeCarrier(link, own, carrier.handle, name);
        if (outcome == kCarrierSkipped) continue;
        return outcome == kCarrierTaken ? kScanCarrierFound : kScanCarrierStranded;
    }
    if (found < 0) {
        if (!full && !NoteLastEntryBefore(link, index, kNone)) return -1;
        // The places past the index's room, walked.
        if (index.coveredUntil < static_cast<int32_t>(oapiGetVesselCount()))
            return ScanEveryVessel(link, full, static_cast<DWORD>(index.coveredUntil));
        return kScanNothing;
    }
    NoteEntry(link, foundEntry);
    TakeVessel(link, index.person[found].handle);
    return kScanCrewEntered;
}

} // namespace

int AirlockLink::ScanAirlock() {
    NoteScanCall(*this);
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanInterval)) return kScanNothing;
    scanTimer = 0.0;
    if (airlockState != 1) return kScanNothing;
    if (!vessel || !vesselHandle) return kScanNoVessel;
    // A full vessel takes nobody in: people stay outside, carriers wait.
    bool full = freeSeats < 1;
    if (const StepIndex* index = CurrentStepIndex()) {
        int scanned = ScanIndexed(*this, full, *index);
        if (scanned >= 0) return scanned;
        ForgetStepIndex(); // stale: the next scan reads it again
    }
    return ScanEveryVessel(*this, full);
}

void AirlockLink::GetEnteredName(char* destination, int size) const {
    if (!destination || size < 1) return;
    size_t length = strnlen(enteredName, sizeof enteredName);
    const char* label = length > (size_t)kEnteredNameSkip ? enteredName + kEnteredNameSkip : "";
    CopyCrewText(destination, (size_t)size, label, kEnteredLabelChars);
}

int AirlockLink::DeleteKeptVessel() {
    if (!keptVessel) return -1;
    oapiDeleteVessel(keptVessel, nullptr);
    DropFromStepIndex(keptVessel);
    keptVessel = nullptr;
    return 1;
}

int CrewManager::ProcessIntake() {
    if (!Ready()) {
        if (!Tends()) return kIntakeNotReady;
        // A ship refused a link record still resolves the transfers its save holds.
        int tended = TendTransfers();
        return tended == kIntakeNothing ? kIntakeNotReady : tended;
    }
    WatchTransferFile();
    // A person this ship sent out is handed back whatever its own airlock does.
    int tended = TendTransfers();
    AirlockLink& link = Link();
    // Nobody is taken in without a seat. The scan of a full ship takes nobody
    // in but still watches carriers that wait for it; it needs the published
    // seat figure to know the ship is full.
    bool full = count >= maxSeats || count >= kMaxCrew;
    if (tended != kIntakeNothing || airlockOpen == 0 || (full && link.freeSeats > 0)) {
        NoteScanCall(link); // a ship that does not scan in this step still tells the step
        return tended;
    }
    int scanned = link.ScanAirlock();
    if (scanned == kScanCarrierStranded) return ResolveStranded();
    if (scanned <= 0) return kIntakeNothing;

    char label[kCrewLabelSize] = {0};
    link.GetEnteredName(label, sizeof label);
    char miscId[8], name[kCrewTextField];
    SplitLabel(label, miscId, name);
    // In mode 1 the scan has already deleted the crew vessel; the person still comes aboard.
    if (link.keptVessel) {
        if (scanned == kScanCrewEntered) oapiSetFocusObject(vesselHandle);
        link.DeleteKeptVessel();
    }
    // The report looks the person up by the name the roster stored.
    int added = AddMember(name, link.enteredAge, link.enteredPulse, link.enteredWeight, miscId);
    CopyCrewText(lastEnteredName, sizeof lastEnteredName, added ? roster[count - 1].name : name);
    return scanned == kScanCarrierFound ? kIntakeTransferred : kIntakeEntered;
}
