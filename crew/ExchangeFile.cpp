// The exchange files: the module's record area, and reading, writing and
// removing the files whole, with a note of any that is not a regular file.
#include "crew/AirlockLink.h"
#include "crew/CrewTransferRecord.h"
#include "host/HostFiles.h"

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
