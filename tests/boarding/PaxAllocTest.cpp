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
