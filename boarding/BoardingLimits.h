// The plug-in's fixed tables and what depends on them, in one place. Each
// table degrades smoothly past its size: what it cannot hold is walked.
#pragma once

#include "host/HostApi.h"

// ---- The gate locator's index of bases ----------------------------------------

// Bases the index holds, over all indexed bodies, in two levels: the first
// (32 bytes a base, 512 KiB) holds a body's first bases, the second (16
// bytes a base, 768 KiB: places to a float's precision, handles asked of the
// host) the bases past the first's room, searched alike at about the same
// cost. A world of 65 536 bases is far beyond any the host is known to run
// with (its own worlds have tens). A body whose bases do not all fit has
// the rest walked, so each base past both levels' room costs one host call
// more a search.
const DWORD kIndexedBases = 16384;
const DWORD kCompactBases = 49152;
// Bodies indexed at once (about 400 bytes each): the host's worlds have a
// few tens of bodies, and bases on a few of them. A body that finds every
// slot taken by a body searched lately is walked, so the bodies past the
// room cost a walk of their own bases and the others nothing.
const DWORD kIndexedBodies = 64;
// A body not searched in this many searches gives its slot and its room to
// a body that needs them (a body of an earlier run is never searched
// again); bodies searched in turn keep theirs up to this many of them.
const DWORD kIdleSearches = 1024;
// A body the host no longer has by its name (a body of an earlier run)
// gives them up at once: the slots are looked over for such bodies when a
// body needs a slot or room, once a frame at most.
// Characters of a body's name kept to look it up by, with the terminator;
// a longer name is never looked up.
const DWORD kBodyNameChars = 64;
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
