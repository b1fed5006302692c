// The tests call the host's GDI functions by the GDI names. On Windows those
// names are the real GDI's, and the host's functions are the ones the
// modules' imports are redirected to (sim/display/Gdi.h).
#pragma once

#include "sim/display/Gdi.h"

#if defined(_WIN32)
#define TextOutA HostTextOutA
#define SetTextColor HostSetTextColor
#define GetCurrentObject HostGetCurrentObject
#define GetObjectA HostGetObjectA
#endif
