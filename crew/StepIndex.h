// The vessels the airlock scans of one host step look at, read once in the
// step by the first ship that scans and shared by every ship of this module:
// the carriers and the people on foot (vessels of the crew class with two
// parent points or more), each in the host's list order, with where each
// stands on its body (longitude, latitude, radius) in a grid, so that a scan
// reads only the people near its own box. Sizes in crew/CrewLimits.h.
//
// The index belongs to one step. A new step shows by the clock, or, where the
// clock no longer moves (a step too small for its value), by a ship that
// scans again within the same generation of the index: every ready ship's
// intake tells it once a step (NoteScanCall). A change of the list within the
// step shows by the vessel count and the first and last vessel; a ship's own
// intake takes the vessel it deleted out of the index in place.
//
// What a vessel is (its class, its name) is kept from step to step for each
// place of the host's list: a step reads each place's handle and where the
// people stand, and the point count of the crew vessels without two yet;
// a vessel at a place that holds another handle than before is read in full,
// a person's parent points are kept once it has two (a scan reads them again
// for the person it takes in),
// and a few places are read in full again every step, so that a handle the
// host gave again to a new vessel is seen within a few hundred steps. A scan
// checks every vessel it acts on against the host (handle, class, name,
// figures) all the same.
//
// A world larger than the tables is indexed up to the list place where the
// first table fills (`coveredUntil`): the scans walk the rest themselves, so
// each vessel past the room costs one walk's step, never a step in cost.
#pragma once

#include "crew/AirlockLink.h"
#include "crew/CrewLimits.h"

#include <stdint.h>

struct IndexedVessel {
    OBJHANDLE handle; // null once this module's intake deleted it in the step
    int32_t index;    // in the host's vessel list
};

// Where a person stands: on `body`, in its own frame.
struct PersonPlace {
    OBJHANDLE body;
    double lng, lat, radius;
};

struct StepIndex {
    int32_t people, carriers;
    int32_t coveredUntil; // list places below it are indexed; the scans walk the rest
    IndexedVessel person[kIndexedPeople];
    int32_t personPlace[kIndexedPeople]; // the list place it was read at (its class, name and points kept there)
    PersonPlace place[kIndexedPeople];
    IndexedVessel carrier[kIndexedCarriers];
};

// Every ready ship's intake calls this once in each step, whether it scans or not.
void NoteScanCall(AirlockLink& link);
// The step's index, read when it belongs to an earlier step or the list has
// changed since; null when it cannot be read (the list changed while it was).
const StepIndex* CurrentStepIndex();
// The index is stale: the next scan reads it again.
void ForgetStepIndex();
// The vessel at a list place is read in full at the next read (a person
// the scan found other than the index had it).
void RereadPlace(int32_t listIndex);
// A vessel this module's intake has just deleted leaves the step's index.
void DropFromStepIndex(OBJHANDLE gone);

// The people of the index that may stand within `reach` metres of a point
// of `body` (its longitude, latitude and radius), by their places as read,
// into `found` (room for every person of the index; not in list order):
// their count.
int32_t NearPeople(const StepIndex& index, const PersonPlace& at, double reach, int32_t* found);

// The interface and the hash of the name of person p, as the index read them.
VESSEL* PersonVessel(const StepIndex& index, int32_t p);
uint32_t PersonNameHash(const StepIndex& index, int32_t p);

// The hash of a vessel name the index keeps.
uint32_t NameHash(const char* name);
