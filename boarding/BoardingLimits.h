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
// Candidates of a search kept at hand; more are visited again in the tree.
const DWORD kCollected = 8;
// A body's frame is measured from its anchors at least this often (seconds
// of simulation time) and turned on by its spin in between; the spin is
// learnt from two measurements between these spans apart.
const double kFrameRefresh = 1.0;
const double kLeastSpinSpan = 0.25;
const double kMostSpinSpan = 4.0;
