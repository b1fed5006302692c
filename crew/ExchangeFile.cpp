// The exchange files: the module's record area, and reading, writing and
// removing the files whole, with a note of any that is not a regular file.
#include "crew/AirlockLink.h"
#include "crew/CrewTransferRecord.h"
#include "host/HostFiles.h"

#include <math.h>
#include <string.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the exchange record is little-endian raw bytes");

CrewTransferRecord crewRecordArea;

namespace {

// Which exchange files are known not to be regular files, and which is yet to be reported.
struct ExchangeFileWatch {
    const char* path;
    bool special;
};
ExchangeFileWatch exchangeFiles[] = {{kEvaRecordFile, false}, {kTransferRecordFile, false}};
const char* unreportedFault = nullptr;

void WatchExchangeFile(const char* hostPath) {
    for (ExchangeFileWatch& watch : exchangeFiles) {
        if (strcmp(watch.path, hostPath) != 0) continue;
        bool special = HostExchangeFileKindOf(hostPath) == kHostFileSpecial;
        if (special && !watch.special) unreportedFault = watch.path;
        watch.special = special;
    }
}

} // namespace

const char* TakeExchangeFileFault() {
    const char* fault = unreportedFault;
    unreportedFault = nullptr;
    return fault;
}

int RemoveCrewRecord(const char* hostPath) {
    WatchExchangeFile(hostPath);
    return HostRemoveFile(hostPath);
}

bool WriteCrewRecord(const char* hostPath) {
    WatchExchangeFile(hostPath);
    return HostWriteExchangeFile(hostPath, &crewRecordArea, sizeof crewRecordArea);
}

bool ReadCrewRecordFile(const char* hostPath, CrewTransferRecord& record) {
    WatchExchangeFile(hostPath);
    CrewTransferRecord read;
    if (HostReadExchangeFile(hostPath, &read, sizeof read) != (long)sizeof read) return false;
    // Both texts end within their first 39 bytes, whatever the writer left there.
    read.name[sizeof read.name - 1] = '\0';
    read.suitMesh[sizeof read.suitMesh - 1] = '\0';
    record = read;
    return true;
}

void ClampRecordSetting(int& setting) {
    if (setting < 0 || setting > 4000) setting = 100;
}

bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (!vessel || !ReadEntryFigures(*vessel, figures)) return false;
    // A carrier of an older round carries an age above 120 as 41 and a pulse
    // above 140 as 60: its person's own figures still fit it.
    bool age = figures[0] == record.age || (record.age > 120 && figures[0] == 41);
    bool pulse = figures[1] == record.pulse || (record.pulse > 140 && figures[1] == 60);
    return age && pulse && figures[2] == record.weight;
}

int32_t TransferMark(OBJHANDLE sender) {
    static uint32_t count = 0;
    // The clock in milliseconds, taken modulo 2^32 so that any finite time
    // the host gives (and an infinite one) converts without overflow.
    const double wrap = 4294967296.0;
    double millis = fmod(oapiGetSimTime() * 1000.0, wrap);
    if (millis < 0) millis += wrap;
    uint32_t ms = millis >= 0 && millis < wrap ? (uint32_t)millis : 0u;
    uint32_t mark = ms * 2654435761u ^ (uint32_t)(uintptr_t)sender ^ (++count << 20);
    int32_t value;
    memcpy(&value, &mark, sizeof value);
    return value == 0 ? 1 : value; // 0 is an unmarked record's
}
