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
// Roster entry `member` has just left in the carrier the link's last spawn made: `slot` waits for it.
void BeginTransit(CrewManager& crew, CrewTransit& slot, int member);
// A transit slot free for a new transfer, or null.
CrewTransit* FreeTransitSlot(CrewManager& crew);
// The transfer record a person in flight travels with, as the carrier spawn writes it.
void MakeTransitRecord(const CrewManager& crew, const CrewMember& person, CrewTransferRecord& record);
// A carrier is named after its ship with '_' for every space: `addressee`
// (the name after the prefix) stands for a ship named `shipName`.
bool NamesShip(const char* addressee, const char* shipName);
// The ship a carrier's `addressee` stands for, or null when none exists.
OBJHANDLE ShipNamedInCarrier(const char* addressee);
// A carrier in the world other than `own` whose "K-Ov" figures the record
// fits: the record does not tell which of them is its person's.
bool OtherCarrierFits(const CrewTransferRecord& record, OBJHANDLE own);
// A carrier of any ship, of any module, is in the world: a vessel of the
// crew class named "KoviT" + a ship. The transfer file holds one hand-over,
// so one carrier is in flight at a time: two crossing would each find the
// other's record there.
bool CarrierInWorld();
// The transfer file holds a hand-over a new transfer must not replace: one
// whose carrier was just removed, before its sender's next step hands the
// person back. A file no carrier fits counts as in use until the host has
// stepped since it was first met so, that very record; then it is stale.
bool TransferFileInUse();
