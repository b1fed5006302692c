#include "boarding/GateLocator.h"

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

// The base of `body` nearest to the vessel's position, and its index; the
// lower index wins a tie. Null when the body has no bases.
OBJHANDLE NearestBase(const VESSEL* vessel, OBJHANDLE body, DWORD count, DWORD& index) {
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

// The first pad of `base` within the capture distance of (lng, lat), as pad
// index + 1. Distances are measured on the flat longitude-latitude plane and
// scaled by the vessel's own radius.
DWORD NearPad(OBJHANDLE base, double lng, double lat, double radius) {
    DWORD pads = oapiGetBasePadCount(base);
    for (DWORD pad = 0; pad < pads; ++pad) {
        double padLng = 0.0, padLat = 0.0;
        oapiGetBasePadEquPos(base, pad, &padLng, &padLat, 0);
        double dLng = padLng - lng;
        double dLat = padLat - lat;
        if (sqrt(dLng * dLng + dLat * dLat) * radius < kGateCaptureDistance) return pad + 1;
    }
    return 0;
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
    gate = NearPad(nearest, lng, lat, radius);
    if (gate != 0) base = nearest;
}

void LocateGateRemembered(const VESSEL* vessel, GateMemo& memo, OBJHANDLE& base, DWORD& gate) {
    OBJHANDLE body = LandedBody(vessel);
    base = 0;
    gate = 0;
    if (!body) return;
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
    DWORD count = oapiGetBaseCount(body);
    bool same = memo.known && memo.body == body && memo.lng == lng && memo.lat == lat && memo.radius == radius &&
                memo.baseCount == count &&
                (!memo.nearest || oapiGetBaseByIndex(body, static_cast<int>(memo.nearestIndex)) == memo.nearest);
    if (!same) {
        memo.known = true;
        memo.body = body;
        memo.lng = lng;
        memo.lat = lat;
        memo.radius = radius;
        memo.baseCount = count;
        memo.nearest = NearestBase(vessel, body, count, memo.nearestIndex);
        memo.gate = memo.nearest ? NearPad(memo.nearest, lng, lat, radius) : 0;
    }
    gate = memo.gate;
    if (gate != 0) base = memo.nearest;
}
