// Where a landed vessel stands: the gate (pad index + 1) of the nearest base
// of its planet within the capture distance. LocateGate keeps no answer
// between calls; LocateGateRemembered gives the same answer from a memo
// while nothing the answer rests on has changed. Both find the nearest base
// through an index of each body's bases kept in the body's own frame, built
// on first use from the host's base list and checked against it on every
// use; a turning body never makes it rebuild.
#pragma once

#include "host/HostApi.h"

// A pad counts as the vessel's gate when the vessel is nearer than this, m.
const double kGateCaptureDistance = 50.0;

// A vessel stands at its nearest base when it is nearer than this to one of
// the base's pads, m, measured as the gate capture distance is. Beyond it a
// gate tower stands at no base and pairs with nobody.
const double kBaseReach = 1000.0;

// Fills base (null when no gate) and gate (0 when none) on every call.
void LocateGate(const VESSEL* vessel, OBJHANDLE& base, DWORD& gate);

// The nearest base of `body` by a walk of its whole base list, and its
// index (the lower index wins a tie); null when the body has no bases. The
// index of the bases gives the same answer; this is what it stands for.
OBJHANDLE NearestBaseByWalk(const VESSEL* vessel, OBJHANDLE body, DWORD& index);

// The same answer from the index of the bases, as LocateGate finds it.
OBJHANDLE NearestBaseByIndex(const VESSEL* vessel, OBJHANDLE body, DWORD& index);

// Indexes of bases built so far in this process (a body's first search, a
// changed base list); time passing on a turning body builds none.
DWORD GateIndexBuilds();

// The base the landed vessel stands at: its nearest base, when the vessel is
// within kBaseReach of one of its pads; else null, as in flight.
OBJHANDLE HomeBase(const VESSEL* vessel);

// The last search of a landed vessel and what its answer rests on: the body,
// the vessel's equatorial position, the body's base count and the nearest
// base at its index. Bases and their pads never move, so while these stay
// the same the nearest base and the gate stay the same too.
struct GateMemo {
    bool known;
    OBJHANDLE body;
    double lng, lat, radius;
    DWORD baseCount;
    DWORD nearestIndex;
    OBJHANDLE nearest; // null when the body had no bases
    DWORD gate;
    bool atBase; // within kBaseReach of a pad of `nearest`
};

// LocateGate through `memo` (zeroed before first use): the bases and pads are
// searched again only when the vessel has moved or the body or its bases differ.
void LocateGateRemembered(const VESSEL* vessel, GateMemo& memo, OBJHANDLE& base, DWORD& gate);

// The memo brought up to date as LocateGateRemembered does, except that a
// vessel still at the memo's place of the memo's body is taken to stand as it
// stood, its status not read again (a vessel that lifts off is seen once it
// moves); its bases are looked at again only when it has moved.
// False when the vessel is in flight or on a body without bases.
bool RememberWhileStill(const VESSEL* vessel, GateMemo& memo);
