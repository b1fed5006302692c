// The module-wide record area that every writer fills and the intake reads
// into, and the exchange files read, written and removed whole. The record
// itself is part of the ships' contract (crew/ShipContract.h).
#pragma once

#include "crew/ShipContract.h"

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
