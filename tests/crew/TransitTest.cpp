// Transfers in flight, through the real tower and Lander modules: every
// carrier is taken in by its addressee, handed back to its sender, or its
// person ends on foot; the state survives saves and loads; a waiting carrier
// holds up nobody else.
#include "EvaWorld.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kJohn = CrewLine("CPT", "John Smith", 35, 70, 80);
const std::string kBob = CrewLine("", "Bob", 45, 80, 90);
const std::string kAnn = CrewLine("", "Ann", 35, 70, 80); // John's figures
const VECTOR3 kInLanderBox = {0.2, 1, 2};

std::string SecondTower(const std::string& lines) {
    return "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" + lines + "END\n";
}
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
    EXPECT_EQ(Hud("Gate1"),
              "Error, a transfer to Shuttle1 near Luna Port is still waiting to be taken in, transfer failed");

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

// A carrier whose sender is not there (a peer module, an older save) holds
// every transfer up until it is resolved: the transfer file holds one
// hand-over, and replacing it would leave that carrier nobody to take in.
TEST_F(EvaTest, ACarrierNobodyHandsBackHoldsTransfersUpUntilResolved) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kBob) + LanderBlock("Lander1", 2) + LanderBlock("Lander2", 3, Seats(8))));
    WriteRecord("config/KovitmpT.cfg", Record("Kovi_Doc-Zed", 40, 60, 90));
    Place(MakeCrewVessel("KoviTLander2", "Kovi", {"K-Ov"}, VECTOR3{40, 60, 90}, "Lander2"), kInLanderBox, "Lander2");
    StepScan(); // Lander2 is full: Zed waits
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"),
              "Error, a transfer to Lander2 near Luna Port is still waiting to be taken in, transfer failed");
    EXPECT_EQ(ReadRecord("config/KovitmpT.cfg").record.age, 40);
    StepScan(8); // Lander2 stays full: Zed ends on foot beside it
    EXPECT_TRUE(Gone("KoviTLander2"));
    EXPECT_FALSE(Gone("Kovi_Doc-Zed"));
    EXPECT_EQ(Hud("Lander2"), "Zed was stranded in KoviTLander2 - now on foot beside our ship");
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"-Bob-45-80-90"});
}

// A sender removed while its carrier waits lets the person step out of the
// carrier on foot, in the addressee's airlock; with the carrier removed
// first, beside the sender's last place. No transfer file is left behind.
TEST_F(EvaTest, RemovedSenderLetsItsPersonStepOutOnFoot) {
    for (bool carrierFirst : {false, true}) {
        SCOPED_TRACE(carrierFirst ? "carrier removed first" : "carrier waiting");
        ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + SecondTower("") + LanderBlock("Lander1", 2)));
        ASSERT_TRUE(Dock("Gate1", "Lander1"));
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        if (carrierFirst) {
            ASSERT_TRUE(oapiDeleteVessel(Handle("KoviTLander1"), nullptr));
        }
        ASSERT_TRUE(oapiDeleteVessel(Handle("Gate1"), nullptr));
        EXPECT_TRUE(Gone("KoviTLander1"));
        EXPECT_FALSE(Gone("Kovi_CPT-John_Smith"));
        EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
        if (!carrierFirst) {
            EXPECT_LT(LocalPos(Handle("Kovi_CPT-John_Smith"), "Lander1").y, 2.5) << "in its airlock";
        }
        EXPECT_EQ(host().ScenarioText().find("KOVITRANSIT"), std::string::npos);
        host().Stop();
    }
}

// Two towers of one module sending at once, across each other: the second
// waits until the first is resolved; when the first carrier is removed, its
// sender, asked to look again by the second's key, hands its person back at
// once, and each person ends where they belong.
TEST_F(EvaTest, CrossingTransfersGoOneAtATime) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + SecondTower(kAnn) + LanderBlock("Lander1", 2) +
                                      LanderBlock("Lander2", 3)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    ASSERT_TRUE(Dock("Gate2", "Lander2"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Gate2", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate2"),
              "Error, a transfer to Lander1 near Luna Port is still waiting to be taken in, transfer failed");
    ASSERT_TRUE(oapiDeleteVessel(Handle("KoviTLander1"), nullptr));
    EXPECT_TRUE(Key("Gate2", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate2"), "Transfer to docked ship Ok - Ann transfered")
        << "asked again at once, John's sender has handed him back";
    StepScan();
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_TRUE(Key("Gate2", OAPI_KEY_E));
    StepScan();
    EXPECT_TRUE(Crew("Lander1").empty());
    EXPECT_EQ(Crew("Lander2"), std::vector<std::string>{"-Ann-35-70-80"});
}

} // namespace

namespace {

// A carrier is the ship's only where its sender placed it, in that ship's
// airlock box: a carrier name stands for a space and a '_' alike, and the
// ship it was sent to may have taken off. The ship of that name elsewhere
// takes nobody in; the receiver in place takes the person, and one that has
// gone leaves the person to the sender.
TEST_F(EvaTest, CarrierIsTakenInOnlyInTheAirlockItWasPlacedIn) {
    struct Case {
        const char* receiver;  // docked to the tower
        const char* namesake;  // the ship whose name the carrier bears
        bool receiverTakesOff; // moved away before its scan
        bool arrives;          // the receiver takes the person in
    } cases[] = {{"Shuttle One", "Shuttle_One", false, true}, {"Lander1", "Lander1", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver);
        std::string ships = TowerBlock("Gate1", kJohn) + LanderBlock(c.receiver, 2);
        if (std::string(c.namesake) != c.receiver) ships += LanderBlock(c.namesake, 3);
        if (&c == cases)
            ASSERT_NO_FATAL_FAILURE(StartWith(ships));
        else
            ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + "END_SHIPS\n"));
        ASSERT_TRUE(Dock("Gate1", c.receiver));
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        if (c.receiverTakesOff) {
            host().Undock(Handle("Gate1"), 0);
            Place(Handle(c.receiver), VECTOR3{0, 500, 0}, "Gate1");
        }
        StepScan(5);
        const std::vector<std::string> john{"CPT-John_Smith-35-70-80"};
        EXPECT_TRUE(Crew(c.namesake).empty());
        if (c.arrives) {
            EXPECT_EQ(Crew(c.receiver), john);
            EXPECT_TRUE(Crew("Gate1").empty());
        } else {
            EXPECT_EQ(Crew("Gate1"), john);
            EXPECT_EQ(Hud("Gate1"), std::string("Transfer to ") + c.namesake + " failed - John Smith is back aboard");
        }
        EXPECT_TRUE(Gone(std::string("KoviT") + c.namesake));
    }
}

// An older save's copies of other ships' hand-overs ("KOVIKEPT") are posted
// while their carriers wait: a carrier whose sender saved the transfer too
// goes back to it, one that only the copy knows of ends on foot. Once each.
TEST_F(EvaTest, KeptLinesOfAnOlderSaveLoseNobody) {
    const std::string kept = "  KOVIKEPT KoviTFar0 -Far0-60-60-60 0\n  KOVIKEPT KoviTFar1 -Far1-61-60-60 0\n";
    const std::string carriers = PlainBlock("KoviTFar0", "Kovi", 4, "  KOVI_CARRIES 60 60 60\n") +
                                 PlainBlock("KoviTFar1", "Kovi", 4, "  KOVI_CARRIES 61 60 60\n");
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kBob + kept) +
                                      SecondTower("  KOVITRANSIT KoviTFar0 -Far0-60-60-60 0\n") + carriers));
    StepScan(12);
    EXPECT_TRUE(Gone("KoviTFar0"));
    EXPECT_TRUE(Gone("KoviTFar1"));
    EXPECT_EQ(Crew("Gate2"), std::vector<std::string>{"-Far0-60-60-60"});
    EXPECT_TRUE(Gone("Kovi_Far0"));
    EXPECT_FALSE(Gone("Kovi_Far1"));
    EXPECT_EQ(host().ScenarioText().find("KOVIKEPT"), std::string::npos);
    EXPECT_EQ(host().ScenarioText().find("KOVITRANSIT"), std::string::npos);
}

// Hand-edited saves: a second transfer line in one block is tended like the
// first, and a line whose carrier name lacks the prefix hands its person
// back aboard. Nobody is lost, nobody doubled.
TEST_F(EvaTest, HandEditedTransitLinesLoseNobody) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn + kBob) + LanderBlock("Lander1", 2) + LanderBlock("Lander2", 3)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E)); // John in KoviTLander1
    std::string saved = host().ScenarioText();
    size_t line = saved.find("  KOVITRANSIT");
    ASSERT_NE(line, std::string::npos);
    size_t bob = saved.find("  KOVICREW -Bob");
    ASSERT_NE(bob, std::string::npos);
    saved.erase(bob, saved.find('\n', bob) + 1 - bob); // Bob only in flight, twice over
    saved.insert(saved.find("  KOVITRANSIT"), "  KOVITRANSIT KoviTLander2 -Bob-45-80-90 0\n  KOVITRANSIT Lander2 "
                                              "-Cy-50-70-70 0\n");
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_NE(host().ScenarioText().find("KOVITRANSIT Lander2 -Cy-50-70-70"), std::string::npos)
        << "held until the first step";
    StepScan(5);
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    std::vector<std::string> gate = Crew("Gate1");
    std::sort(gate.begin(), gate.end());
    EXPECT_EQ(gate, (std::vector<std::string>{"-Bob-45-80-90", "-Cy-50-70-70"}));
    EXPECT_EQ(host().ScenarioText().find("KOVITRANSIT"), std::string::npos);
}

// Found by an outside try: transit lines the tower could not take (not
// understood, or a tenth transfer with every slot taken) went to the host,
// which drops them, and their people with them. Those not understood are
// held as they stand; one without a slot is handed back at the load.
TEST_F(EvaTest, TransitLinesTheTowerCannotTakeAreHeldAsTheyStand) {
    std::string lines = kBob;
    for (int i = 0; i < 1 + kTransitSlots; ++i) { // no carrier: each is handed back aboard
        const std::string n = std::to_string(i);
        lines += "  KOVITRANSIT KoviTFar" + n + " -P" + n + "-" + std::to_string(60 + i) + "-60-60 0\n";
    }
    const std::string unread[] = {"KOVITRANSIT KoviTGhost Eng-Eve_Old-200-70-75 5", "KOVITRANSIT",
                                  "kovikept KoviTGhost"};
    for (const std::string& line : unread)
        lines += "  " + line + "\n";
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines)));
    const std::string saved = host().ScenarioText();
    for (const std::string& line : unread)
        EXPECT_NE(saved.find("  " + line + "\n"), std::string::npos) << line;
    EXPECT_NE(saved.find("KOVICREW -P9-69-60-60"), std::string::npos) << "the tenth, with no slot, back at the load";
    // Held transit lines are saved after the others, so a load gives each its place again.
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
    StepScan(12); // one outcome a step
    EXPECT_EQ(Crew("Gate1").size(), 11u) << "Bob and all ten";
    ASSERT_NO_FATAL_FAILURE(LoadScenario(host().ScenarioText()));
    StepScan(3);
    EXPECT_EQ(Crew("Gate1").size(), 11u);
    const std::string again = host().ScenarioText();
    for (const std::string& line : unread)
        EXPECT_NE(again.find("  " + line + "\n"), std::string::npos) << line;
}

// Found by the runner-line fuzzer: a kept hand-over's wait was reset by the
// load, so save -> load -> save differed. Every transit line loads its wait.
TEST_F(EvaTest, ATransitLineLoadsTheWaitItWasSavedWith) {
    const std::string lines = kBob + "  KOVITRANSIT KoviTFar0 -P0-60-60-60 400\n" +
                              "  KOVITRANSIT KoviTFar1 -P1-61-60-60 1001\n" +
                              "  KOVIKEPT KoviTFar2 -P2-62-60-60 1000\n";
    std::string carriers;
    for (int i = 0; i < 3; ++i) {
        const std::string age = std::to_string(60 + i);
        carriers += PlainBlock("KoviTFar" + std::to_string(i), "Kovi", 4, "  KOVI_CARRIES " + age + " 60 60\n");
    }
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines) + carriers));
    const std::string saved = host().ScenarioText();
    for (const char* wait : {"-P0-60-60-60 400\n", "-P1-61-60-60 1001\n", "KOVIKEPT KoviTFar2 -P2-62-60-60 1000\n"})
        EXPECT_NE(saved.find(wait), std::string::npos) << wait << saved;
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
}

// Found by an outside try: a carrier removed in flight (not taken in: its
// record is still posted) was taken for delivered, and its person was lost.
TEST_F(EvaTest, ACarrierRemovedInFlightHandsItsPersonBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    ASSERT_TRUE(oapiDeleteVessel(Handle("KoviTLander1"), nullptr));
    // Saved before the next step has handed the person back: the save still holds them.
    const std::string saved = host().ScenarioText();
    StepScan();
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_TRUE(Crew("Lander1").empty());
    EXPECT_EQ(Hud("Gate1"), "Transfer to Lander1 failed - John Smith is back aboard");
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    StepScan();
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_TRUE(Crew("Lander1").empty());
}

// Found by an outside try: a tower refused a crew link (the 101st of its
// module) kept a saved transit line it never tended, and handed its person
// back at a later load although the addressee had taken them in. It tends
// it: taken in, the line goes; not taken in, the person comes back as a held
// crew line.
TEST_F(EvaTest, ATowerRefusedALinkResolvesTheTransferItsSaveHolds) {
    std::string towers;
    for (int i = 0; i < 100; ++i)
        towers += TowerBlock("T" + std::to_string(i));
    const std::string gate = TowerBlock("Gate1", kBob + "  KOVITRANSIT KoviTLander1 CPT-John_Smith-35-70-80 0\n");
    const std::string carrier = PlainBlock("KoviTLander1", "Kovi", 2, "  KOVI_CARRIES 35 70 80\n");
    for (bool seatFree : {true, false}) {
        SCOPED_TRACE(seatFree ? "taken in" : "the addressee is full");
        ASSERT_NO_FATAL_FAILURE(
            StartWith(towers + gate + LanderBlock("Lander1", 2, seatFree ? "" : Seats(8)) + carrier));
        Place(Handle("KoviTLander1"), kInLanderBox, "Lander1");
        StepScan(6);
        EXPECT_TRUE(Gone("KoviTLander1"));
        const std::vector<std::string> john{"CPT-John_Smith-35-70-80"};
        std::vector<std::string> gateCrew = Crew("Gate1"), landerCrew = Crew("Lander1");
        EXPECT_EQ(std::count(gateCrew.begin(), gateCrew.end(), john[0]) +
                      std::count(landerCrew.begin(), landerCrew.end(), john[0]),
                  1);
        EXPECT_EQ(std::count(landerCrew.begin(), landerCrew.end(), john[0]), seatFree ? 1 : 0);
        EXPECT_EQ(host().VesselBlock(Handle("Gate1")).find("KOVITRANSIT"), std::string::npos);
        if (!seatFree) {
            EXPECT_EQ(Hud("Gate1"), "Transfer to Lander1 failed - John Smith is back aboard");
        }
        host().Stop();
    }
}

// An older round carried an age above 120 as 41 and a pulse above 140 as 60,
// in its carrier and in the file beside the save. Its person in flight still
// ends once, with their own figures, whether the file is there or not.
TEST_F(EvaTest, AnOlderRoundsClampedCarrierStillCarriesItsPerson) {
    const std::string max = "B-Max_All-140-180-300";
    const std::string ships = TowerBlock("Gate1", kBob + "  KOVITRANSIT KoviTLander1 " + max + " 250\n") +
                              LanderBlock("Lander1", 2, "") +
                              PlainBlock("KoviTLander1", "Kovi", 2, "  KOVI_CARRIES 41 60 300\n");
    for (bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "the older round's file beside it" : "no file");
        ASSERT_NO_FATAL_FAILURE(StartHost());
        if (oldFile) WriteRecord("config/KovitmpT.cfg", Record("Kovi_B-Max All", 41, 60, 300));
        ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + "END_SHIPS\n"));
        Place(Handle("KoviTLander1"), kInLanderBox, "Lander1");
        StepScan(6);
        EXPECT_TRUE(Gone("KoviTLander1"));
        std::vector<std::string> gateCrew = Crew("Gate1"), landerCrew = Crew("Lander1");
        EXPECT_EQ(std::count(gateCrew.begin(), gateCrew.end(), max), 0);
        EXPECT_EQ(landerCrew, std::vector<std::string>{max});
        host().Stop();
    }
}

// Found by outside tries: a real transfer line behind nine that fill every
// slot was held, its carrier was taken in all the same, and a later load
// handed the person back as well. Once the scenario has loaded, before any
// intake, its person is handed back and the carrier removed.
TEST_F(EvaTest, ATransitLineWithoutASlotIsHandedBackAtTheLoad) {
    std::string lines = kBob + "  KOVITRANSIT KoviTGhost -Gh-70-60-60 0\n", carriers;
    for (int i = 0; i + 1 < kTransitSlots; ++i) {
        const std::string n = std::to_string(i), age = std::to_string(60 + i);
        lines += "  KOVIKEPT KoviTFar" + n + " -F" + n + "-" + age + "-61-61 0\n";
        carriers += PlainBlock("KoviTFar" + n, "Kovi", 4, "  KOVI_CARRIES " + age + " 61 61\n");
    }
    lines += "  KOVITRANSIT KoviTLander1 CPT-John_Smith-35-70-80 0\n";
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines) + LanderBlock("Lander1", 2) + carriers +
                                      PlainBlock("KoviTLander1", "Kovi", 2, "  KOVI_CARRIES 35 70 80\n")));
    EXPECT_TRUE(Gone("KoviTLander1")) << "removed at the load";
    WriteRecord("config/KovitmpT.cfg", Record("Kovi_CPT-John Smith", 35, 70, 80));
    for (int round = 0; round < 2; ++round) {
        StepScan(12);
        std::vector<std::string> gate = Crew("Gate1"), lander = Crew("Lander1");
        const char* john = "CPT-John_Smith-35-70-80";
        EXPECT_EQ(std::count(gate.begin(), gate.end(), john), 1) << round;
        EXPECT_EQ(std::count(lander.begin(), lander.end(), john), 0) << round;
        ASSERT_NO_FATAL_FAILURE(LoadScenario(host().ScenarioText()));
    }
}

// A tower refused a crew link whose held lines are full cannot take its
// person back: with the carrier removed, the transit line stays saved, to be
// handed back at a load with room.
TEST_F(EvaTest, ATowerRefusedALinkWithNoRoomKeepsItsTransitLine) {
    std::string towers;
    for (int i = 0; i < 100; ++i)
        towers += TowerBlock("T" + std::to_string(i));
    const std::string transit = "  KOVITRANSIT KoviTLander1 CPT-John_Smith-35-70-80 0\n";
    ASSERT_NO_FATAL_FAILURE(StartWith(towers + TowerBlock("Gate1", Seats(100) + transit) + LanderBlock("Lander1", 2) +
                                      PlainBlock("KoviTLander1", "Kovi", 2, "  KOVI_CARRIES 35 70 80\n")));
    ASSERT_TRUE(oapiDeleteVessel(Handle("KoviTLander1"), nullptr)); // its record was posted at the load
    StepScan(6);
    EXPECT_NE(host().VesselBlock(Handle("Gate1")).find("KOVITRANSIT KoviTLander1 CPT-John_Smith-35-70-80 "),
              std::string::npos);
    EXPECT_TRUE(Crew("Lander1").empty());
}

} // namespace

// Any finite time the host gives goes into the transfer mark: after a run of
// 1e110 s (the clock stands still at 0.3 s steps there) and at the largest
// finite time, a transfer is made, taken in, and nothing is undefined.
TEST_F(EvaTest, ATransferAtAHugeSimulatedTimeIsTakenIn) {
    const std::string world = TowerBlock("Gate1", kJohn) + LanderBlock("Hopper", 2);
    ASSERT_NO_FATAL_FAILURE(StartWith(world));
    for (double time : {1e110, 1.7e308}) {
        SCOPED_TRACE(time);
        ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + world + "END_SHIPS\n"));
        host().Step(time); // a load keeps the clock: 1e110, then about 1.7e308
        ASSERT_TRUE(Dock("Gate1", "Hopper"));
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
        StepScan(3);
        EXPECT_EQ(Crew("Hopper"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
        EXPECT_TRUE(Crew("Gate1").empty());
    }
}

// A hand-over of this project's ships that an earlier run left behind (it
// ended while the carrier waited): with no carrier in the world nobody can
// take it in, so the first transfer of the new run replaces it at once.
TEST_F(EvaTest, AHandOverLeftByAnEarlierRunRefusesNotEvenTheFirstTransfer) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    CrewTransferRecord left = {};
    std::snprintf(left.name, sizeof left.name, "Kovi_-Bob");
    left.age = 45;
    left.pulse = 80;
    left.weight = 90;
    left.setting = 100;
    left.transferMark = 0x1234567;
    WriteRecord("config/KovitmpT.cfg", left);
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario("BEGIN_SHIPS\n" + TowerBlock("Gate1", kJohn) + LanderBlock("Hopper", 2) + "END_SHIPS\n"));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    StepScan(2);
    EXPECT_EQ(Crew("Hopper"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_TRUE(Crew("Gate1").empty());
}
