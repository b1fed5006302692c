// The plug-in's record of which ship is paired with which gate tower. A pair
// is kept in both directions; each entry also keeps its own vessel's handle,
// so that entries of vessels that have since been deleted are recognised and
// dropped instead of being handed back to the host.
#pragma once

#include "boarding/GateLocator.h"
#include "host/HostApi.h"

#include <map>

struct PairEntry {
    OBJHANDLE self;           // handle of the key vessel when it was paired
    OBJHANDLE partner;        // handle of the partner vessel
    VESSEL* partnerInterface; // the partner's interface pointer (its own entry's key)
    // Where the two handles stood in the host's vessel list when last seen
    // there, so that a live vessel is confirmed without a walk of the list.
    DWORD selfIndex;
    DWORD partnerIndex;
    // The base the pair was made at. A tower must stand at it, anything else
    // at one of its gates, for the pair to hold.
    OBJHANDLE base;
    bool selfIsTower;
    bool partnerIsTower;
    // Where each of the two stood when last looked at.
    GateMemo selfAt;
    GateMemo partnerAt;
};

// Keyed by the vessel's interface pointer.
typedef std::map<const VESSEL*, PairEntry> PairRegistry;

// The one registry of the module, created on first use.
PairRegistry& GetPairRegistry();

// True for a vessel of class "KoviBase" (exact, case-sensitive).
bool IsGateTower(const VESSEL* vessel);

// The gate tower that `vessel` pairs with: for a ship at a gate, a tower of
// the gate's base; for a tower, another tower of its own base (HomeBase).
// The nearest such tower to the vessel, the lower list index on a tie; null
// when the vessel is at no gate (a ship) or at no base (a tower), or its
// base has no other tower. `base`, when given, gets that base.
VESSEL* TowerOfOwnBase(const VESSEL* vessel, OBJHANDLE* handle, OBJHANDLE* base = 0);
// The same for a vessel whose base is already known (`base`, not null).
VESSEL* TowerAtBase(const VESSEL* vessel, OBJHANDLE base, OBJHANDLE* handle);

// Pairs the vessel with TowerOfOwnBase, ending the pairs either of the two
// had before; does nothing when there is none.
void PairWithTower(VESSEL* ship);

// True when the vessel's pair holds (FindHoldingPair).
bool IsPaired(const VESSEL* vessel);

// Dissolves the vessel's pair on both sides; nothing when it has none.
void Unpair(const VESSEL* vessel);

// The vessel's entry when it and its partner still exist, else null. Entries
// of vanished vessels found on the way are dropped.
PairEntry* FindLivePair(const VESSEL* vessel);

// The vessel's entry while its pair holds: both vessels exist, the tower
// stands at the pair's base and the ship at one of its gates. A pair that
// no longer holds is dissolved on both sides.
PairEntry* FindHoldingPair(const VESSEL* vessel);

// Entries in the registry.
extern DWORD PairEntryCount;

// A flag for every key in the registry, set at the place its address
// hashes to: the dock-status hook answers a vessel whose flag is clear, as
// every vessel's is while there is no pair at all, without looking further.
// A byte a flag, so that the test is one compare.
const DWORD kPairFilterSize = 2048;
extern uint8_t PairFilter[kPairFilterSize];
inline uint32_t PairFilterPlace(const VESSEL* vessel) {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vessel)) * 0x9E3779B1u) >> 21; // 0..2047
}
inline bool MayBePaired(const VESSEL* vessel) { return PairFilter[PairFilterPlace(vessel)] != 0; }

// Whether `handle` is in the host's vessel list with `vessel` as its
// interface: the walk of the list, and the same answer from the list index
// where the handle stood last time (`index`, updated by a walk).
bool IsLiveVessel(OBJHANDLE handle, const VESSEL* vessel);
bool IsLiveVesselAt(OBJHANDLE handle, const VESSEL* vessel, DWORD& index);
