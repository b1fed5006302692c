// Transfers between this project's ships and courier ships of another
// author, whose crew library is the published one (peer/): what the couriers
// do among themselves, as published, and what this project's ships must
// keep beside them: nobody lost or doubled, no carrier that holds the world
// up. Gate1 (a tower: Ann Lee, Bob Stone, Cara Diaz), Cour1 (a courier: Zed
// Moor) and Hopper (a Lander: Dan Ford) at Luna Port.
//
// The cases named  fail with today's transfer rules and are turned
// on with the rules that mend them.
#include "PeerWorld.h"

#include <cmath>

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kAnn = CrewLine("Capt", "Ann Lee", 30, 70, 75);
const std::string kBob = CrewLine("", "Bob Stone", 45, 80, 90);
const std::string kCara = CrewLine("Eng", "Cara Diaz", 28, 65, 60);
const std::string kZed = CrewLine("", "Zed Moor", 50, 75, 85);
const std::string kDan = CrewLine("Plt", "Dan Ford", 41, 72, 82);
const std::set<std::string> kEverybody = {"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford"};

std::string Gate1(const std::string& className = "KoviBase") {
    return className == "KoviBase" ? TowerBlock("Gate1", kAnn + kBob + kCara)
                                   : CourierBlock("Gate1", className, 1, kAnn + kBob + kCara);
}
std::string Cour1(const std::string& className = "Courier") { return CourierBlock("Cour1", className, 2, kZed); }
std::string Hopper(const std::string& className = "Lander") { return CourierBlock("Hopper", className, 3, kDan); }

bool HasPerson(const std::vector<std::string>& crew, const std::string& person) {
    for (const std::string& value : crew)
        if (PersonOfCrewValue(value) == person) return true;
    return false;
}

// ---- The couriers among themselves, as published ----------------------------

// Crossing transfers between two couriers of different modules: the scan of
// the ship whose carrier comes second in the vessel list ends at the first
// carrier, the other ship takes its carrier in with the file, and the first
// then takes its own from its module's record area, which still holds the
// person it sent: each ship holds its own person again.
TEST_F(PeerTest, CouriersOfTwoModulesCrossingTransfersEachGetTheirOwnPersonBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1("Courier2") + Cour1()));
    ASSERT_TRUE(Dock("Cour1", "Gate1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    for (int i = 0; i < 8; ++i)
        host().Step(0.02);
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor"}), "");
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Ann Lee"));
    EXPECT_EQ(Crew("Cour1"), std::vector<std::string>{"-Zed_Moor-50-75-85"});
    EXPECT_TRUE(VesselsNamed("KoviT").empty());
}

// The published library's weakness: a second transfer written before any
// receiver has scanned replaces the first one's record. The first carrier's
// receiver takes the second person in with the file, the second carrier's
// receiver reads its module's record area, which holds the second person
// too: the first person is lost and the second doubled.
TEST_F(PeerTest, CouriersAloneTwoTransfersBeforeAScanLoseTheFirstPersonAsPublished) {
    ASSERT_NO_FATAL_FAILURE(StartWith(CourierBlock("CourA", "Courier", 1, kAnn) + CourierBlock("RecvA", "Courier", 2) +
                                      CourierBlock("CourB", "Courier2", 3, kZed) +
                                      CourierBlock("RecvB", "Courier2", 4)));
    ASSERT_TRUE(Dock("CourA", "RecvA"));
    ASSERT_TRUE(Dock("CourB", "RecvB"));
    EXPECT_TRUE(Key("CourA", OAPI_KEY_E));
    EXPECT_TRUE(Key("CourB", OAPI_KEY_E));
    Settle();
    EXPECT_EQ(WorldCensus()["Ann Lee"], 0);
    EXPECT_EQ(WorldCensus()["Zed Moor"], 2);
    EXPECT_EQ(Crew("RecvA"), std::vector<std::string>{"-Zed_Moor-50-75-85"});
    EXPECT_EQ(Crew("RecvB"), std::vector<std::string>{"-Zed_Moor-50-75-85"});
}

// A courier whose airlock is closed leaves a carrier addressed to it standing;
// among couriers only its own intake waits, and it takes the person in once
// it opens again.
TEST_F(PeerTest, CourierCarrierAtAClosedAirlockStandsUntilItOpens) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Cour1() + CourierBlock("Cour2", "Courier2", 4) +
                                      CourierBlock("Cour3", "Courier", 1, kAnn) +
                                      CourierBlock("Cour4", "Courier2", 3)));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    ASSERT_TRUE(Dock("Cour3", "Cour4"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    EXPECT_EQ(Hud("Cour2"), "Airlock closed");
    host().Step(1200.0);
    EXPECT_FALSE(Gone("KoviTCour2"));
    EXPECT_EQ(Crew("Cour2").size(), 0u);
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    Settle();
    EXPECT_TRUE(Gone("KoviTCour2"));
    EXPECT_EQ(Crew("Cour2"), std::vector<std::string>{"-Zed_Moor-50-75-85"});
}

// Couriers and this project's ships exchange people both ways.
TEST_F(PeerTest, CourierAndProjectShipsExchangePeopleBothWays) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper()));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Cour1"), "Ann Lee"));
    EXPECT_EQ(Hud("Cour1"), "Capt \"Ann Lee\" aged 30 was transfered to our ship");
    ASSERT_TRUE(host().Undock(Handle("Cour1"), 0));
    ASSERT_TRUE(Dock("Cour1", "Hopper"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E)); // the courier's slot 0: Zed
    EXPECT_EQ(Hud("Cour1"), "Transfer to docked ship Ok - Zed Moor transfered");
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Zed Moor"));
    EXPECT_EQ(LostOrDoubled(kEverybody), "");
}

// A courier's hand-over is the 104-byte record as the project's ships read it,
// and its "Kovi" point is read by their seat query.
TEST_F(PeerTest, CourierWritesTheTransferRecordAndPublishesItsSeats) {
    ASSERT_NO_FATAL_FAILURE(StartWith(CourierBlock("Cour1", "Courier", 2, kAnn + kZed) + Hopper()));
    ASSERT_TRUE(Dock("Cour1", "Hopper"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
    ASSERT_TRUE(posted.found);
    EXPECT_STREQ(posted.record.name, "Kovi_Capt-Ann Lee");
    EXPECT_EQ(posted.record.age, 30);
    EXPECT_EQ(posted.record.pulse, 70);
    EXPECT_EQ(posted.record.weight, 75);
    EXPECT_FALSE(Gone("KoviTHopper"));
    VESSEL* cour1 = Vessel("Cour1");
    ASSERT_EQ(cour1->AttachmentCount(false), 1u);
    VECTOR3 pos, dir, rot;
    cour1->GetAttachmentParams(cour1->GetAttachmentHandle(false, 0), pos, dir, rot);
    EXPECT_EQ(rot.x, 1.0);
    EXPECT_EQ(rot.y, 0.0);
    EXPECT_EQ(rot.z, 7.0); // 8 seats, Zed aboard
    EXPECT_EQ(pos.x, -1.0);
    EXPECT_EQ(dir.z, 3.0);
}

// ---- Faults of this project's ships beside couriers -------------------------

struct Crossing {
    const char* label;
    bool courierFirst; // Cour1 before the other ship in the vessel list
    bool hopper;       // Hopper (a Lander) in place of Gate1
    bool pax;          // paired through the PAX page in place of the dock
    double step;       // the steps after the sends
    bool saveAndLoad;  // saved and loaded between the sends and the steps
    bool courierLater; // Cour1 sends a step after the other ship
    uint32_t seed;     // the host's generator: the phases of the scans
};

void PrintTo(const Crossing& c, std::ostream* out) { *out << c.label << ", seed " << c.seed; }

class PeerCrossing : public PeerTest, public ::testing::WithParamInterface<Crossing> {};

// Crossing transfers between one of this project's ships and a courier:
// nobody is lost or doubled and no carrier is left, whatever the order, the
// steps, a pairing in place of the dock, a save between, or the phase of the
// courier's scan.
TEST_P(PeerCrossing, LoseAndDoubleNobody) {
    const Crossing& c = GetParam();
    sim::HostOptions options;
    options.seed = c.seed;
    options.pluginsGiven = true;
    options.plugins = {"PaxGate"};
    ASSERT_NO_FATAL_FAILURE(StartHost(options));
    const std::string other = c.hopper ? Hopper() : Gate1();
    const std::string ships = c.courierFirst ? Cour1() + other : other + Cour1();
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + (c.hopper ? Gate1() : Hopper()) + "END_SHIPS\n"));
    const std::string sender = c.hopper ? "Hopper" : "Gate1";
    if (c.pax) {
        ASSERT_TRUE(host().OpenMfd(Handle("Cour1"), sim::kLeftDisplay, "PAX"));
        ASSERT_TRUE(host().MfdButton(Handle("Cour1"), sim::kLeftDisplay, 5));
    } else {
        ASSERT_TRUE(Dock("Cour1", sender));
    }
    EXPECT_TRUE(Key(sender, OAPI_KEY_E));
    if (c.courierLater) host().Step(c.step);
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    if (c.saveAndLoad) {
        ASSERT_NO_FATAL_FAILURE(LoadScenario(host().ScenarioText()));
    }
    for (int i = 0; i < 8; ++i)
        host().Step(c.step);
    EXPECT_EQ(LostOrDoubled(kEverybody), "") << c.label << "\n" << host().ScenarioText();
    Settle();
    EXPECT_EQ(LostOrDoubled(kEverybody), "") << c.label << " settled\n" << host().ScenarioText();
    EXPECT_TRUE(VesselsNamed("KoviT").empty()) << c.label;
}

std::vector<Crossing> Crossings() {
    std::vector<Crossing> all = {
        {"tower first", false, false, false, 0.02, false, false, 1},
        {"courier first", true, false, false, 0.02, false, false, 1},
        {"Lander in place of the tower", false, true, false, 0.02, false, false, 1},
        {"paired through the PAX page", false, false, true, 0.02, false, false, 1},
        {"steps of 20 s", false, false, false, 20.0, false, false, 1},
        {"steps of 1 s, courier first", true, false, false, 1.0, false, false, 2},
        {"saved and loaded", false, false, false, 0.02, true, false, 1},
        {"saved and loaded, Lander", true, true, false, 0.3, true, false, 3},
    };
    // The courier sends a step after the tower, at many phases of its scan.
    for (uint32_t seed = 1; seed <= 8; ++seed)
        all.push_back({"courier a step later", false, false, false, 0.05, false, true, seed});
    return all;
}

std::string CrossingName(const ::testing::TestParamInfo<Crossing>& info) {
    std::string name;
    for (const char* c = info.param.label; *c; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) name += *c;
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Worlds, PeerCrossing, ::testing::ValuesIn(Crossings()), CrossingName);

// A sender asks again between steps (refused: its carrier waits), the courier
// sends across, and other code removes the sender's carrier before any step:
// nobody could have read the hand-over, so the sender hands Ann back rather
// than counting her delivered.
TEST_F(PeerTest, CarrierRemovedBeforeAnyStepAfterAskingAgainAndACrossingIsHandedBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1()));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_TRUE(Refused("Gate1"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTCour1"), nullptr);
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor"}), "");
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor"}), "") << host().ScenarioText();
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Ann Lee"));
}

// Gate1's carrier and then the crossing courier's carrier are removed by
// other code before any step: a save at that moment still holds Ann in
// Gate1's in-flight line (Cour1, after Gate1 in the list, has not scanned),
// and Gate1 hands her back.
TEST_F(PeerTest, BothCarriersRemovedBeforeAnyStepLeaveTheSenderHoldingItsPerson) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1()));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTCour1"), nullptr);
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTGate1"), nullptr);
    EXPECT_EQ(WorldCensus()["Ann Lee"], 1) << host().ScenarioText();
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Ann Lee"));
}

// Hopper's carrier to Gate1 is removed by other code before any step, and a
// courier's send to Cour1 replaces the file; Cour1, before Hopper in the
// list, takes its carrier in at the next step before Hopper's post-step
// looks. Hopper hands Dan back at that step's pre-step, when no scan has run.
TEST_F(PeerTest, CarrierRemovedBeforeAnyStepIsHandedBackBeforeAnotherCarrierIsTaken) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() +
                                      CourierBlock("Cour2", "Courier2", 4, CrewLine("", "Eve Hart", 33, 66, 70))));
    ASSERT_TRUE(Dock("Hopper", "Gate1"));
    ASSERT_TRUE(Dock("Cour2", "Cour1"));
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTGate1"), nullptr);
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_E));
    host().Step(0.3);
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Dan Ford")) << host().ScenarioText();
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford", "Eve Hart"}), "")
        << host().ScenarioText();
}

// Gate1, before Hopper in the list, had its post-step and left Hopper's
// carrier standing; then a courier's send replaces the file and other code
// removes the carrier before the next step. Gate1 can scan again only in a
// later step, so Hopper still owns Dan (a save holds him) and hands him back.
TEST_F(PeerTest, CarrierRemovedAfterTheAddresseesPostStepLeftItStandingIsHandedBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() +
                                      CourierBlock("Cour2", "Courier2", 4, CrewLine("", "Eve Hart", 33, 66, 70))));
    ASSERT_TRUE(Dock("Hopper", "Gate1"));
    ASSERT_TRUE(Dock("Cour2", "Cour1"));
    host().Step(0.3); // every scan has just run
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    host().Step(0.05); // too short for Gate1's next scan
    ASSERT_FALSE(Gone("KoviTGate1"));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTGate1"), nullptr);
    EXPECT_EQ(WorldCensus()["Dan Ford"], 1) << host().ScenarioText();
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Dan Ford")) << host().ScenarioText();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford", "Eve Hart"}), "")
        << host().ScenarioText();
}

// Cour2's carrier to Cour1 still stands when Cour1, docked to Gate1 now,
// sends Zed, whose record replaces Eve's in the file. Gate1 leaves the file
// to Cour1's scan, which would otherwise read its module's record area,
// holding Zed, in its place: Zed goes home once rather than being doubled,
// and Gate1 resolves its empty carrier. Eve is lost by the couriers' library
// as published (her record replaced before any scan).
TEST_F(PeerTest, ReceiverLeavesTheFileWhileAnotherShipsCarrierWaits) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() +
                                      CourierBlock("Cour2", "Courier2", 4, CrewLine("", "Eve Hart", 33, 66, 70))));
    ASSERT_TRUE(Dock("Cour2", "Cour1"));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_E));
    host().Undock(Handle("Cour2"), 0);
    ASSERT_TRUE(Dock("Cour1", "Gate1"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford"}), "")
        << host().ScenarioText();
    EXPECT_TRUE(VesselsNamed("KoviT").empty());
}

// What this project's sender cannot decide. Gate1 sends Ann to Cour1, a
// step runs in which Cour1 (after Gate1 in the list, its airlock open) may
// scan after Gate1's look, and Cour1 sends Zed, whose record replaces Ann's.
// Either Cour1 took Ann in at that step, or it did not and other code
// removed Gate1's carrier (after Cour1's send or before it). Gate1 sees the same in both: its carrier gone, the
// file holding Zed's unmarked record, Zed's carrier. (Only Cour1's published
// seat count differs, and any other move of Cour1's changes that too.)
// Handing Ann back would double her in the first world, so Gate1 counts her
// delivered in both, and the removal loses her in the second, as the same
// removal loses her among couriers alone.
TEST_F(PeerTest, SenderCannotTellItsCarrierRemovedAfterTheCouriersStepFromOneTakenIn) {
    struct World {
        const char* name;
        double step;  // Cour1's scan comes due within it, or not
        bool removed; // other code removes Gate1's carrier
        bool removedFirst;
        int annPlaces;
    };
    for (const World& world : {World{"taken in", 0.3, false, false, 1}, World{"removed", 0.2, true, false, 0},
                               World{"removed before the send", 0.2, true, true, 0}}) {
        SCOPED_TRACE(world.name);
        if (host().Running()) host().Stop();
        ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1()));
        ASSERT_TRUE(Dock("Gate1", "Cour1"));
        host().Step(0.3); // every scan has just run
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        host().Step(world.step);
        ASSERT_EQ(Gone("KoviTCour1"), !world.removed);
        if (world.removedFirst) oapiDeleteVessel(Handle("KoviTCour1"), nullptr);
        EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
        if (world.removed && !world.removedFirst) oapiDeleteVessel(Handle("KoviTCour1"), nullptr);
        ASSERT_TRUE(Gone("KoviTCour1"));
        Settle();
        EXPECT_EQ(Crew("Gate1"),
                  (std::vector<std::string>{"Eng-Cara_Diaz-28-65-60", "-Bob_Stone-45-80-90", "-Zed_Moor-50-75-85"}))
            << host().ScenarioText();
        EXPECT_EQ(WorldCensus()["Ann Lee"], world.annPlaces);
    }
}

// Cour1 takes Ann in after Gate1's look of that step, sends Zed, and then
// Ann (its second send posts her unmarked record in Zed's place): Gate1 does
// not read her record as its own hand-over and hand her back a second time.
// Zed is lost by the couriers' library as published.
TEST_F(PeerTest, CourierSendingBackAPersonJustTakenInIsNotReadAsTheSendersHandOver) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1()));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    host().Step(0.3);
    ASSERT_TRUE(HasPerson(Crew("Cour1"), "Ann Lee"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz"}), "") << host().ScenarioText();
}

// A courier's carrier left standing at a courier whose airlock closed holds
// no transfer between this project's ships for longer than the watcher's
// bound; a refusal meanwhile names the ship the carrier waits for. Zed, whom
// only couriers ever held, is not doubled.
TEST_F(PeerTest, StandingCourierCarrierHoldsNoOtherTransferUp) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    host().Step(1.0);
    bool sent = false;
    std::string refusal;
    for (int i = 0; i < 10 && !sent; ++i) { // the watcher's bound: a few seconds
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        sent = !Refused("Gate1");
        if (!sent && refusal.empty()) refusal = Hud("Gate1");
        host().Step(0.3);
    }
    EXPECT_TRUE(sent) << Hud("Gate1");
    if (refusal.find("still waiting") != std::string::npos) {
        EXPECT_NE(refusal.find("Cour2"), std::string::npos) << refusal;
    }
    host().Step(1200.0);
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_FALSE(Refused("Gate1")) << "after 20 minutes: " << Hud("Gate1");
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    Settle();
    std::map<std::string, int> places = WorldCensus();
    for (const char* person : {"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"})
        EXPECT_EQ(places[person], 1) << person << "\n" << host().ScenarioText();
    EXPECT_LE(places["Zed Moor"], 1);
}

// A courier's carrier left standing at a closed airlock is resolved by a
// ship that watches it: its person steps out on foot where the carrier
// stood, at the ship it was sent to, not beside the watcher (which may stand
// at another base or on another body).
TEST_F(PeerTest, StrandedCourierCarrierLeavesItsPersonWhereItStood) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    for (int i = 0; i < 30 && !Gone("KoviTCour2"); ++i)
        host().Step(0.3);
    ASSERT_TRUE(Gone("KoviTCour2"));
    EXPECT_EQ(Hud("Gate1"), "Zed Moor was stranded in KoviTCour2 - now on foot where it stood");
    std::vector<OBJHANDLE> zed = VesselsNamed("Kovi_Zed_Moor");
    ASSERT_EQ(zed.size(), 1u) << host().ScenarioText();
    const VECTOR3 at = LocalPos(zed[0], "Cour2");
    EXPECT_LT(std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z), 20.0) << "beside Cour2, where the carrier stood";
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor"}), "");
}

// A transfer file that an earlier run left, with no carrier anywhere, refuses
// nothing: the first E goes through.
TEST_F(PeerTest, TransferFileOfAnEarlierRunRefusesNothing) {
    WriteRecord("config/KovitmpT.cfg", Record("Kovi_Old Timer", 60, 70, 80));
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Hopper()));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Ann Lee"));
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"}), "");
}

// The config folder turns read-only (a full or failing disk alike) while a
// carrier waits: the receiver cannot remove the file, and the person is not
// doubled, then or once the folder can be written again.
TEST_F(PeerTest, ReadOnlyConfigFolderDuringATransferDoublesNobody) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Hopper()));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    if (!SetConfigWritable(false)) GTEST_SKIP() << "this machine cannot make a folder read-only";
    for (int i = 0; i < 30; ++i)
        host().Step(0.1);
    const std::set<std::string> people = {"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"};
    EXPECT_EQ(LostOrDoubled(people), "") << host().ScenarioText();
    ASSERT_TRUE(SetConfigWritable(true));
    Settle();
    EXPECT_EQ(LostOrDoubled(people), "") << host().ScenarioText();
    EXPECT_TRUE(VesselsNamed("KoviT").empty());
}

// The config folder turns read-only while a carrier waits at a courier: the
// courier takes the person in though it cannot remove the file, as
// published. The sender sees its carrier gone, its hand-over still in the
// file and the courier's free seats one fewer, and cannot remove the file
// either: the courier took the person in, and nobody is handed back.
TEST_F(PeerTest, ReadOnlyConfigFolderDuringATransferToACourierDoublesNobody) {
    struct World {
        const char* sender;
        double step;
    };
    for (const World& world : {World{"Gate1", 0.1}, World{"Gate1", 1667.0}, World{"Hopper", 0.1}}) {
        SCOPED_TRACE(std::string(world.sender) + " at steps of " + std::to_string(world.step) + " s");
        if (host().Running()) host().Stop();
        ASSERT_TRUE(SetConfigWritable(true));
        std::remove(Path("config/KovitmpT.cfg").c_str());
        ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper()));
        ASSERT_TRUE(Dock(world.sender, "Cour1"));
        EXPECT_TRUE(Key(world.sender, OAPI_KEY_E));
        if (!SetConfigWritable(false)) GTEST_SKIP() << "this machine cannot make a folder read-only";
        for (int i = 0; i < 30; ++i)
            host().Step(world.step);
        EXPECT_EQ(LostOrDoubled(kEverybody), "") << host().ScenarioText();
        EXPECT_TRUE(HasPerson(Crew("Cour1"), world.sender == std::string("Gate1") ? "Ann Lee" : "Dan Ford"));
        EXPECT_EQ(Hud(world.sender).rfind("Transfer to Cour1 failed", 0), std::string::npos) << Hud(world.sender);
        ASSERT_TRUE(SetConfigWritable(true));
        Settle();
        EXPECT_EQ(LostOrDoubled(kEverybody), "") << host().ScenarioText();
        EXPECT_TRUE(VesselsNamed("KoviT").empty());
    }
}

// Carriers that a player's crew add-on loads without the "K-Ov" point (the
// add-on keeps nothing of it in a save), and one made by hand, are resolved
// within the watcher's bound: nobody is lost, and the next transfer goes
// through.
TEST_F(PeerTest, CarrierWithoutItsEntryPointIsResolved) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Hopper()));
    ASSERT_TRUE(Dock("Hopper", "Gate1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    std::string saved = host().ScenarioText();
    std::string edited;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
        if (line.find("KOVI_CARRIES") == std::string::npos) edited += line + "\n";
    ASSERT_NO_FATAL_FAILURE(LoadScenario(edited));
    for (int i = 0; i < 10; ++i) // a few seconds: the watcher's bound
        host().Step(1.0);
    EXPECT_TRUE(VesselsNamed("KoviT").empty()) << host().ScenarioText();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"}), "") << host().ScenarioText();
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_FALSE(Refused("Gate1")) << Hud("Gate1");
}

// An older save holds Cour2's carrier to Hopper; after that save Cour1 sent
// Zed to Gate1, and the crew add-on loads the save's carrier without its
// "K-Ov" point. The transfer file (no part of a save) now holds Zed, whom
// the loaded Cour1 holds as well: Hopper does not take the carrier in with
// him, for the save noted another file. Eve is lost by the couriers' library
// as published (its receiver would read the same file); a file as the save
// found it is still taken in.
TEST_F(PeerTest, OlderSaveLoadedAfterACourierSendTakesNobodyInWithTheNewerFile) {
    for (bool newerSend : {true, false}) {
        SCOPED_TRACE(newerSend ? "a send after the save" : "the file as saved");
        if (host().Running()) host().Stop();
        std::remove(Path("config/KovitmpT.cfg").c_str());
        ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() +
                                          CourierBlock("Cour2", "Courier2", 4, CrewLine("", "Eve Hart", 33, 66, 70))));
        ASSERT_TRUE(Dock("Cour2", "Hopper"));
        ASSERT_TRUE(Dock("Cour1", "Gate1"));
        EXPECT_TRUE(Key("Cour2", OAPI_KEY_E));
        std::string edited;
        std::istringstream lines(host().ScenarioText());
        for (std::string line; std::getline(lines, line);)
            if (line.find("KOVI_CARRIES") == std::string::npos) edited += line + "\n";
        if (newerSend) {
            EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
        }
        ASSERT_NO_FATAL_FAILURE(LoadScenario(edited));
        Settle();
        EXPECT_EQ(WorldCensus()["Zed Moor"], 1) << host().ScenarioText();
        EXPECT_EQ(HasPerson(Crew("Hopper"), "Eve Hart"), !newerSend) << host().ScenarioText();
        EXPECT_TRUE(VesselsNamed("KoviT").empty());
    }
}

TEST_F(PeerTest, CarrierMadeByHandIsResolved) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Hopper()));
    VESSELSTATUS status = {};
    Vessel("Gate1")->GetStatus(status);
    status.status = 0;
    OBJHANDLE nobody = oapiCreateVessel("KoviTNobody", "Kovi", status);
    ASSERT_TRUE(nobody);
    Place(nobody, VECTOR3{0, 0, 50}, "Gate1");
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    bool sent = false;
    for (int i = 0; i < 10 && !sent; ++i) {
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        sent = !Refused("Gate1");
        host().Step(0.3);
    }
    EXPECT_TRUE(sent) << Hud("Gate1");
    Settle();
    EXPECT_TRUE(Gone("KoviTNobody"));
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"}), "");
}

// A save as a player's crew add-on would have it written: nothing of a
// carrier's "K-Ov" point.
std::string SavedByAPlayersAddon(const std::string& saved) {
    std::string edited;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
        if (line.find("KOVI_CARRIES") == std::string::npos) edited += line + "\n";
    return edited;
}

// Hopper sends Dan to a courier, the world is saved and loaded, a second
// courier's send replaces Dan's record, and other code removes his carrier,
// all before any step of the loaded world: nobody could have read his
// hand-over, so Hopper hands him back rather than counting him delivered.
TEST_F(PeerTest, CarrierRemovedBeforeAnyStepOfALoadedWorldAndACrossingIsHandedBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    ASSERT_TRUE(Dock("Hopper", "Cour2"));
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(SavedByAPlayersAddon(host().ScenarioText())));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTCour2"), nullptr);
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Dan Ford")) << host().ScenarioText();
    EXPECT_EQ(WorldCensus()["Dan Ford"], 1) << host().ScenarioText();
}

// A save holds Hopper's hand-over of Dan whose carrier other code had
// removed; loaded, Hopper sends Eve to the same courier before any step, so
// two of its hand-overs name one carrier. The courier takes Eve in: Hopper
// hands back Dan, whose carrier is gone, and counts Eve delivered.
TEST_F(PeerTest, LoadedHandOverWithoutItsCarrierAndANewOneToTheSameShipEachEndOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() +
                                      CourierBlock("Hopper", "Lander", 3, kDan + CrewLine("", "Eve Hall", 33, 66, 66)) +
                                      CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Hopper", "Cour2"));
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTCour2"), nullptr);
    const std::string saved = SavedByAPlayersAddon(host().ScenarioText());
    Settle();
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    EXPECT_EQ(Hud("Hopper"), "Transfer to docked ship Ok - Eve Hall transfered");
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford", "Eve Hall"}), "")
        << host().ScenarioText();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Dan Ford"));
    EXPECT_TRUE(HasPerson(Crew("Cour2"), "Eve Hall"));
}

// Hopper's carrier waits at a courier after it in the list whose airlock is
// closed: no scan can take it in, and Hopper's look before the next step
// hands Dan back at once. The courier opens and a courier's send replaces
// the file afterwards: Dan stays aboard Hopper, once.
TEST_F(PeerTest, CarrierAtAClosedAirlockIsHandedBackBeforeTheNextStep) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Hopper", "Cour2"));
    ASSERT_TRUE(Dock("Cour1", "Gate1"));
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    host().Step(0.3);
    EXPECT_TRUE(Gone("KoviTCour2"));
    EXPECT_EQ(Hud("Hopper"), "Transfer to Cour2 failed - Dan Ford is back aboard");
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_EQ(WorldCensus()["Dan Ford"], 1) << host().ScenarioText();
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Dan Ford")) << host().ScenarioText();
    EXPECT_EQ(WorldCensus()["Dan Ford"], 1) << host().ScenarioText();
}

// Cour1 takes Ann in and sends Zed to Gate1; its second send, of Ann, cannot
// create a carrier (Zed's bears the name) but writes her record: Ann stays
// aboard Cour1 and the file names her. A save at that moment, loaded by a
// crew add-on that keeps nothing of a carrier's figures: Gate1 does not take
// Zed's carrier in as Ann, for at the save the file fitted no carrier.
TEST_F(PeerTest, FileACouriersFailedSendWroteIsNoLoadedCarriersHandOver) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1()));
    ASSERT_TRUE(Dock("Gate1", "Cour1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    host().Step(0.3);
    ASSERT_TRUE(HasPerson(Crew("Cour1"), "Ann Lee"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    ASSERT_TRUE(HasPerson(Crew("Cour1"), "Ann Lee")) << "the second carrier was not created";
    ASSERT_NO_FATAL_FAILURE(LoadScenario(SavedByAPlayersAddon(host().ScenarioText())));
    Settle();
    EXPECT_EQ(WorldCensus()["Ann Lee"], 1) << host().ScenarioText();
    EXPECT_TRUE(VesselsNamed("KoviT").empty());
}

// Hop2 sends Eve to Cour1 and Cour1 sends Zed across, replacing her record;
// the world is saved and loaded by a crew add-on that keeps nothing of a
// carrier's figures. Hop2 hands Eve back and removes the file, Cour1 takes
// its own carrier back with Zed from its record area, and Cour1's next send
// of Zed cannot create its carrier (the old one bears the name) but writes
// the very record the save noted. That file is a new hand-over, not the
// saved one: Hop2 does not take the old carrier in with it.
TEST_F(PeerTest, FileAsSavedSeenGoneAfterALoadIsNoLoadedCarriersHandOverWhenWrittenAgain) {
    const std::string eve = CrewLine("Pax", "Eve Hart", 33, 66, 66);
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + CourierBlock("Hop2", "Lander", 3, eve)));
    ASSERT_TRUE(Dock("Hop2", "Cour1"));
    EXPECT_TRUE(Key("Hop2", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(SavedByAPlayersAddon(host().ScenarioText())));
    host().Step(0.02);
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    for (int i = 0; i < 100; ++i)
        host().Step(0.1);
    Settle();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Eve Hart"}), "")
        << host().ScenarioText();
}

// A transfer file a courier of an earlier run left (its carrier went with
// that run) and a carrier made by hand at Hopper's airlock later: the file
// was met with no carrier in the world, so Hopper does not take the person
// it names in a second time.
TEST_F(PeerTest, FileMetWithNoCarrierIsNoHandOverOfACarrierMadeLater) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Cour1() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Cour2", "Cour1"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    host().Stop();
    ASSERT_TRUE(ReadRecord("config/KovitmpT.cfg").found);
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper()));
    for (int i = 0; i < 50; ++i)
        host().Step(0.1);
    VESSELSTATUS status = {};
    Vessel("Hopper")->GetStatus(status);
    status.status = 0;
    OBJHANDLE made = oapiCreateVessel("KoviTHopper", "Kovi", status);
    ASSERT_TRUE(made);
    Place(made, VECTOR3{0, 1, 2}, "Hopper");
    for (int i = 0; i < 40; ++i)
        host().Step(0.1);
    Settle();
    EXPECT_EQ(LostOrDoubled(kEverybody), "") << host().ScenarioText();
    EXPECT_TRUE(VesselsNamed("KoviT").empty());
}

// Gate1 sends Ann to Hopper, a ship of this project after it in the list,
// and Hopper's scan is not due in the next step; then a courier's send
// replaces Ann's record and other code removes her carrier. Gate1 cannot
// tell by the list whether Hopper took her in, but Hopper's receipts do
// not name her hand-over: Gate1 hands her back.
TEST_F(PeerTest, CarrierToAShipOfThisProjectRemovedBeforeItsScanIsHandedBackByTheReceipts) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    host().Step(0.3); // every scan has just run
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    host().Step(0.05);
    ASSERT_FALSE(Gone("KoviTHopper"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    oapiDeleteVessel(Handle("KoviTHopper"), nullptr);
    EXPECT_EQ(WorldCensus()["Ann Lee"], 1) << host().ScenarioText();
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Ann Lee")) << host().ScenarioText();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford", "Zed Moor"}), "")
        << host().ScenarioText();
}

// When Hopper did take her in, its receipts name her hand-over: Gate1 counts
// her delivered although the courier's record replaced hers in the file.
TEST_F(PeerTest, CarrierTakenInByAShipOfThisProjectBeforeACouriersSendIsDelivered) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    host().Step(0.3);
    ASSERT_TRUE(Gone("KoviTHopper"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Ann Lee")) << host().ScenarioText();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford", "Zed Moor"}), "")
        << host().ScenarioText();
}

// At steps of time acceleration, a receiver that fills up while a carrier
// waits holds no unrelated transfer up for the sender's steps.
TEST_F(PeerTest, LongStepsHoldNoUnrelatedTransfer) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + CourierBlock("Hopper", "Lander", 3, kDan + Seats(6)) +
                                      "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" +
                                      CrewLine("", "Eve Hall", 33, 66, 66) + "END\n" + LanderBlock("Lander2", 2)));
    OBJHANDLE fay = MakeWalker("Kovi_Fay", 30, 70, 70, false, "Hopper");
    Place(fay, VECTOR3{0.2, 1, 2}, "Hopper");
    ASSERT_TRUE(host().SendKey(fay, OAPI_KEY_E, true)); // she takes Hopper's last seat first
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    ASSERT_TRUE(Dock("Gate2", "Lander2"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    host().Step(1667.0);
    EXPECT_TRUE(Gone("Kovi_Fay"));
    EXPECT_TRUE(Key("Gate2", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate2"), "Transfer to docked ship Ok - Eve Hall transfered");
    Settle();
    std::set<std::string> people = {"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford", "Eve Hall", "Fay"};
    for (int i = 0; i < 6; ++i)
        people.insert("Pax" + std::to_string(i));
    EXPECT_EQ(LostOrDoubled(people), "") << host().ScenarioText();
}

} // namespace

namespace {

// A config folder that cannot be written (full or read-only, alike) sends
// nobody out, on foot or across, says so in its own words rather than
// blaming the crew add-on, and leaves no cut exchange file behind.
TEST_F(PeerTest, ConfigFolderThatCannotBeWrittenSendsNobodyOutAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Hopper()));
    if (!SetConfigWritable(false)) GTEST_SKIP() << "this machine cannot make a folder read-only";
    const std::string refusal = "Error, an exchange file of the config folder cannot be written (full, read-only, or "
                                "no file there), nobody left the ship";
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), refusal) << "on foot";
    ASSERT_TRUE(Dock("Gate1", "Hopper"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), refusal) << "across";
    EXPECT_FALSE(FileExists("config/Kovitmp.cfg"));
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    EXPECT_TRUE(VesselsNamed("Kovi").empty());
    EXPECT_EQ(Crew("Gate1").size(), 3u);
    ASSERT_TRUE(SetConfigWritable(true));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Ann Lee"));
}

} // namespace

namespace {

struct Filling {
    double step;
    bool towerFirst; // Gate1 before Cour1 in the vessel list
};

void PrintTo(const Filling& c, std::ostream* out) {
    *out << "steps of " << c.step << " s, " << (c.towerFirst ? "tower first" : "courier first");
}

class PeerFilling : public PeerTest, public ::testing::WithParamInterface<Filling> {};

// A courier takes a carrier in whether it has a seat or not, and a full one
// loses the person. Gate1 sends Ann to Cour1's last seat, and a person on
// foot takes that seat before Cour1's scan meets the carrier: Gate1 sees
// Cour1 publish no free seat at its next look and hands Ann back, whatever
// the step length and the order of the list.
TEST_P(PeerFilling, CourierThatFillsUpWhileACarrierWaitsLosesNobody) {
    const Filling& c = GetParam();
    const std::string cour1 = CourierBlock("Cour1", "Courier", 2, kZed + Seats(6)); // 7 of 8 seats
    ASSERT_NO_FATAL_FAILURE(StartWith(c.towerFirst ? Gate1() + cour1 : cour1 + Gate1()));
    OBJHANDLE dan = MakeWalker("Kovi_Plt-Dan_Ford", 41, 72, 82, false, "Cour1");
    Place(dan, VECTOR3{0.0, 0.5, 2.0}, "Cour1");
    ASSERT_TRUE(Dock("Cour1", "Gate1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    ASSERT_TRUE(host().SendKey(dan, OAPI_KEY_E, true)); // he asks to go in, and is first in the list
    for (int i = 0; i < 40; ++i)
        host().Step(c.step);
    Settle();
    EXPECT_EQ(Crew("Cour1").size(), 8u);
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Ann Lee")) << host().ScenarioText();
    EXPECT_EQ(Hud("Gate1"), "Transfer to Cour1 failed - Ann Lee is back aboard");
    std::set<std::string> people = {"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford"};
    for (int i = 0; i < 6; ++i)
        people.insert("Pax" + std::to_string(i));
    EXPECT_EQ(LostOrDoubled(people), "") << host().ScenarioText();
}

INSTANTIATE_TEST_SUITE_P(Steps, PeerFilling,
                         ::testing::Values(Filling{0.02, true}, Filling{0.1, true}, Filling{0.3, true},
                                           Filling{1.0, true}, Filling{0.1, false}, Filling{0.3, false}));

} // namespace

namespace {

struct Untaken {
    bool addresseeRemoved; // Cour2 removed, else its airlock closed
    double step;
};

void PrintTo(const Untaken& c, std::ostream* out) {
    *out << (c.addresseeRemoved ? "Cour2 removed" : "Cour2 closed") << ", steps of " << c.step << " s";
}

class PeerUntaken : public PeerTest, public ::testing::WithParamInterface<Untaken> {};

// A courier's carrier whose addressee cannot take it in (removed, or its
// airlock closed) is resolved by the first of this project's ships to look
// before the next step: Zed on foot where it stood, and an unrelated
// transfer goes through after that one step, whatever its length.
TEST_P(PeerUntaken, CourierCarrierNobodyCanTakeInHoldsTransfersUpOneStepAtMost) {
    const Untaken& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4) +
                                      CourierBlock("Hop2", "Lander", 1, CrewLine("Pax", "Eve Hart", 33, 66, 66))));
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    ASSERT_TRUE(Dock("Hopper", "Hop2"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    if (c.addresseeRemoved)
        oapiDeleteVessel(Handle("Cour2"), nullptr);
    else
        EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    host().Step(c.step);
    EXPECT_TRUE(Gone("KoviTCour2"));
    EXPECT_EQ(Hud("Gate1"), "Zed Moor was stranded in KoviTCour2 - now on foot where it stood");
    EXPECT_TRUE(Key("Hopper", OAPI_KEY_E));
    EXPECT_EQ(Hud("Hopper"), "Transfer to docked ship Ok - Dan Ford transfered");
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hop2"), "Dan Ford"));
    EXPECT_EQ(VesselsNamed("Kovi_Zed_Moor").size(), 1u) << host().ScenarioText();
    EXPECT_EQ(LostOrDoubled({"Ann Lee", "Bob Stone", "Cara Diaz", "Zed Moor", "Dan Ford", "Eve Hart"}), "")
        << host().ScenarioText();
}

INSTANTIATE_TEST_SUITE_P(Addressees, PeerUntaken,
                         ::testing::Values(Untaken{false, 0.02}, Untaken{false, 1.0}, Untaken{false, 1667.0},
                                           Untaken{true, 0.1}, Untaken{true, 1667.0}));

} // namespace

namespace {

// A courier's carrier nobody can take in, whose person cannot step out on
// foot: another person of the same name stands outside already, and the host
// takes one vessel of a name. The nearest ship of this project with a seat
// takes Zed aboard, and transfers go on.
TEST_F(PeerTest, StrandedPersonWhoseNameIsInUseOnFootComesAboardAndHoldsNothingUp) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Gate1() + Cour1() + Hopper() + CourierBlock("Cour2", "Courier2", 4)));
    MakeWalker("Kovi_Zed_Moor", 22, 60, 60, false, "Cour2"); // a namesake on foot
    ASSERT_TRUE(Dock("Cour1", "Cour2"));
    ASSERT_TRUE(Dock("Hopper", "Gate1"));
    EXPECT_TRUE(Key("Cour1", OAPI_KEY_E));
    EXPECT_TRUE(Key("Cour2", OAPI_KEY_O));
    for (int i = 0; i < 3; ++i)
        host().Step(1.0);
    EXPECT_TRUE(Gone("KoviTCour2")) << host().ScenarioText();
    EXPECT_EQ(Hud("Gate1"), "Zed Moor was stranded in KoviTCour2 - now aboard our ship");
    EXPECT_TRUE(HasPerson(Crew("Gate1"), "Zed Moor"));
    EXPECT_EQ(VesselsNamed("Kovi_Zed_Moor").size(), 1u) << "the namesake alone";
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Ann Lee transfered");
    Settle();
    EXPECT_TRUE(HasPerson(Crew("Hopper"), "Ann Lee"));
    std::map<std::string, int> places = WorldCensus();
    for (const char* person : {"Ann Lee", "Bob Stone", "Cara Diaz", "Dan Ford"})
        EXPECT_EQ(places[person], 1) << person << "\n" << host().ScenarioText();
    EXPECT_EQ(places["Zed Moor"], 2) << "Zed aboard Gate1 and the namesake on foot";
}

} // namespace
