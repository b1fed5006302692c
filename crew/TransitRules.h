// The rules of a transfer in flight, as data: what the owner of a transit
// slot sees at a step is a set of facts, what it does is one action, and one
// row per transition maps a state and the facts to the next state and the
// action. The two watchers (the transfer file's, the stranded carrier's) are
// rows of the same kind. Nothing here calls the host: Transits looks at the
// world, asks DecideTransit and carries the action out.
#pragma once

#include <stdint.h>

// The machines the rows belong to.
enum TransitMachine : uint8_t {
    kMachineSlot = 0, // a sender's transit slot
    kMachineFile,     // the module's watch on the transfer file
    kMachineCarrier,  // a receiver's watch on a carrier nobody takes in
    kMachineCount,
};

// The states of a transit slot, saved with the sender's block.
enum TransitState : uint8_t {
    kTransitNone = 0,   // the slot is free
    kTransitWaiting,    // the carrier waits for the addressee; the sender owns the person
    kTransitReturning,  // not taken in: back aboard, or on foot beside the sender
    kTransitLoaded,     // from a save: resolved at the first step, once every vessel has found its carrier
    kTransitLoadedKept, // an older save's copy of another ship's hand-over ("KOVIKEPT")
    kTransitStateCount,
};

// The states of the file watch and of the carrier watch.
enum WatchState : uint8_t {
    kWatchIdle = 0, // file: not met as it stands; carrier: nothing watched, or the watched one is gone
    kWatchMet,      // file: met as it stands, at a time; carrier: one carrier watched since a time
    kWatchStateCount,
};

// What the owner sees, one bit each. A slot's facts:
enum TransitFact : uint32_t {
    kSeesCarrier = 1u << 0,      // its carrier stands: the same vessel, name and "K-Ov" figures
    kSeesCarrierKnown = 1u << 1, // a loaded slot found its carrier after the load (it may be gone since)
    kSeesOwnRecord = 1u << 2,    // the transfer file holds its hand-over
    kSeesAnyRecord = 1u << 3,    // the transfer file holds a record
    kSeesAddressee = 1u << 4,    // the ship the carrier is named for is in the world
    kSeesBoundsPassed = 1u << 5, // waited more than 1 s and 3 of the sender's steps
    kSeesOwnLink = 1u << 6,      // the sender holds a link record: it has a roster
    kSeesSeat = 1u << 7,         // a seat is free in the sender's roster
    kSeesSenderGone = 1u << 8,   // the sender is being removed from a running world
    // The file watch's facts:
    kSeesFile = 1u << 9,      // the transfer file holds a whole record
    kSeesSameFile = 1u << 10, // the very record met before
    kSeesTimeBack = 1u << 11, // the clock stands before the time it was met (a load)
    kSeesStepped = 1u << 12,  // the host has stepped since it was met
    // The carrier watch's facts:
    kSeesWatched = 1u << 13,      // the carrier looked at is the one watched
    kSeesOtherWatched = 1u << 14, // another carrier is watched and still stands
    kSeesWatchPassed = 1u << 15,  // watched more than 2 s and 5 scans, this one counted
    // Added with the rules for other authors' ships:
    kSeesUnmarked = 1u << 16,      // file watch: the record carries no transfer mark (another author's ship wrote it)
    kSeesCarrierFits = 1u << 17,   // file watch: a carrier in the world fits the record
    kSeesUnread = 1u << 18,        // no scan of the addressee could have read the hand-over since it was seen posted
    kSeesOtherCarrier = 1u << 19,  // a carrier other than its own stands
    kSeesTimePassed = 1u << 20,    // waited more than 1 s (however few steps)
    kSeesRefused = 1u << 21,       // the addressee publishes its airlock closed or no free seat
    kSeesNotYetScanned = 1u << 22, // the addressee is gone or after the sender in the list, or no post-step came since
    kSeesNoCarrier = 1u << 23,     // file watch: at the module's first look of the run, no carrier stands anywhere
    kSeesNotPosted = 1u << 24,     // a loaded hand-over the file could not take at the load: it held another's
    kSeesReceipts = 1u << 25,      // the addressee publishes the marks of the hand-overs it took in
    kSeesReceipted = 1u << 26,     // ...and names this one's
    kSeesSeatsDropped = 1u << 27,  // the addressee publishes fewer free seats than when the carrier was last seen
    kSeesFileKept = 1u << 28,      // the sender could not remove its hand-over from the file
    kSeesBetweenSteps = 1u << 29,  // a look between steps: no scan since the last step's post-steps
    kSeesPeersHandOver = 1u << 30, // carrier watch: the file holds another author's hand-over for it alone
    kTransitFactCount = 31,
};

// What the owner does.
enum TransitAction : uint8_t {
    kDoNothing = 0,    // wait on
    kDoPostAgain,      // write the hand-over again when the file lost it
    kDoFree,           // the slot is free: taken in by the addressee, or a copy forgotten
    kDoDeleteCarrier,  // delete the carrier, remove the file when it holds the hand-over; hand back
    kDoRemoveFile,     // remove the file when it holds the hand-over; hand back
    kDoToRoster,       // back in the sender's roster
    kDoToHeldLine,     // held as a crew line (a sender without a link record)
    kDoOnFoot,         // on foot beside the sender (no seat left)
    kDoOutOfCarrier,   // on foot where the carrier stands; the carrier and the file go
    kDoLeaveBeside,    // on foot beside the removed sender's last place; the file goes
    kDoFileFree,       // file watch: the file is not in use
    kDoMeetFile,       // file watch: note the record and the time; in use
    kDoFileInUse,      // file watch: in use
    kDoFileStale,      // file watch: stale, a transfer may replace it
    kDoMeetBefore,     // file watch: note the record as met before this run began; stale from the next look
    kDoWatchCarrier,   // carrier watch: begin watching this carrier
    kDoResolveCarrier, // carrier watch: resolve it (its person on foot, or the empty carrier removed)
    kDoTryRemoveFile,  // remove the file holding the hand-over; when it cannot be removed, note `file-kept`
    kTransitActionCount,
};

// One transition: in `machine`, from state `from`, when every fact of `when`
// holds and none of `unless`, go to `to` and do `action`; with `decideAgain`
// the owner looks again at once in the new state. An action that fails (a
// vessel the host did not create, no room for a line) leaves the state as it
// was, to be tried again at the next step. The first row that matches wins.
struct TransitRow {
    uint8_t machine;
    uint8_t from;
    uint32_t when;
    uint32_t unless;
    uint8_t to;
    uint8_t action;
    bool decideAgain;
};

struct TransitDecision {
    uint8_t to;
    uint8_t action;
    bool decideAgain;
    int row; // index into the table; -1 when no row matches (nothing is done)
};

// The rules: a pure function of the state and the facts.
TransitDecision DecideTransit(TransitMachine machine, int from, uint32_t facts);
// The table itself, in its order.
const TransitRow* TransitRows(int& count);
// Who owns a slot's person: true when the sender does, in `state` with these facts.
bool SenderOwnsPerson(int state, uint32_t facts);
// The table as a document: the facts, the actions, the rows and the owners,
// each a line, written into `text` (cut to `size`, terminated); the length it needed.
int PrintTransitRules(char* text, int size);
