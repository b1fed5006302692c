// The PAX redraw and every path of the dock-status hook allocate nothing.
// The plug-in's parts are linked into this executable, which counts the
// allocations of the whole process outside the host's own code
// (AllocationCounter.h); the test installs their patch and
// registers their PAX mode itself, as the plug-in's InitModule would.
#include "AllocationCounter.h"
#include "BoardingFixture.h"
#include "boarding/DockStatusInterception.h"
#include "boarding/PaxMfd.h"

namespace {

class PaxAllocTest : public BoardingFixture {
  protected:
    void SetUp() override {
        RemoveModule("modules/KoviBase.dll"); // the class name is what counts
        sim::HostOptions options;
        options.pluginsGiven = true;
        options.displayRefresh = 1e9;
        ASSERT_NO_FATAL_FAILURE(StartHost(options));
        InstallInterception();
        MFDMODESPEC mode = {const_cast<char*>(kPaxModeName), kPaxModeKey, PaxMsgProc};
        ASSERT_NE(oapiRegisterMFDMode(mode), 0);
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Tower", "KoviBase", AtPad("Luna Port", 1)) +
                                                   Block("Ship", "Shuttle", AtPad("Luna Port", 3)) +
                                                   Block("Other", "Shuttle", AtPad("Luna Port", 4)))));
        OpenPax("Ship");
        OpenPax("Tower");
    }
    void TearDown() override {
        CountAllocations(false);
        RemoveInterception();
        BoardingFixture::TearDown();
    }
};

TEST_F(PaxAllocTest, HookAndRedrawAllocateNothingOnAnyPath) {
    OBJHANDLE tower = Handle("Tower"), ship = Handle("Ship");

    CountAllocations(true); // no pair at all
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    DrawPax("Ship");
    DrawPax("Tower");
    CountAllocations(false);
    EXPECT_EQ(AllocationsCounted(), 0);

    ASSERT_TRUE(PressP("Ship")); // pairing writes the registry: allowed to allocate
    CountAllocations(true);      // paired: both sides, the page of each, an unpaired vessel beside them
    EXPECT_EQ(DockStatus("Tower"), ship);
    EXPECT_EQ(DockStatus("Ship"), tower);
    EXPECT_EQ(DockStatus("Other"), nullptr);
    EXPECT_STREQ(RunOn(DrawPax("Ship"), 13)->text.c_str(), "Ready for PAX");
    EXPECT_STREQ(RunOn(DrawPax("Tower"), 13)->text.c_str(), "Ship");
    AsHostCode([this] { host().Step(0.6); }); // the blink changes phase
    DrawPax("Ship");
    CountAllocations(false);
    EXPECT_EQ(AllocationsCounted(), 0);

    ASSERT_TRUE(host().TakeOff(ship, 20.0));
    CountAllocations(true); // the ship has left its gate: its query ends the pair
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    EXPECT_EQ(DockStatus("Tower"), nullptr);
    EXPECT_STREQ(RunOn(DrawPax("Ship"), 13)->text.c_str(), "NO SERVICE");
    CountAllocations(false);
    EXPECT_EQ(AllocationsCounted(), 0);

    ASSERT_TRUE(host().Land(ship, "Luna Port", 3));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_TRUE(oapiDeleteVessel(tower, nullptr));
    CountAllocations(true); // the partner is gone: the stale entries are dropped
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    DrawPax("Ship");
    CountAllocations(false);
    EXPECT_EQ(AllocationsCounted(), 0);
}

} // namespace

#include "boarding/BoardingLimits.h"
#include "boarding/GateLocator.h"

#include <sstream>

namespace {

// The gate locator's index on the PAX redraw and the hook, with the
// allocations counted. The paths it drives: the index built by a redraw
// (the body's first search); searches with a lone candidate and with
// several (a ship midway between two bases); the body's frame measured
// from its anchors and turned on by its spin between measurements, on a
// turning Moon over a day; bases in the index's first level, in its second
// level and past both levels' room (walked after the search), more
// candidates than a search keeps at hand; a second body for which no room
// is left, walked until the first is left idle; the hook's remembered gate of a paired
// ship and tower there. Bodies past the room of bodies: the next test.
class PaxIndexAllocTest : public BoardingFixture {
  protected:
    void TearDown() override {
        CountAllocations(false);
        RemoveInterception();
        BoardingFixture::TearDown();
    }
};

TEST_F(PaxIndexAllocTest, IndexedSearchesAllocateNothingOnAnyPath) {
    std::ostringstream world;
    world.precision(17);
    world << "BODY Moon\nRADIUS 1737400\nROTATION_PERIOD 2360591.5\n";
    const int bases = static_cast<int>(kIndexedBases + kCompactBases) + 3;
    for (int b = 0; b < bases; ++b) {
        const int at = b > 40000 && b < 40012 ? 40000 : b; // twelve candidates of the second level at one place
        world << "BASE B" << b << "\nPOS " << -170.0 + 0.021 * (at % 16000) << " " << 10.0 + at / 16000
              << "\nPAD 0 0\n";
    }
    world << "BODY Mars\nRADIUS 3389500\nPOSITION 2.0e8 0 0\n";
    for (int b = 0; b < 8; ++b)
        world << "BASE M" << b << "\nPOS " << 0.01 * b << " 0\nPAD 0 0\n";
    WriteFile("config/world.cfg", world.str());
    RemoveModule("modules/KoviBase.dll");
    sim::HostOptions options;
    options.pluginsGiven = true;
    options.displayRefresh = 1e9;
    ASSERT_NO_FATAL_FAILURE(StartHost(options));
    InstallInterception();
    MFDMODESPEC mode = {const_cast<char*>(kPaxModeName), kPaxModeKey, PaxMsgProc};
    ASSERT_NE(oapiRegisterMFDMode(mode), 0);
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ship", "Shuttle", "  STATUS Landed Moon\n  POS 0 0\n") +
                                               Block("Tower", "KoviBase", "  STATUS Landed Moon\n  POS 0 0\n") +
                                               Block("Far", "Shuttle", "  STATUS Landed Mars\n  POS 0 0\n"))));
    OpenPax("Ship");
    OpenPax("Far");
    OBJHANDLE ship = Handle("Ship");
    ASSERT_TRUE(host().Land(ship, "B100", 1));
    ASSERT_TRUE(host().Land(Handle("Tower"), "B100", 1));

    // Each stretch counted on its own (a count starts from none), the page's
    // text read outside them; `counted` sums them.
    int counted = 0;
    auto draw = [&](const char* vessel) -> const sim::DeviceContext& {
        CountAllocations(true);
        const sim::DeviceContext& page = DrawPax(vessel);
        CountAllocations(false);
        counted += AllocationsCounted();
        return page;
    };
    EXPECT_STREQ(RunOn(draw("Ship"), 7)->text.c_str(), "WELCOME AT GATE 1 OF");         // builds the index
    draw("Far");                                                                        // no room left: walked
    for (const char* base : {"B5", "B15999", "B16385", "B40000", "B65537", "B65538"}) { // both levels, and past them
        ASSERT_TRUE(host().Land(ship, base, 1));
        EXPECT_STREQ(RunOn(draw("Ship"), 7)->text.c_str(), "WELCOME AT GATE 1 OF") << base;
    }
    ASSERT_TRUE(host().LandAt(ship, -170.0 + 0.021 * 7.5, 10.0)); // midway: two candidates
    draw("Ship");
    for (double step : {0.5, 0.5, 3.0, 86400.0, 0.2}) { // measured, turned on, measured again
        CountAllocations(true);
        AsHostCode([this, step] { host().Step(step); });
        CountAllocations(false);
        counted += AllocationsCounted();
        draw("Ship");
    }
    // The Moon left idle while Mars is searched: its room goes to Mars,
    // whose ship's page then finds its gate through an index of its own.
    OBJHANDLE mars = oapiGetObjectByName(const_cast<char*>("Mars"));
    CountAllocations(true);
    for (DWORD i = 0; i <= kIdleSearches + 1; ++i) {
        DWORD index = 0;
        NearestBaseByIndex(Vessel("Far"), mars, index);
    }
    CountAllocations(false);
    counted += AllocationsCounted();
    draw("Far");
    EXPECT_EQ(counted, 0) << "the redraws";
    CountAllocations(false);
    ASSERT_TRUE(host().Land(ship, "B100", 1));
    ASSERT_TRUE(PressP("Ship")); // pairing writes the registry: allowed to allocate
    CountAllocations(true);
    EXPECT_EQ(DockStatus("Ship"), Handle("Tower")); // the hook's remembered gate
    EXPECT_EQ(DockStatus("Tower"), ship);
    AsHostCode([this] { host().Step(0.5); });
    EXPECT_EQ(DockStatus("Ship"), Handle("Tower"));
    CountAllocations(false);
    EXPECT_EQ(AllocationsCounted(), 0);
}

// More bodies with bases than the index has slots for, searched in turn,
// after a run whose body held all the room: the bodies past the room are
// walked, with the walk's answer, while the others keep their index (a
// second round builds nothing) until they are left idle; no search
// allocates.
TEST_F(PaxIndexAllocTest, BodiesPastTheRoomAreWalkedAndTheOthersKeepTheirIndex) {
    const int bodies = static_cast<int>(kIndexedBodies) + 2;
    std::ostringstream world;
    world.precision(17);
    world << "BODY Moon\nRADIUS 1737400\n";
    for (int n = 0; n < bodies; ++n) {
        world << "BODY P" << n << "\nRADIUS 1000000\nPOSITION " << 1.0e8 * (n + 1) << " 0 0\n";
        for (int b = 0; b < 6; ++b)
            world << "BASE P" << n << "B" << b << "\nPOS " << 3.0 * b << " " << 1.0 * n << "\nPAD 0 0\n";
    }
    WriteFile("config/world.cfg", world.str());
    RemoveModule("modules/KoviBase.dll");
    sim::HostOptions options;
    options.pluginsGiven = true;
    ASSERT_NO_FATAL_FAILURE(StartHost(options));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ship", "Shuttle", "  STATUS Landed Moon\n  POS 0 0\n"))));
    const VESSEL* ship = Vessel("Ship");
    // The bodies of the earlier tests, of an earlier run, are gone: the
    // first search takes back their slots and room.
    DWORD builds = 0;
    CountAllocations(true);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) builds = GateIndexBuilds();
        for (int n = 0; n < bodies; ++n) {
            const std::string name = "P" + std::to_string(n);
            OBJHANDLE body = oapiGetObjectByName(const_cast<char*>(name.c_str()));
            DWORD walkIndex = 0, indexIndex = 0;
            OBJHANDLE walked = NearestBaseByWalk(ship, body, walkIndex);
            ASSERT_EQ(NearestBaseByIndex(ship, body, indexIndex), walked) << name << ", round " << round;
            ASSERT_EQ(indexIndex, walkIndex) << name;
        }
    }
    const int counted = AllocationsCounted();
    EXPECT_EQ(GateIndexBuilds(), builds) << "a body past the room took the slot of a body searched in turn";
    // The others left idle: the last body takes the slot of the one idle longest.
    OBJHANDLE first = oapiGetObjectByName(const_cast<char*>("P0"));
    OBJHANDLE last = oapiGetObjectByName(const_cast<char*>(("P" + std::to_string(bodies - 1)).c_str()));
    DWORD index = 0;
    CountAllocations(true);
    for (DWORD i = 0; i <= kIdleSearches; ++i)
        NearestBaseByIndex(ship, first, index);
    NearestBaseByIndex(ship, last, index);
    CountAllocations(false);
    EXPECT_EQ(GateIndexBuilds(), builds + 1) << "the last body took no idle slot";
    EXPECT_EQ(counted + AllocationsCounted(), 0);
}

} // namespace
