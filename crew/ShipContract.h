// What crosses from ship to ship, and so what every other ship's crew code
// relies on, ours or another module's: the "Kovi" point a crew ship
// publishes, the "K-Ov" point of a crew vessel, the name of a transfer
// carrier, and the 104-byte person record of the exchange files with the
// transfer mark it carries. As host/HostApi.h is the host's contract, this is
// the ships' one: nothing here changes its layout or its meaning.
#pragma once

#include "crew/CrewLimits.h"
#include "host/HostApi.h"

#include <stddef.h>
#include <stdint.h>

// ---- The crew add-on's vessels ----------------------------------------------

constexpr const char* kCrewVesselClass = "Kovi";
constexpr const char* kEvaPrefix = "Kovi_";     // an EVA vessel: "Kovi_" + label
constexpr const char* kCarrierPrefix = "KoviT"; // a transfer carrier: "KoviT" + the addressee's name

// ---- The "Kovi" point: nine numbers on a child attachment -------------------

constexpr const char* kLinkPointId = "Kovi";

// What the point says: the airlock box (xMin, xMax, yMin, yMax, zMin, zMax,
// the ship's frame, m), the airlock state, the aux value and the free seats.
struct LinkPoint {
    float box[6];
    int32_t airlockState; // 0 closed, 1 open
    int32_t auxValue;
    int32_t freeSeats;
};

// pos = (xMin, xMax, yMin), dir = (yMax, zMin, zMax), rot = (state, aux, seats).
void EncodeLinkPoint(const LinkPoint& point, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot);
// The middle of the box the point's pos and dir give, in the publishing ship's frame.
VECTOR3 LinkPointBoxCentre(const VECTOR3& pos, const VECTOR3& dir);
// The vessel's first child point whose id is exactly "Kovi", or null.
ATTACHMENTHANDLE LinkPointOf(const VESSEL& vessel);
// The vessel publishes a "Kovi" point: a ship of the crew library.
bool PublishesLink(OBJHANDLE vessel);
// A figure published on an attachment as an integer, truncated toward zero;
// values beyond the integer range saturate and a NaN reads as -1 (no figure).
int TruncateAttachmentFigure(double value);

// ---- The receipt point: what this project's ships took in --------------------

// A child point of this project's ships, created after their "Kovi" point
// (which the published library finds first): its position carries the marks
// of the last three hand-overs the ship took in, newest first, 0 for none. A
// sender whose carrier is gone reads it on its addressee: a ship that
// publishes receipts and names not its mark did not take its person in.
constexpr const char* kReceiptPointId = "KoviIn";
constexpr int kReceiptMarks = 3;

// The marks a ship publishes; false when it has no receipt point.
bool ReadReceipts(OBJHANDLE ship, int32_t (&marks)[kReceiptMarks]);

// ---- The "K-Ov" point: a crew vessel's figures --------------------------------

constexpr const char* kEntryPointId = "K-Ov";

// (age, pulse, weight) of a crew vessel's last parent point when it is "K-Ov".
bool ReadEntryFigures(const VESSEL& crewVessel, int32_t (&figures)[3]);
// The same, with the vessel's count of parent points already read.
bool ReadEntryFigures(const VESSEL& crewVessel, DWORD parentPoints, int32_t (&figures)[3]);
// The "K-Ov" point a sender adds to its carrier, after the crew add-on's own points.
void AddEntryPoint(VESSEL& carrier, int age, int pulse, int weight);

// ---- The carrier's name -------------------------------------------------------

// A crew vessel name: 38 characters and the terminator.
constexpr size_t kCrewVesselNameSize = kRecordTextChars + 1;

// "KoviT" + the ship's name with '_' for every space; false when it does not fit.
bool BuildCarrierName(const char* shipName, char (&name)[kCrewVesselNameSize]);
// The addressee part of a carrier's name, or null when the name is no carrier's.
const char* CarrierAddressee(const char* vesselName);
// A carrier name stands for a space and a '_' alike: `addressee` (the part
// after the prefix) names the ship called `shipName`.
bool NamesShip(const char* addressee, const char* shipName);
// What a carrier is, everywhere: a vessel of the crew class, exactly, named
// "KoviT" + a ship. A player's ship "KoviTug" of its own class is a ship.
bool IsCarrier(const char* className, const char* vesselName);
// The same for a vessel of the world; `name` (may be null) receives its name.
bool IsCarrier(OBJHANDLE vessel, char (*name)[kHostNameChars] = nullptr);

// ---- The person record and the transfer mark ------------------------------------

struct CrewTransferRecord {
    char name[40];     // "Kovi_" + label; terminated within 39 bytes
    char suitMesh[40]; // terminated within 39 bytes
    int32_t age;
    int32_t pulse;
    int32_t setting;
    int32_t weight;
    int32_t transferMark; // a transfer's mark (see TransferMark); 0 in an EVA record and an older round's
    int32_t ejectFlag;
};
static_assert(sizeof(CrewTransferRecord) == 104, "exchange file layout");
static_assert(offsetof(CrewTransferRecord, suitMesh) == 40 && offsetof(CrewTransferRecord, age) == 80 &&
                  offsetof(CrewTransferRecord, pulse) == 84 && offsetof(CrewTransferRecord, setting) == 88 &&
                  offsetof(CrewTransferRecord, weight) == 92 && offsetof(CrewTransferRecord, transferMark) == 96 &&
                  offsetof(CrewTransferRecord, ejectFlag) == 100,
              "exchange file field offsets");

constexpr const char* kEvaRecordFile = "config\\Kovitmp.cfg";
constexpr const char* kTransferRecordFile = "config\\KovitmpT.cfg";

// The mark a transfer record carries (an EVA record keeps 0): set by the
// sender at each transfer, so that it tells its own hand-over from a later
// one of the same person, of any ship or module. Never 0; any time the host gives makes one.
int32_t TransferMark(OBJHANDLE sender);
// The record fits these "K-Ov" figures: its (age, pulse, weight) are theirs.
// An older round's carrier holds an age above 120 as 41 and a pulse above
// 140 as 60; its person fits it all the same.
bool RecordFitsFigures(const CrewTransferRecord& record, const int32_t (&figures)[3]);
// The record fits the carrier's "K-Ov" point: the hand-over belongs to that carrier.
bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier);
// The same person: name and figures.
bool SamePerson(const CrewTransferRecord& a, const CrewTransferRecord& b);
// The posted record is this hand-over: the same person under the same mark;
// a hand-over not yet marked (an older save's, a kept copy) is known by its
// person. An unmarked record posted against a marked hand-over was written by
// another author's ship, which may send the very person again.
bool SameHandOver(const CrewTransferRecord& posted, const CrewTransferRecord& own);
