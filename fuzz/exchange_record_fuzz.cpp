// The 104-byte exchange records. The input is the transfer file that a
// carrier waiting in a crew ship's airlock brings, the carrier's "K-Ov"
// figures those of the record: a file of at least 104 bytes adds exactly one
// person to the ship, a shorter one nobody, and the ship's save loads back
// with that person and saves the same text.
#include "crew/CrewTransferRecord.h"
#include "fuzz/FuzzHost.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::string waiting; // a ship with an empty roster and a carrier for it in its airlock

std::string CrewLines(const std::string& block) {
    std::string lines;
    for (size_t at = block.find("KOVICREW "); at != std::string::npos; at = block.find("KOVICREW ", at + 1))
        lines += block.substr(at, block.find('\n', at) - at + 1);
    return lines;
}

size_t Count(const std::string& lines) {
    size_t n = 0;
    for (char c : lines)
        n += c == '\n';
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The waiting carrier is saved and loaded for every input: the crew
    // add-on stand-in keeps its "K-Ov" point, as a kinder add-on would.
    setenv("KOVI_KEEPS_CARRIER_POINTS", "1", 1);
    sim::HostOptions options;
    options.pluginsGiven = true;
    fuzz::StartHost(options);
    sim::Host& host = sim::Host::Instance();
    std::string error;
    if (!host.LoadScenarioText(
            "BEGIN_SHIPS\nLander1:Lander\n  STATUS Landed Moon\n  BASE Luna Port:2\nEND\nEND_SHIPS\n", "ship.scn",
            &error))
        fuzz::Finding("the ship does not load: " + error, "");
    OBJHANDLE ship = host.FindVessel("Lander1");
    VESSELSTATUS status = {};
    oapiGetVesselInterface(ship)->GetStatus(status);
    status.status = 0;
    OBJHANDLE carrier = oapiCreateVessel("KoviTLander1", "Kovi", status);
    const VECTOR3 figures = {30, 70, 75}, zero = {0, 0, 0};
    if (!carrier || !oapiGetVesselInterface(carrier)->CreateAttachment(true, figures, zero, zero, "K-Ov", false) ||
        !host.MoveTo(carrier, VECTOR3{0, 1.25, 2}, ship))
        fuzz::Finding("no carrier in the ship's airlock", "");
    waiting = host.ScenarioText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::NewInput(data, size);
    fuzz::FreshRun(input);
    sim::Host& host = sim::Host::Instance();
    std::string error;
    if (!host.LoadScenarioText(waiting, "waiting.scn", &error))
        fuzz::Finding("the world does not load: " + error, input);
    {
        std::ofstream file(fuzz::ScratchRoot() + "/config/KovitmpT.cfg", std::ios::binary | std::ios::trunc);
        file << input;
    }
    if (size >= sizeof(CrewTransferRecord)) {
        // The carrier is the one this record was written for: its "K-Ov" point carries the record's figures.
        CrewTransferRecord record;
        std::memcpy(&record, data, sizeof record);
        VESSEL* carrier = oapiGetVesselInterface(host.FindVessel("KoviTLander1"));
        ATTACHMENTHANDLE point = carrier->GetAttachmentHandle(true, carrier->AttachmentCount(true) - 1);
        const VECTOR3 figures = {(double)record.age, (double)record.pulse, (double)record.weight}, zero = {0, 0, 0};
        carrier->SetAttachmentParams(point, figures, zero, zero);
    }
    host.Step(0.3); // the ship's first scan comes within its first step of more than a quarter second
    const std::string lines = CrewLines(host.VesselBlock(host.FindVessel("Lander1")));
    const size_t expected = size >= sizeof(CrewTransferRecord) ? 1 : 0;
    if (Count(lines) != expected)
        fuzz::Finding("a record of " + std::to_string(size) + " bytes gave these crew lines:\n" + lines, input);
    fuzz::ExpectSaveLoadsBack(input);
    if (CrewLines(host.VesselBlock(host.FindVessel("Lander1"))) != lines)
        fuzz::Finding("the person does not survive a save and a load:\n" + lines, input);
    fuzz::ExpectNoBadHandles(input);
    return 0;
}
