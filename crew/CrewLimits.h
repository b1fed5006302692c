// The crew library's limits and timings, in one place. Each says what
// depends on it; change one only with what it names.
#pragma once

#include <stddef.h>

// ---- Sizes ------------------------------------------------------------------

// People a ship holds at most; also the held-line room and every roster array.
constexpr int kMaxCrew = 100;
// Link records of a module (the "Kovi" attachments); a 101st ship is refused one.
constexpr int kAirlockLinkCount = 100;
constexpr int kCrewNameChars = 25;      // stored characters of a name; a label and a vessel name must fit it
constexpr int kCrewMiscIdChars = 4;     // stored characters of a misc id; the same
constexpr int kSuitMeshChars = 150;     // stored characters of the suit mesh name
constexpr size_t kRecordTextChars = 38; // stored characters of each exchange-record text (and crew vessel name)
constexpr int kCrewLabelSize = 40;      // a label "misc id-name": misc id (4) + "-" + name (25) fit with room
constexpr int kCrewTextField = 40;      // a name field: a roster name, an entered name, the exchange record's texts
// A vessel name as the crew code reads it from the host (oapiGetObjectName),
// cut and terminated; the airlock scan reads one byte less, as it always has.
constexpr int kHostNameChars = 96;
constexpr int kScanNameChars = 95;
// A crew line kept while not ready: the longest word a ready one reads.
constexpr int kHeldCrewLineChars = 399;
constexpr size_t kCrewTokenChars = 399; // the longest word a crew or transit line is read by
constexpr size_t kLineNumberChars = 5;  // characters of each number a crew line is read by
constexpr int kCrewValueSize = 301;     // a crew line's value as written ("misc-name-age-pulse-weight"), terminated
constexpr int kHeldKeySize = 32;        // the key of a held line, as read (31 characters)
constexpr int kMaxNameArgument = 39;    // a name argument longer than this matches nobody
constexpr int kPersonTextSize = 50;     // the last one left or entered, and the person of an outcome
constexpr int kLongTextSize = 200;      // the suit mesh and the last EVA vessel's name fields
// What the intake takes from an entered name: the label after its
// five-character prefix, at most 32 characters, and a misc id of at most 5
// characters before its "-" (AddMember keeps 4).
constexpr int kEnteredNameSkip = 5;
constexpr size_t kEnteredLabelChars = 32;
constexpr size_t kLabelMiscIdChars = 5;
// Transit slots of a ship: one for its own transfer, the rest for what an
// older save gives (a second transfer line, the copies it kept of others').
constexpr int kTransitSlots = 9;

// ---- The airlock scans' step index (crew/StepIndex.h) ---------------------------

// Sized for the largest world the host plausibly runs: 16 384 vessels, all
// of them people on foot, 1 024 carriers at once (about 1.3 MiB in all,
// once per module). Past a table the scans walk the list places it could
// not hold, so a vessel more costs one walk's step.
constexpr int kIndexedVessels = 16384; // list places whose vessel is kept from step to step
constexpr int kIndexedPeople = 16384;
constexpr int kIndexedCarriers = 1024;
constexpr int kDeletedLookahead = 4; // vessels deleted together whose places are still recognised
constexpr int kRecheckedPlaces = 64; // list places read in full again every step
constexpr int kMostGridCells = 64;   // cells a scan looks at; beyond (near a pole) every person

// ---- A person's figures ------------------------------------------------------

// What a roster entry holds, so that every crew line written reads back:
// the roster clamps into these ranges, the crew-line loader accepts them and
// the exchange records carry them unchanged.
constexpr int kMinAge = 1, kMaxAge = 140;
constexpr int kMinPulse = 1, kMaxPulse = 180;
constexpr int kMaxSetPulse = 130; // the pulse setters' upper bound
constexpr int kMinWeight = 5, kMaxWeight = 300;

// ---- Timings (simulation time) -------------------------------------------------

// An airlock scan runs once more than this has gathered since the last one (seconds).
constexpr double kScanInterval = 0.25;

// A sender waits longer than this for the addressee before it hands the person back...
constexpr double kTransferWaitLimit = 1.0;
// ...and at least this many of its own steps, so that the addressee has had
// two scans whatever the step length (a scan needs more than 0.25 s gathered).
constexpr int kTransferWaitSteps = 3;
// A carrier nobody hands back is resolved by the ship that watches it after
// more than this (seconds)...
constexpr double kStrandedCarrierLimit = 2.0;
// ...and at least this many of the watcher's scans: more than kTransferWaitSteps,
// so a sender that is there always resolves its carrier first.
constexpr int kStrandedCarrierScans = 5;
// A carrier addressed to another ship that stands there (one that does not
// take it in: airlock closed, full, or another author's that ignores it) is
// resolved by any ship's watch, a little later than its addressee's own.
constexpr double kStrandedElsewhereLimit = 2.5;
constexpr int kStrandedElsewhereScans = 6;
// The longest wait a transit line gives (milliseconds): far beyond every limit, and within an int.
constexpr int kMostWaitedMs = 3600 * 1000;

// ---- Places ---------------------------------------------------------------------

// A carrier is placed at the centre of the addressee's box in free flight:
// it falls from there to the ground below the box, which a long host step
// reaches before the next scan. So it counts in the box's column: within
// the box and this margin around its sides and top, or anywhere below it
// down to kCarrierFallDepth (metres).
constexpr float kCarrierBoxMargin = 1.0f;
constexpr float kCarrierFallDepth = 1000.0f;
// Global positions lie a body's radius or more from the origin, so a vessel
// put exactly on a face of the airlock box comes back a few ulps of that
// distance off it, on either side: an offset this close to a face is on it (metres).
constexpr double kFaceTolerance = 1e-6;
