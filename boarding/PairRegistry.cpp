#include "boarding/PairRegistry.h"

#include <string.h>

namespace {

const char kTowerClass[] = "KoviBase";

// Whether `handle` is still in the host's vessel list with `vessel` as its
// interface. A deleted vessel's handle is never handed to the host, and a new
// vessel that reuses a deleted one's interface address has another handle.
bool IsLiveVessel(OBJHANDLE handle, const VESSEL* vessel) {
    if (!handle || !vessel) return false;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        if (oapiGetVesselByIndex(static_cast<int>(i)) == handle) return oapiGetVesselInterface(handle) == vessel;
    }
    return false;
}

// Erases the entry under `key` only when it belongs to the vessel `self`.
void EraseOwnEntry(PairRegistry& registry, const VESSEL* key, OBJHANDLE self) {
    PairRegistry::iterator it = registry.find(key);
    if (it != registry.end() && it->second.self == self) registry.erase(it);
}

} // namespace

PairRegistry& GetPairRegistry() {
    static PairRegistry registry;
    return registry;
}

bool IsGateTower(const VESSEL* vessel) {
    if (!vessel) return false;
    const char* className = vessel->GetClassNameA();
    return className && strcmp(className, kTowerClass) == 0;
}

void PairWithTower(VESSEL* ship) {
    OBJHANDLE shipHandle = ship->GetHandle();
    for (DWORD index = 0; index < oapiGetVesselCount(); ++index) {
        OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(index));
        VESSEL* vessel = oapiGetVesselInterface(handle);
        if (handle == shipHandle || !IsGateTower(vessel)) continue;
        PairRegistry& registry = GetPairRegistry();
        registry.insert_or_assign(ship, PairEntry{shipHandle, handle, vessel});
        registry.insert_or_assign(vessel, PairEntry{handle, ship->GetHandle(), ship});
        return;
    }
}

const PairEntry* FindLivePair(const VESSEL* vessel) {
    PairRegistry& registry = GetPairRegistry();
    PairRegistry::iterator it = registry.find(vessel);
    if (it == registry.end()) return 0;
    const PairEntry entry = it->second;
    if (!IsLiveVessel(entry.self, vessel)) {
        // The key is a vanished vessel's address, maybe reused by a new one.
        registry.erase(it);
        return 0;
    }
    if (!IsLiveVessel(entry.partner, entry.partnerInterface)) {
        EraseOwnEntry(registry, entry.partnerInterface, entry.partner);
        registry.erase(vessel);
        return 0;
    }
    return &it->second;
}

bool IsPaired(const VESSEL* vessel) { return FindLivePair(vessel) != 0; }

void Unpair(const VESSEL* vessel) {
    // A stale entry is dropped by the lookup and ends no one else's pair: a
    // new vessel at a deleted one's address must not unpair its old partner.
    const PairEntry* live = FindLivePair(vessel);
    if (!live) return;
    // The partner's entry is found by the interface kept at pairing time and
    // recognised by its own handle, so no stale handle reaches the host.
    const PairEntry entry = *live;
    PairRegistry& registry = GetPairRegistry();
    registry.erase(vessel);
    EraseOwnEntry(registry, entry.partnerInterface, entry.partner);
}
