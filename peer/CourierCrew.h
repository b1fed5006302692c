// The crew part of the courier ships: a crew library as other authors'
// ships carry it, read afresh from its published description and kept to
// it word for word, weaknesses included. There is one transfer file, and a
// second transfer written before the receiver has scanned replaces the
// first; a receiver takes in any carrier named for it, and reads whatever
// its module's record area holds when the file is gone; a carrier that is
// never taken in stays where it is. Test equipment: the peers this
// project's ships must live beside. Nothing here is shared with the
// project's own crew library; every module that compiles this file has its
// own link table and record area.
#pragma once

#include "host/HostApi.h"

#include <stdint.h>

namespace courier {

// Every figure of the crew library, in one place.
constexpr int kRosterSize = 100;           // people a manager can hold
constexpr int kLinkTableSize = 100;        // link records of a module
constexpr int kDefaultSeats = 8;           // seat limit after Init
constexpr int kNameField = 40;             // a member's name field
constexpr int kNameKept = 25;              // characters of a name kept
constexpr int kMiscIdField = 8;            // a member's misc id field
constexpr int kMiscIdKept = 4;             // characters of a misc id kept
constexpr int kSuitMeshField = 200;        // the manager's suit mesh field
constexpr int kSuitMeshKept = 150;         // characters of a suit mesh kept
constexpr int kLastNameField = 50;         // lastLeftName, lastEnteredName
constexpr int kEvaVesselNameField = 200;   // lastEvaVesselName
constexpr int kVesselNameKept = 38;        // characters of a crew vessel's name
constexpr int kScanNameSize = 95;          // a candidate's name as the scan reads it
constexpr int kOwnNameSize = 110;          // the own name as the scan compares it
constexpr int kEnteredLabelKept = 32;      // characters GetEnteredName copies
constexpr int kCrewValueSize = 300;        // a saved crew line's value
constexpr int kCrewTokenKept = 399;        // characters of a read crew line's token
constexpr double kScanInterval = 0.25;     // seconds of steps between scans
constexpr int kDefaultRecordSetting = 100; // crewRecordSetting after Init
constexpr int kDefaultAuxValue = 1000;     // auxValue and freeSeats after InitLink
constexpr int kDefaultEnteredWeight = 60;  // enteredWeight after InitLink
constexpr int kReady = 3;                  // state of a manager with Init and airlock done

constexpr const char* kAddonModuleFile = "modules\\Kovi.dll";
constexpr const char* kEvaFile = "config\\Kovitmp.cfg";
constexpr const char* kTransferFile = "config\\KovitmpT.cfg";
constexpr const char* kCrewClass = "Kovi";
constexpr const char* kLinkPointId = "Kovi";
constexpr const char* kEntryPointId = "K-Ov";
constexpr const char* kCrewLineKey = "KOVICREW";
constexpr const char* kDefaultSuitMesh = "Kovi\\KOVi";

// The 104-byte person record of the exchange files, little-endian.
struct CrewTransferRecord {
    char name[40];
    char suitMesh[40];
    int32_t age;
    int32_t pulse;
    int32_t setting;
    int32_t weight;
    int32_t reserved;
    int32_t ejectFlag;
};
static_assert(sizeof(CrewTransferRecord) == 104, "the exchange files hold 104 bytes");

struct CrewMember {
    char name[kNameField];
    int32_t age;
    int32_t pulse;
    double weight;
    char miscId[kMiscIdField];
};

struct AirlockLink {
    int32_t dockPort;
    VESSEL* vessel;
    double scanTimer;
    OBJHANDLE vesselHandle;
    ATTACHMENTHANDLE attachment;
    int32_t deleteOnEntry;
    int32_t forceEva;
    OBJHANDLE keptVessel;
    int32_t airlockDefined;
    int32_t airlockState;
    float airlockBox[6]; // xMin, xMax, yMin, yMax, zMin, zMax
    char enteredName[kNameField];
    int32_t enteredAge;
    int32_t enteredPulse;
    int32_t enteredWeight;
    int32_t auxValue;
    int32_t freeSeats;
    int32_t ejectFlag;

    int InitLink(OBJHANDLE handle);
    int DefineAirlockShape(int s, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetAirlockState(int s);
    int SetAuxValue(int v);
    int SetFreeSeats(int n);
    int GetAirlockState() const;
    int SetDeleteOnEntry(int v);
    int GetDockedFreeSeats(int port) const;
    int SpawnCrewVessel(const char* label, int age, int setting, int pulse, int weight, const char* suitMesh,
                        const VECTOR3* position, const VECTOR3* rotation, const VECTOR3* velocity);
    int ScanAirlock();
    void GetEnteredName(char* destination, int size) const;

  private:
    void Publish() const;
    int DockedLinkValue(int port, bool freeSeatsWanted) const;
};

// The module's own tables: every manager of the module shares them.
extern AirlockLink linkTable[kLinkTableSize];
extern int32_t nextLinkIndex;
extern CrewTransferRecord recordArea;

// Every character that is not an ASCII letter or digit becomes a space.
void SanitizeCrewName(char* text);

struct CrewManager {
    CrewMember roster[kRosterSize];
    int32_t state;
    int32_t count;
    int32_t maxSeats;
    double totalWeight;
    int32_t scenarioLineCount;
    int32_t weightUpdatesMass;
    int32_t airlockOpen;
    int32_t crewRecordSetting;
    char suitMesh[kSuitMeshField];
    VECTOR3 evaPosition;
    VECTOR3 evaRotation;
    char lastLeftName[kLastNameField];
    char lastEnteredName[kLastNameField];
    OBJHANDLE vesselHandle;
    char lastEvaVesselName[kEvaVesselNameField];
    int32_t linkIndex;

    int Init(OBJHANDLE handle);
    int DefineAirlock(int s, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetEvaPlacement(const VECTOR3& position, const VECTOR3& rotation);
    int SetMaxSeats(int n);
    int SetAirlockDoor(int s);
    int GetAirlockDoor();

    int GetCrewCount() const;
    const char* GetNameBySlot(int index) const;
    int GetAgeBySlot(int index) const;
    const char* GetMiscIdBySlot(int index) const;
    int GetAgeByName(const char* name) const;
    const char* GetMiscIdByName(const char* name) const;
    int AddMember(const char* name, int age, int pulse, int weight, const char* miscId);
    int RemoveMember(const char* name);

    int SaveCrewLines(FILEHANDLE scn) const;
    int LoadCrewLine(const char* line);

    int EvaOrTransfer(const char* name);
    int ProcessIntake();

  private:
    bool Ready() const { return state == kReady; }
    int FindMember(const char* name) const; // the name rules: the first match, or -1
    AirlockLink& Link() const { return linkTable[linkIndex]; }
    void ChangeEmptyMass(double by) const;
};

} // namespace courier
