#include "boarding/PairRegistry.h"

#include <string.h>

namespace {

const char kTowerClass[] = "KoviBase";

// The count and the filter follow every change of the registry.
void Changed(const PairRegistry& registry) {
    PairEntryCount = static_cast<DWORD>(registry.size());
    memset(PairFilter, 0, sizeof PairFilter);
    for (PairRegistry::const_iterator it = registry.begin(); it != registry.end(); ++it) {
        PairFilter[PairFilterPlace(it->first)] = 1;
    }
}

// Erases the entry under `key` only when it belongs to the vessel `self`.
void EraseOwnEntry(PairRegistry& registry, const VESSEL* key, OBJHANDLE self) {
    PairRegistry::iterator it = registry.find(key);
    if (it != registry.end() && it->second.self == self) registry.erase(it);
    Changed(registry);
}

void Erase(PairRegistry& registry, PairRegistry::iterator it) {
    registry.erase(it);
    Changed(registry);
}

// Both list indices are found by the first check of each; both places by
// the first look at each.
PairEntry NewEntry(OBJHANDLE self, bool selfIsTower, OBJHANDLE partner, VESSEL* partnerInterface, OBJHANDLE base) {
    PairEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.self = self;
    entry.partner = partner;
    entry.partnerInterface = partnerInterface;
    entry.base = base;
    entry.selfIsTower = selfIsTower;
    entry.partnerIsTower = true;
    return entry;
}

// Whether the vessel stands where its side of a pair at `base` needs it.
bool StandsFor(const GateMemo& at, bool tower, OBJHANDLE base) {
    return at.nearest == base && (tower ? at.atBase : at.gate != 0);
}

} // namespace

DWORD PairEntryCount = 0;
uint8_t PairFilter[kPairFilterSize];

// A deleted vessel's handle is never handed to the host, and a new vessel
// that reuses a deleted one's interface address has another handle.
bool IsLiveVessel(OBJHANDLE handle, const VESSEL* vessel) {
    if (!handle || !vessel) return false;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        if (oapiGetVesselByIndex(static_cast<int>(i)) == handle) return oapiGetVesselInterface(handle) == vessel;
    }
    return false;
}

// Handles are unique, so the handle found at its old index is in the list.
// The old index is asked about only while it is still in the list.
bool IsLiveVesselAt(OBJHANDLE handle, const VESSEL* vessel, DWORD& index) {
    if (!handle || !vessel) return false;
    DWORD count = oapiGetVesselCount();
    if (index >= count || oapiGetVesselByIndex(static_cast<int>(index)) != handle) {
        DWORD i = 0;
        while (i < count && oapiGetVesselByIndex(static_cast<int>(i)) != handle)
            ++i;
        if (i == count) return false;
        index = i;
    }
    return oapiGetVesselInterface(handle) == vessel;
}

PairRegistry& GetPairRegistry() {
    static PairRegistry registry;
    return registry;
}

bool IsGateTower(const VESSEL* vessel) {
    if (!vessel) return false;
    const char* className = vessel->GetClassNameA();
    return className && strcmp(className, kTowerClass) == 0;
}

namespace {

// The vessel's base as pairing sees it: the base of the gate a ship stands
// at, the base a tower stands at.
OBJHANDLE PairingBase(const VESSEL* vessel) {
    if (IsGateTower(vessel)) return HomeBase(vessel);
    OBJHANDLE base = 0;
    DWORD gate = 0;
    LocateGate(vessel, base, gate);
    return base;
}

} // namespace

VESSEL* TowerOfOwnBase(const VESSEL* vessel, OBJHANDLE* found, OBJHANDLE* foundBase) {
    OBJHANDLE base = PairingBase(vessel);
    if (found) *found = 0;
    if (foundBase) *foundBase = base;
    return base ? TowerAtBase(vessel, base, found) : 0;
}

VESSEL* TowerAtBase(const VESSEL* vessel, OBJHANDLE base, OBJHANDLE* found) {
    OBJHANDLE own = vessel->GetHandle();
    VESSEL* tower = 0;
    double bestDistance = -1.0;
    if (found) *found = 0;
    for (DWORD index = 0; index < oapiGetVesselCount(); ++index) {
        OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(index));
        VESSEL* other = oapiGetVesselInterface(handle);
        if (handle == own || !IsGateTower(other) || HomeBase(other) != base) continue;
        VECTOR3 offset = {0.0, 0.0, 0.0};
        vessel->GetRelativePos(handle, offset);
        double distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            tower = other;
            if (found) *found = handle;
        }
    }
    return tower;
}

void PairWithTower(VESSEL* ship) {
    OBJHANDLE handle = 0, base = 0;
    VESSEL* tower = TowerOfOwnBase(ship, &handle, &base);
    if (!tower) return;
    // A vessel has one partner: the pairs either side had before end, so
    // that a ship whose tower has taken another ship no longer hears of it
    // and its page no longer says it is ready.
    Unpair(ship);
    Unpair(tower);
    PairRegistry& registry = GetPairRegistry();
    PairEntry shipSide = NewEntry(ship->GetHandle(), IsGateTower(ship), handle, tower, base);
    PairEntry towerSide = NewEntry(handle, true, ship->GetHandle(), ship, base);
    towerSide.partnerIsTower = shipSide.selfIsTower;
    registry.insert_or_assign(ship, shipSide);
    registry.insert_or_assign(tower, towerSide);
    Changed(registry);
}

PairEntry* FindLivePair(const VESSEL* vessel) {
    if (!MayBePaired(vessel)) return 0;
    PairRegistry& registry = GetPairRegistry();
    PairRegistry::iterator it = registry.find(vessel);
    if (it == registry.end()) return 0;
    PairEntry& entry = it->second;
    if (!IsLiveVesselAt(entry.self, vessel, entry.selfIndex)) {
        // The key is a vanished vessel's address, maybe reused by a new one.
        Erase(registry, it);
        return 0;
    }
    if (!IsLiveVesselAt(entry.partner, entry.partnerInterface, entry.partnerIndex)) {
        const PairEntry gone = entry;
        Erase(registry, it);
        EraseOwnEntry(registry, gone.partnerInterface, gone.partner);
        return 0;
    }
    return &entry;
}

// The vessel that asks is a ship seen in full, as it always was: status,
// body and place. A tower, and the partner, are looked at again in full only
// when they have moved, so that a tower's query stays cheap.
PairEntry* FindHoldingPair(const VESSEL* vessel) {
    PairEntry* pair = FindLivePair(vessel);
    if (!pair) return 0;
    bool selfStands = false;
    if (pair->selfIsTower) {
        selfStands = RememberWhileStill(vessel, pair->selfAt);
    } else {
        OBJHANDLE base = 0;
        DWORD gate = 0;
        LocateGateRemembered(vessel, pair->selfAt, base, gate);
        selfStands = gate != 0;
    }
    if (selfStands && StandsFor(pair->selfAt, pair->selfIsTower, pair->base) &&
        RememberWhileStill(pair->partnerInterface, pair->partnerAt) &&
        StandsFor(pair->partnerAt, pair->partnerIsTower, pair->base))
        return pair;
    Unpair(vessel);
    return 0;
}

bool IsPaired(const VESSEL* vessel) { return FindHoldingPair(vessel) != 0; }

void Unpair(const VESSEL* vessel) {
    // A stale entry is dropped by the lookup and ends no one else's pair: a
    // new vessel at a deleted one's address must not unpair its old partner.
    const PairEntry* live = FindLivePair(vessel);
    if (!live) return;
    // The partner's entry is found by the interface kept at pairing time and
    // recognised by its own handle, so no stale handle reaches the host.
    const PairEntry entry = *live;
    PairRegistry& registry = GetPairRegistry();
    Erase(registry, registry.find(vessel));
    EraseOwnEntry(registry, entry.partnerInterface, entry.partner);
}
