// What the transfer code shares inside the crew library: the label a person
// travels under, sending a person out on foot, and the start of a transfer in
// flight once its carrier exists.
#pragma once

#include "crew/CrewManager.h"

constexpr int kCrewLabelSize = 40; // misc id (4) + "-" + name (25) fit with room

// "misc id-name", or the name alone without a misc id.
void BuildCrewLabel(const CrewMember& member, char (&label)[kCrewLabelSize]);
// Sends a person out on foot beside the crew's vessel at its EVA placement,
// whatever is docked. A SpawnResult.
int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight);
// Sends a person out on foot where `place` stands (the place of a carrier),
// through the crew add-on's EVA file. A SpawnResult.
int SpawnOnFootAt(const VESSEL& place, const char* label, const CrewTransferRecord& person, const char* suitMesh);
// Roster entry `slot` has just left in the carrier the link's last spawn made.
void BeginTransit(CrewManager& crew, int slot);
// The transfer record a person in flight travels with, as the carrier spawn writes it.
void MakeTransitRecord(const CrewManager& crew, const CrewMember& person, CrewTransferRecord& record);
// A carrier is named after its ship with '_' for every space: `addressee`
// (the name after the prefix) stands for a ship named `shipName`.
bool NamesShip(const char* addressee, const char* shipName);
// The ship a carrier's `addressee` stands for, or null when none exists.
OBJHANDLE ShipNamedInCarrier(const char* addressee);
// The waiting carrier whose "K-Ov" figures the record fits, or null.
OBJHANDLE WaitingCarrierFitting(const CrewTransferRecord& record);
// A carrier of any ship, of any module, is in the world. The transfer file
// holds one hand-over, so one carrier is in flight at a time: two crossing
// would each find the other's record there.
bool CarrierInWorld();
// A carrier gone while the transfer file still holds its record, and no other
// carrier waits with that record (the person sent straight back), was removed
// some other way: an addressee that takes a carrier in removes the file first.
bool GoneWithoutIntake(const CrewTransit& transit);
// The record the transfer file holds when it is the hand-over of a waiting
// carrier, about to be replaced: kept by `crew` until that carrier is resolved.
struct DisplacedHandOver {
    OBJHANDLE carrier;
    CrewTransferRecord record;
};
DisplacedHandOver FindDisplaced();
// The transfer file holds the record of a removed carrier whose person a
// ship of this module hands back at its next step: it must not be replaced.
bool TransferFileAwaitsHandBack();
void KeepDisplaced(CrewManager& crew, const DisplacedHandOver& displaced);
// `crew` has a slot for the displaced hand-over (or there is none to keep).
bool MayKeepDisplaced(const CrewManager& crew, const DisplacedHandOver& displaced);
