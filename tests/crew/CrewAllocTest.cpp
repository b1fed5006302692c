// The crew library allocates nothing: this executable counts the allocations
// of the whole process outside the host's own code (AllocationCounter.h). Scenario writing is wrapped too, so the crew
// lines are caught here instead of in a host scenario file.
#include "AllocationCounter.h"
#include "CrewWorld.h"

#include "crew/CrewConsole.h"
#include "crew/CrewTransferRecord.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

char writtenLines[8][128];
int writtenCount = 0;

} // namespace

// The wrapper of the host function's C++ name (the linker's --wrap takes the symbol).
extern "C" {
void __wrap__Z24oapiWriteScenario_stringPvPcS0_(FILEHANDLE, char* key, char* value) {
    if (writtenCount < 8) std::snprintf(writtenLines[writtenCount++], sizeof writtenLines[0], "%s %s", key, value);
}
}

namespace {

class CrewAllocTest : public CrewTest {
  protected:
    void Measure(bool on) { CountAllocations(on); }
};

// The count is the whole process's: the C library's allocations inside
// fopen count, those of the host's own code do not.
TEST_F(CrewAllocTest, TheCounterSeesEveryAllocationButTheHosts) {
    static void* volatile kept[6];
    Measure(true);
    kept[4] = valloc(16);
    kept[5] = pvalloc(16);
    kept[0] = std::malloc(16);
    kept[1] = new int(3);
    kept[2] = new (std::nothrow) char[8];
    std::FILE* file = std::fopen("/dev/null", "rb");
    int withFile = AllocationsCounted();
    AsHostCode([] { kept[3] = std::malloc(16); });
    Measure(false);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::free(kept[0]);
    delete static_cast<int*>(kept[1]);
    delete[] static_cast<char*>(kept[2]);
    std::free(kept[3]);
    std::free(kept[4]);
    std::free(kept[5]);
    EXPECT_GE(withFile, 6);
    EXPECT_EQ(AllocationsCounted(), withFile);
}

// A module's code that the host runs inside a host call is the module's: the
// vessel object a class module makes when a vessel is created counts.
TEST_F(CrewAllocTest, ModuleCodeRunInsideAHostCallCounts) {
    StartWith();
    OBJHANDLE plain = CreatePlain("Plain1");
    VESSELSTATUS status = {};
    oapiGetVesselInterface(plain)->GetStatus(status);
    Measure(true);
    OBJHANDLE made = oapiCreateVessel("Tower1", "KoviBase", status);
    Measure(false);
    ASSERT_NE(made, nullptr);
    EXPECT_GE(AllocationsCounted(), 1);
}

TEST_F(CrewAllocTest, RosterScenarioAndLinkOperationsAllocateNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith());
    std::vector<OBJHANDLE> ships;
    for (const char* name : {"Ship1", "Ship2", "Ship3"})
        ships.push_back(CreatePlain(name));
    std::string error;
    ASSERT_TRUE(host().Dock(ships[0], 0, ships[1], 0, &error)) << error;
    auto crew = std::make_unique<CrewManager>();
    auto other = std::make_unique<CrewManager>();
    auto unready = std::make_unique<CrewManager>();
    char message[kCrewMessageSize] = {0};
    int32_t selected = 0;
    FILEHANDLE scn = reinterpret_cast<FILEHANDLE>(&writtenLines); // caught by the wrapper
    writtenCount = 0;

    Measure(true);
    ASSERT_EQ(crew->Init(ships[0]), 1);
    ASSERT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
    ASSERT_EQ(crew->SetEvaPlacement(VECTOR3{0, 2, 0}, VECTOR3{}), 1);
    ASSERT_EQ(crew->SetMaxSeats(100), 1);
    ASSERT_EQ(other->Init(ships[1]), 1);
    ASSERT_EQ(other->DefineAirlock(1, -1, 1, 0, 2, 1, 3), 1);
    ASSERT_EQ(crew->LoadCrewLine("STATUS Landed Moon"), 0);
    ASSERT_EQ(crew->LoadCrewLine("KOVICREW Capt-Ann_Lee-30-70-75"), 1);
    ASSERT_EQ(crew->LoadCrewLine("KOVICREW -Bob-45-80-90"), 1);
    ASSERT_EQ(crew->LoadCrewLine("KOVICREW Capt--30-70-75"), 0);
    ASSERT_EQ(crew->AddMember("O'Hara", 200, 70, 500, "Captain"), 1);
    ASSERT_EQ(crew->GetAgeByName("o hara"), 140);
    ASSERT_STREQ(crew->GetMiscIdByName("BOB"), "");
    ASSERT_EQ(crew->RemoveMember("ann lee"), 1);
    ASSERT_EQ(crew->SetPulseBySlot(0, 99), 1);
    ASSERT_EQ(crew->Link().GetDockedFreeSeats(0), 8);
    ASSERT_EQ(crew->Link().GetDockedAuxValue(0), 1000);
    ASSERT_EQ(crew->SetAirlockDoor(0), 1);
    ASSERT_EQ(crew->SetAirlockDoor(1), 1);
    ASSERT_EQ(crew->SaveCrewLines(scn), 1);
    ASSERT_EQ(unready->LoadCrewLine("KOVICREW -Tom-50-60-70"), 0);
    ASSERT_EQ(unready->SaveCrewLines(scn), 1);
    ASSERT_EQ(HandleCrewKey(*crew, message, selected, OAPI_KEY_1, true, "Ship1", 100), 1);
    ASSERT_EQ(HandleCrewKey(*crew, message, selected, OAPI_KEY_2, true, "Ship1", 100), 1);
    ASSERT_EQ(HandleCrewKey(*crew, message, selected, OAPI_KEY_S, true, "Ship1", 100), 1);
    Measure(false);

    EXPECT_EQ(AllocationsCounted(), 0);
    EXPECT_STREQ(message, "2 souls aboard ship Ship1, 98 seats available");
    ASSERT_EQ(writtenCount, 4);
    EXPECT_STREQ(writtenLines[0], "KOVICREW Capt-O_Hara-140-99-300");
    EXPECT_STREQ(writtenLines[1], "KOVICREW -Bob-45-80-90");
    EXPECT_STREQ(writtenLines[2], "KOVICREW Capt--30-70-75"); // not understood, kept as it stands
    EXPECT_STREQ(writtenLines[3], "KOVICREW -Tom-50-60-70");
}

} // namespace

namespace {

// A person sent across a dock and taken in on the other side: the exchange
// file written and read, the carrier spawned and scanned for.
TEST_F(CrewAllocTest, TransferBetweenDockedShipsAllocatesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith());
    OBJHANDLE sender = CreatePlain("Ship1"), receiver = CreatePlain("Ship2");
    std::string error;
    ASSERT_TRUE(host().Dock(sender, 0, receiver, 0, &error)) << error;
    auto from = std::make_unique<CrewManager>();
    auto to = std::make_unique<CrewManager>();
    // The carrier's vessel object is made by the crew add-on's own module, a
    // peer's code the host runs: what making one costs is its, not ours.
    VESSELSTATUS status = {};
    oapiGetVesselInterface(sender)->GetStatus(status);
    Measure(true);
    OBJHANDLE probe = oapiCreateVessel("KoviTNobody", "Kovi", status);
    Measure(false);
    const int peerAllocations = AllocationsCounted();
    ASSERT_NE(probe, nullptr);
    oapiDeleteVessel(probe, nullptr);

    Measure(true);
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*from, sender));
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*to, receiver));
    ASSERT_EQ(from->AddMember("Bob", 45, 80, 90, ""), 1);
    ASSERT_GT(from->EvaOrTransfer("Bob"), 0);
    int taken = 0;
    for (int step = 0; step < 120 && taken != kIntakeTransferred; ++step) {
        AsHostCode([this] { host().Step(0.1); });
        from->ProcessIntake();
        taken = to->ProcessIntake();
    }
    Measure(false);

    EXPECT_EQ(taken, kIntakeTransferred);
    EXPECT_EQ(to->GetAgeByName("Bob"), 45);
    EXPECT_EQ(AllocationsCounted(), peerAllocations) << "beside the carrier's vessel object";
}

} // namespace

namespace {

uint64_t CreateVesselCalls() {
    for (const sim::HostCallFigure& figure : sim::Host::Instance().HostCalls())
        if (std::string(figure.name) == "oapiCreateVessel") return figure.count;
    return 0;
}

// Every way a person leaves and comes aboard, and what watches and keeps a
// transfer, with the allocations counted. Each ship looks before every step
// as its pre-step does (LookBeforeStep, its senders' LookBetweenSteps). The
// paths it drives:
// - a stranded carrier: another author's carrier addressed to a ship that
//   does not exist, its hand-over in the file, resolved at the first look
//   before a step; its person steps out on foot where it stood (SpawnOnFootAt);
//   a second one with the same person, whose name is then in use outside,
//   taken aboard the nearest ship with a seat;
// - EVA: EvaOrTransfer with no ship docked, SpawnEva (the person at (0, 2, 0));
// - walk-in: that person gets its "K-Ov" point inside the box and the scan
//   takes it in, the found-person path of the scan over the step's index
//   among 40 other people on foot, in a world of 60 vessels;
// - walk-in through the walk of the whole list: a vessel the index holds as
//   a person but without figures stands in the box before the person, so
//   the index's place is read again (RereadPlace) and the scan walks every
//   vessel (ScanEveryVessel), taking the person in there;
// - ejection: EjectMember;
// - transfer both ways across a dock, each taken in by the receiver's scan;
// - watchers: a transfer to a receiver that does not scan, handed back by
//   the sender after its wait (TendTransfers);
// - save and load: the transit line of that transfer in flight written, read
//   into another manager and resumed with its carrier standing
//   (Transits::Resume), the crew lines written and read.
// The crew add-on's module makes each person's vessel object: a peer's code
// the host runs, counted once per vessel made and taken off.
TEST_F(CrewAllocTest, EveryWayInAndOutAllocatesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith());
    OBJHANDLE a = CreatePlain("Ship1"), b = CreatePlain("Ship2"), c = CreatePlain("Ship3");
    std::string error;
    ASSERT_TRUE(host().Dock(a, 0, b, 0, &error)) << error;
    host().MoveTo(c, VECTOR3{400, 0, 0}, a);
    VESSELSTATUS status = {};
    oapiGetVesselInterface(c)->GetStatus(status);
    status.status = 0;
    const VECTOR3 zero = {0, 0, 0}, figures = {30, 70, 70};
    for (int i = 0; i < 40; ++i) {
        OBJHANDLE walker = oapiCreateVessel(("Kovi_W" + std::to_string(i)).c_str(), "KoviX", status);
        VESSEL* v = oapiGetVesselInterface(walker);
        v->CreateAttachment(true, zero, zero, zero, "Seat", false);
        v->CreateAttachment(true, figures, zero, zero, "K-Ov", false);
        host().MoveTo(walker, VECTOR3{8.0 + i % 7, 0, 8.0 + i / 7}, c);
    }
    for (int i = 0; i < 15; ++i)
        CreatePlain("Other" + std::to_string(i));
    // A vessel of the crew class with two points, the last not "K-Ov", parked
    // away from the box; and another author's carrier for a ship that is not
    // there, its hand-over in the file, standing 40 m from Ship3.
    OBJHANDLE odd = oapiCreateVessel("Kovi_Odd", "KoviX", status);
    oapiGetVesselInterface(odd)->CreateAttachment(true, zero, zero, zero, "Seat", false);
    oapiGetVesselInterface(odd)->CreateAttachment(true, zero, zero, zero, "Hold", false);
    host().MoveTo(odd, VECTOR3{-30, 0, 0}, c);
    OBJHANDLE ghost = oapiCreateVessel("KoviTGhost", "Kovi", status);
    ASSERT_NE(ghost, nullptr);
    oapiGetVesselInterface(ghost)->CreateAttachment(true, VECTOR3{60, 70, 80}, zero, zero, "K-Ov", false);
    host().MoveTo(ghost, VECTOR3{0, 0, 40}, c);
    crewRecordArea = CrewTransferRecord{};
    std::snprintf(crewRecordArea.name, sizeof crewRecordArea.name, "Kovi_Gus");
    crewRecordArea.age = 60;
    crewRecordArea.pulse = 70;
    crewRecordArea.weight = 80;
    crewRecordArea.setting = 100;
    ASSERT_TRUE(WriteCrewRecord(kTransferRecordFile));
    // The allocations of making one person's vessel, the peer's.
    oapiGetVesselInterface(a)->GetStatus(status);
    Measure(true);
    OBJHANDLE probe = oapiCreateVessel("Kovi_Probe", "Kovi", status);
    Measure(false);
    const int perVessel = AllocationsCounted();
    ASSERT_NE(probe, nullptr);
    oapiDeleteVessel(probe, nullptr);

    auto first = std::make_unique<CrewManager>(), second = std::make_unique<CrewManager>();
    auto alone = std::make_unique<CrewManager>(), restored = std::make_unique<CrewManager>();
    FILEHANDLE scn = reinterpret_cast<FILEHANDLE>(&writtenLines); // caught by the wrapper
    auto stepUntil = [this](CrewManager& waiting, int wanted, CrewManager* also) {
        for (int step = 0; step < 200; ++step) {
            waiting.LookBeforeStep();
            if (also) also->LookBeforeStep();
            AsHostCode([this] { host().Step(0.1); });
            if (also) also->ProcessIntake();
            if (waiting.ProcessIntake() == wanted) return true;
        }
        return false;
    };
    const uint64_t madeBefore = CreateVesselCalls();
    writtenCount = 0;

    Measure(true);
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*first, a));
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*second, b));
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*alone, c));
    ASSERT_EQ(alone->AddMember("Eve", 33, 70, 60, ""), 1);
    ASSERT_EQ(alone->AddMember("Ike", 44, 70, 80, ""), 1);
    ASSERT_EQ(first->AddMember("Bob", 45, 80, 90, ""), 1);
    ASSERT_EQ(first->AddMember("Cid", 50, 80, 90, ""), 1);
    // The stranded carrier, resolved at the first look.
    first->LookBeforeStep();
    // A second such carrier with the same person, whose name is now taken
    // on foot: the nearest ship with a seat, Ship3, takes them aboard at its
    // next look. The carrier and its file are the peer's doing.
    OBJHANDLE ghost2 = oapiCreateVessel("KoviTGhost2", "Kovi", status);
    ASSERT_NE(ghost2, nullptr);
    oapiGetVesselInterface(ghost2)->CreateAttachment(true, VECTOR3{60, 70, 80}, zero, zero, "K-Ov", false);
    AsHostCode([&] {
        host().MoveTo(ghost2, VECTOR3{0, 0, 40}, c);
        WriteCrewRecord(kTransferRecordFile);
    });
    // EVA, then the walk back in through the box, found by the index.
    ASSERT_GT(alone->EvaOrTransfer("Eve"), 0);
    OBJHANDLE eve = sim::Host::Instance().FindVessel("Kovi_Eve");
    ASSERT_NE(eve, nullptr);
    oapiGetVesselInterface(eve)->CreateAttachment(true, VECTOR3{33, 70, 60}, zero, zero, "K-Ov", false);
    ASSERT_TRUE(stepUntil(*alone, kIntakeEntered, nullptr));
    // Again, with the vessel without figures in the box: found by the walk.
    AsHostCode([&] { host().MoveTo(odd, VECTOR3{0, 2, 0}, c); });
    ASSERT_GT(alone->EvaOrTransfer("Eve"), 0);
    eve = sim::Host::Instance().FindVessel("Kovi_Eve");
    ASSERT_NE(eve, nullptr);
    oapiGetVesselInterface(eve)->CreateAttachment(true, VECTOR3{33, 70, 60}, zero, zero, "K-Ov", false);
    ASSERT_TRUE(stepUntil(*alone, kIntakeEntered, nullptr));
    AsHostCode([&] { host().MoveTo(odd, VECTOR3{-30, 0, 0}, c); });
    // Ejection.
    ASSERT_GT(alone->EjectMember("Ike"), 0);
    // Transfer there and back.
    ASSERT_GT(first->EvaOrTransfer("Bob"), 0);
    ASSERT_TRUE(stepUntil(*second, kIntakeTransferred, first.get()));
    ASSERT_GT(second->EvaOrTransfer("Bob"), 0);
    ASSERT_TRUE(stepUntil(*first, kIntakeTransferred, second.get()));
    // A receiver that does not scan: the sender hands the person back. The
    // transfer in flight is saved, loaded and resumed meanwhile.
    ASSERT_GT(first->EvaOrTransfer("Cid"), 0);
    ASSERT_EQ(first->SaveTransitLine(scn), 1);
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*restored, c));
    ASSERT_GE(restored->LoadTransitLine(writtenLines[0]), 0);
    restored->ResumeTransfer();
    for (int step = 0; step < 100 && first->GetAgeByName("Cid") < 0; ++step) {
        first->LookBeforeStep();
        AsHostCode([this] { host().Step(0.1); });
        first->ProcessIntake();
    }
    ASSERT_EQ(first->GetAgeByName("Cid"), 50) << "handed back";
    // Save and load of the crew lines.
    ASSERT_EQ(first->SaveCrewLines(scn), 1);
    ASSERT_EQ(restored->LoadCrewLine(writtenLines[writtenCount - 1]), 1);
    Measure(false);

    const int made = static_cast<int>(CreateVesselCalls() - madeBefore);
    EXPECT_EQ(sim::Host::Instance().FindVessel("KoviTGhost"), nullptr) << "the stranded carrier resolved";
    EXPECT_NE(sim::Host::Instance().FindVessel("Kovi_Gus"), nullptr) << "on foot where it stood";
    EXPECT_EQ(sim::Host::Instance().FindVessel("KoviTGhost2"), nullptr);
    EXPECT_EQ(alone->GetAgeByName("Gus"), 60) << "taken aboard, the name in use outside";
    EXPECT_EQ(alone->GetAgeByName("Eve"), 33) << "walked back in";
    EXPECT_EQ(first->GetAgeByName("Bob"), 45) << "transferred back";
    EXPECT_GE(made, 8) << "two EVAs, the ejection, three carriers, a peer's carrier and the stranded person";
    // The host refuses the one made with a name in use: no vessel object.
    EXPECT_EQ(AllocationsCounted(), (made - 1) * perVessel) << "beside the people's vessel objects";
}

} // namespace
