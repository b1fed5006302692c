// The person record that a ship leaves in "config\Kovitmp.cfg" just before it
// creates a person on foot: 104 bytes, integers little-endian 32-bit.
#pragma once

#include <stdint.h>

struct KoviRecord {
    char name[40];     // "Kovi_" + label, spaces kept; terminated
    char suitMesh[40]; // terminated
    int32_t age;
    int32_t pulse;
    int32_t setting;
    int32_t weight;
    int32_t reserved;
    int32_t ejectFlag;
};
static_assert(sizeof(KoviRecord) == 104, "hand-over file layout");

constexpr const char* kKoviRecordFile = "config\\Kovitmp.cfg";

// Reads the whole record of a host file; false (record untouched) when the
// file does not open or holds fewer than 104 bytes. Both texts come out
// terminated within their fields.
bool ReadKoviRecord(const char* hostPath, KoviRecord& record);

// True when the record names this vessel: its name with '_' for each space
// equals the host vessel name.
bool KoviRecordNames(const KoviRecord& record, const char* vesselName);
