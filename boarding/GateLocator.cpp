#include "boarding/GateLocator.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

const int kLanded = 1;

double Length(const VECTOR3& v) { return sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The landed vessel's reference body, or null when it is in flight or has none.
OBJHANDLE LandedBody(const VESSEL* vessel) {
    VESSELSTATUS2 status;
    memset(&status, 0, sizeof status);
    status.version = 2;
    status.flag = 0;
    vessel->GetStatusEx(&status);
    return status.status == kLanded ? status.rbody : 0;
}

OBJHANDLE WalkToNearestBase(const VESSEL* vessel, OBJHANDLE body, DWORD count, DWORD& index) {
    double bestDistance = -1.0;
    OBJHANDLE nearest = 0;
    index = 0;
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
        VECTOR3 offset = {0.0, 0.0, 0.0};
        vessel->GetRelativePos(base, offset);
        double distance = Length(offset);
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            nearest = base;
            index = i;
        }
    }
    return nearest;
}

// ---- The index of the bases by position ----------------------------------
// Each indexed body keeps its bases' positions relative to the body's centre
// (global axes, as the host gave them when the index was built), sorted by x.
// A search estimates every distance from the index and asks the host only
// about the bases whose estimate comes within the estimates' error of the
// best one: their handle at their index (a changed base list), their exact
// distance (which decides, ties to the lower index as in the walk) and
// where they are now (a base that moved against the index). Anything that
// disagrees rebuilds the body's index once; a body the index cannot hold,
// or one with a few bases only, is walked.

const DWORD kIndexedBodies = 8;
const DWORD kIndexedBases = 4096;
const DWORD kWalkedBaseCount = 3; // a walk of so few costs no more than a search
const DWORD kMaxCandidates = 8;

struct IndexedBase {
    double x, y, z;
    OBJHANDLE handle;
    DWORD index; // in the host's base list of the body
};

struct IndexedBody {
    OBJHANDLE body; // null: a free slot
    DWORD count;
    DWORD first; // its bases: indexedBases[first, first + count)
};

IndexedBase indexedBases[kIndexedBases];
IndexedBody indexedBodies[kIndexedBodies];
DWORD usedBases = 0;

bool ByX(const IndexedBase& a, const IndexedBase& b) { return a.x < b.x; }

IndexedBody* FindIndexedBody(OBJHANDLE body) {
    for (DWORD i = 0; i < kIndexedBodies; ++i) {
        if (indexedBodies[i].body == body) return &indexedBodies[i];
    }
    return 0;
}

// Builds the body's index in a free slot (all slots are freed when the room
// is used up); null when the body alone has more bases than the index holds.
IndexedBody* BuildIndex(OBJHANDLE body, DWORD count) {
    IndexedBody* old = FindIndexedBody(body);
    if (old) old->body = 0;
    if (count > kIndexedBases) return 0;
    IndexedBody* slot = FindIndexedBody(0);
    if (!slot || usedBases + count > kIndexedBases) {
        memset(indexedBodies, 0, sizeof indexedBodies);
        usedBases = 0;
        slot = &indexedBodies[0];
    }
    VECTOR3 centre = {0.0, 0.0, 0.0};
    oapiGetGlobalPos(body, &centre);
    IndexedBase* bases = indexedBases + usedBases;
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
        VECTOR3 at = {0.0, 0.0, 0.0};
        oapiGetGlobalPos(base, &at);
        IndexedBase entry = {at.x - centre.x, at.y - centre.y, at.z - centre.z, base, i};
        bases[i] = entry;
    }
    std::sort(bases, bases + count, ByX);
    slot->body = body;
    slot->count = count;
    slot->first = usedBases;
    usedBases += count;
    return slot;
}

double EstimatedDistance(const IndexedBase& base, const VECTOR3& at) {
    double dx = base.x - at.x, dy = base.y - at.y, dz = base.z - at.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

enum SearchResult { kFound, kStale, kTooMany };

// The nearest base from the index, `at` being the vessel's position relative
// to the body's centre.
SearchResult SearchIndex(const VESSEL* vessel, OBJHANDLE body, const IndexedBody& entry, const VECTOR3& at,
                         OBJHANDLE& nearest, DWORD& index) {
    const IndexedBase* bases = indexedBases + entry.first;
    const DWORD count = entry.count;
    // Rounding of the host's positions and of the estimates, metres.
    const double error = 1e-3 + 1e-9 * Length(at);
    const DWORD start =
        static_cast<DWORD>(std::lower_bound(bases, bases + count, IndexedBase{at.x, 0, 0, 0, 0}, ByX) - bases);
    double best = -1.0;
    for (DWORD i = start; i < count && (best < 0.0 || bases[i].x - at.x <= best); ++i) {
        double d = EstimatedDistance(bases[i], at);
        if (best < 0.0 || d < best) best = d;
    }
    for (DWORD i = start; i-- > 0 && at.x - bases[i].x <= best;) {
        double d = EstimatedDistance(bases[i], at);
        if (d < best) best = d;
    }
    // Every base whose exact distance could be the least.
    const double reach = best + 2.0 * error;
    const IndexedBase* candidates[kMaxCandidates];
    DWORD found = 0;
    const DWORD low =
        static_cast<DWORD>(std::lower_bound(bases, bases + count, IndexedBase{at.x - reach, 0, 0, 0, 0}, ByX) - bases);
    for (DWORD i = low; i < count && bases[i].x <= at.x + reach; ++i) {
        if (EstimatedDistance(bases[i], at) > reach) continue;
        if (found == kMaxCandidates) return kTooMany;
        candidates[found++] = &bases[i];
    }
    double bestExact = -1.0;
    nearest = 0;
    for (DWORD c = 0; c < found; ++c) {
        const IndexedBase& base = *candidates[c];
        if (oapiGetBaseByIndex(body, static_cast<int>(base.index)) != base.handle) return kStale;
        VECTOR3 offset = {0.0, 0.0, 0.0};
        vessel->GetRelativePos(base.handle, offset);
        VECTOR3 now = {at.x - offset.x, at.y - offset.y, at.z - offset.z};
        double dx = now.x - base.x, dy = now.y - base.y, dz = now.z - base.z;
        if (sqrt(dx * dx + dy * dy + dz * dz) > error) return kStale;
        double distance = Length(offset);
        if (bestExact < 0.0 || distance < bestExact || (distance == bestExact && base.index < index)) {
            bestExact = distance;
            nearest = base.handle;
            index = base.index;
        }
    }
    return nearest ? kFound : kStale;
}

// The base of `body` nearest to the vessel, and its index; the lower index
// wins a tie. Null when the body has no bases.
OBJHANDLE NearestBase(const VESSEL* vessel, OBJHANDLE body, DWORD count, DWORD& index) {
    index = 0;
    if (count <= kWalkedBaseCount) return WalkToNearestBase(vessel, body, count, index);
    VECTOR3 at = {0.0, 0.0, 0.0};
    vessel->GetRelativePos(body, at);
    IndexedBody* entry = FindIndexedBody(body);
    if (!entry || entry->count != count) entry = BuildIndex(body, count);
    for (int attempt = 0; entry && attempt < 2; ++attempt) {
        OBJHANDLE nearest = 0;
        SearchResult result = SearchIndex(vessel, body, *entry, at, nearest, index);
        if (result == kFound) return nearest;
        if (result == kTooMany) break;
        entry = attempt == 0 ? BuildIndex(body, count) : 0;
    }
    return WalkToNearestBase(vessel, body, count, index);
}

// The first pad of `base` nearer than `reach` to (lng, lat), as pad index
// + 1. Distances are measured on the flat longitude-latitude plane and
// scaled by the vessel's own radius.
DWORD NearPad(OBJHANDLE base, double lng, double lat, double radius, double reach) {
    DWORD pads = oapiGetBasePadCount(base);
    for (DWORD pad = 0; pad < pads; ++pad) {
        double padLng = 0.0, padLat = 0.0;
        oapiGetBasePadEquPos(base, pad, &padLng, &padLat, 0);
        double dLng = padLng - lng;
        double dLat = padLat - lat;
        if (sqrt(dLng * dLng + dLat * dLat) * radius < reach) return pad + 1;
    }
    return 0;
}

// Whether the base is the one a vessel at (lng, lat) stands at.
bool WithinReach(OBJHANDLE base, double lng, double lat, double radius) {
    return NearPad(base, lng, lat, radius, kBaseReach) != 0;
}

bool SamePlace(const GateMemo& memo, double lng, double lat, double radius) {
    return memo.lng == lng && memo.lat == lat && memo.radius == radius;
}

// The remembered base is recognised by its handle at its index, so a base
// list changed under it is searched again.
bool SameBases(const GateMemo& memo, DWORD count) {
    return memo.baseCount == count &&
           (!memo.nearest || oapiGetBaseByIndex(memo.body, static_cast<int>(memo.nearestIndex)) == memo.nearest);
}

// The memo brought up to date for a landed vessel on `body`.
void Remember(const VESSEL* vessel, OBJHANDLE body, GateMemo& memo) {
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    DWORD count = oapiGetBaseCount(body);
    if (memo.known && memo.body == body && SamePlace(memo, lng, lat, radius) && SameBases(memo, count)) return;
    memo.known = true;
    memo.body = body;
    memo.lng = lng;
    memo.lat = lat;
    memo.radius = radius;
    memo.baseCount = count;
    memo.nearest = NearestBase(vessel, body, count, memo.nearestIndex);
    memo.gate = memo.nearest ? NearPad(memo.nearest, lng, lat, radius, kGateCaptureDistance) : 0;
    memo.atBase = memo.gate != 0 || (memo.nearest && WithinReach(memo.nearest, lng, lat, radius));
}

} // namespace

void LocateGate(const VESSEL* vessel, OBJHANDLE& base, DWORD& gate) {
    OBJHANDLE body = LandedBody(vessel);
    base = 0;
    gate = 0;
    if (!body) return;
    DWORD index = 0;
    OBJHANDLE nearest = NearestBase(vessel, body, oapiGetBaseCount(body), index);
    if (!nearest) return;
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    gate = NearPad(nearest, lng, lat, radius, kGateCaptureDistance);
    if (gate != 0) base = nearest;
}

OBJHANDLE NearestBaseByWalk(const VESSEL* vessel, OBJHANDLE body, DWORD& index) {
    return WalkToNearestBase(vessel, body, oapiGetBaseCount(body), index);
}

OBJHANDLE HomeBase(const VESSEL* vessel) {
    OBJHANDLE body = LandedBody(vessel);
    if (!body) return 0;
    DWORD index = 0;
    OBJHANDLE nearest = NearestBase(vessel, body, oapiGetBaseCount(body), index);
    if (!nearest) return 0;
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    return WithinReach(nearest, lng, lat, radius) ? nearest : 0;
}

void LocateGateRemembered(const VESSEL* vessel, GateMemo& memo, OBJHANDLE& base, DWORD& gate) {
    OBJHANDLE body = LandedBody(vessel);
    base = 0;
    gate = 0;
    if (!body) return;
    Remember(vessel, body, memo);
    gate = memo.gate;
    if (gate != 0) base = memo.nearest;
}

bool RememberWhileStill(const VESSEL* vessel, GateMemo& memo) {
    if (memo.known && memo.body) {
        double lng = 0.0, lat = 0.0, radius = 0.0;
        vessel->GetEquPos(lng, lat, radius);
        // The same place of another body has the same coordinates: the
        // distance from the memo's body tells them apart, whatever its turn.
        VECTOR3 fromBody = {0.0, 0.0, 0.0};
        vessel->GetRelativePos(memo.body, fromBody);
        const double distance = sqrt(fromBody.x * fromBody.x + fromBody.y * fromBody.y + fromBody.z * fromBody.z);
        if (SamePlace(memo, lng, lat, radius) && fabs(distance - radius) < 1.0 &&
            SameBases(memo, oapiGetBaseCount(memo.body)))
            return memo.nearest != 0;
    }
    OBJHANDLE body = LandedBody(vessel);
    if (!body) return false;
    Remember(vessel, body, memo);
    return memo.nearest != 0;
}
