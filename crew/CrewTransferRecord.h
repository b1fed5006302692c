// The 104-byte person record of the exchange files, and the module-wide
// record area that every writer fills and the intake reads into.
#pragma once

#include "crew/CrewLimits.h"
#include "host/HostApi.h"

#include <stddef.h>
#include <stdint.h>

struct CrewTransferRecord {
    char name[40];     // "Kovi_" + label; terminated within 39 bytes
    char suitMesh[40]; // terminated within 39 bytes
    int32_t age;
    int32_t pulse;
    int32_t setting;
    int32_t weight;
    int32_t reserved;
    int32_t ejectFlag;
};
static_assert(sizeof(CrewTransferRecord) == 104, "exchange file layout");
static_assert(offsetof(CrewTransferRecord, suitMesh) == 40 && offsetof(CrewTransferRecord, age) == 80 &&
                  offsetof(CrewTransferRecord, pulse) == 84 && offsetof(CrewTransferRecord, setting) == 88 &&
                  offsetof(CrewTransferRecord, weight) == 92 && offsetof(CrewTransferRecord, reserved) == 96 &&
                  offsetof(CrewTransferRecord, ejectFlag) == 100,
              "exchange file field offsets");

constexpr const char* kEvaRecordFile = "config\\Kovitmp.cfg";
constexpr const char* kTransferRecordFile = "config\\KovitmpT.cfg";
constexpr const char* kCarrierPrefix = "KoviT";
constexpr const char* kEvaPrefix = "Kovi_";

// The one record of the module, zero at load.
extern CrewTransferRecord crewRecordArea;

// Writes the record area to a file ("wb", exactly 104 bytes); false when it cannot be opened.
bool WriteCrewRecord(const char* hostPath);
// Removes an exchange file; -1 when it is absent or not a regular file.
int RemoveCrewRecord(const char* hostPath);

// An exchange file that is something other than a regular file (a directory,
// a FIFO, a device) is treated as absent: never opened, never removed. The
// first time one is met it is noted; this hands out the noted path once
// (null otherwise), for a report. Met again after it was gone, it is noted again.
const char* TakeExchangeFileFault();

// Reads exactly 104 bytes of the file into `record`; false (record
// unchanged) when the file cannot be opened or is short. Both text fields
// come out terminated within their first 39 bytes.
bool ReadCrewRecordFile(const char* hostPath, CrewTransferRecord& record);

// A setting outside 0..4000 goes into a record as 100. A person's age, pulse
// and weight go in as the roster holds them: a move never changes a person,
// and the 32-bit fields carry every figure the roster takes.
void ClampRecordSetting(int& setting);
// The mark a transfer record carries in `reserved` (an EVA record keeps 0):
// set by the sender at each transfer, so that it tells its own hand-over
// from a later one of the same person, of any ship or module. Never 0.
int32_t TransferMark(OBJHANDLE sender);
// The transfer record fits a carrier when its (age, pulse, weight) are the
// figures of the carrier's "K-Ov" point: the hand-over belongs to that carrier.
// An older round's carrier holds an age above 120 as 41 and a pulse above 140
// as 60; its person fits it all the same.
bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier);
