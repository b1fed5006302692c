// Where a landed vessel stands: the gate (pad index + 1) of the nearest base
// of its planet within the capture distance. Keeps no state between calls.
#pragma once

#include "host/HostApi.h"

// A pad counts as the vessel's gate when the vessel is nearer than this, m.
const double kGateCaptureDistance = 50.0;

// Fills base (null when no gate) and gate (0 when none) on every call.
void LocateGate(const VESSEL* vessel, OBJHANDLE& base, DWORD& gate);
