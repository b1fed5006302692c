// The crew library: the roster of the people aboard one vessel, its crew
// configuration, the airlock link it publishes, scenario lines, EVA and
// transfer, and the airlock intake. A vessel module embeds one CrewManager
// by value; everything lives in fixed storage and nothing is allocated.
#pragma once

#include "crew/AirlockLink.h"
#include "crew/CrewAddon.h"
#include "crew/CrewLimits.h"
#include "crew/CrewMember.h"
#include "crew/CrewResults.h"
#include "crew/CrewText.h"
#include "crew/CrewTransferRecord.h"
#include "crew/Transits.h"
#include "host/HostApi.h"

#include <stdint.h>

// The bits of CrewManager::state: a manager is ready with both.
constexpr int32_t kCrewInitDone = 1;       // Init succeeded
constexpr int32_t kCrewAirlockDefined = 2; // DefineAirlock succeeded
constexpr int32_t kCrewReady = kCrewInitDone | kCrewAirlockDefined;

// A crew or transit line kept as it stands to be saved back: read while the
// manager was not ready, not understood, or without a seat or slot for it.
struct HeldCrewLine {
    char key[kHeldKeySize]; // "KOVICREW", "KOVITRANSIT", "KOVIKEPT" or another "KOVI..." word, as read (31 characters)
    char value[kHeldCrewLineChars + 1];
};

struct CrewManager {
    CrewMember roster[kMaxCrew]; // entries 0..count-1, no gaps
    int32_t state;               // bit 0: Init done; bit 1: airlock defined; ready when 3
    int32_t count;
    int32_t maxSeats;             // 1..100
    double totalWeight;           // kg
    int32_t scenarioLineCount;    // -1 until the first scenario line, then crew lines accepted
    int32_t weightUpdatesMass;    // 1: weights follow into the vessel's empty mass
    int32_t airlockOpen;          // the manager's copy of the airlock state
    int32_t crewRecordSetting;    // handed to every spawned crew member
    char suitMesh[kLongTextSize]; // at most 150 characters
    VECTOR3 evaPosition;
    VECTOR3 evaRotation;
    VECTOR3 ejectPosition;
    VECTOR3 ejectRotation;
    VECTOR3 ejectVelocity;
    char lastLeftName[kPersonTextSize];
    char lastEnteredName[kPersonTextSize];
    OBJHANDLE vesselHandle;
    char lastEvaVesselName[kLongTextSize];
    OBJHANDLE lastEvaVessel;
    int32_t linkIndex;
    HeldCrewLine heldLines[kMaxCrew]; // lines kept as they stand
    int32_t heldLineCount;
    int32_t droppedLines; // lines of the load beyond heldLines' room: reported once, then 0
    int32_t initRefusal;  // why the last Init refused (kInitNoFreeLink), else 0
    Transits transits;    // people on the way to other ships, and the last outcome reported
    // Crew and transit lines of the loaded scenario the loader did not
    // understand or found no seat or slot for, for a report once after the
    // load; those heldLines has room for are written back unchanged on save.
    int32_t unreportedRefusedLines;
    // What the transfer file held when the loaded save was written, as the
    // save noted it while a carrier stood ("KOVIFILE"): a CrewFileNote.
    int32_t savedFile;
    uint32_t savedFileDigest;

    // A removed ship's person in flight steps out on foot: out of the
    // carrier, or beside the ship when the carrier is gone.
    ~CrewManager();

    // Configuration.
    int Init(OBJHANDLE vessel);
    int DefineAirlock(int state, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetEvaPlacement(const VECTOR3& position, const VECTOR3& rotation);
    int SetMaxSeats(int seats);

    // Roster.
    int GetCrewCount() const;
    const char* GetNameBySlot(int slot) const;
    int GetAgeBySlot(int slot) const;
    const char* GetMiscIdBySlot(int slot) const;
    int GetAgeByName(const char* name) const;
    const char* GetMiscIdByName(const char* name) const;
    const char* GetLastEnteredName() const { return lastEnteredName; }
    const char* GetLastLeftName() const { return lastLeftName; }
    int AddMember(const char* name, int age, int pulse, int weight, const char* miscId);
    int RemoveMember(const char* name);

    // The rest of the library.
    int SetTransferDock(int port);
    int SetCrewRecordSetting(int value);
    int SetSuitMesh(const char* mesh);
    int SetAirlockDoor(int state);
    int GetAirlockDoor();
    int SetWeightUpdatesMass(int value);
    int SetEjectPlacement(const VECTOR3& position, const VECTOR3& rotation, const VECTOR3& velocity);
    int GetPulseBySlot(int slot) const;
    int SetPulseBySlot(int slot, int pulse);
    int GetWeightBySlot(int slot) const;
    int GetPulseByName(const char* name) const;
    int SetPulseByName(const char* name, int pulse);
    int GetWeightByName(const char* name) const;
    const char* GetLastEvaVesselName() const;
    OBJHANDLE FindLastEvaVessel();

    // Scenario lines ("KOVICREW").
    int SaveCrewLines(FILEHANDLE scn) const;
    int LoadCrewLine(const char* line);
    // The transfers in flight ("KOVITRANSIT"; an older save's "KOVIKEPT",
    // same value, until the first step): saved while their persons are owned here.
    int SaveTransitLine(FILEHANDLE scn) const;
    int LoadTransitLine(const char* line);
    // A line of the crew library's family ("KOVI...") that no loader knows, a
    // misspelt key: held as it stands, saved back and reported with the crew
    // lines not understood, so that its person is not lost. 1 when held.
    int HoldUnknownKoviLine(const char* line);
    // "KOVIFILE <digest>" or "KOVIFILE none": what the transfer file holds as
    // the save is written, noted while a carrier stands in the world (none:
    // no file, or one that fits no carrier). 1 when the line is one.
    int LoadFileNote(const char* line);
    int SaveFileNote(FILEHANDLE scn) const;
    // The file may be the hand-over of a carrier the loaded save holds: the
    // save noted nothing, or this very record.
    bool FileAsSaved(const CrewTransferRecord& record) const;
    // Held lines whose value gives a person.
    int HeldPeople() const;
    // Holds a person as the crew line a save would write for them; false when heldLines is full.
    bool HoldPersonAsCrewLine(const CrewMember& person);
    // People leaving and entering. Results: EvaResult / IntakeResult.
    int EvaOrTransfer(const char* name);
    int EjectMember(const char* name);
    int ProcessIntake();
    // After a load: finds the carriers of saved transfers. Call once all vessels exist.
    void ResumeTransfer();
    // Before the step's post-steps: the transfers in flight looked at, none
    // of them read by any scan since the last step.
    void LookBeforeStep();
    // The slot's person is this ship's: not yet taken in by the addressee.
    bool TransitOwned(const CrewTransit& transit) const { return transits.Owned(transit, vesselHandle); }
    // What the transfers in flight may ask of this ship (crew/Transits.h).
    TransitShip AsTransitShip();

    AirlockLink& Link() const { return AirlockLinkTable[linkIndex]; }
    // The readiness test: Init succeeded and the airlock is defined.
    bool Ready() const { return state == kCrewReady; }
    // Tends the transfers its save holds: ready, or refused a link record
    // (no airlock of its own, its people held as lines).
    bool Initialised() const { return (state & kCrewInitDone) != 0; }
    bool Tends() const { return Ready() || (vesselHandle && initRefusal == kInitNoFreeLink); }

  private:
    int FindMember(const char* name) const;                 // roster index by the name rules; -1 when none
    const CrewMember* MemberAt(int slot) const;             // null when not ready or outside 0..count-1
    bool HoldLineAsRead(const char* line, size_t keyChars); // keeps a line as it stands; false when heldLines is full
    bool HoldCrewLineAsRead(const char* line);              // a crew line as it stands, to be saved back unchanged
    int HoldUntakenTransitLine(const char* line);           // a transit line not understood or without a slot; 1
    // A transit line into a free slot: 1; 0 not a transit line; -1 not understood; -2 no slot free.
    int TakeTransitLine(const char* line);
    int ParseTransitLine(const char* line, CrewTransit& loaded) const; // 1 a transit or kept line
    // After a load: the people of transfer lines held for want of a slot are
    // handed back, their carriers removed, before any intake.
    void ReturnHeldTransfers();
    bool HeldTransitLine(int held, CrewTransit& loaded) const; // held line `held` is a transfer line: parsed
    int SaveHeldLines(FILEHANDLE scn, bool crewLines) const;   // the held crew lines, or the others
    int HoldRefusedCrewLine(const char* line);                 // a crew line refused at load, counted for the HUD; 0
    int ParseCrewLine(const char* line, CrewMember& member) const; // 1 when the line gives a member
    int TendTransfers();                                           // an IntakeResult for the first transit resolved
    int ResolveStranded();                                         // the link's stranded carrier: on foot or removed
    // A carrier nobody else resolves: its person on foot (beside this ship
    // when sent here, else where it stood), or the empty carrier removed;
    // kIntakeNothing when that cannot be done now (tried again later).
    int ResolveCarrier(OBJHANDLE carrier);
};

// What a loaded save noted of the transfer file.
enum CrewFileNote : int32_t {
    kFileNotNoted = 0, // no note: an older save, or no carrier stood
    kFileNotedNone,    // no whole record
    kFileNoted,        // a record, by its digest
};

// A crew ship's scenario block, as its clbkLoadStateEx / clbkSaveState hand it
// over: every line goes to LoadCrewLine / LoadTransitLine first and, when not
// taken, to the host's parser; a save writes the host's default lines, then
// the crew lines and the transfer in flight.
void ReadCrewBlock(CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn, void* status);
void WriteCrewBlock(const CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn);
