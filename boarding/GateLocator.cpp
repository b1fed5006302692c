#include "boarding/GateLocator.h"

#include <math.h>
#include <string.h>

namespace {

const int kLanded = 1;

double Length(const VECTOR3& v) { return sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The base of `body` nearest to the vessel's position; the lower index wins
// a tie. Null when the body has no bases.
OBJHANDLE NearestBase(const VESSEL* vessel, OBJHANDLE body) {
    DWORD count = oapiGetBaseCount(body);
    double bestDistance = -1.0;
    OBJHANDLE nearest = 0;
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
        VECTOR3 offset = {0.0, 0.0, 0.0};
        vessel->GetRelativePos(base, offset);
        double distance = Length(offset);
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            nearest = base;
        }
    }
    return nearest;
}

// The first pad of `base` within the capture distance, as pad index + 1.
// Distances are measured on the flat longitude-latitude plane and scaled by
// the vessel's own radius.
DWORD NearPad(const VESSEL* vessel, OBJHANDLE base) {
    double lng = 0.0, lat = 0.0, radius = 0.0;
    vessel->GetEquPos(lng, lat, radius);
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
    VESSELSTATUS2 status;
    memset(&status, 0, sizeof status);
    status.version = 2;
    status.flag = 0;
    vessel->GetStatusEx(&status);
    base = 0;
    gate = 0;
    if (status.status != kLanded || !status.rbody) return;
    OBJHANDLE nearest = NearestBase(vessel, status.rbody);
    if (!nearest) return;
    gate = NearPad(vessel, nearest);
    if (gate != 0) base = nearest;
}
