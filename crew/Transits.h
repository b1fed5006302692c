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
};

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

    // One look at every slot, at a step of the sender: an IntakeResult of the
    // first slot resolved (kIntakeNothing while all wait).
    int Tend(const TransitShip& ship);
    // After a load, once every vessel exists: the carriers of loaded slots found, their hand-overs posted.
    void Resume(const TransitShip& ship);
    // The sender leaves a running world: the people it owns step out on foot.
    void SenderGone(const TransitShip& ship);
    // A person whose transfer ends here, handed back: an IntakeResult,
    // kIntakeNothing when it must be tried again (`sent` then stays).
    int HandBack(CrewTransit& sent, const TransitShip& ship);
    // The slot's person is the sender's: not yet taken in by the addressee.
    bool Owned(const CrewTransit& transit) const;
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
// A carrier of any ship is in the world.
bool CarrierInWorld();
// A carrier in the world other than `own` whose "K-Ov" figures the record
// fits: the record does not tell which of them is its person's.
bool OtherCarrierFits(const CrewTransferRecord& record, OBJHANDLE own);
// The ship a carrier's `addressee` stands for, or null when none exists.
OBJHANDLE ShipNamedInCarrier(const char* addressee);
// The transfer record a person in flight travels with, as the carrier spawn writes it.
void MakeTransitRecord(int setting, const CrewMember& person, CrewTransferRecord& record);
// The carrier watch of a receiver's scan, by the rules: `watched` is the
// carrier it watches (null: none), since `since` for `scans` scans. True
// when `carrier` has waited out the watch and must be resolved.
bool CarrierWaitedOut(OBJHANDLE& watched, double& since, int32_t& scans, OBJHANDLE carrier);
