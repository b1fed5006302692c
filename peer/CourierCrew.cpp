/*
 * Keeps a ship's crew roster and moves people between ships as small vessels of their own.
 * CrewManager holds roster, seats and mass, while its AirlockLink in linkTable publishes the
 * airlock as an attachment point, spawns crew vessels and scans for arriving ones. Going out,
 * EvaOrTransfer calls SpawnCrewVessel and then RemoveMember; coming in, ProcessIntake calls
 * ScanAirlock and then AddMember. A person's data travels in the vessel's name, in an attachment
 * point's coordinates and in a file image of the shared recordArea. Init must succeed before
 * DefineAirlock, and roster changes are refused while Ready() is false.
 */
#include "peer/CourierCrew.h"

#include "host/HostFiles.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace courier {

// CrewManager::Init hands out entries by index, so a manager stores only a number and not a
// pointer.
AirlockLink linkTable[kLinkTableSize];
int32_t nextLinkIndex = 0;
// One buffer serves both directions: SpawnCrewVessel fills it before writing a file and
// ScanAirlock overwrites it when reading one. Do not rely on its contents between such calls.
CrewTransferRecord recordArea;

namespace {

// Copies at most `kept` characters of `from` and terminates; `to` holds kept + 1.
void CopyCut(char* to, const char* from, int kept) {
    // A null `from` gives an empty string, so a missing text may be passed.
    int i = 0;
    for (; from && i < kept && from[i] != '\0'; ++i)
        to[i] = from[i];
    to[i] = '\0';
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    // True only if both texts ended together: "Ann" and "Anna" agree for three letters, then a
    // terminator meets 'a' and they differ.
    return *a == *b;
}

// Ids are compared over five bytes, the terminator included: only the exact id matches.
bool IdIs(const char* id, const char* wanted) { return id && strcmp(id, wanted) == 0; }

// `first` then `second`, cut to `kept` characters and terminated.
void Compose(char* to, int kept, const char* first, const char* second) {
    // n runs on across both parts, so the limit applies to the joined text: "KoviT" and "Alpha"
    // give "KoviTAlpha". A null part adds nothing.
    int n = 0;
    const char* const parts[2] = {first, second};
    for (const char* part : parts)
        for (int i = 0; part && part[i] != '\0' && n < kept; ++i)
            to[n++] = part[i];
    to[n] = '\0';
}

// Crew values must be a single word, because LoadCrewLine ends its token at white space. It turns
// the underscores of a name back into spaces, as ScanAirlock does for vessel names.
void SpacesToUnderscores(char* text) {
    for (; *text != '\0'; ++text)
        if (*text == ' ') *text = '_';
}

// The -999 passes unchanged through InitLink and Init, so a ship without this file gets no working
// crew link.
int PresenceCheck() { return HostFileOpens(kAddonModuleFile) ? 1 : -999; }

// The record area written anew as the whole file; a file that does not open is skipped.
void WriteRecordFile(const char* path) {
    int fd = HostOpenAs(path, true, false);
    if (fd < 0) return;
    // The struct's bytes are the file format. ScanAirlock reads them straight back into the same
    // type, so a change of layout breaks the exchange with modules built before it.
    HostWriteSome(fd, &recordArea, sizeof recordArea);
    HostClose(fd);
}

// The leading decimal integer of at most five characters, ended at a '-'.
int NumberAfter(const char* text) {
    // The text "35-70-80" gives 35. A leading '-' ends the copy at once and gives 0, which the
    // lower bounds in LoadCrewLine reject. Five characters at most also keep the value far from
    // overflow.
    char part[6];
    int n = 0;
    while (n < 5 && text[n] != '\0' && text[n] != '-') {
        part[n] = text[n];
        ++n;
    }
    part[n] = '\0';
    int i = 0, sign = 1, value = 0;
    if (part[i] == '+' || part[i] == '-') sign = part[i++] == '-' ? -1 : 1;
    for (; part[i] >= '0' && part[i] <= '9'; ++i)
        value = value * 10 + (part[i] - '0');
    return sign * value;
}

// Turns the new vessel by angles in radians, relative to the attitude it was created with. Its
// matrix is multiplied on the right by the x, y and z turns in that order; since turns do not
// commute, another order would give another attitude. Zero angles leave it unchanged.
void OrientCrewVessel(const VECTOR3& angles, OBJHANDLE made) {
    VESSEL* v = oapiGetVesselInterface(made);
    if (!v) return;
    MATRIX3 m0;
    v->GetRotationMatrix(m0);
    const double cx = cos(angles.x), sx = sin(angles.x);
    const double cy = cos(angles.y), sy = sin(angles.y);
    const double cz = cos(angles.z), sz = sin(angles.z);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
    double m[3][3] = {{m0.m11, m0.m12, m0.m13}, {m0.m21, m0.m22, m0.m23}, {m0.m31, m0.m32, m0.m33}};
    const double(*const factors[3])[3] = {rx, ry, rz};
    for (const auto* r : factors) {
        // The product needs its own buffer, because each row of m is still being read while the
        // new row is formed.
        double p[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p[i][j] = m[i][0] * r[0][j] + m[i][1] * r[1][j] + m[i][2] * r[2][j];
        memcpy(m, p, sizeof m);
    }
    const MATRIX3 turned = {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
    v->SetRotationMatrix(turned);
}

} // namespace

// Works in place and byte by byte, so the length stays the same: "O'Neil-2" becomes "O Neil 2".
// Removing '-' matters most, as it separates the fields in crew lines and vessel labels.
void SanitizeCrewName(char* text) {
    if (!text) return;
    for (; *text != '\0'; ++text) {
        const unsigned char c = (unsigned char)*text;
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!plain) *text = ' ';
    }
}

// ---- Airlock link ---------------------------------------------------------

int AirlockLink::InitLink(OBJHANDLE handle) {
    const double timer = oapiRand();
    memset(this, 0, sizeof *this);
    // A random start puts the scans of ships created together out of step with each other.
    scanTimer = timer;
    vesselHandle = handle;
    // With 1, ScanAirlock deletes the arriving vessel itself. DefineAirlock sets 0, which
    // ProcessIntake depends on.
    deleteOnEntry = 1;
    enteredWeight = kDefaultEnteredWeight;
    auxValue = kDefaultAuxValue;
    freeSeats = kDefaultAuxValue;
    if (PresenceCheck() < 1) return -999;
    if (!handle) return -1;
    vessel = oapiGetVesselInterface(handle);
    return vessel ? 1 : -1;
}

// Packs the link's state into the three vectors of an attachment point, where other ships can read
// it without calling this module. The box fills pos and dir in the order xMin, xMax, yMin, yMax,
// zMin, zMax; rot holds door state, aux value and free seats. DockedLinkValue and SpawnCrewVessel
// unpack the same layout, so all three must change together.
void AirlockLink::Publish() const {
    if (!attachment || !vessel) return;
    const VECTOR3 pos = {airlockBox[0], airlockBox[1], airlockBox[2]};
    const VECTOR3 dir = {airlockBox[3], airlockBox[4], airlockBox[5]};
    const VECTOR3 rot = {(double)airlockState, (double)auxValue, (double)freeSeats};
    vessel->SetAttachmentParams(attachment, pos, dir, rot);
}

int AirlockLink::DefineAirlockShape(int s, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    // Everything is checked before anything is stored, so a refused call leaves the former shape
    // in force. A box of zero thickness passes.
    if (xMax < xMin || yMax < yMin || zMax < zMin || (s != 0 && s != 1) || !vessel) return -1;
    airlockState = s;
    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    memcpy(airlockBox, box, sizeof box);
    airlockDefined = 1;
    // The point is created once; a later call only rewrites its figures, so the ship never carries
    // two link points from one link.
    if (!attachment) {
        const VECTOR3 pos = {airlockBox[0], airlockBox[1], airlockBox[2]};
        const VECTOR3 dir = {airlockBox[3], airlockBox[4], airlockBox[5]};
        const VECTOR3 rot = {(double)airlockState, (double)auxValue, (double)freeSeats};
        attachment = vessel->CreateAttachment(false, pos, dir, rot, kLinkPointId, false);
    } else {
        Publish();
    }
    return 1;
}

int AirlockLink::SetAirlockState(int s) {
    // Asking for the present state succeeds even before the attachment point exists, because
    // nothing has to be published.
    if (s == airlockState) return 1;
    if ((s != 0 && s != 1) || !attachment || !vessel) return -1;
    airlockState = s;
    Publish();
    return 1;
}

int AirlockLink::SetAuxValue(int v) {
    if (!attachment || !vessel) return -1;
    auxValue = v;
    Publish();
    return 1;
}

int AirlockLink::SetFreeSeats(int n) {
    if (!attachment || !vessel) return -1;
    freeSeats = n;
    Publish();
    return 1;
}

// Gives -1 until DefineAirlockShape has made the attachment point, so callers can tell "no
// airlock" from "closed".
int AirlockLink::GetAirlockState() const { return attachment && vessel ? airlockState : -1; }

int AirlockLink::SetDeleteOnEntry(int v) {
    if (airlockDefined != 1) return -1;
    deleteOnEntry = v;
    return 1;
}

// Reads a figure that the ship docked at `port` has published on its own link point. Having no
// dock, no docked ship or no such point gives -1, which EvaOrTransfer keeps apart from 0, a full
// ship.
int AirlockLink::DockedLinkValue(int port, bool freeSeatsWanted) const {
    if (!attachment || !vessel) return -1;
    DOCKHANDLE dock = vessel->GetDockHandle((UINT)port);
    if (!dock) return -1;
    OBJHANDLE other = vessel->GetDockStatus(dock);
    if (!other) return -1;
    VESSEL* docked = oapiGetVesselInterface(other);
    if (!docked) return -1;
    const DWORD points = docked->AttachmentCount(false);
    if (points == 0) return -1;
    for (DWORD i = 0; i < points; ++i) {
        ATTACHMENTHANDLE point = docked->GetAttachmentHandle(false, i);
        if (!IdIs(docked->GetAttachmentId(point), kLinkPointId)) continue;
        VECTOR3 pos, dir, rot;
        docked->GetAttachmentParams(point, pos, dir, rot);
        return (int)(freeSeatsWanted ? rot.z : rot.y);
    }
    return -1;
}

int AirlockLink::GetDockedFreeSeats(int port) const { return DockedLinkValue(port, true); }

// Creates the vessel that carries one person, either beside this ship or in the airlock of a
// docked one. Returns 1 for an EVA and 2 for a transfer. Failures are -1 for a docked ship without
// a link point, -2 for its closed airlock, -3 for a missing vessel interface and 3 for a transfer
// vessel that cannot be reached after creation.
int AirlockLink::SpawnCrewVessel(const char* label, int age, int setting, int pulse, int weight, const char* suitMesh,
                                 const VECTOR3* position, const VECTOR3* rotation, const VECTOR3* velocity) {
    // Figures out of range are replaced by a default, not clamped: an age of 130 becomes 41, not
    // 120.
    if (age < 0 || age > 120) age = 41;
    if (setting < 0 || setting > 4000) setting = 100;
    if (pulse < 0 || pulse > 140) pulse = 60;
    if (!vessel) return -3;

    OBJHANDLE other = nullptr;
    // A ship at the dock turns the exit into a transfer; a nonzero forceEva skips that test.
    if (forceEva == 0 && vessel->DockCount() != 0) {
        DOCKHANDLE dock = vessel->GetDockHandle((UINT)dockPort);
        if (dock) other = vessel->GetDockStatus(dock);
    }
    const bool transfer = other != nullptr;

    VESSELSTATUS status;
    char vesselName[kVesselNameKept + 1];
    if (transfer) {
        VESSEL* docked = oapiGetVesselInterface(other);
        if (!docked) return -3;
        const DWORD points = docked->AttachmentCount(false);
        if (points == 0) return -1;
        bool found = false, closedSeen = false;
        VECTOR3 pos = {0, 0, 0}, dir = {0, 0, 0}, rot = {0, 0, 0};
        for (DWORD i = 0; i < points && !found; ++i) {
            ATTACHMENTHANDLE point = docked->GetAttachmentHandle(false, i);
            if (!IdIs(docked->GetAttachmentId(point), kLinkPointId)) continue;
            docked->GetAttachmentParams(point, pos, dir, rot);
            // rot.x is the published door state. A closed link point does not end the search, so a
            // later open one still wins.
            if (rot.x != 0)
                found = true;
            else
                closedSeen = true;
        }
        // Nothing has been written or created yet, so these refusals leave no trace.
        if (!found) return closedSeen ? -2 : -1;
        docked->GetStatus(status);
        status.fuel = 1.0;
        status.eng_main = 0;
        status.eng_hovr = 0;
        status.status = 0;
        // The box limits lie across two vectors, as Publish packs them. For the Courier's box the
        // centre is x (-1 + 1) / 2 = 0, y (0 + 2.5) / 2 = 1.25 and z (1 + 3) / 2 = 2.
        const VECTOR3 centre = {(pos.x + pos.y) / 2, (pos.z + dir.x) / 2, (dir.y + dir.z) / 2};
        docked->Local2Rel(centre, status.rpos);
        VECTOR3 turned;
        docked->GlobalRot(VECTOR3{0, 0, 0}, turned);
        status.rvel.x += turned.x;
        status.rvel.y += turned.y;
        status.rvel.z += turned.z;
        // The vessel is named after its destination, which is how the receiving ship's scan knows
        // it; the person's own label goes into the record.
        Compose(vesselName, kVesselNameKept, "KoviT", docked->GetName());
        Compose(recordArea.name, kVesselNameKept, "Kovi_", label);
        recordArea.age = age;
        recordArea.pulse = pulse;
        recordArea.setting = setting;
        recordArea.weight = weight;
        recordArea.reserved = 0;
        recordArea.ejectFlag = 0;
        // The record must be on disk before the vessel exists, because the receiving scan reads
        // the file as soon as it finds that vessel.
        WriteRecordFile(kTransferFile);
    } else {
        VECTOR3 omega;
        vessel->GetAngularVel(omega);
        // A turning ship pushes the person off faster along its z axis: rates of 0.1 and 0.2 about
        // x and y give 5 * 0.3 = 1.5. Without such a turn, k is 0.
        const double k = 5.0 * (fabs(omega.x) + fabs(omega.y));
        vessel->GetStatus(status);
        status.fuel = 1.0;
        status.eng_main = 0;
        status.eng_hovr = 0;
        status.status = 0;
        const VECTOR3 offset = velocity ? VECTOR3{velocity->x, velocity->y, velocity->z + k} : VECTOR3{0, 0, k};
        // The push is in ship axes, while rvel is in global axes, so it is rotated before being
        // added to the ship's own velocity.
        VECTOR3 turned;
        vessel->GlobalRot(offset, turned);
        status.rvel.x += turned.x;
        status.rvel.y += turned.y;
        status.rvel.z += turned.z;
        const VECTOR3 place = position ? *position : VECTOR3{0, 0, 0};
        vessel->Local2Rel(place, status.rpos);
        Compose(vesselName, kVesselNameKept, "Kovi_", label);
        CopyCut(recordArea.name, vesselName, kVesselNameKept);
        CopyCut(recordArea.suitMesh, suitMesh, (int)sizeof recordArea.suitMesh - 1);
        recordArea.age = age;
        recordArea.pulse = pulse;
        recordArea.setting = setting;
        recordArea.weight = weight;
        recordArea.reserved = 0;
        recordArea.ejectFlag = ejectFlag;
        WriteRecordFile(kEvaFile);
    }
    SpacesToUnderscores(vesselName);
    OBJHANDLE made = oapiCreateVessel(vesselName, kCrewClass, status);
    if (made && rotation) OrientCrewVessel(*rotation, made);
    if (!transfer) return 1;
    VESSEL* carrier = made ? oapiGetVesselInterface(made) : nullptr;
    if (!carrier) return 3;
    const VECTOR3 figures = {(double)age, (double)pulse, (double)weight};
    const VECTOR3 zero = {0, 0, 0};
    // Age, pulse and weight are stored as the point's coordinates, the layout ScanAirlock reads
    // from a crew vessel: 35, 70 and 80 become (35, 70, 80).
    carrier->CreateAttachment(true, figures, zero, zero, kEntryPointId, false);
    return 2;
}

// Looks for one arriving crew vessel and leaves its figures in the entered fields. Returns 1 for a
// person found inside the airlock box, 2 for a transfer addressed to this ship, 0 for nobody and
// -3 without a ship. The entered fields count only after 1 or 2, since candidates that then prove
// to be outside the box also write to them.
int AirlockLink::ScanAirlock() {
    scanTimer += oapiGetSimStep();
    // The timer adds up simulated time, so the walk over all vessels happens once per interval and
    // not on every frame.
    if (!(scanTimer > kScanInterval)) return 0;
    scanTimer = 0;
    if (airlockState != 1) return 0;
    if (!vessel || !vesselHandle) return -3;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE candidate = oapiGetVesselByIndex((int)i);
        if (!candidate || candidate == vesselHandle) continue;
        VESSEL* v = oapiGetVesselInterface(candidate);
        if (!v) continue;
        const char* className = v->GetClassNameA();
        if (!className || strncmp(className, kCrewClass, 4) != 0) continue;
        const DWORD points = v->AttachmentCount(true);
        // SpawnCrewVessel adds the entry point after the vessel is made, so it comes after the
        // vessel's own points; this is why the last one is examined below.
        if (points < 2) continue;
        char candidateName[kScanNameSize] = {0};
        oapiGetObjectName(candidate, candidateName, kScanNameSize);
        if (strncmp(candidateName, "KoviT", 5) == 0) {
            char ownName[kOwnNameSize];
            CopyCut(ownName, vessel->GetName(), kOwnNameSize - 1);
            if (strcmp(candidateName + 5, ownName) != 0) return 0;
            HostReadExchangeFile(kTransferFile, &recordArea, sizeof recordArea);
            // The record is used once. Removing it keeps a later scan from reading the same person
            // again.
            HostRemoveFile(kTransferFile);
            CopyCut(enteredName, recordArea.name, kNameField - 1);
            enteredAge = recordArea.age;
            enteredPulse = recordArea.pulse;
            enteredWeight = recordArea.weight;
            if (deleteOnEntry == 1) {
                oapiSetFocusObject(vesselHandle);
                oapiDeleteVessel(candidate, nullptr);
                keptVessel = nullptr;
            } else {
                // The vessel stays alive for the caller, who takes over deleting it.
                keptVessel = candidate;
            }
            return 2;
        }
        ATTACHMENTHANDLE point = v->GetAttachmentHandle(true, points - 1);
        if (!point || !IdIs(v->GetAttachmentId(point), kEntryPointId)) continue;
        VECTOR3 pos, dir, rot;
        v->GetAttachmentParams(point, pos, dir, rot);
        CopyCut(enteredName, v->GetName(), kNameField - 1);
        // Undoes SpacesToUnderscores, so the name can go into the roster with its spaces.
        for (char* c = enteredName; *c != '\0'; ++c)
            if (*c == '_') *c = ' ';
        enteredAge = (int32_t)pos.x;
        enteredPulse = (int32_t)pos.y;
        enteredWeight = (int32_t)pos.z;
        VECTOR3 ownGlobal, candidateGlobal, ownLocal, candidateLocal;
        oapiGetGlobalPos(vesselHandle, &ownGlobal);
        oapiGetGlobalPos(candidate, &candidateGlobal);
        vessel->Global2Local(ownGlobal, ownLocal);
        vessel->Global2Local(candidateGlobal, candidateLocal);
        // The offset is taken in this ship's axes, the frame in which the box is given. With the
        // Courier's box (0, 1.25, 2) is inside, while its exit position (3, 0.5, 0) fails on z and
        // x, so someone who has just stepped out is not taken straight back in. The limits
        // themselves count as inside.
        const VECTOR3 d = {candidateLocal.x - ownLocal.x, candidateLocal.y - ownLocal.y, candidateLocal.z - ownLocal.z};
        if (!(airlockBox[4] <= d.z && d.z <= airlockBox[5])) continue;
        if (!(airlockBox[2] <= d.y && d.y <= airlockBox[3])) continue;
        if (!(airlockBox[0] <= d.x && d.x <= airlockBox[1])) continue;
        if (deleteOnEntry == 1) {
            oapiSetFocusObject(vesselHandle);
            oapiDeleteVessel(candidate, nullptr);
            keptVessel = nullptr;
        } else {
            keptVessel = candidate;
        }
        return 1;
    }
    return 0;
}

// Copies the label behind the five characters of "Kovi_": "Kovi AB-John Doe" gives "AB-John Doe".
// No terminator is written and a name that is too short leaves the buffer untouched, so the caller
// must pass it filled with zeros.
void AirlockLink::GetEnteredName(char* destination, int size) const {
    if (!destination || size <= 0) return;
    if (strnlen(enteredName, sizeof enteredName) < 5) return;
    const int limit = size < kEnteredLabelKept ? size : kEnteredLabelKept;
    for (int i = 0; i < limit && enteredName[5 + i] != '\0'; ++i)
        destination[i] = enteredName[5 + i];
}

// ---- Crew manager ---------------------------------------------------------

int CrewManager::Init(OBJHANDLE handle) {
    if (!handle) return -1;
    const int32_t index = nextLinkIndex;
    linkIndex = index;
    const int r = linkTable[index].InitLink(handle);
    if (r != 1) return r;
    // This wipes linkIndex as well, which is why it is set again below. Coming after InitLink, it
    // leaves the roster alone when the link is refused.
    memset(this, 0, sizeof *this);
    maxSeats = kDefaultSeats;
    scenarioLineCount = -1;
    weightUpdatesMass = 1;
    airlockOpen = 1;
    crewRecordSetting = kDefaultRecordSetting;
    CopyCut(suitMesh, kDefaultSuitMesh, kSuitMeshKept);
    evaPosition = VECTOR3{0, 0, 3};
    vesselHandle = handle;
    linkIndex = index;
    state |= 1;
    // The index moves on only after success, so a failed Init leaves its entry to the next
    // manager.
    if (nextLinkIndex < kLinkTableSize - 1) ++nextLinkIndex;
    return 1;
}

int CrewManager::DefineAirlock(int s, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    if (!(state & 1)) return 0;
    if (Link().DefineAirlockShape(s, xMin, xMax, yMin, yMax, zMin, zMax) != 1) return 0;
    state |= 2;
    airlockOpen = s;
    // This must follow DefineAirlockShape, as the link's setters refuse without an attachment
    // point.
    Link().SetFreeSeats(maxSeats);
    // ProcessIntake needs the arriving vessel kept: if the scan deleted it, keptVessel would be
    // null and the person would not be added.
    Link().SetDeleteOnEntry(0);
    return 1;
}

int CrewManager::SetEvaPlacement(const VECTOR3& position, const VECTOR3& rotation) {
    if (!Ready()) return 0;
    evaPosition = position;
    evaRotation = rotation;
    return 1;
}

int CrewManager::SetMaxSeats(int n) {
    if (!Ready() || n < 1 || n > kRosterSize) return 0;
    maxSeats = n;
    // Docked ships are told the seats left, not the total: 8 seats with 3 aboard publish 5.
    Link().SetFreeSeats(n - count);
    Link().SetAuxValue(0);
    return 1;
}

int CrewManager::SetAirlockDoor(int s) {
    if (!Ready()) return -1;
    Link().SetAirlockState(s);
    // The link may refuse the new state, so the manager copies what the link reports and the two
    // cannot drift apart.
    airlockOpen = Link().GetAirlockState();
    return 1;
}

int CrewManager::GetAirlockDoor() {
    if (!Ready()) return -1;
    airlockOpen = Link().GetAirlockState();
    return airlockOpen;
}

int CrewManager::GetCrewCount() const { return Ready() ? count : 0; }

// The pointer leads into the roster itself, so copy the text before a call that adds or removes
// members. A bad index gives an empty string, never null.
const char* CrewManager::GetNameBySlot(int index) const {
    return Ready() && index >= 0 && index < count ? roster[index].name : "";
}

int CrewManager::GetAgeBySlot(int index) const {
    return Ready() && index >= 0 && index < count ? roster[index].age : -1;
}

const char* CrewManager::GetMiscIdBySlot(int index) const {
    return Ready() && index >= 0 && index < count ? roster[index].miscId : "";
}

int CrewManager::FindMember(const char* name) const {
    if (!name || strnlen(name, kNameField) > kNameField - 1 || count == 0) return -1;
    // Case is ignored, and of equal names the lowest slot wins.
    for (int i = 0; i < count; ++i)
        if (SameIgnoringCase(roster[i].name, name)) return i;
    return -1;
}

int CrewManager::GetAgeByName(const char* name) const {
    if (!Ready()) return -1;
    const int i = FindMember(name);
    return i < 0 ? -1 : roster[i].age;
}

const char* CrewManager::GetMiscIdByName(const char* name) const {
    // Null stands for "cannot look up" and an empty string for "not found" or "has no id", so
    // callers must allow for null.
    if (!name || !Ready()) return nullptr;
    const int i = FindMember(name);
    return i < 0 ? "" : roster[i].miscId;
}

// The crew counts as part of the ship's empty mass. Adding and removing must therefore use the
// same weight, or the mass drifts with each exchange.
void CrewManager::ChangeEmptyMass(double by) const {
    if (weightUpdatesMass != 1 || !vesselHandle) return;
    oapiSetEmptyMass(vesselHandle, oapiGetEmptyMass(vesselHandle) + by);
}

// Appends a member, or returns 0 if the ship is full or not ready. Figures are clamped into range
// here, unlike in LoadCrewLine: a weight of 350 is stored, counted and added to the mass as 300.
int CrewManager::AddMember(const char* name, int age, int pulse, int weight, const char* miscId) {
    if (!Ready() || count >= maxSeats || count > 99 || !name) return 0;
    CrewMember& entry = roster[count];
    CopyCut(entry.name, name, kNameKept);
    SanitizeCrewName(entry.name);
    CopyCut(entry.miscId, miscId, kMiscIdKept);
    entry.age = age < 1 ? 1 : age > 140 ? 140 : age;
    entry.pulse = pulse < 0 ? 0 : pulse > 180 ? 180 : pulse;
    entry.weight = weight < 5 ? 5 : weight > 300 ? 300 : weight;
    ++count;
    totalWeight += entry.weight;
    ChangeEmptyMass(entry.weight);
    Link().SetFreeSeats(maxSeats - count);
    Link().SetAuxValue(0);
    return 1;
}

int CrewManager::RemoveMember(const char* name) {
    if (!Ready()) return 0;
    const int i = FindMember(name);
    if (i < 0) return 0;
    // Weight and mass are settled first, because the next step may overwrite this entry.
    totalWeight -= roster[i].weight;
    ChangeEmptyMass(-roster[i].weight);
    // The last member fills the gap, so the roster stays dense but its order changes: removing B
    // from A, B, C, D leaves A, D, C.
    if (i != count - 1) roster[i] = roster[count - 1];
    --count;
    Link().SetFreeSeats(maxSeats - count);
    Link().SetAuxValue(0);
    return 1;
}

// ---- Scenario crew lines ----------------------------------------------------

int CrewManager::SaveCrewLines(FILEHANDLE scn) const {
    if (!Ready() || count == 0 || !scn) return 0;
    for (int i = 0; i < count; ++i) {
        char value[kCrewValueSize + 1];
        const int written = snprintf(value, sizeof value, "%s-%s-%i-%i-%i", roster[i].miscId, roster[i].name,
                                     roster[i].age, roster[i].pulse, (int)roster[i].weight);
        if (written < 0) continue;
        SpacesToUnderscores(value);
        oapiWriteScenario_string(scn, const_cast<char*>(kCrewLineKey), value);
    }
    return 1;
}

// Takes one scenario line and returns 1 only if it added a member; on 0 the caller may offer the
// line to another parser. For "AB-John_Doe-35-70-80" the entry gets id "AB", name "John Doe", age
// 35, pulse 70 and weight 80, and the empty mass grows by 80.
int CrewManager::LoadCrewLine(const char* line) {
    if (!Ready() || !line) return 0;
    // The first line of any kind empties the roster, so the scenario's crew replaces people added
    // earlier. Their weight comes off the mass first, or it would stay in the ship for good.
    if (scenarioLineCount == -1) {
        if (vesselHandle && weightUpdatesMass == 1)
            oapiSetEmptyMass(vesselHandle, oapiGetEmptyMass(vesselHandle) - totalWeight);
        memset(roster, 0, sizeof roster);
        totalWeight = 0;
        scenarioLineCount = 0;
        count = 0;
        Link().SetFreeSeats(maxSeats);
        Link().SetAuxValue(0);
    }
    if (count >= maxSeats) return 0;
    // Testing for the terminator at each step keeps a short line from being read past its end, and
    // makes line + 8 valid below.
    for (int i = 0; i < 8; ++i)
        if (line[i] == '\0' || LowerAscii(line[i]) != LowerAscii(kCrewLineKey[i])) return 0;

    char token[kCrewTokenKept + 1];
    const char* at = line + 8;
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\v' || *at == '\f')
        ++at;
    int length = 0;
    while (length < kCrewTokenKept && at[length] != '\0' && at[length] != ' ' && at[length] != '\t' &&
           at[length] != '\n' && at[length] != '\r' && at[length] != '\v' && at[length] != '\f') {
        token[length] = at[length];
        ++length;
    }
    token[length] = '\0';

    CrewMember& entry = roster[count];
    entry.miscId[0] = '\0';
    if (token[0] != '-') {
        int i = 0;
        for (; i < kMiscIdKept && token[i] != '\0' && token[i] != '-'; ++i)
            entry.miscId[i] = token[i];
        entry.miscId[i] = '\0';
    }
    bool accepted = false;
    // The block runs once; each break leaves it with accepted still false, so all refusals end in
    // the same cleanup.
    do {
        const char* first = strchr(token, '-');
        if (!first) break;
        int n = 0;
        for (; n < kNameKept && first[1 + n] != '\0' && first[1 + n] != '-'; ++n)
            entry.name[n] = first[1 + n] == '_' ? ' ' : first[1 + n];
        entry.name[n] = '\0';
        SanitizeCrewName(entry.name);
        if (entry.name[0] == '\0') break;
        const char* second = strchr(first + 1, '-');
        if (!second) break;
        const int age = NumberAfter(second + 1);
        // Unlike AddMember, this refuses instead of clamping: an age of 0 drops the whole line,
        // where AddMember would store 1.
        if (age < 1 || age > 140) break;
        entry.age = age;
        const char* third = strchr(second + 1, '-');
        if (!third) break;
        const int pulse = NumberAfter(third + 1);
        if (pulse < 1 || pulse > 180) break;
        entry.pulse = pulse;
        const char* fourth = strchr(third + 1, '-');
        if (!fourth) break;
        const int weight = NumberAfter(fourth + 1);
        if (weight < 5 || weight > 300) break;
        entry.weight = weight;
        accepted = true;
    } while (false);
    if (!accepted) {
        // The fields were written straight into the free slot, so a rejected line has to clear it;
        // count has not moved yet.
        memset(&entry, 0, sizeof entry);
        return 0;
    }
    ++scenarioLineCount;
    ++count;
    totalWeight += entry.weight;
    ChangeEmptyMass(entry.weight);
    Link().SetFreeSeats(maxSeats - count);
    return 1;
}

// ---- EVA and transfer -------------------------------------------------------

int CrewManager::EvaOrTransfer(const char* name) {
    if (!Ready()) return -6;
    if (!name || strnlen(name, kNameField) >= kNameField) return -4;
    if (count < 1) return 0;
    lastLeftName[0] = '\0';
    if (airlockOpen == 0) return -1;
    AirlockLink& link = Link();
    if (VESSEL* own = oapiGetVesselInterface(vesselHandle)) {
        DOCKHANDLE dock = own->GetDockHandle((UINT)link.dockPort);
        if (dock && own->GetDockStatus(dock)) {
            // Asked before anything is created, so a full ship or one without the link is reported
            // while the person is still aboard.
            const int seats = link.GetDockedFreeSeats(link.dockPort);
            if (seats == 0) return -3;
            if (seats < 0) return -5;
        }
    }
    int i = 0;
    while (i < count && !SameIgnoringCase(roster[i].name, name))
        ++i;
    if (i == count) return -4;
    // A copy is needed, since RemoveMember overwrites the slot and the name is still used after
    // the spawn.
    const CrewMember member = roster[i];
    char miscPart[kMiscIdField + 1];
    // The dash is added only behind an id: "AB" and "John Doe" give "AB-John Doe", while no id
    // gives just "John Doe". ProcessIntake splits at that dash.
    Compose(miscPart, kMiscIdField, member.miscId, member.miscId[0] != '\0' ? "-" : "");
    char label[kNameField];
    Compose(label, kNameField - 1, miscPart, member.name);
    Compose(lastEvaVesselName, kVesselNameKept, "Kovi_", label);
    SpacesToUnderscores(lastEvaVesselName);
    const int r = link.SpawnCrewVessel(label, member.age, crewRecordSetting, member.pulse, (int)member.weight, suitMesh,
                                       &evaPosition, &evaRotation, nullptr);
    // The member leaves the roster, and the ship's mass drops, only on these two codes.
    if (r == 1 || r == 2) {
        CopyCut(lastLeftName, member.name, kLastNameField - 1);
        RemoveMember(member.name);
        return r;
    }
    if (r == -2) return -2;
    if (r == -1) return -5;
    return -6;
}

// ---- Airlock intake ---------------------------------------------------------

int CrewManager::ProcessIntake() {
    if (!Ready()) return -1;
    if (airlockOpen == 0) return 0;
    AirlockLink& link = Link();
    const int r = link.ScanAirlock();
    if (r <= 0) return 0;
    char label[kNameField] = {0};
    link.GetEnteredName(label, kNameField);
    char miscId[6] = {0};
    char name[kNameKept + 1] = {0};
    // The first dash splits the label: "AB-John Doe" gives id "AB" and name "John Doe". Names
    // contain no dash once cleaned, so a label without one is all name.
    if (const char* dash = strchr(label, '-')) {
        const int before = (int)(dash - label);
        CopyCut(miscId, label, before < 5 ? before : 5);
        CopyCut(name, dash + 1, kNameKept);
    } else {
        CopyCut(name, label, kNameKept);
    }
    if (!link.keptVessel) return 0;
    // The player may be in the vessel about to be deleted, so the focus moves to the ship first.
    if (r == 1) oapiSetFocusObject(vesselHandle);
    oapiDeleteVessel(link.keptVessel, nullptr);
    // Cleared at once, because the handle is no longer valid after the deletion.
    link.keptVessel = nullptr;
    CopyCut(lastEnteredName, name, kLastNameField - 1);
    AddMember(name, link.enteredAge, link.enteredPulse, link.enteredWeight, miscId);
    return r == 2 ? 2 : 1;
}

} // namespace courier
