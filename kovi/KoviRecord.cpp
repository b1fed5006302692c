/*
 * Decodes the 104-byte hand-over record and matches it to a vessel's name. The bytes go through a
 * local buffer first, so a short read leaves the caller's record as it was.
 */
#include "kovi/KoviRecord.h"

#include "host/HostFiles.h"

#include <string.h>

namespace {

int32_t ReadLittleEndian32(const unsigned char* bytes) {
    uint32_t value =
        (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
    int32_t result;
    // Copying the bits keeps negative values: FF FF FF FF becomes -1.
    memcpy(&result, &value, sizeof result);
    return result;
}

void CopyField(char (&field)[40], const unsigned char* bytes) {
    memcpy(field, bytes, sizeof field);
    field[sizeof field - 1] = '\0';
}

} // namespace

bool ReadKoviRecord(const char* hostPath, KoviRecord& record) {
    unsigned char bytes[sizeof(KoviRecord)];
    if (HostReadExchangeFile(hostPath, bytes, sizeof bytes) != (long)sizeof bytes) return false;
    CopyField(record.name, bytes);
    CopyField(record.suitMesh, bytes + 40);
    int32_t* numbers[] = {&record.age,    &record.pulse,    &record.setting,
                          &record.weight, &record.reserved, &record.ejectFlag};
    // The numbers follow the two 40-byte texts, at offsets 80, 84 and so on to 100.
    for (int i = 0; i < 6; ++i)
        *numbers[i] = ReadLittleEndian32(bytes + 80 + 4 * i);
    return true;
}

bool KoviRecordNames(const KoviRecord& record, const char* vesselName) {
    if (!vesselName) return false;
    size_t i = 0;
    for (; record.name[i] != '\0'; ++i) {
        char expected = record.name[i] == ' ' ? '_' : record.name[i];
        if (vesselName[i] != expected) return false;
    }
    // Refuses a vessel name that merely begins with the record's name.
    return vesselName[i] == '\0';
}
