// The plug-in's record of which ship is paired with which gate tower. A pair
// is kept in both directions; each entry also keeps its own vessel's handle,
// so that entries of vessels that have since been deleted are recognised and
// dropped instead of being handed back to the host.
#pragma once

#include "host/HostApi.h"

#include <map>

struct PairEntry {
    OBJHANDLE self;           // handle of the key vessel when it was paired
    OBJHANDLE partner;        // handle of the partner vessel
    VESSEL* partnerInterface; // the partner's interface pointer (its own entry's key)
};

// Keyed by the vessel's interface pointer.
typedef std::map<const VESSEL*, PairEntry> PairRegistry;

// The one registry of the module, created on first use.
PairRegistry& GetPairRegistry();

// True for a vessel of class "KoviBase" (exact, case-sensitive).
bool IsGateTower(const VESSEL* vessel);

// Pairs the ship with the first gate tower in the host's vessel list other
// than the ship itself; does nothing when there is none.
void PairWithTower(VESSEL* ship);

// True when the vessel has a live pair entry.
bool IsPaired(const VESSEL* vessel);

// Dissolves the vessel's pair on both sides; nothing when it has none.
void Unpair(const VESSEL* vessel);

// The vessel's entry when it and its partner still exist, else null. Entries
// of vanished vessels found on the way are dropped.
const PairEntry* FindLivePair(const VESSEL* vessel);
