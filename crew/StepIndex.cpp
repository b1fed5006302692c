// The airlock scans' shared index of one host step (crew/StepIndex.h).
#include "crew/StepIndex.h"
#include "crew/ShipContract.h"

#include <cmath>
#include <string.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- What each place of the host's list holds, kept from step to step -------

enum PlaceKind : uint8_t { kOtherVessel = 0, kCrewClass = 1, kCarrierVessel = 2 };

struct ListPlace {
    OBJHANDLE handle;
    VESSEL* vessel; // its interface, which stays the same for the vessel's life
    uint8_t kind;
    uint32_t name; // hash, for the crew class
    DWORD points;  // parent points when read; fewer than 2 are read again every step
};

ListPlace listPlace[kIndexedVessels];
int32_t placesKept = 0;
int32_t recheckFrom = 0;

bool BeginsWithCrewClass(const char* className) {
    return className && strncmp(className, kCrewVesselClass, strlen(kCrewVesselClass)) == 0;
}

// The vessel at a place read in full.
ListPlace ReadPlace(OBJHANDLE handle) {
    ListPlace place = {handle, nullptr, kOtherVessel, 0, 0};
    VESSEL* vessel = handle ? oapiGetVesselInterface(handle) : nullptr;
    if (!vessel) return place;
    place.vessel = vessel;
    const char* className = vessel->GetClassNameA();
    if (!BeginsWithCrewClass(className)) return place;
    char name[kScanNameChars];
    name[0] = '\0';
    oapiGetObjectName(handle, name, kScanNameChars);
    name[kScanNameChars - 1] = '\0';
    place.kind = IsCarrier(className, name) ? kCarrierVessel : kCrewClass;
    place.name = NameHash(name);
    place.points = vessel->AttachmentCount(true);
    return place;
}

// ---- The step's index ----------------------------------------------------------

struct StepKey {
    double simTime;
    DWORD vesselCount;
    OBJHANDLE firstVessel, lastVessel;
};

struct IndexState {
    uint32_t generation; // one more at every step the scans see
    bool read;           // read in this generation, and not found stale since
    bool usable;
    StepKey key; // the step and list it was read from
};

IndexState state;
StepIndex stepIndex;

// The grid of the people's places: cells of kCellAngle in latitude and
// longitude, hashed into a power-of-two count of buckets (the people's, or more),
// each bucket's people together in cellPeople.
constexpr double kCellAngle = 2e-5; // radians: 35 m on the Moon, 127 m on the Earth
constexpr int32_t kLngCells = static_cast<int32_t>(2.0 * kPi / kCellAngle) + 1;
constexpr int32_t kGridBuckets = kIndexedPeople;
int32_t bucketStart[kGridBuckets + 1];
int32_t cellPeople[kIndexedPeople];
int32_t personCell[kIndexedPeople][2]; // lng cell, lat cell
uint32_t personBucket[kIndexedPeople];
uint32_t bucketMask = 0;

// Cells count from the south pole and from longitude -pi; a value outside
// the range (a place not yet known) goes to the nearest cell.
int32_t Cell(double offset) { return offset > 0.0 ? static_cast<int32_t>(offset * (1.0 / kCellAngle)) : 0; }
int32_t LatCell(double lat) { return Cell(lat + kPi / 2.0); }
int32_t LngCell(double lng) {
    double offset = lng + kPi;
    if (offset < 0.0) offset += 2.0 * kPi;
    int32_t cell = Cell(offset);
    while (cell >= kLngCells)
        cell -= kLngCells;
    return cell;
}
uint32_t Bucket(int32_t lngCell, int32_t latCell) {
    return ((static_cast<uint32_t>(lngCell) * 0x9E3779B1u) ^ (static_cast<uint32_t>(latCell) * 0x85EBCA77u)) &
           bucketMask;
}

// People in the grid as last built; -1 before the first build.
int32_t gridPeople = -1;

// Person p's cell, as the read finds it; true when it differs from the one
// the grid has it in.
bool NoteCell(int32_t p, const PersonPlace& at) {
    const int32_t lng = LngCell(at.lng), lat = LatCell(at.lat);
    if (personCell[p][0] == lng && personCell[p][1] == lat) return false;
    personCell[p][0] = lng;
    personCell[p][1] = lat;
    return true;
}

// The grid of the index's people, their cells noted. People mostly stand
// still: when each one is in the cell it was in at the last build
// (`moved` false), the buckets stand as they are.
void BuildGrid(StepIndex& index, bool moved) {
    if (!moved && index.people == gridPeople) return;
    gridPeople = index.people;
    uint32_t buckets = 16;
    while (buckets < static_cast<uint32_t>(index.people))
        buckets *= 2;
    bucketMask = buckets - 1;
    memset(bucketStart, 0, (buckets + 1) * sizeof bucketStart[0]);
    for (int32_t i = 0; i < index.people; ++i) {
        personBucket[i] = Bucket(personCell[i][0], personCell[i][1]);
        ++bucketStart[personBucket[i] + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b)
        bucketStart[b + 1] += bucketStart[b];
    // Each bucket filled from its start; bucketStart[b] ends at the next one's start.
    for (int32_t i = 0; i < index.people; ++i)
        cellPeople[bucketStart[personBucket[i]]++] = i;
    for (uint32_t b = buckets; b > 0; --b)
        bucketStart[b] = bucketStart[b - 1];
    bucketStart[0] = 0;
}

StepKey CurrentKey() {
    StepKey key = {oapiGetSimTime(), oapiGetVesselCount(), nullptr, nullptr};
    if (key.vesselCount > 0) {
        key.firstVessel = oapiGetVesselByIndex(0);
        key.lastVessel = oapiGetVesselByIndex((int)key.vesselCount - 1);
    }
    return key;
}

bool SameList(const StepKey& a, const StepKey& b) {
    return a.vesselCount == b.vesselCount && a.firstVessel == b.firstVessel && a.lastVessel == b.lastVessel;
}

// The kept place for list place i, whose handle is now `handle`: the kept
// place `from` onwards still holds it, or one of the few after it (vessels
// deleted before it since); -1 when none does. Only places at or after i
// are looked at: those before are this step's already.
int32_t KeptPlace(int32_t i, OBJHANDLE handle, int32_t& from, int32_t kept) {
    for (int32_t ahead = 0; ahead < kDeletedLookahead && from + ahead < kept; ++ahead) {
        if (from + ahead < i || listPlace[from + ahead].handle != handle) continue;
        from += ahead + 1;
        return from - 1;
    }
    return -1;
}

void ReadIndex(StepIndex& index, const StepKey& key) {
    state.read = true;
    state.usable = false;
    state.key = key;
    index.people = 0;
    index.carriers = 0;
    const int32_t count = static_cast<int32_t>(key.vesselCount);
    index.coveredUntil = count;
    const int32_t kept = placesKept;
    int32_t from = 0;
    const int32_t recheckTo = recheckFrom + kRecheckedPlaces;
    int32_t i = 0;
    bool moved = false;
    for (; i < count; ++i) {
        if (i == kIndexedVessels) break;
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        // Mostly the place holds what it held: the next kept place.
        int32_t k;
        if (from >= i && from < kept && listPlace[from].handle == handle)
            k = from++;
        else
            k = KeptPlace(i, handle, from, kept);
        if (k < 0 || (i >= recheckFrom && i < recheckTo)) // new here, or a handle given again
            listPlace[i] = ReadPlace(handle);
        else if (k != i)
            listPlace[i] = listPlace[k];
        ListPlace& place = listPlace[i];
        if (place.kind == kOtherVessel) continue;
        const IndexedVessel vessel = {handle, i};
        if (place.kind == kCarrierVessel) {
            if (index.carriers == kIndexedCarriers) break;
            index.carrier[index.carriers++] = vessel;
            continue;
        }
        // A person keeps its points; one still without its "K-Ov" point is
        // looked at every step, so it is taken in as soon as it has it.
        if (place.points < 2) place.points = place.vessel->AttachmentCount(true);
        if (place.points < 2) continue;
        if (index.people == kIndexedPeople) break;
        const int32_t p = index.people++;
        index.person[p] = vessel;
        index.personPlace[p] = i;
        PersonPlace& at = index.place[p];
        at.body = place.vessel->GetEquPos(at.lng, at.lat, at.radius);
    }
    index.coveredUntil = i;
    placesKept = i;
    recheckFrom = recheckTo < placesKept ? recheckTo : 0;
    // The list changed while it was read: the next scan reads it again.
    if (oapiGetVesselCount() != key.vesselCount) {
        state.read = false;
        gridPeople = -1; // cells noted that the buckets do not show
        return;
    }
    for (int32_t p = 0; p < index.people; ++p)
        if (NoteCell(p, index.place[p])) moved = true;
    BuildGrid(index, moved);
    state.usable = true;
}

// What NearPeople compares: the latitude and longitude reach of a point,
// radians; a longitude reach of pi or more takes in every longitude.
struct Reach {
    double lat, lng;
};

Reach ReachAround(const PersonPlace& at, double reach) {
    // Within `reach` of the point the angle between the two is at most
    // pi/2 reach / r, r the smaller radius.
    const double r = at.radius - reach > reach ? at.radius - reach : reach;
    Reach around;
    around.lat = 1.6 * reach / r;
    const double widest = std::fabs(at.lat) + around.lat < kPi / 2.0 ? std::fabs(at.lat) + around.lat : kPi / 2.0;
    const double c = std::cos(widest);
    around.lng = c > 1e-3 ? around.lat / c : kPi;
    return around;
}

bool Near(const PersonPlace& p, const PersonPlace& at, double reach, const Reach& around) {
    if (p.body != at.body || std::fabs(p.radius - at.radius) > reach || std::fabs(p.lat - at.lat) > around.lat)
        return false;
    if (around.lng >= kPi) return true;
    double dLng = std::fabs(p.lng - at.lng);
    if (dLng > kPi) dLng = 2.0 * kPi - dLng;
    return dLng <= around.lng;
}

} // namespace

VESSEL* PersonVessel(const StepIndex& index, int32_t p) { return listPlace[index.personPlace[p]].vessel; }
uint32_t PersonNameHash(const StepIndex& index, int32_t p) { return listPlace[index.personPlace[p]].name; }

uint32_t NameHash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

void NoteScanCall(AirlockLink& link) {
    if (link.intakeGeneration == state.generation) {
        ++state.generation;
        state.read = false;
    }
    link.intakeGeneration = state.generation;
}

const StepIndex* CurrentStepIndex() {
    StepKey key = CurrentKey();
    bool fresh = state.read && state.key.simTime == key.simTime;
    if (!fresh || (state.usable && !SameList(state.key, key))) ReadIndex(stepIndex, key);
    return state.usable ? &stepIndex : nullptr;
}

void ForgetStepIndex() { state.read = false; }

void RereadPlace(int32_t listIndex) {
    if (listIndex >= 0 && listIndex < placesKept) listPlace[listIndex].handle = nullptr;
}

// The vessel's entry stays as a gap and the list places after it move up
// one, as the host's list does. Where the list does not show exactly that,
// or the index is of an earlier step, the next scan reads the index again.
void DropFromStepIndex(OBJHANDLE gone) {
    StepIndex& index = stepIndex;
    if (!state.read || !state.usable || !gone) return;
    int32_t at = -1;
    for (int32_t i = 0; i < index.people && at < 0; ++i)
        if (index.person[i].handle == gone) at = index.person[i].index;
    for (int32_t c = 0; c < index.carriers && at < 0; ++c)
        if (index.carrier[c].handle == gone) at = index.carrier[c].index;
    const StepKey now = CurrentKey();
    if (at < 0 || now.simTime != state.key.simTime || now.vesselCount + 1 != state.key.vesselCount ||
        ((DWORD)at < now.vesselCount && oapiGetVesselByIndex(at) == gone)) {
        state.read = false;
        return;
    }
    for (int32_t i = 0; i < index.people; ++i) {
        IndexedVessel& person = index.person[i];
        if (person.handle == gone) person.handle = nullptr;
        if (person.index > at) --person.index;
    }
    for (int32_t c = 0; c < index.carriers; ++c) {
        IndexedVessel& carrier = index.carrier[c];
        if (carrier.handle == gone) carrier.handle = nullptr;
        if (carrier.index > at) --carrier.index;
    }
    if (index.coveredUntil > at) --index.coveredUntil;
    state.key = now;
}

int32_t NearPeople(const StepIndex& index, const PersonPlace& at, double reach, int32_t* found) {
    const Reach around = ReachAround(at, reach);
    int32_t count = 0;
    auto take = [&](int32_t i) {
        if (Near(index.place[i], at, reach, around)) found[count++] = i;
    };
    const int32_t latLow = LatCell(at.lat - around.lat), latHigh = LatCell(at.lat + around.lat);
    const int32_t lngCells = around.lng >= kPi ? kLngCells : static_cast<int32_t>(2.0 * around.lng / kCellAngle) + 2;
    if (static_cast<int64_t>(latHigh - latLow + 1) * lngCells > kMostGridCells) {
        // Near a pole, or a reach of many cells: every person is looked at.
        for (int32_t i = 0; i < index.people; ++i)
            take(i);
        return count;
    }
    const int32_t lngLow = LngCell(at.lng - around.lng);
    for (int32_t lat = latLow; lat <= latHigh; ++lat) {
        for (int32_t n = 0; n < lngCells; ++n) {
            const int32_t lng = (lngLow + n) % kLngCells;
            const uint32_t bucket = Bucket(lng, lat);
            for (int32_t k = bucketStart[bucket]; k < bucketStart[bucket + 1]; ++k) {
                const int32_t i = cellPeople[k];
                // A bucket holds other cells too; each person is taken at its own.
                if (personCell[i][0] != lng || personCell[i][1] != lat) continue;
                take(i);
            }
        }
    }
    return count;
}
