// A transfer in flight: the sender keeps the person until the addressee has
// taken the carrier in, hands them back when it cannot, and posts the
// hand-over again when the transfer file lost it (a later transfer or a
// load). A carrier nobody hands back is resolved by the ship that watches it.
#include "crew/CrewTransit.h"

#include "host/HostFiles.h"

#include <string.h>

namespace {

const char* AddresseeOf(const CrewTransit& transit) { return transit.carrierName + strlen(kCarrierPrefix); }

bool SameRecord(const CrewTransferRecord& a, const CrewTransferRecord& b) {
    return strncmp(a.name, b.name, sizeof a.name) == 0 && a.age == b.age && a.pulse == b.pulse && a.weight == b.weight;
}

// The transit's carrier is still there: same vessel, same name, same person aboard.
bool CarrierStillThere(const CrewTransit& transit) {
    if (!VesselExists(transit.carrier)) return false;
    char name[96] = {0};
    oapiGetObjectName(transit.carrier, name, sizeof name);
    name[sizeof name - 1] = '\0';
    return strcmp(name, transit.carrierName) == 0 && RecordFitsCarrier(transit.record, transit.carrier);
}

void PostRecord(const CrewTransferRecord& record) {
    crewRecordArea = record;
    WriteCrewRecord(kTransferRecordFile);
}

// The person's name from a record name "Kovi_" + label.
void NameOfRecord(const CrewTransferRecord& record, char (&label)[kCrewLabelSize], char (&name)[50]) {
    size_t prefix = strlen(kEvaPrefix);
    const char* text = strncmp(record.name, kEvaPrefix, prefix) == 0 ? record.name + prefix : record.name;
    CopyCrewText(label, sizeof label, text);
    const char* dash = strchr(label, '-');
    CopyCrewText(name, sizeof name, dash ? dash + 1 : label, kCrewNameChars);
}

} // namespace

bool RecordFitsCarrier(const CrewTransferRecord& record, OBJHANDLE carrier) {
    VESSEL* vessel = carrier ? oapiGetVesselInterface(carrier) : nullptr;
    int32_t figures[3];
    if (!vessel || !ReadEntryFigures(*vessel, figures)) return false;
    return figures[0] == record.age && figures[1] == record.pulse && figures[2] == record.weight;
}

bool TransferFileFree() {
    CrewTransferRecord posted;
    if (!ReadCrewRecordFile(kTransferRecordFile, posted)) return true;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (!vessel) continue;
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (strncmp(name, kCarrierPrefix, strlen(kCarrierPrefix)) == 0 && RecordFitsCarrier(posted, vessel))
            return false;
    }
    return true;
}

int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight) {
    AirlockLink& link = crew.Link();
    link.SetForceEva(1);
    int spawned = link.SpawnCrewVessel(label, age, setting, pulse, weight, crew.suitMesh, &crew.evaPosition,
                                       &crew.evaRotation, nullptr);
    link.SetForceEva(0);
    return spawned;
}

void BeginTransit(CrewManager& crew, int slot) {
    CrewTransit& transit = crew.transit;
    memset(&transit, 0, sizeof transit);
    transit.carrier = crew.Link().lastCarrier;
    oapiGetObjectName(transit.carrier, transit.carrierName, sizeof transit.carrierName);
    transit.carrierName[sizeof transit.carrierName - 1] = '\0';
    transit.person = crew.roster[slot];
    transit.record = crewRecordArea; // just written for this carrier
    transit.active = 1;
}

bool CrewManager::TransferWaiting() const { return transit.active && (!transit.carrier || CarrierStillThere(transit)); }

void CrewManager::ResumeTransfer() {
    if (!Ready() || !transit.active || transit.carrier) return;
    OBJHANDLE carrier = oapiGetObjectByName(transit.carrierName);
    if (!carrier || !RecordFitsCarrier(transit.record, carrier)) return;
    transit.carrier = carrier;
    // The file may be gone (taken after the save) or hold an older record.
    if (TransferFileFree()) PostRecord(transit.record);
}

int CrewManager::TendTransfer() {
    if (!transit.active) return kIntakeNothing;
    transit.waited += oapiGetSimStep();
    if (!transit.carrier) ResumeTransfer();
    if (transit.carrier && !CarrierStillThere(transit)) {
        memset(&transit, 0, sizeof transit); // taken in by the addressee
        return kIntakeNothing;
    }
    // A carrier that a load did not bring back holds nobody: the person is only here.
    bool waiting = transit.carrier && oapiGetObjectByName(AddresseeOf(transit)) && transit.waited <= kTransferWaitLimit;
    if (!waiting) return ReturnTransfer();
    if (TransferFileFree()) PostRecord(transit.record);
    return kIntakeNothing;
}

int CrewManager::ReturnTransfer() {
    const CrewMember& person = transit.person;
    bool seat = count < maxSeats && count < kMaxCrew;
    if (!seat) {
        char label[kCrewLabelSize];
        BuildCrewLabel(person, label);
        int spawned = SpawnOnFoot(*this, label, person.age, crewRecordSetting, person.pulse, (int)person.weight);
        if (spawned != kSpawnedEva) return kIntakeNothing; // tried again at the next step
    }
    if (transit.carrier && VesselExists(transit.carrier)) oapiDeleteVessel(transit.carrier, nullptr);
    CrewTransferRecord posted;
    if (ReadCrewRecordFile(kTransferRecordFile, posted) && SameRecord(posted, transit.record))
        HostRemoveFile(kTransferRecordFile);
    CopyCrewText(outcomeName, sizeof outcomeName, person.name);
    CopyCrewText(outcomePeer, sizeof outcomePeer, AddresseeOf(transit));
    CrewMember back = person;
    memset(&transit, 0, sizeof transit);
    if (!seat) return kIntakeTransferOnFoot;
    AddMember(back.name, back.age, back.pulse, (int)back.weight, back.miscId);
    return kIntakeTransferReturned;
}

int CrewManager::ResolveStranded() {
    AirlockLink& link = Link();
    OBJHANDLE carrier = link.strandedCarrier;
    link.strandedCarrier = nullptr;
    if (!VesselExists(carrier)) return kIntakeNothing;
    outcomePeer[0] = '\0';
    oapiGetObjectName(carrier, outcomePeer, sizeof outcomePeer);
    outcomePeer[sizeof outcomePeer - 1] = '\0';
    CrewTransferRecord record;
    bool known = ReadCrewRecordFile(kTransferRecordFile, record) && RecordFitsCarrier(record, carrier);
    outcomeName[0] = '\0';
    if (known) {
        char label[kCrewLabelSize];
        NameOfRecord(record, label, outcomeName);
        int spawned = SpawnOnFoot(*this, label, record.age, record.setting, record.pulse, record.weight);
        if (spawned != kSpawnedEva) return kIntakeNothing; // watched again and retried
        HostRemoveFile(kTransferRecordFile);
    }
    oapiDeleteVessel(carrier, nullptr);
    return known ? kIntakeStrandedOnFoot : kIntakeCarrierRemoved;
}
