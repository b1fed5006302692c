#include "boarding/PairRegistry.h"

#include <string.h>

namespace {

const char kTowerClass[] = "KoviBase";

// Erases the entry under `key` only when it belongs to the vessel `self`.
void EraseOwnEntry(PairRegistry& registry, const VESSEL* key, OBJHANDLE self) {
    PairRegistry::iterator it = registry.find(key);
    if (it != registry.end() && it->second.self == self) registry.erase(it);
    PairEntryCount = static_cast<DWORD>(registry.size());
}

void Erase(PairRegistry& registry, PairRegistry::iterator it) {
    registry.erase(it);
    PairEntryCount = static_cast<DWORD>(registry.size());
}

PairEntry NewEntry(OBJHANDLE self, DWORD selfIndex, OBJHANDLE partner, VESSEL* partnerInterface, DWORD partnerIndex) {
    PairEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.self = self;
    entry.selfIndex = selfIndex;
    entry.partner = partner;
    entry.partnerInterface = partnerInterface;
    entry.partnerIndex = partnerIndex;
    return entry;
}

} // namespace

DWORD PairEntryCount = 0;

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
bool IsLiveVesselAt(OBJHANDLE handle, const VESSEL* vessel, DWORD& index) {
    if (!handle || !vessel) return false;
    if (oapiGetVesselByIndex(static_cast<int>(index)) != handle) {
        DWORD count = oapiGetVesselCount();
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

void PairWithTower(VESSEL* ship) {
    OBJHANDLE shipHandle = ship->GetHandle();
    for (DWORD index = 0; index < oapiGetVesselCount(); ++index) {
        OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(index));
        VESSEL* vessel = oapiGetVesselInterface(handle);
        if (handle == shipHandle || !IsGateTower(vessel)) continue;
        PairRegistry& registry = GetPairRegistry();
        // The ship's own index is found by its first check.
        registry.insert_or_assign(ship, NewEntry(shipHandle, 0, handle, vessel, index));
        registry.insert_or_assign(vessel, NewEntry(handle, index, ship->GetHandle(), ship, 0));
        PairEntryCount = static_cast<DWORD>(registry.size());
        return;
    }
}

PairEntry* FindLivePair(const VESSEL* vessel) {
    if (PairEntryCount == 0) return 0;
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
    Erase(registry, registry.find(vessel));
    EraseOwnEntry(registry, entry.partnerInterface, entry.partner);
}
