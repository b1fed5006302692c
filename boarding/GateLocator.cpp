#include "boarding/GateLocator.h"
#include "boarding/BoardingLimits.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

const int kLanded = 1;

double Length(const VECTOR3& v) { return sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The landed vessel's reference body, or null when it is in flight or has
// none; `at` gets the vessel's position relative to the body's centre
// (global axes), which the same status gives.
OBJHANDLE LandedBody(const VESSEL* vessel, VECTOR3& at) {
    VESSELSTATUS2 status;
    memset(&status, 0, sizeof status);
    status.version = 2;
    status.flag = 0;
    vessel->GetStatusEx(&status);
    at = status.rpos;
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

// ---- The index of the bases, in each body's own frame ------------------------
// A body's bases are kept where they stand on the body: relative to its
// centre, in a frame fixed to the body, spanned by two of its bases (the
// anchors) as they stood when the index was built. Bases stand still on
// their body, so the index holds however long the body turns. A search reads
// where the anchors stand now, which gives the frame's axes now, takes the
// vessel into that frame, finds the nearest base by the index's estimates
// (a k-d tree, whatever the layout) and asks the host only about the bases
// whose estimate comes within the estimates' error of the best one: their
// handle at their index (a changed base list), their exact distance (which
// decides, ties to the lower index as in the walk) and that they stand where
// the index has them. Anything that disagrees rebuilds the body's index
// once; what still disagrees is walked. Bases past the index's room are
// walked after the search. Sizes are in boarding/BoardingLimits.h.

struct IndexedBase {
    double q[3]; // in the body's frame, metres from its centre
    OBJHANDLE handle;
    DWORD index; // in the host's base list of the body
};

// A base of the second level, for bases past the first level's room: half
// the size, its place to a float's precision and its handle asked of the
// host by its index when it is a candidate.
struct CompactBase {
    float q[3];
    DWORD index;
};

// Three unit vectors: the body's frame in the host's global axes.
struct Axes {
    double e[3][3];
};

struct IndexedBody {
    OBJHANDLE body;     // null: a free slot
    DWORD count;        // the body's base count when built
    DWORD indexed;      // its bases 0..indexed-1 are in the first level's tree
    DWORD first;        // indexedBases[first, first + indexed)
    DWORD compact;      // bases indexed..indexed+compact-1 in the second level's; the rest are walked
    DWORD firstCompact; // compactBases[firstCompact, firstCompact + compact)
    DWORD lastSearch;
    char name[kBodyNameChars]; // as the host names it; empty when cut
    OBJHANDLE anchor[2];
    DWORD anchorIndex[2];
    double anchorReach; // anchor 0's distance from the centre, m
    double spread;      // anchor 1's distance from anchor 0's line through the centre, m
    double farthest;    // the farthest base from the centre, m
    // The frame as the anchors gave it at `measuredAt`, and before that at
    // `earlierAt`; the body's spin (axis, rad/s) the two show; the frame at
    // the clock's `frameTime`, which every search at that time shares (the
    // body turns with the clock alone), and how much less exact than a
    // measured one it is.
    bool measured, earlierKnown, spinKnown, frameKnown;
    double measuredAt, earlierAt, frameTime;
    Axes measuredFrame, earlierFrame, frame;
    double spinAxis[3], spinRate;
    double frameGrowth;
};

IndexedBase indexedBases[kIndexedBases];
unsigned char splitAxis[kIndexedBases]; // of the tree node at that place
CompactBase compactBases[kCompactBases];
unsigned char compactSplit[kCompactBases];
IndexedBody indexedBodies[kIndexedBodies];
OBJHANDLE slotBody[kIndexedBodies]; // indexedBodies[i].body, side by side for the lookup
DWORD searches = 0;                 // the clock of kIdleSearches
// When the slots were last looked over for bodies gone: the clock, the
// vessel count and the first vessel (a new run has other vessels).
struct SweepKey {
    double time;
    DWORD vessels;
    OBJHANDLE first;
};
SweepKey lastSweep = {-1.0, 0, 0};
DWORD usedBases = 0, usedCompact = 0;
DWORD builds = 0;

// Below these the anchors span no frame: all bases stand on one line through
// the centre (or at it), and a turn about that line changes no distance to
// them by more than twice their distance from it.
const double kLeastAnchorReach = 1.0; // metres
const double kLeastSpread = 1.0;      // metres

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The frame of anchors a and b: the first axis towards a, the second towards
// b's part across it. Without a (or b) any axis across will do, chosen the
// same way every time.
void FrameOf(const VECTOR3& va, const VECTOR3& vb, bool withA, bool withB, Axes& axes) {
    double a[3] = {va.x, va.y, va.z}, b[3] = {vb.x, vb.y, vb.z};
    double* e1 = axes.e[0];
    double* e2 = axes.e[1];
    double* e3 = axes.e[2];
    double la = sqrt(Dot(a, a));
    if (withA && la > 0.0) {
        for (int k = 0; k < 3; ++k)
            e1[k] = a[k] / la;
    } else {
        e1[0] = 1.0, e1[1] = 0.0, e1[2] = 0.0;
    }
    double along = Dot(b, e1);
    double w[3] = {b[0] - along * e1[0], b[1] - along * e1[1], b[2] - along * e1[2]};
    double lw = sqrt(Dot(w, w));
    if (!withB || !(lw > 0.0)) {
        // Across e1: its cross product with the global axis it leans on least.
        int k =
            fabs(e1[0]) <= fabs(e1[1]) ? (fabs(e1[0]) <= fabs(e1[2]) ? 0 : 2) : (fabs(e1[1]) <= fabs(e1[2]) ? 1 : 2);
        double u[3] = {0.0, 0.0, 0.0};
        u[k] = 1.0;
        w[0] = e1[1] * u[2] - e1[2] * u[1];
        w[1] = e1[2] * u[0] - e1[0] * u[2];
        w[2] = e1[0] * u[1] - e1[1] * u[0];
        lw = sqrt(Dot(w, w));
    }
    for (int k = 0; k < 3; ++k)
        e2[k] = w[k] / lw;
    e3[0] = e1[1] * e2[2] - e1[2] * e2[1];
    e3[1] = e1[2] * e2[0] - e1[0] * e2[2];
    e3[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

void IntoFrame(const Axes& axes, const VECTOR3& v, double (&q)[3]) {
    const double p[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k)
        q[k] = Dot(axes.e[k], p);
}

template <typename T> double Distance2(const T* a, const double* b) {
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

IndexedBody* FindIndexedBody(OBJHANDLE body) {
    for (DWORD i = 0; i < kIndexedBodies; ++i) {
        if (slotBody[i] == body) return &indexedBodies[i];
    }
    return 0;
}

bool Idle(const IndexedBody& entry) { return entry.body && searches - entry.lastSearch > kIdleSearches; }

// The host no longer has the body by its name: a body of an earlier run.
// Its handle is never used; a body whose name did not fit is never gone.
bool Gone(const IndexedBody& entry) {
    return entry.body && entry.name[0] && oapiGetObjectByName(const_cast<char*>(entry.name)) != entry.body;
}

bool HoldsRoom(const IndexedBody& entry) { return entry.indexed > 0 || entry.compact > 0; }

// Frees the slot and its room; the bases after it move up, trees and all.
void Evict(IndexedBody& entry) {
    const DWORD first = entry.first, n = entry.indexed;
    memmove(indexedBases + first, indexedBases + first + n, (usedBases - first - n) * sizeof indexedBases[0]);
    memmove(splitAxis + first, splitAxis + first + n, usedBases - first - n);
    usedBases -= n;
    const DWORD firstCompact = entry.firstCompact, m = entry.compact;
    memmove(compactBases + firstCompact, compactBases + firstCompact + m,
            (usedCompact - firstCompact - m) * sizeof compactBases[0]);
    memmove(compactSplit + firstCompact, compactSplit + firstCompact + m, usedCompact - firstCompact - m);
    usedCompact -= m;
    for (DWORD i = 0; i < kIndexedBodies; ++i) {
        if (!indexedBodies[i].body) continue;
        if (indexedBodies[i].first > first) indexedBodies[i].first -= n;
        if (indexedBodies[i].firstCompact > firstCompact) indexedBodies[i].firstCompact -= m;
    }
    memset(&entry, 0, sizeof entry);
    slotBody[&entry - indexedBodies] = 0;
}

// Whether an index that holds only some of its bases could hold more now.
bool CouldGrow(const IndexedBody& entry) {
    const DWORD held = entry.indexed + entry.compact;
    if (held == entry.count || held == kIndexedBases + kCompactBases) return false;
    if (usedBases < kIndexedBases || usedCompact < kCompactBases) return true;
    for (DWORD i = 0; i < kIndexedBodies; ++i) {
        if (&indexedBodies[i] != &entry && Idle(indexedBodies[i]) && HoldsRoom(indexedBodies[i])) return true;
    }
    return false;
}

// Sorts bases[lo, hi) into a k-d tree: the node at the middle splits on the
// axis of the widest spread, the lower half before it, the upper after it.
template <typename Base> void BuildTree(Base* bases, unsigned char* axes, DWORD lo, DWORD hi) {
    if (hi - lo <= kBasesPerLeaf) return;
    double low[3] = {bases[lo].q[0], bases[lo].q[1], bases[lo].q[2]};
    double high[3] = {low[0], low[1], low[2]};
    for (DWORD i = lo + 1; i < hi; ++i) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], static_cast<double>(bases[i].q[k]));
            high[k] = std::max(high[k], static_cast<double>(bases[i].q[k]));
        }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
    }
    const DWORD mid = lo + (hi - lo) / 2;
    std::nth_element(bases + lo, bases + mid, bases + hi,
                     [axis](const Base& a, const Base& b) { return a.q[axis] < b.q[axis]; });
    axes[mid] = static_cast<unsigned char>(axis);
    BuildTree(bases, axes, lo, mid);
    BuildTree(bases, axes, mid + 1, hi);
}

// Where base i of `body` stands relative to the centre (global axes); its handle.
OBJHANDLE BaseFromCentre(OBJHANDLE body, DWORD i, const VECTOR3& centre, double (&q)[3]) {
    OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
    VECTOR3 global = {0.0, 0.0, 0.0};
    oapiGetGlobalPos(base, &global);
    q[0] = global.x - centre.x, q[1] = global.y - centre.y, q[2] = global.z - centre.z;
    return base;
}

// Builds the body's index in a slot of its own, with as many of its bases as
// the room holds: the first level's room first, then the second level's;
// null when no base fits at all.
IndexedBody* BuildIndex(OBJHANDLE body, DWORD count) {
    if (IndexedBody* old = FindIndexedBody(body)) Evict(*old);
    const DWORD wanted = std::min(count, kIndexedBases);
    const DWORD wantedCompact = std::min(count - wanted, kCompactBases);
    // Bodies of an earlier run give up their slots and room, looked for
    // when either is short, once a frame of a run at most.
    const bool roomShort = kIndexedBases - usedBases < wanted || kCompactBases - usedCompact < wantedCompact;
    if (roomShort || !FindIndexedBody(0)) {
        const DWORD vessels = oapiGetVesselCount();
        const SweepKey now = {oapiGetSimTime(), vessels, vessels > 0 ? oapiGetVesselByIndex(0) : 0};
        if (now.time != lastSweep.time || now.vessels != lastSweep.vessels || now.first != lastSweep.first) {
            lastSweep = now;
            for (DWORD i = 0; i < kIndexedBodies; ++i) {
                if (Gone(indexedBodies[i])) Evict(indexedBodies[i]);
            }
        }
    }
    // Room held by bodies no longer searched goes first, the longest idle first.
    while (kIndexedBases - usedBases < wanted || kCompactBases - usedCompact < wantedCompact) {
        IndexedBody* oldest = 0;
        for (DWORD i = 0; i < kIndexedBodies; ++i) {
            IndexedBody& entry = indexedBodies[i];
            if (Idle(entry) && HoldsRoom(entry) &&
                (!oldest || searches - entry.lastSearch > searches - oldest->lastSearch))
                oldest = &entry;
        }
        if (!oldest) break;
        Evict(*oldest);
    }
    // A slot of its own: a free one, or that of the body idle longest. With
    // every body searched lately, this one is walked: it costs the others
    // nothing.
    IndexedBody* slot = FindIndexedBody(0);
    if (!slot) {
        for (DWORD i = 0; i < kIndexedBodies; ++i) {
            if (Idle(indexedBodies[i]) &&
                (!slot || searches - indexedBodies[i].lastSearch > searches - slot->lastSearch))
                slot = &indexedBodies[i];
        }
        if (!slot) return 0;
        Evict(*slot);
    }
    const DWORD indexed = std::min(wanted, kIndexedBases - usedBases);
    const DWORD compact = std::min(count - indexed, kCompactBases - usedCompact);
    if (indexed + compact == 0) return 0;
    ++builds;
    VECTOR3 centre = {0.0, 0.0, 0.0};
    oapiGetGlobalPos(body, &centre);
    IndexedBase* bases = indexedBases + usedBases;
    CompactBase* compacts = compactBases + usedCompact;
    // Global positions relative to the centre first; the anchors: the base
    // farthest from the centre, and the one farthest from its line.
    DWORD anchor[2] = {0, 0};
    double reach = -1.0, farthest = 0.0;
    for (DWORD i = 0; i < indexed + compact; ++i) {
        double q[3];
        OBJHANDLE base = BaseFromCentre(body, i, centre, q);
        if (i < indexed) {
            IndexedBase entry = {{q[0], q[1], q[2]}, base, i};
            bases[i] = entry;
        } else {
            CompactBase entry = {{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])}, i};
            compacts[i - indexed] = entry;
        }
        double r = sqrt(Dot(q, q));
        farthest = std::max(farthest, r);
        if (r > reach) {
            reach = r;
            anchor[0] = i;
        }
    }
    VECTOR3 at[2] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    OBJHANDLE anchorHandle[2] = {0, 0};
    double q[3];
    anchorHandle[0] = BaseFromCentre(body, anchor[0], centre, q);
    at[0] = VECTOR3{q[0], q[1], q[2]};
    Axes half;
    FrameOf(at[0], at[0], true, false, half);
    double spread = -1.0;
    for (DWORD i = 0; i < indexed + compact; ++i) {
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = i < indexed ? bases[i].q[k] : compacts[i - indexed].q[k];
        double along = Dot(p, half.e[0]);
        double across2 = Dot(p, p) - along * along;
        double across = across2 > 0.0 ? sqrt(across2) : 0.0;
        if (across > spread) {
            spread = across;
            anchor[1] = i;
        }
    }
    anchorHandle[1] = BaseFromCentre(body, anchor[1], centre, q);
    at[1] = VECTOR3{q[0], q[1], q[2]};
    IndexedBody entry = {};
    entry.body = body;
    entry.count = count;
    entry.indexed = indexed;
    entry.first = usedBases;
    entry.compact = compact;
    entry.firstCompact = usedCompact;
    entry.lastSearch = searches;
    oapiGetObjectName(body, entry.name, static_cast<int>(kBodyNameChars));
    entry.name[kBodyNameChars - 1] = '\0';
    if (strlen(entry.name) >= kBodyNameChars - 1) entry.name[0] = '\0'; // perhaps cut
    entry.anchorReach = reach;
    entry.spread = spread;
    entry.farthest = farthest;
    for (int k = 0; k < 2; ++k) {
        entry.anchor[k] = anchorHandle[k];
        entry.anchorIndex[k] = anchor[k];
    }
    Axes axes;
    FrameOf(at[0], at[1], reach >= kLeastAnchorReach, spread >= kLeastSpread, axes);
    for (DWORD i = 0; i < indexed; ++i) {
        VECTOR3 v = {bases[i].q[0], bases[i].q[1], bases[i].q[2]};
        IntoFrame(axes, v, bases[i].q);
    }
    // The second level's places from the host's exact ones, rounded once.
    for (DWORD i = 0; i < compact; ++i) {
        BaseFromCentre(body, indexed + i, centre, q);
        double f[3];
        IntoFrame(axes, VECTOR3{q[0], q[1], q[2]}, f);
        for (int k = 0; k < 3; ++k)
            compacts[i].q[k] = static_cast<float>(f[k]);
    }
    BuildTree(bases, splitAxis + usedBases, 0, indexed);
    BuildTree(compacts, compactSplit + usedCompact, 0, compact);
    usedBases += indexed;
    usedCompact += compact;
    *slot = entry;
    slotBody[slot - indexedBodies] = body;
    return slot;
}

// A first estimate from the tree bases[lo, hi): the nodes on the way down
// to the leaf of q and that leaf's bases. With two levels, each one's way
// down comes before either's search, so that neither searches with a bound
// far above the nearest of the other (a vessel among the bases of one
// level is far from the nearest of the other, in a cluster of bases).
template <typename Base>
void DescentEstimate(const Base* bases, const unsigned char* axes, DWORD lo, DWORD hi, const double* q, double& best2) {
    while (hi - lo > kBasesPerLeaf) {
        const DWORD mid = lo + (hi - lo) / 2;
        best2 = std::min(best2, Distance2(bases[mid].q, q));
        if (q[axes[mid]] < bases[mid].q[axes[mid]])
            hi = mid;
        else
            lo = mid + 1;
    }
    for (DWORD i = lo; i < hi; ++i)
        best2 = std::min(best2, Distance2(bases[i].q, q));
}

// The nearest estimate in the tree bases[lo, hi), as a squared distance.
template <typename Base>
void NearestEstimate(const Base* bases, const unsigned char* axes, DWORD lo, DWORD hi, const double* q, double& best2) {
    if (hi - lo <= kBasesPerLeaf) {
        for (DWORD i = lo; i < hi; ++i)
            best2 = std::min(best2, Distance2(bases[i].q, q));
        return;
    }
    const DWORD mid = lo + (hi - lo) / 2;
    const double d = q[axes[mid]] - bases[mid].q[axes[mid]];
    best2 = std::min(best2, Distance2(bases[mid].q, q));
    if (d < 0.0) {
        NearestEstimate(bases, axes, lo, mid, q, best2);
        if (d * d < best2) NearestEstimate(bases, axes, mid + 1, hi, q, best2);
    } else {
        NearestEstimate(bases, axes, mid + 1, hi, q, best2);
        if (d * d < best2) NearestEstimate(bases, axes, lo, mid, q, best2);
    }
}

// What a search knows while it asks the host about its candidates.
struct Search {
    const VESSEL* vessel;
    OBJHANDLE body;
    VECTOR3 at;         // the vessel relative to the body's centre, global axes
    Axes axes;          // the body's frame now
    double frameGrowth; // its error over a measured frame's
    double q[3];
    double reach2; // candidates' squared estimate, at most
    double error;  // of an estimate or a base's place, metres
    double bestExact;
    OBJHANDLE nearest;
    DWORD index;
    bool stale;
};

// A candidate as the host is asked about it; a base of the second level
// has no handle (null): the host's list gives it.
IndexedBase AsCandidate(const IndexedBase& base) { return base; }
IndexedBase AsCandidate(const CompactBase& base) {
    IndexedBase candidate = {{base.q[0], base.q[1], base.q[2]}, 0, base.index};
    return candidate;
}

// A base whose estimate could be the least: its exact distance decides.
void AskHost(Search& s, const IndexedBase& base) {
    OBJHANDLE listed = oapiGetBaseByIndex(s.body, static_cast<int>(base.index));
    if (!listed || (base.handle && listed != base.handle)) {
        s.stale = true;
        return;
    }
    VECTOR3 offset = {0.0, 0.0, 0.0};
    s.vessel->GetRelativePos(listed, offset);
    VECTOR3 now = {s.at.x - offset.x, s.at.y - offset.y, s.at.z - offset.z};
    double q[3];
    IntoFrame(s.axes, now, q);
    if (Distance2(q, base.q) > s.error * s.error) {
        s.stale = true;
        return;
    }
    double distance = Length(offset);
    if (s.bestExact < 0.0 || distance < s.bestExact || (distance == s.bestExact && base.index < s.index)) {
        s.bestExact = distance;
        s.nearest = listed;
        s.index = base.index;
    }
}

// The bases of bases[lo, hi) within the candidates' reach: the first
// kCollected of them in `found`, and how many there are.
template <typename Base>
void Collect(const Search& s, const Base* bases, const unsigned char* axes, DWORD lo, DWORD hi, IndexedBase* found,
             DWORD& count) {
    if (hi - lo <= kBasesPerLeaf) {
        for (DWORD i = lo; i < hi; ++i) {
            if (Distance2(bases[i].q, s.q) > s.reach2) continue;
            if (count < kCollected) found[count] = AsCandidate(bases[i]);
            ++count;
        }
        return;
    }
    const DWORD mid = lo + (hi - lo) / 2;
    const double d = s.q[axes[mid]] - bases[mid].q[axes[mid]];
    if (Distance2(bases[mid].q, s.q) <= s.reach2) {
        if (count < kCollected) found[count] = AsCandidate(bases[mid]);
        ++count;
    }
    if (d <= 0.0 || d * d <= s.reach2) Collect(s, bases, axes, lo, mid, found, count);
    if (d >= 0.0 || d * d <= s.reach2) Collect(s, bases, axes, mid + 1, hi, found, count);
}

// Every base of bases[lo, hi) within the candidates' reach goes to the host.
template <typename Base>
void AskAboutCandidates(Search& s, const Base* bases, const unsigned char* axes, DWORD lo, DWORD hi) {
    if (s.stale) return;
    if (hi - lo <= kBasesPerLeaf) {
        for (DWORD i = lo; i < hi && !s.stale; ++i) {
            if (Distance2(bases[i].q, s.q) <= s.reach2) AskHost(s, AsCandidate(bases[i]));
        }
        return;
    }
    const DWORD mid = lo + (hi - lo) / 2;
    const double d = s.q[axes[mid]] - bases[mid].q[axes[mid]];
    if (Distance2(bases[mid].q, s.q) <= s.reach2) AskHost(s, AsCandidate(bases[mid]));
    if (d <= 0.0 || d * d <= s.reach2) AskAboutCandidates(s, bases, axes, lo, mid);
    if (d >= 0.0 || d * d <= s.reach2) AskAboutCandidates(s, bases, axes, mid + 1, hi);
}

// Where an anchor stands now, relative to the body's centre; false when the
// base list no longer has it at its index.
bool AnchorNow(const Search& s, const IndexedBody& entry, int k, const VECTOR3& centre, VECTOR3& now) {
    if (oapiGetBaseByIndex(s.body, static_cast<int>(entry.anchorIndex[k])) != entry.anchor[k]) return false;
    VECTOR3 global = {0.0, 0.0, 0.0};
    oapiGetGlobalPos(entry.anchor[k], &global);
    now = VECTOR3{global.x - centre.x, global.y - centre.y, global.z - centre.z};
    return true;
}

// The body's turn from the frame `from` to the frame `to`, `seconds` later:
// its axis and rate. False when the two do not show one.
bool LearnSpin(const Axes& from, const Axes& to, double seconds, double (&axis)[3], double& rate) {
    if (!(seconds >= kLeastSpinSpan && seconds <= kMostSpinSpan)) return false;
    // S = to^T from takes a point of the body then to where it stands now.
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = to.e[0][i] * from.e[0][j] + to.e[1][i] * from.e[1][j] + to.e[2][i] * from.e[2][j];
    }
    double v[3] = {m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]}; // 2 sin(angle) axis
    double twiceSin = sqrt(Dot(v, v));
    double cosAngle = std::max(-1.0, std::min(1.0, (m[0][0] + m[1][1] + m[2][2] - 1.0) / 2.0));
    if (!(twiceSin > 1e-15)) {
        axis[0] = 1.0, axis[1] = 0.0, axis[2] = 0.0; // a still body
        rate = 0.0;
        return true;
    }
    for (int k = 0; k < 3; ++k)
        axis[k] = v[k] / twiceSin;
    rate = atan2(twiceSin / 2.0, cosAngle) / seconds;
    return true;
}

// `v` turned about the unit `axis` by the angle of cosine c and sine sn.
void Turn(const double* axis, double c, double sn, const double* v, double* out) {
    const double along = Dot(axis, v) * (1.0 - c);
    const double cross[3] = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                             axis[0] * v[1] - axis[1] * v[0]};
    for (int k = 0; k < 3; ++k)
        out[k] = v[k] * c + cross[k] * sn + axis[k] * along;
}

// The body's frame now. Measured from where its anchors stand, and between
// measurements (at most kFrameRefresh apart) turned on by the spin the last
// two measurements showed: a body turns at a steady rate about a steady
// axis, and over so short a time any change of either is far below the
// estimates' error.
bool FrameNow(Search& s, IndexedBody& entry) {
    const double time = oapiGetSimTime();
    if (entry.frameKnown && entry.frameTime == time) {
        s.axes = entry.frame;
        s.frameGrowth = entry.frameGrowth;
        return true;
    }
    const double since = time - entry.measuredAt;
    if (entry.measured && entry.spinKnown && since >= 0.0 && since <= kFrameRefresh) {
        const double angle = entry.spinRate * since, c = cos(angle), sn = sin(angle);
        for (int k = 0; k < 3; ++k)
            Turn(entry.spinAxis, c, sn, entry.measuredFrame.e[k], entry.frame.e[k]);
        // The spin is known to about twice a measured frame's error over the
        // span it was learnt from, and grows with the time turned on.
        entry.frameGrowth = 3.0 + 2.0 * since / (entry.measuredAt - entry.earlierAt);
    } else {
        VECTOR3 centre = {0.0, 0.0, 0.0}, anchors[2];
        oapiGetGlobalPos(s.body, &centre);
        if (!AnchorNow(s, entry, 0, centre, anchors[0]) || !AnchorNow(s, entry, 1, centre, anchors[1])) return false;
        if (entry.measured && since > 0.0) {
            entry.earlierFrame = entry.measuredFrame;
            entry.earlierAt = entry.measuredAt;
            entry.earlierKnown = true;
        }
        FrameOf(anchors[0], anchors[1], entry.anchorReach >= kLeastAnchorReach, entry.spread >= kLeastSpread,
                entry.measuredFrame);
        entry.measured = true;
        entry.measuredAt = time;
        entry.spinKnown = entry.earlierKnown && LearnSpin(entry.earlierFrame, entry.measuredFrame,
                                                          time - entry.earlierAt, entry.spinAxis, entry.spinRate);
        entry.frame = entry.measuredFrame;
        entry.frameGrowth = 1.0;
    }
    entry.frameKnown = true;
    entry.frameTime = time;
    s.axes = entry.frame;
    s.frameGrowth = entry.frameGrowth;
    return true;
}

enum SearchResult { kFound, kStale };

// The nearest of the indexed bases.
SearchResult SearchIndex(Search& s, IndexedBody& entry) {
    if (!FrameNow(s, entry)) return kStale;
    const bool withA = entry.anchorReach >= kLeastAnchorReach, withB = entry.spread >= kLeastSpread;
    IntoFrame(s.axes, s.at, s.q);
    // Rounding of the host's positions, and what it makes of the frame: a
    // tilt of its first axis by about place / anchor reach, a spin about it
    // by about place / spread (or, without a frame, the bases' distance
    // from the line they stand on).
    const double r = Length(s.at);
    const double place = 1e-3 + 1e-9 * std::max(r, entry.farthest);
    const double across = sqrt(std::max(0.0, s.q[1] * s.q[1] + s.q[2] * s.q[2]));
    double turned = withA ? 2.0 * place * (r + entry.farthest) / entry.anchorReach : 2.0 * entry.farthest;
    turned += withB ? 2.0 * place * (across + entry.spread) / entry.spread : 2.0 * std::max(entry.spread, 0.0);
    s.error = 2.0 * place + s.frameGrowth * turned;
    // A float's rounding of the second level's places: half a unit in the
    // last of 24 bits of each coordinate, with room to spare.
    if (entry.compact > 0) s.error += 2e-7 * entry.farthest;
    const IndexedBase* bases = indexedBases + entry.first;
    const unsigned char* axes = splitAxis + entry.first;
    const CompactBase* compacts = compactBases + entry.firstCompact;
    const unsigned char* compactAxes = compactSplit + entry.firstCompact;
    double best2 = HUGE_VAL;
    if (entry.compact > 0) {
        DescentEstimate(bases, axes, 0, entry.indexed, s.q, best2);
        DescentEstimate(compacts, compactAxes, 0, entry.compact, s.q, best2);
    }
    NearestEstimate(bases, axes, 0, entry.indexed, s.q, best2);
    NearestEstimate(compacts, compactAxes, 0, entry.compact, s.q, best2);
    const double reach = sqrt(best2) + 2.0 * s.error;
    s.reach2 = reach * reach;
    s.bestExact = -1.0;
    s.nearest = 0;
    s.index = 0;
    s.stale = false;
    IndexedBase found[kCollected];
    DWORD count = 0;
    Collect(s, bases, axes, 0, entry.indexed, found, count);
    Collect(s, compacts, compactAxes, 0, entry.compact, found, count);
    if (count == 1) {
        // The only base that could be nearest is the nearest, once the host
        // shows it where the frame has it: a frame carried over from another
        // run of the host (another date, the body turned elsewhere) shows
        // here, and the body's index is built again.
        AskHost(s, found[0]);
        return s.stale || !s.nearest ? kStale : kFound;
    }
    if (count <= kCollected) {
        for (DWORD c = 0; c < count && !s.stale; ++c)
            AskHost(s, found[c]);
    } else {
        AskAboutCandidates(s, bases, axes, 0, entry.indexed);
        AskAboutCandidates(s, compacts, compactAxes, 0, entry.compact);
    }
    return s.stale || !s.nearest ? kStale : kFound;
}

// The base of `body` nearest to the vessel, and its index; the lower index
// wins a tie. Null when the body has no bases.
OBJHANDLE NearestBase(const VESSEL* vessel, OBJHANDLE body, DWORD count, const VECTOR3& at, DWORD& index) {
    index = 0;
    if (count <= kWalkedBaseCount) return WalkToNearestBase(vessel, body, count, index);
    ++searches;
    Search s = {};
    s.vessel = vessel;
    s.body = body;
    s.at = at;
    IndexedBody* entry = FindIndexedBody(body);
    if (!entry || entry->count != count || CouldGrow(*entry)) entry = BuildIndex(body, count);
    for (int attempt = 0; entry && attempt < 2; ++attempt) {
        entry->lastSearch = searches;
        if (SearchIndex(s, *entry) == kFound) {
            // The bases past both levels' room, walked.
            for (DWORD i = entry->indexed + entry->compact; i < count; ++i) {
                OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
                VECTOR3 offset = {0.0, 0.0, 0.0};
                vessel->GetRelativePos(base, offset);
                double distance = Length(offset);
                if (distance < s.bestExact) {
                    s.bestExact = distance;
                    s.nearest = base;
                    s.index = i;
                }
            }
            index = s.index;
            return s.nearest;
        }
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
void Remember(const VESSEL* vessel, OBJHANDLE body, const VECTOR3& at, GateMemo& memo) {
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
    memo.nearest = NearestBase(vessel, body, count, at, memo.nearestIndex);
    memo.gate = memo.nearest ? NearPad(memo.nearest, lng, lat, radius, kGateCaptureDistance) : 0;
    memo.atBase = memo.gate != 0 || (memo.nearest && WithinReach(memo.nearest, lng, lat, radius));
}

} // namespace

void LocateGate(const VESSEL* vessel, OBJHANDLE& base, DWORD& gate) {
    VECTOR3 at;
    OBJHANDLE body = LandedBody(vessel, at);
    base = 0;
    gate = 0;
    if (!body) return;
    DWORD index = 0;
    OBJHANDLE nearest = NearestBase(vessel, body, oapiGetBaseCount(body), at, index);
    if (!nearest) return;
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    gate = NearPad(nearest, lng, lat, radius, kGateCaptureDistance);
    if (gate != 0) base = nearest;
}

OBJHANDLE NearestBaseByWalk(const VESSEL* vessel, OBJHANDLE body, DWORD& index) {
    return WalkToNearestBase(vessel, body, oapiGetBaseCount(body), index);
}

OBJHANDLE NearestBaseByIndex(const VESSEL* vessel, OBJHANDLE body, DWORD& index) {
    VECTOR3 at = {0.0, 0.0, 0.0};
    vessel->GetRelativePos(body, at);
    return NearestBase(vessel, body, oapiGetBaseCount(body), at, index);
}

DWORD GateIndexBuilds() { return builds; }

OBJHANDLE HomeBase(const VESSEL* vessel) {
    VECTOR3 at;
    OBJHANDLE body = LandedBody(vessel, at);
    if (!body) return 0;
    DWORD index = 0;
    OBJHANDLE nearest = NearestBase(vessel, body, oapiGetBaseCount(body), at, index);
    if (!nearest) return 0;
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    return WithinReach(nearest, lng, lat, radius) ? nearest : 0;
}

void LocateGateRemembered(const VESSEL* vessel, GateMemo& memo, OBJHANDLE& base, DWORD& gate) {
    VECTOR3 at;
    OBJHANDLE body = LandedBody(vessel, at);
    base = 0;
    gate = 0;
    if (!body) return;
    Remember(vessel, body, at, memo);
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
    VECTOR3 at;
    OBJHANDLE body = LandedBody(vessel, at);
    if (!body) return false;
    Remember(vessel, body, at, memo);
    return memo.nearest != 0;
}
