// People coming aboard: the airlock scan that finds a returning crew vessel
// inside the airlock box or a transfer carrier addressed to this vessel, and
// the crew manager's intake that turns a find into a roster entry.
#include "crew/CrewManager.h"
#include "crew/CrewTransit.h"

#include <string.h>

namespace {

constexpr double kScanInterval = 0.25;    // seconds; a scan needs more than this
constexpr int kHostNameSize = 95;         // a vessel name as the scan reads it
constexpr int kEnteredNameSkip = 5;       // "Kovi_" (or "Kovi " once '_' became a space)
constexpr size_t kEnteredLabelChars = 32; // GetEnteredName gives at most this much
constexpr size_t kLabelMiscIdChars = 5;   // taken from before the "-"; AddMember keeps 4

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
        link.keptVessel = nullptr;
    } else {
        link.keptVessel = crewVessel;
    }
}

// Watches a carrier that waits for an intake nobody gives it; true once it
// has waited longer than kStrandedCarrierLimit. One carrier is watched at a
// time: another one is looked at once the watched one is gone.
bool StrandedTooLong(AirlockLink& link, OBJHANDLE carrier) {
    double now = oapiGetSimTime();
    if (link.strandedCarrier != carrier) {
        if (VesselExists(link.strandedCarrier)) return false;
        link.strandedCarrier = carrier;
        link.strandedSince = now;
        link.strandedScans = 0;
        return false;
    }
    if (now < link.strandedSince) link.strandedSince = now; // time went back with a load
    if (link.strandedScans < kStrandedCarrierScans) ++link.strandedScans;
    return now - link.strandedSince > kStrandedCarrierLimit && link.strandedScans >= kStrandedCarrierScans;
}

// The own vessel's place and axes, read once per scan and only when a
// returning crew vessel needs its position tested.
struct OwnFrame {
    bool known;
    VECTOR3 global;
    MATRIX3 axes; // local to global
};

// Global positions lie a body's radius or more from the origin, so a vessel
// put exactly on a face of the box comes back a few ulps of that distance off
// it, on either side. An offset this close to a face is taken as on it.
constexpr double kFaceTolerance = 1e-6; // metres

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

// A carrier is placed at the centre of the addressee's box and moves with
// it; this much beyond a face still counts as in the box.
constexpr float kCarrierBoxMargin = 1.0f; // metres

bool NearAirlock(const AirlockLink& link, OwnFrame& own, OBJHANDLE carrier) {
    const float(&box)[6] = link.airlockBox;
    const float m = kCarrierBoxMargin;
    const float widened[6] = {box[0] - m, box[1] + m, box[2] - m, box[3] + m, box[4] - m, box[5] + m};
    return Inside(widened, OffsetInOwnFrame(link, own, carrier));
}

// A carrier named "KoviT" + some ship. One for this ship is taken in only
// with a seat free and a transfer file that fits it, and that file is removed
// before anybody is added, so a record is taken at most once. Any other
// carrier is passed over: it holds up nobody else's intake. A carrier for
// this ship or for a ship that no longer exists is watched, so that it is
// resolved here when its sender does not hand it back. A carrier bearing
// this ship's name is this ship's only where the sender placed it, in this
// ship's airlock box: a carrier name stands for spaces and '_' alike, and the
// ship it was sent to may have taken off.
CarrierOutcome TakeCarrier(AirlockLink& link, OwnFrame& own, OBJHANDLE carrier, const char* carrierName) {
    const char* ownName = link.vessel->GetName();
    const char* addressee = carrierName + strlen(kCarrierPrefix);
    bool forUs = ownName && NamesShip(addressee, ownName);
    if (!forUs) {
        if (ShipNamedInCarrier(addressee)) return kCarrierSkipped;
        return StrandedTooLong(link, carrier) ? kCarrierStranded : kCarrierSkipped;
    }
    CrewTransferRecord record;
    bool fits = link.freeSeats > 0 && NearAirlock(link, own, carrier) &&
                ReadCrewRecordFile(kTransferRecordFile, record) && RecordFitsCarrier(record, carrier);
    if (!fits) return StrandedTooLong(link, carrier) ? kCarrierStranded : kCarrierSkipped;
    crewRecordArea = record;
    RemoveCrewRecord(kTransferRecordFile);
    CopyCrewText(link.enteredName, sizeof link.enteredName, crewRecordArea.name);
    link.enteredAge = crewRecordArea.age;
    link.enteredPulse = crewRecordArea.pulse;
    link.enteredWeight = crewRecordArea.weight;
    TakeVessel(link, carrier);
    return kCarrierTaken;
}

// A returning crew vessel: its last parent point is "K-Ov" with (age, pulse,
// weight), and it stands inside the airlock box (faces included).
// `name` is the vessel's name as the host gives it.
bool TakeReturning(AirlockLink& link, OwnFrame& own, OBJHANDLE crewVessel, VESSEL& candidate, const char* name) {
    int32_t figures[3];
    if (!ReadEntryFigures(candidate, figures)) return false;
    CopyCrewText(link.enteredName, sizeof link.enteredName, name);
    ReplaceChar(link.enteredName, '_', ' ');
    link.enteredAge = figures[0];
    link.enteredPulse = figures[1];
    link.enteredWeight = figures[2];
    if (!Inside(link.airlockBox, OffsetInOwnFrame(link, own, crewVessel))) return false;
    TakeVessel(link, crewVessel);
    return true;
}

// "misc id-name" into its two parts; without a "-" the label is the name.
void SplitLabel(const char* label, char (&miscId)[8], char (&name)[40]) {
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

int AirlockLink::ScanAirlock() {
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanInterval)) return kScanNothing;
    scanTimer = 0.0;
    if (airlockState != 1) return kScanNothing;
    if (!vessel || !vesselHandle) return kScanNoVessel;
    // A full vessel takes nobody in: people stay outside, carriers wait.
    bool full = freeSeats < 1;
    OwnFrame own = {};
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE other = oapiGetVesselByIndex((int)i);
        if (!other || other == vesselHandle) continue;
        VESSEL* candidate = oapiGetVesselInterface(other);
        if (!candidate || !IsCrewVesselClass(*candidate)) continue;
        DWORD parentPoints = candidate->AttachmentCount(true);
        if (parentPoints < 2) continue;
        char name[kHostNameSize];
        name[0] = '\0';
        oapiGetObjectName(other, name, kHostNameSize);
        name[kHostNameSize - 1] = '\0';
        if (BeginsWith(name, kCarrierPrefix, strlen(kCarrierPrefix))) {
            CarrierOutcome outcome = TakeCarrier(*this, own, other, name);
            if (outcome == kCarrierSkipped) continue;
            return outcome == kCarrierTaken ? kScanCarrierFound : kScanCarrierStranded;
        }
        if (!full && TakeReturning(*this, own, other, *candidate, name)) return kScanCrewEntered;
    }
    return kScanNothing;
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
    // A person this ship sent out is handed back whatever its own airlock does.
    int tended = TendTransfers();
    if (tended != kIntakeNothing) return tended;
    if (airlockOpen == 0) return kIntakeNothing;
    AirlockLink& link = Link();
    // Nobody is taken in without a seat. The scan of a full ship takes nobody
    // in but still watches carriers that wait for it; it needs the published
    // seat figure to know the ship is full.
    bool full = count >= maxSeats || count >= kMaxCrew;
    if (full && link.freeSeats > 0) return kIntakeNothing;
    int scanned = link.ScanAirlock();
    if (scanned == kScanCarrierStranded) return ResolveStranded();
    if (scanned <= 0) return kIntakeNothing;

    char label[40] = {0};
    link.GetEnteredName(label, sizeof label);
    char miscId[8], name[40];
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
