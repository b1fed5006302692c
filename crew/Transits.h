// The transfers in flight of one sender: its transit slots, each resolved by
// the rules of crew/TransitRules.h. Transits looks at the world (carriers,
// the transfer file, the addressee), asks the rules and carries the action
// out; it reaches its own ship only through a TransitShip, so it knows
// nothing of the roster, the scenario lines or the EVA code.
#pragma once

#include "crew/CrewMember.h"
#include "crew/ShipContract.h"
#include "crew/TransitRules.h"

// A person on the way to another ship, kept by the sender in a transit slot;
// the state is saved with the sender's block.
struct CrewTransit {
    int32_t state;                         // a TransitState
    char carrierName[kCrewVesselNameSize]; // "KoviT" + the addressee's name, as created
    CrewMember person;                     // the roster entry as it left
    CrewTransferRecord record;             // the hand-over as written to the transfer file
    double waited;                         // seconds since the carrier was sent
    int32_t stepsWaited;                   // the sender's steps since then
    OBJHANDLE carrier;                     // null after a load until the carrier is found again
    int32_t unread;                        // a TransitUnread: whether a scan of the addressee could have read the
                                           // hand-over since the sender last saw it posted
    int32_t addresseeSeats;                // the free seats the addressee published when the carrier was last
                                           // seen standing; 0: none, or not known (after a load)
    int32_t fileKept;                      // the sender could not remove its hand-over from the file
};

// Whether a scan could have read a slot's hand-over: after a send, and after
// a load, none could until the sender's first step, nor after a step in which
// an addressee earlier in the vessel list left the carrier standing with the
// hand-over posted, or a later one published its airlock closed, until the
// next step (kUnreadPosted); a load that found
// the file holding another's hand-over never posted it (kUnreadNotPosted).
enum TransitUnread : int32_t { kUnreadNo = 0, kUnreadPosted = 1, kUnreadNotPosted = 2 };

// What Transits may ask of its ship: its facts, and three ways to take a
// person back. Each way answers false when it could not (tried again later).
struct TransitShip {
    void* ship;
    OBJHANDLE vessel;                                            // the sender
    bool ownLink;                                                // it holds a link record, so a roster
    bool seat;                                                   // a seat is free in the roster
    bool (*takeBack)(void* ship, const CrewMember& person);      // into the roster
    bool (*holdAsLine)(void* ship, const CrewMember& person);    // as a crew line saved back
    bool (*stepOutBeside)(void* ship, const CrewMember& person); // on foot at the ship's EVA placement
    // On foot where `place` (a carrier) stands, with the hand-over's figures.
    bool (*stepOutAt)(void* ship, OBJHANDLE place, const CrewMember& person, const CrewTransferRecord& record);
};

struct Transits {
    CrewTransit slot[kTransitSlots];
    char outcomeName[kPersonTextSize]; // the person of the last outcome reported
    char outcomePeer[kCrewTextField];  // the ship or carrier named in that report
    int32_t unreported;                // an outcome of a look between steps, for the next step to report

    // One look at every slot, at a step of the sender: an IntakeResult of the
    // first slot resolved (kIntakeNothing while all wait).
    int Tend(const TransitShip& ship);
    // The same look between two steps (a key of another ship asks it): no
    // step is counted, and an outcome waits in `unreported` for the next step.
    void LookBetweenSteps(const TransitShip& ship);

  private:
    int Tend(const TransitShip& ship, bool step);

  public:
    // After a load, once every vessel exists: the carriers of loaded slots found, their hand-overs posted.
    void Resume(const TransitShip& ship);
    // The sender leaves a running world: the people it owns step out on foot.
    void SenderGone(const TransitShip& ship);
    // A person whose transfer ends here, handed back: an IntakeResult,
    // kIntakeNothing when it must be tried again (`sent` then stays).
    int HandBack(CrewTransit& sent, const TransitShip& ship);
    // The slot's person is the sender's: not yet taken in by the addressee.
    bool Owned(const CrewTransit& transit, OBJHANDLE sender) const;
    // A slot free for a new transfer, or null.
    CrewTransit* FreeSlot();
    // A loaded transfer line twice: the same carrier and person already in a slot.
    bool Holds(const CrewTransit& loaded) const;
    // A person has just left in `carrier` with `record` posted: a free slot waits for it.
    void Begin(OBJHANDLE carrier, const CrewMember& person, const CrewTransferRecord& record);
};

// A new transfer may be posted: no carrier is in the world (one carrier in
// flight at a time: two crossing would each find the other's record in the
// file) and the transfer file holds nothing a new transfer must not replace.
bool TransferMayBePosted();
// The transfer file holds a hand-over a new transfer must not replace: one
// whose carrier was just removed, before its sender's next step hands the
// person back. A file no carrier fits counts as in use until the host has
// stepped since it was first met so, that very record; then it is stale.
bool TransferFileInUse();
// The same look once in every step (the first ship's intake of the step asks
// it), so that a file left by an earlier run is stale by the first key.
void WatchTransferFile();
// The module's first look of its run, when its first ship has been created
// with the scenario's world: a file met then with no carrier anywhere was
// left by an earlier run and is stale from the first transfer on.
void LookAtTransferFileAtStart();
// A carrier of any ship is in the world.
bool CarrierInWorld();
// The first carrier of the world, for a refusal to name: the ship it is
// addressed to and the base nearest to it (its body's name when the body has
// no base). False when no carrier stands.
bool WaitingCarrier(char (&addressee)[kCrewVesselNameSize], char (&place)[kHostNameChars]);
// A carrier in the world other than `own` whose "K-Ov" figures the record
// fits: the record does not tell which of them is its person's.
bool OtherCarrierFits(const CrewTransferRecord& record, OBJHANDLE own);
// Another carrier than `own` stands for a ship of the world. Its record is
// not in the file (the file fits `own`), and a receiver of the published
// library that meets it with the file gone takes in whoever its module's
// record area holds, often the file's person a second time: the file stays
// for it, and `own` waits until it has been taken in or resolved.
bool CarrierAwaitedElsewhere(OBJHANDLE own);
// The module's looks at the transfer file (the watch's, and its own
// removals of a hand-over) also tell what a carrier without "K-Ov" figures
// may be taken in with (crew/AirlockIntake.cpp).
// A load begins: the next look is the first of the loaded world; `noted`
// when the save noted the file as a standing carrier's possible hand-over.
void BeginFileSightingsAfterLoad(bool noted);
// Since the first look after the load, the file was seen gone or changed.
bool FileChangedSinceLoad();
// The record is a file met with no carrier in the world, and no carrier's
// figures have fitted it since: nobody's hand-over.
bool FileMetWithoutCarrier(const CrewTransferRecord& record);
// A digest of a whole record, as a save notes the transfer file.
uint32_t RecordDigest(const CrewTransferRecord& record);
// The carrier a transit line names, when it holds the line's person: its
// "K-Ov" figures are the person's, or it has none (a crew add-on loads a
// carrier without the point the sender added). Null when there is none.
OBJHANDLE CarrierOfLine(const char* carrierName, const CrewTransferRecord& record);
// Another carrier than `own` may hold the person of this record: its "K-Ov"
// figures fit, or it has none to tell (a crew add-on loaded it without them).
bool RecordMayBeAnothers(const CrewTransferRecord& record, OBJHANDLE own);
// The record is the hand-over of this carrier: it fits its "K-Ov" figures; or
// the carrier has none (loaded by a crew add-on that keeps nothing of them),
// the record is another author's (unmarked) and no other carrier may hold it.
bool HandOverOfCarrier(const CrewTransferRecord& record, OBJHANDLE carrier);
// The carrier watch of a look between steps (a pre-step): true when
// `carrier`, another author's, must be resolved at once, for its addressee
// cannot take it in (gone, airlock closed, no free seat) and no scan has
// run since the last step's post-steps. `heldHere`: a sender of this module
// holds it (that sender hands its person back itself). `watched` is the
// carrier the scan watches; the look changes nothing of that watch.
bool CarrierNobodyCanTake(OBJHANDLE watched, OBJHANDLE carrier, bool heldHere);
// The ship a carrier's `addressee` stands for, or null when none exists.
OBJHANDLE ShipNamedInCarrier(const char* addressee);
// The transfer record a person in flight travels with, as the carrier spawn writes it.
void MakeTransitRecord(int setting, const CrewMember& person, CrewTransferRecord& record);
// The carrier watch of a receiver's scan, by the rules: `watched` is the
// carrier it watches (null: none), since `since` for `scans` scans. True
// when `carrier` has waited out the watch and must be resolved.
// A carrier addressed to another ship that watches it itself is watched
// longer (`forUs` false), so that its addressee resolves it first.
bool CarrierWaitedOut(OBJHANDLE& watched, double& since, int32_t& scans, OBJHANDLE carrier, bool forUs);
