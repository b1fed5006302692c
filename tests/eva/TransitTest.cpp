// Transfers in flight, through the real tower and Lander modules: every
// carrier is taken in by its addressee, handed back to its sender, or its
// person ends on foot; the state survives saves and loads; a waiting carrier
// holds up nobody else.
#include "EvaWorld.h"

#include <string>
#include <vector>

namespace {

const std::string kJohn = CrewLine("CPT", "John Smith", 35, 70, 80);
const std::string kBob = CrewLine("", "Bob", 45, 80, 90);
const VECTOR3 kInLanderBox = {0.2, 1, 2};
const VECTOR3 kInTowerBox = {0.5, 1, -0.5};

// A receiver that fills up while the carrier is on its way takes nobody in:
// the sender takes the person back within its wait limit, and meanwhile its
// own scan and its next transfers go on.
TEST_F(EvaTest, ReceiverThatFillsUpMeanwhileLeavesThePersonToTheSender) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2, Seats(7))));
    OBJHANDLE ann = MakeWalker("Kovi_Ann", 30, 70, 70, false, "Lander1");
    Place(ann, kInLanderBox, "Lander1");
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    EXPECT_TRUE(host().SendKey(ann, OAPI_KEY_E, true)); // Ann takes the last seat first
    Place(MakeWalker("Kovi_Cy", 50, 70, 70, true, "Gate1"), kInTowerBox, "Gate1");
    StepScan();
    EXPECT_TRUE(Gone("Kovi_Ann"));
    EXPECT_TRUE(Gone("Kovi_Cy")) << "the tower's own intake goes on while its carrier waits";
    EXPECT_FALSE(Gone("KoviTLander1"));

    StepScan(3);
    EXPECT_TRUE(Gone("KoviTLander1"));
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    EXPECT_EQ(Crew("Gate1"), (std::vector<std::string>{"-Cy-50-70-70", "CPT-John_Smith-35-70-80"}));
    EXPECT_EQ(Crew("Lander1").size(), 8u);
    EXPECT_EQ(Hud("Gate1"), "Transfer to Lander1 failed - John Smith is back aboard");
}

// A receiver deleted before its scan: the person is back at the sender's next
// step, and the next transfer of the module goes through.
TEST_F(EvaTest, DeletedReceiverLeavesThePersonToTheSender) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Hopper", 2) + LanderBlock("Lander2", 3)));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    ASSERT_TRUE(oapiDeleteVessel(Handle("Hopper"), nullptr));
    host().Step(0.01);
    EXPECT_TRUE(Gone("KoviTHopper"));
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_EQ(Hud("Gate1"), "Transfer to Hopper failed - John Smith is back aboard");

    ASSERT_TRUE(Dock("Gate1", "Lander2"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    StepScan();
    EXPECT_EQ(Crew("Lander2"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
}

// Sender and receiver both full when the transfer fails: the person stands on
// foot beside the sender, as a person of the crew add-on would.
TEST_F(EvaTest, FullSenderPutsThePersonOnFootBesideIt) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(LanderBlock("Lander1", 2, kJohn + Seats(7)) + LanderBlock("Lander2", 3, Seats(7))));
    OBJHANDLE ann = MakeWalker("Kovi_Ann", 30, 70, 70, false, "Lander2");
    Place(ann, kInLanderBox, "Lander2");
    OBJHANDLE bob = MakeWalker("Kovi_Bob", 31, 70, 70, false, "Lander1");
    Place(bob, kInLanderBox, "Lander1");
    ASSERT_TRUE(Dock("Lander1", "Lander2"));
    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E));
    EXPECT_TRUE(host().SendKey(ann, OAPI_KEY_E, true));
    EXPECT_TRUE(host().SendKey(bob, OAPI_KEY_E, true));
    StepScan(5);
    EXPECT_TRUE(Gone("KoviTLander2"));
    EXPECT_FALSE(Gone("Kovi_CPT-John_Smith"));
    EXPECT_EQ(Crew("Lander1").size(), 8u);
    EXPECT_EQ(Crew("Lander2").size(), 8u);
    EXPECT_EQ(Hud("Lander1"), "Transfer to Lander2 failed, no seat left - John Smith is on foot beside our ship");
}

// A save taken while the carrier waits holds the person in the sender's
// block. Loaded after the transfer completed, the person arrives once, and the
// next transfer goes to the ship it is meant for.
TEST_F(EvaTest, SaveWhileACarrierWaitsGivesThePersonBackOnce) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn + kBob) + LanderBlock("Shuttle1", 2) + LanderBlock("Hopper", 3)));
    ASSERT_TRUE(Dock("Gate1", "Shuttle1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    const std::string saved = host().ScenarioText();
    EXPECT_NE(saved.find("KOVITRANSIT KoviTShuttle1 CPT-John_Smith-35-70-80 0"), std::string::npos) << saved;
    StepScan(2);
    ASSERT_EQ(Crew("Shuttle1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_EQ(host().ScenarioText().find("KOVITRANSIT"), std::string::npos) << "complete: nothing in flight";

    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    StepScan(2);
    EXPECT_EQ(Crew("Shuttle1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"-Bob-45-80-90"});
    EXPECT_TRUE(Gone("KoviTShuttle1"));

    host().Undock(Handle("Gate1"), 0); // the load keeps the tower docked to Shuttle1
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    StepScan(2);
    EXPECT_EQ(Crew("Hopper"), std::vector<std::string>{"-Bob-45-80-90"});
    EXPECT_EQ(Crew("Shuttle1").size(), 1u);
}

// A save written before transfers were kept in flight has the carrier but
// not its person. Its addressee removes it once it has watched it long
// enough, and says so; transfers to that ship work again.
TEST_F(EvaTest, CarrierOfAnOlderSaveIsRemovedAndJamsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn + kBob) + LanderBlock("Shuttle1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Shuttle1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    std::string saved = host().ScenarioText();
    size_t line = saved.find("  KOVITRANSIT");
    ASSERT_NE(line, std::string::npos);
    saved.erase(line, saved.find('\n', line) + 1 - line);
    StepScan(2);
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved)); // Gate1 is docked to Shuttle1 again
    StepScan(4);
    EXPECT_FALSE(Gone("KoviTShuttle1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Error, a transfer carrier for the docked ship still exists, transfer failed");

    StepScan(6);
    EXPECT_TRUE(Gone("KoviTShuttle1"));
    EXPECT_EQ(Hud("Shuttle1"), "Transfer carrier KoviTShuttle1 held nobody known and was removed");
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    StepScan();
    EXPECT_EQ(Crew("Shuttle1"), std::vector<std::string>{"-Bob-45-80-90"});
}

// A carrier nobody hands back (its sender is gone) waiting at a full ship:
// its person, known from the transfer file, ends on foot beside that ship.
TEST_F(EvaTest, StrandedCarrierAtAFullShipEndsOnFoot) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2, Seats(8))));
    WriteRecord("config/KovitmpT.cfg", Record("Kovi_Doc-Zed", 40, 60, 90));
    Place(MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{40, 60, 90}, "Lander1"), kInLanderBox, "Lander1");
    StepScan(9);
    EXPECT_TRUE(Gone("KoviTLander1"));
    EXPECT_FALSE(Gone("Kovi_Doc-Zed"));
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    EXPECT_EQ(Hud("Lander1"), "Zed was stranded in KoviTLander1 - now on foot beside our ship");
    EXPECT_EQ(Crew("Lander1").size(), 8u);
}

} // namespace
