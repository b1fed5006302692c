// The ships' contract: encoding of the "Kovi" point, reading of the "K-Ov"
// point, carrier names, the test of what a carrier is, and the record's mark.
#include "crew/ShipContract.h"

#include "crew/CrewText.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Each min/max pair of y straddles the two vectors: yMin is pos.z and yMax is dir.x.
// LinkPointBoxCentre unpacks the same layout, so the two change together.
void EncodeLinkPoint(const LinkPoint& point, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) {
    const float* box = point.box;
    pos = VECTOR3{(double)box[0], (double)box[1], (double)box[2]};
    dir = VECTOR3{(double)box[3], (double)box[4], (double)box[5]};
    rot = VECTOR3{(double)point.airlockState, (double)point.auxValue, (double)point.freeSeats};
}

// A box of x -1..1, y 0..2, z 4..6 arrives as pos (-1, 1, 0) and dir (2, 4, 6), and gives the
// centre (0, 1, 5).
VECTOR3 LinkPointBoxCentre(const VECTOR3& pos, const VECTOR3& dir) {
    return VECTOR3{(pos.x + pos.y) / 2, (pos.z + dir.x) / 2, (dir.y + dir.z) / 2};
}

ATTACHMENTHANDLE LinkPointOf(const VESSEL& vessel) {
    DWORD points = vessel.AttachmentCount(false);
    for (DWORD i = 0; i < points; ++i) {
        ATTACHMENTHANDLE point = vessel.GetAttachmentHandle(false, i);
        const char* id = point ? vessel.GetAttachmentId(point) : nullptr;
        // The whole id must match: the receipt point's id begins with the same four letters.
        if (id && strcmp(id, kLinkPointId) == 0) return point;
    }
    return nullptr;
}

// On false the marks are left as the caller had them, so the result must be tested before they are
// used.
bool ReadReceipts(OBJHANDLE ship, int32_t (&marks)[kReceiptMarks]) {
    VESSEL* vessel = ship ? oapiGetVesselInterface(ship) : nullptr;
    DWORD points = vessel ? vessel->AttachmentCount(false) : 0;
    for (DWORD i = 0; i < points; ++i) {
        ATTACHMENTHANDLE point = vessel->GetAttachmentHandle(false, i);
        const char* id = point ? vessel->GetAttachmentId(point) : nullptr;
        if (!id || strcmp(id, kReceiptPointId) != 0) continue;
        VECTOR3 pos, dir, rot;
        vessel->GetAttachmentParams(point, pos, dir, rot);
        marks[0] = TruncateAttachmentFigure(pos.x);
        marks[1] = TruncateAttachmentFigure(pos.y);
        marks[2] = TruncateAttachmentFigure(pos.z);
        return true;
    }
    return false;
}

bool PublishesLink(OBJHANDLE vessel) {
    VESSEL* ship = vessel ? oapiGetVesselInterface(vessel) : nullptr;
    return ship && LinkPointOf(*ship);
}

int TruncateAttachmentFigure(double value) {
    // This comes first because a NaN fails both range tests below and would reach the cast, which
    // is undefined for it, as it is for a figure out of range.
    if (value != value) return -1;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return (-2147483647 - 1);
    return (int)value;
}

bool ReadEntryFigures(const VESSEL& crewVessel, int32_t (&figures)[3]) {
    return ReadEntryFigures(crewVessel, crewVessel.AttachmentCount(true), figures);
}

bool ReadEntryFigures(const VESSEL& crewVessel, DWORD points, int32_t (&figures)[3]) {
    // DWORD is unsigned, so with no points the index below would wrap round to 4294967295.
    if (points == 0) return false;
    ATTACHMENTHANDLE point = crewVessel.GetAttachmentHandle(true, points - 1);
    const char* id = point ? crewVessel.GetAttachmentId(point) : nullptr;
    if (!id || strcmp(id, kEntryPointId) != 0) return false;
    VECTOR3 pos, dir, rot;
    crewVessel.GetAttachmentParams(point, pos, dir, rot);
    figures[0] = TruncateAttachmentFigure(pos.x);
    figures[1] = TruncateAttachmentFigure(pos.y);
    figures[2] = TruncateAttachmentFigure(pos.z);
    return true;
}

// ReadEntryFigures looks at the last parent point only, so a parent point created after this one
// would hide the figures.
void AddEntryPoint(VESSEL& carrier, int age, int pulse, int weight) {
    const VECTOR3 figures = {(double)age, (double)pulse, (double)weight};
    const VECTOR3 zero = {0, 0, 0};
    carrier.CreateAttachment(true, figures, zero, zero, kEntryPointId, false);
}

bool BuildCarrierName(const char* shipName, char (&name)[kCrewVesselNameSize]) {
    // snprintf returns the length the whole text needs. With 39 bytes a ship's name of 33
    // characters fits; one of 34 needs 39 and is refused, leaving cut text in name.
    if (snprintf(name, sizeof name, "%s%s", kCarrierPrefix, shipName ? shipName : "") >= (int)sizeof name) return false;
    ReplaceChar(name, ' ', '_');
    return true;
}

// The result points into vesselName and lives no longer than it. The bare prefix, with no ship
// after it, gives null.
const char* CarrierAddressee(const char* vesselName) {
    size_t prefix = strlen(kCarrierPrefix);
    if (!vesselName || strncmp(vesselName, kCarrierPrefix, prefix) != 0 || vesselName[prefix] == '\0') return nullptr;
    return vesselName + prefix;
}

bool NamesShip(const char* addressee, const char* shipName) {
    if (!addressee || !shipName) return false;
    for (;; ++addressee, ++shipName) {
        // Only the ship's side is converted: the addressee "Base_One" names both "Base One" and
        // "Base_One".
        char own = *shipName == ' ' ? '_' : *shipName;
        if (*addressee != own) return false;
        if (own == '\0') return true;
    }
}

bool IsCarrier(const char* className, const char* vesselName) {
    return className && strcmp(className, kCrewVesselClass) == 0 && CarrierAddressee(vesselName);
}

// The name is written before the tests, so a vessel that is no carrier still leaves its name
// there; a null handle leaves it empty.
bool IsCarrier(OBJHANDLE vessel, char (*name)[kHostNameChars]) {
    char own[kHostNameChars];
    char(&text)[kHostNameChars] = name ? *name : own;
    text[0] = '\0';
    if (!vessel) return false;
    oapiGetObjectName(vessel, text, sizeof text);
    text[sizeof text - 1] = '\0';
    if (!CarrierAddressee(text)) return false;
    VESSEL* carrier = oapiGetVesselInterface(vessel);
    return carrier && IsCarrier(carrier->GetClassNameA(), text);
}

int32_t TransferMark(OBJHANDLE sender) {
    static uint32_t count = 0;
    // The clock in milliseconds, taken modulo 2^32 so that any finite time
    // the host gives (and an infinite one) converts without overflow.
    const double wrap = 4294967296.0;
    double millis = fmod(oapiGetSimTime() * 1000.0, wrap);
    // fmod keeps the sign of the time: -5 ms becomes 4294967291.
    if (millis < 0) millis += wrap;
    // A NaN, which fmod makes of an infinite time, fails both tests and counts as 0. A tiny
    // negative can round up to wrap itself, hence the upper test.
    uint32_t ms = millis >= 0 && millis < wrap ? (uint32_t)millis : 0u;
    // The count changes the top 12 bits, so marks made for one sender in the same millisecond
    // differ until 4096 calls have passed.
    uint32_t mark = ms * 2654435761u ^ (uint32_t)(uintptr_t)sender ^ (++count << 20);
    int32_t value;
    memcpy(&value, &mark, sizeof value);
    return value == 0 ? 1 : value; // 0 is an unmarked record's
}

// Each figure is judged by itself: a record of age 130, pulse 150, weight 80 fits (41, 60, 80) and
// also (130, 60, 80). Weight has no substitute value.
bool RecordFitsFigures(const CrewTransferRecord& record, const int32_t (&figures)[3]) {
    bool age = figures[0] == record.age || (record.age > 120 && figures[0] == 41);
    bool pulse = figures[1] == record.pulse || (record.pulse > 140 && figures[1] == 60);
    return age && pulse && figures[2] == record.weight;
}

bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    return vessel && ReadEntryFigures(*vessel, figures) && RecordFitsFigures(record, figures);
}

// Bytes after the name's terminator do not count, nor do suit mesh and setting.
bool SamePerson(const CrewTransferRecord& a, const CrewTransferRecord& b) {
    return strncmp(a.name, b.name, sizeof a.name) == 0 && a.age == b.age && a.pulse == b.pulse && a.weight == b.weight;
}

// The arguments are not interchangeable: own mark 0 accepts a posted 7, but own mark 7 refuses a
// posted 0.
bool SameHandOver(const CrewTransferRecord& posted, const CrewTransferRecord& own) {
    return SamePerson(posted, own) && (posted.transferMark == own.transferMark || own.transferMark == 0);
}
