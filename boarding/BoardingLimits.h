// The plug-in's fixed tables and what depends on them, in one place. Each
// table degrades smoothly past its size: what it cannot hold is walked.
#pragma once

#include "host/HostApi.h"

// ---- The gate locator's index of bases ----------------------------------------

// Bases the index holds, over all indexed bodies (32 bytes each, 512 KiB):
// a world of 16 384 bases is far beyond any the host is known to run with
// (its own worlds have tens). A body whose bases do not all fit has its first
// ones indexed and the rest walked, so each base past the room costs one
// host call more a search.
const DWORD kIndexedBases = 16384;
// Bodies indexed at once; the one searched least recently gives up its slot.
const DWORD kIndexedBodies = 16;
// A body not searched in this many searches gives its room to a body that
// needs it (a body of an earlier run is never searched again).
const DWORD kIdleSearches = 64;
// Bases in one leaf of the index's tree, looked at one by one.
const DWORD kBasesPerLeaf = 6;
// A body with so few bases is walked: a walk costs no more than a search.
const DWORD kWalkedBaseCount = 3;
