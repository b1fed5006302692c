// The airlock link of a crew manager: one record of the module-wide table.
// It publishes the vessel's airlock box, airlock state and free seats on the
// vessel's "Kovi" data attachment (the wire format between vessels), reads
// the same attachment of a docked ship, spawns crew vessels and scans the
// airlock for people coming in.
#pragma once

#include "crew/CrewLimits.h"
#include "crew/ShipContract.h"
#include "host/HostApi.h"

#include <stdint.h>

struct CrewManager;

// Result codes of SpawnCrewVessel.
enum SpawnResult {
    kSpawnedEva = 1,     // EVA vessel requested
    kSpawnedCarrier = 2, // transfer carrier created
    kCarrierWithoutInterface = 3,
    kSpawnNoKoviPoint = -1, // docked ship has no "Kovi" point
    kSpawnDockedAirlockClosed = -2,
    kSpawnNoInterface = -3, // no own interface or none of the docked ship
    kSpawnEvaRefused = -4,  // the host refused to create the EVA vessel
    kSpawnCarrierNameTooLong = -5,
    kSpawnRecordNotWritten = -7, // the exchange file could not be written: nothing spawned
    kSpawnCarrierNameInUse = -8, // a vessel of the carrier's name exists already
};

// Result codes of ScanAirlock.
enum ScanResult {
    kScanNothing = 0,
    kScanCrewEntered = 1,
    kScanCarrierFound = 2,
    kScanCarrierStranded = 3, // strandedCarrier waited too long for an intake: resolve it
    kScanNoVessel = -3,
};

struct AirlockLink {
    int32_t dockPort;                 // port used by the docked-ship queries and transfers
    VESSEL* vessel;                   // the own vessel
    double scanTimer;                 // seconds gathered towards the next airlock scan
    OBJHANDLE vesselHandle;           // the own vessel
    ATTACHMENTHANDLE attachment;      // the "Kovi" data attachment once created
    int32_t deleteOnEntry;            // 1: the scan deletes an entered crew vessel; 0: keeps it in keptVessel
    int32_t forceEva;                 // 1: spawning ignores a docked ship
    OBJHANDLE keptVessel;             // crew vessel that entered and was kept
    int32_t airlockDefined;           // 1 once DefineAirlockShape succeeded
    int32_t airlockState;             // 0 closed, 1 open
    float airlockBox[6];              // xMin, xMax, yMin, yMax, zMin, zMax; vessel frame, m
    char enteredName[kCrewTextField]; // host vessel name of the crew member who entered last
    int32_t enteredAge;
    int32_t enteredPulse;
    int32_t enteredWeight;
    int32_t auxValue;                // published as rot.y
    int32_t freeSeats;               // published as rot.z
    int32_t ejectFlag;               // 1 while an eject is being spawned
    OBJHANDLE lastCarrier;           // the carrier the last transfer spawn created
    OBJHANDLE strandedCarrier;       // a carrier this scan watches: for this vessel, or for one that is gone
    double strandedSince;            // sim time the watch began
    int32_t strandedScans;           // scans of this link since then
    CrewManager* owner;              // the manager holding this record, while it lives
    uint32_t intakeGeneration;       // the step index's generation at this link's last scan call
    ATTACHMENTHANDLE receipt;        // the receipt point, created with the "Kovi" one
    int32_t receipts[kReceiptMarks]; // marks of the last hand-overs taken in, newest first

    // Set-up and publication.
    int InitLink(OBJHANDLE handle);
    int DefineAirlockShape(int state, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetAirlockState(int state);
    int SetAuxValue(int value);
    int SetFreeSeats(int seats);
    int GetAirlockState() const;
    int SetDeleteOnEntry(int value);
    // A hand-over with this mark was taken in: published on the receipt point.
    void NoteReceipt(int32_t mark);
    void SetEjectFlag(int value);
    void SetForceEva(int value);

    // The "Kovi" attachment of the ship docked at `port`; -1 on every failure.
    int GetDockedFreeSeats(int port) const;
    int GetDockedAuxValue(int port) const;

    // Sends a person out: an EVA vessel beside the own vessel, or a transfer
    // carrier inside the docked ship's airlock. Position, rotation and
    // velocity offset may be null. Result: SpawnResult.
    int SpawnCrewVessel(const char* label, int age, int setting, int pulse, int weight, const char* suitMesh,
                        const VECTOR3* position, const VECTOR3* rotation, const VECTOR3* velocity);

    // Intake: at most every 0.25 s, looks for a crew vessel inside the box or a
    // carrier addressed to this vessel. Result: ScanResult.
    int ScanAirlock();
    void GetEnteredName(char* destination, int size) const;
    int GetEnteredAge() const { return enteredAge; }
    int GetEnteredPulse() const { return enteredPulse; }
    int GetEnteredWeight() const { return enteredWeight; }
    OBJHANDLE GetKeptVessel() const { return keptVessel; }
    int DeleteKeptVessel();

  private:
    int Publish(); // all nine values onto the attachment; -1 without attachment or vessel
};

// True while the vessel is in the host's vessel list.
bool VesselExists(OBJHANDLE vessel);
// Module-wide: 100 link records, handed out by CrewManager::Init.
extern AirlockLink AirlockLinkTable[kAirlockLinkCount];
extern int32_t nextLinkIndex;

// Turns a crew vessel to the given angles relative to the orientation it
// took over from its status: M0 * Rx * Ry * Rz.
void OrientCrewVessel(const VECTOR3& rotation, OBJHANDLE vessel);
