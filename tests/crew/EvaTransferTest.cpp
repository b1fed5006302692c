// People leaving a ship: EVA, transfer to a docked ship and eject, through
// the real tower and Lander modules, and the spawn itself on a crew manager
// of the test's own.
#include "EvaWorld.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace {

// Both expected error texts below are built from this one macro, so a changed address changes the
// two together.
const char* const kAddress = CREW_ADDON_SOURCE;

// Expected when the docked vessel has no "Kovi" child point at all, as the module-less "Probe"
// below. The address ends this text, while in the next one more words follow it.
std::string NoKoviText() {
    return std::string("Error, docked ship do not use Kovi 1.5, ask author to add it See ") + kAddress;
}
// Expected when the host refuses to create the person's vessel; EVA and eject both show this same
// text.
std::string MiscErrorText() { return std::string("Misc error with KOVI See ") + kAddress + " to install it again"; }

// Compares axis by axis without stopping, so one failing call can report up to three wrong
// components.
void ExpectNear(const VECTOR3& seen, const VECTOR3& wanted, double tolerance = 1e-6) {
    EXPECT_NEAR(seen.x, wanted.x, tolerance);
    EXPECT_NEAR(seen.y, wanted.y, tolerance);
    EXPECT_NEAR(seen.z, wanted.z, tolerance);
}

VECTOR3 Minus(const VECTOR3& a, const VECTOR3& b) { return VECTOR3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// A child "Kovi" point by hand: box and published (state, aux, seats).
void AddKoviPoint(OBJHANDLE vessel, const char* id, const float (&box)[6], double state, double seats) {
    // The box comes as min and max for x, then y, then z, and is spread over two vectors: {4, 6,
    // 0, 2, -1, 3} becomes pos (4, 6, 0) and dir (2, -1, 3). So pos is not a place and dir is not
    // a direction. Taking the array by reference makes a box without exactly six numbers a compile
    // error.
    const VECTOR3 pos = {box[0], box[1], box[2]};
    const VECTOR3 dir = {box[3], box[4], box[5]};
    // x holds the airlock state (the cases below use 0 for closed and 1 for open) and z the seats;
    // aux stays 0.
    const VECTOR3 rot = {state, 0, seats};
    // The first false makes this a child point. Parent points are a separate list, the one
    // LastParentId reads.
    oapiGetVesselInterface(vessel)->CreateAttachment(false, pos, dir, rot, id, false);
}

// Returns the id of the newest parent point and puts its position, which a carrier uses for the
// person's figures, into *figures. Without a parent point it returns "" and leaves *figures as it
// was.
std::string LastParentId(OBJHANDLE vessel, VECTOR3* figures) {
    VESSEL* v = oapiGetVesselInterface(vessel);
    DWORD n = v->AttachmentCount(true);
    if (n == 0) return "";
    // n is unsigned, so the test for zero has to come first: 0 - 1 would wrap to a huge index.
    ATTACHMENTHANDLE point = v->GetAttachmentHandle(true, n - 1);
    VECTOR3 dir, rot;
    v->GetAttachmentParams(point, *figures, dir, rot);
    return v->GetAttachmentId(point);
}

// The roster line most tests start from: misc id CPT, name with '_' for the space, then age 35,
// pulse 70 and weight 80. Tests that compare the whole value or the record's figures depend on
// these numbers.
constexpr const char* kJohn = "  KOVICREW CPT-John_Smith-35-70-80\n";

} // namespace

// ---- EVA through the tower's E key ------------------------------------------

struct EvaCase {
    const char* title;
    const char* crewLine;
    // The vessel's name keeps the '_' of the roster line, while the record's name has the space
    // back: "Kovi_CPT-John_Smith" against "Kovi_CPT-John Smith".
    const char* vesselName;
    const char* recordName;
    int recordAge, recordPulse;
    // The name as the HUD shows it, with spaces and without the misc id.
    const char* leftName;
};

// Test listings name a case by its title.
void PrintTo(const EvaCase& c, std::ostream* out) { *out << c.title; }

// Joins the shared EVA fixture with the case table, so each EvaCase runs as a test with a host of
// its own.
class TowerEva : public EvaTest, public ::testing::WithParamInterface<EvaCase> {};

TEST_P(TowerEva, SendsThePersonOutWithTheirRecord) {
    const EvaCase& c = GetParam();
    // An ASSERT inside a helper ends just that helper. This wrapper ends the test too, so nothing
    // below runs against a host that failed to start.
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", c.crewLine)));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), std::string("EVA OK - ") + c.leftName + " left the ship");
    EXPECT_TRUE(Crew("Gate1").empty());

    // The person now exists as a vessel of their own, found under the name made from misc id and
    // roster name.
    OBJHANDLE eva = host().FindVessel(c.vesselName);
    ASSERT_TRUE(eva) << "no vessel " << c.vesselName;
    EXPECT_STREQ(oapiGetVesselInterface(eva)->GetClassNameA(), "Kovi");
    ExchangeRecord seen = ReadRecord("config/Kovitmp.cfg");
    // Has to hold before the fields are compared; ReadRecord hands back a record that was not
    // filled when the file does not have the record's size.
    ASSERT_TRUE(seen.found);
    EXPECT_STREQ(seen.record.name, c.recordName);
    EXPECT_STREQ(seen.record.suitMesh, "Kovi\\KOVi");
    EXPECT_EQ(seen.record.age, c.recordAge);
    EXPECT_EQ(seen.record.pulse, c.recordPulse);
    // The crew line has no setting, so 100 is what the EVA supplies by itself.
    EXPECT_EQ(seen.record.setting, 100);
    EXPECT_EQ(seen.record.weight, 80);
    EXPECT_EQ(seen.record.transferMark, 0);
    EXPECT_EQ(seen.record.ejectFlag, 0);
    // This is the file of a transfer to a docked ship. Nothing is docked here, so the person's
    // data goes to Kovitmp.cfg alone.
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));

    // Beside the tower at its EVA placement, turned as the tower (angles 0).
    ExpectNear(LocalPos(eva, "Gate1"), VECTOR3{0, 2, 0});
    MATRIX3 tower, person;
    Vessel("Gate1")->GetRotationMatrix(tower);
    oapiGetVesselInterface(eva)->GetRotationMatrix(person);
    // The nine elements lie one after the other from m11 on, so both matrices can be walked as
    // plain arrays.
    const double* t = &tower.m11;
    const double* p = &person.m11;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p[i], t[i], 1e-9) << "matrix element " << i;
}

// In the second case an empty misc id leaves the line starting with '-', yet neither expected name
// has that dash: "-John_Smith-35-70-80" gives "Kovi_John_Smith". The titles become part of the
// test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Labels, TowerEva,
                         ::testing::Values(EvaCase{"MiscId", "  KOVICREW CPT-John_Smith-35-70-80\n",
                                                   "Kovi_CPT-John_Smith", "Kovi_CPT-John Smith", 35, 70, "John Smith"},
                                           EvaCase{"NoMiscId", "  KOVICREW -John_Smith-35-70-80\n", "Kovi_John_Smith",
                                                   "Kovi_John Smith", 35, 70, "John Smith"},
                                           // The record carries a person's figures as the roster holds them.
                                           EvaCase{"HighestAgeAndPulse", "  KOVICREW Doc-Old_Man-140-180-80\n",
                                                   "Kovi_Doc-Old_Man", "Kovi_Doc-Old Man", 140, 180, "Old Man"}),
                         [](const ::testing::TestParamInfo<EvaCase>& c) { return std::string(c.param.title); });

// ---- Refusals with a ship docked at the tower's port ----------------------------

TEST_F(EvaTest, DockedShipWithoutSeatsOrCrewLibraryIsRefused) {
    // Eight people fill the Lander, so it has an airlock but no free seat. Probe has no module and
    // so no "Kovi" point. The two ships therefore fail for different reasons and must give
    // different texts.
    std::string full;
    for (int i = 0; i < 8; ++i)
        full += CrewLine("", "Pax" + std::to_string(i), 30, 70, 70);
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2, full) + PlainBlock("Probe", "Plain", 3)));
    struct {
        const char* docked;
        std::string message;
    } cases[] = {{"Lander1", "Error, docked ship is already full transfer failed"}, {"Probe", NoKoviText()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docked);
        ASSERT_TRUE(Dock("Gate1", c.docked));
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        EXPECT_EQ(Hud("Gate1"), c.message);
        EXPECT_EQ(Crew("Gate1").size(), 1u);
        // The three are Gate1, Lander1 and Probe; a fourth would be a carrier that was spawned in
        // spite of the refusal.
        EXPECT_EQ(oapiGetVesselCount(), 3u) << "nothing is spawned";
        EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
        // Frees the tower's port 0 for the next case; otherwise the second Dock would find it
        // taken.
        host().Undock(Handle("Gate1"), 0);
    }
}

TEST_F(EvaTest, DockedShipWithOnlyClosedAirlocksIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + PlainBlock("Shut", "Plain", 2)));
    // Both points offer five seats and differ from a usable one just in their state 0, so the
    // closed airlock is the reason for the refusal. Two of them show that the search going past
    // the first closed point does not end in a transfer.
    const float box[6] = {-1, 1, 0, 2, -1, 1};
    AddKoviPoint(Handle("Shut"), "Kovi", box, 0.0, 5);
    AddKoviPoint(Handle("Shut"), "Kovi", box, 0.0, 5);
    ASSERT_TRUE(Dock("Gate1", "Shut"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Error, docked ship's airlock is closed, unable to transfer");
    EXPECT_EQ(Crew("Gate1").size(), 1u);
    EXPECT_EQ(oapiGetVesselCount(), 2u);
}

TEST_F(EvaTest, CarrierGoesToTheFirstOpenKoviPointOfTheDockedShip) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + PlainBlock("Multi", "Plain", 2)));
    // Each box has a centre of its own, so the carrier's position tells which point was chosen:
    // closed (0, 1, 0), other (11, 1, 1), open (5, 1, 1), later (-5, 1, 1).
    const float closedBox[6] = {-1, 1, 0, 2, -1, 1};
    const float otherBox[6] = {10, 12, 0, 2, 0, 2};
    const float openBox[6] = {4, 6, 0, 2, -1, 3};
    const float laterBox[6] = {-6, -4, 0, 2, 0, 2};
    OBJHANDLE multi = Handle("Multi");
    AddKoviPoint(multi, "Kovx", otherBox, 1.0, 5); // not exactly "Kovi"
    AddKoviPoint(multi, "Kovi", closedBox, 0.0, 5);
    AddKoviPoint(multi, "Kovi", openBox, 1.0, 5);
    AddKoviPoint(multi, "Kovi", laterBox, 1.0, 5);
    ASSERT_TRUE(Dock("Gate1", "Multi"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    OBJHANDLE carrier = host().FindVessel("KoviTMulti");
    ASSERT_TRUE(carrier);
    // The centre of openBox: x (4 + 6) / 2 = 5, y (0 + 2) / 2 = 1, z (-1 + 3) / 2 = 1. The closed
    // point before it is passed over, and the open one after it is not reached.
    ExpectNear(LocalPos(carrier, "Multi"), VECTOR3{5, 1, 1});
}

// ---- Transfers both ways --------------------------------------------------------

TEST_F(EvaTest, TowerTransfersToDockedLanderWhichTakesThePersonIn) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    // Gives the focus a known owner for the last check of this test.
    oapiSetFocusObject(Handle("Gate1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    // The person leaves the sender's roster as soon as the carrier is out, before the Lander has
    // taken them in. Until the scan below they exist just as carrier and file.
    EXPECT_TRUE(Crew("Gate1").empty());

    // A carrier is named "KoviT" plus the name of the ship it is meant for, not after the person
    // inside.
    OBJHANDLE carrier = host().FindVessel("KoviTLander1");
    ASSERT_TRUE(carrier);
    EXPECT_STREQ(oapiGetVesselInterface(carrier)->GetClassNameA(), "Kovi");
    ExpectNear(LocalPos(carrier, "Lander1"), VECTOR3{0, 1.25, 2}); // centre of the Lander's box
    VECTOR3 figures;
    // The carrier brings the figures along in a parent point as well: the position of "K-Ov" is
    // (age, pulse, weight), here (35, 70, 80). The name travels in the file.
    EXPECT_EQ(LastParentId(carrier, &figures), "K-Ov");
    ExpectNear(figures, VECTOR3{35, 70, 80});
    ExchangeRecord seen = ReadRecord("config/KovitmpT.cfg");
    ASSERT_TRUE(seen.found);
    EXPECT_STREQ(seen.record.name, "Kovi_CPT-John Smith");
    EXPECT_EQ(seen.record.age, 35);
    EXPECT_EQ(seen.record.pulse, 70);
    EXPECT_EQ(seen.record.setting, 100);
    EXPECT_EQ(seen.record.weight, 80);
    EXPECT_EQ(seen.record.ejectFlag, 0);

    // Two steps of 0.3 s are enough for the Lander to see the carrier, seat the person and clear
    // both carrier and file away.
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_EQ(Hud("Lander1"), "CPT \"John Smith\" aged 35 was transfered to our ship");
    EXPECT_FALSE(host().FindVessel("KoviTLander1"));
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    EXPECT_EQ(oapiGetFocusObject(), Handle("Gate1")) << "a transfer leaves the focus alone";
}

// A carrier that is still waiting when the scenario is saved keeps its
// person: after the load the receiving ship takes them in. Here the crew
// add-on keeps the carrier's "K-Ov" point itself (KinderCrewAddon); the
// plain one's case is PeerTest.CarrierWithoutItsEntryPointIsResolved.
TEST_F(EvaTest, WaitingCarrierSurvivesSaveAndLoad) {
    // Made before the host starts and alive to the end of the test, so its switch is set for the
    // first run and for the reload.
    KinderCrewAddon kinder;
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    ASSERT_TRUE(host().FindVessel("KoviTLander1"));
    // Saved before any step has run, so the Lander has had no chance yet to take the carrier in.
    std::string saved = host().ScenarioText();
    // Age, pulse and weight must be in the scenario text itself, since the running world is gone
    // after Stop.
    EXPECT_NE(saved.find("KOVI_CARRIES 35 70 80"), std::string::npos);
    host().Stop();

    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_FALSE(host().FindVessel("KoviTLander1"));
}

TEST_F(EvaTest, LanderTransfersToDockedTower) {
    // The reverse direction: the Lander holds the one person and the tower starts empty. The key
    // goes to the sending ship, so Lander1 is the first argument of Dock here.
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1") + LanderBlock("Lander1", 2, CrewLine("Eng", "Ann Lee", 30, 70, 75))));
    ASSERT_TRUE(Dock("Lander1", "Gate1"));
    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Lander1"), "Transfer to docked ship Ok - Ann Lee transfered");
    OBJHANDLE carrier = host().FindVessel("KoviTGate1");
    ASSERT_TRUE(carrier);
    // The carrier waits at (0, 2, 0) in the receiver's frame, not the sender's.
    ExpectNear(LocalPos(carrier, "Gate1"), VECTOR3{0, 2, 0});
    StepScan(2);
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"Eng-Ann_Lee-30-70-75"});
    EXPECT_TRUE(Crew("Lander1").empty());
    EXPECT_EQ(Hud("Gate1"), "Eng \"Ann Lee\" aged 30 was transfered to our ship");
}

// The carrier's name has '_' for every space; the receiver compares it with
// its own name read the same way, so the person arrives.
TEST_F(EvaTest, CarrierToAShipWithASpaceInItsNameArrives) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Alpha 1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Alpha 1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_TRUE(host().FindVessel("KoviTAlpha_1"));
    EXPECT_STREQ(ReadRecord("config/KovitmpT.cfg").record.name, "Kovi_CPT-John Smith");
    StepScan(5);
    EXPECT_FALSE(host().FindVessel("KoviTAlpha_1"));
    EXPECT_EQ(Crew("Alpha 1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_TRUE(Crew("Gate1").empty());
    EXPECT_EQ(Hud("Alpha 1"), "CPT \"John Smith\" aged 35 was transfered to our ship");
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
}

// ---- Eject ------------------------------------------------------------------------

TEST_F(EvaTest, EscEjectsOnFootEvenWhileDocked) {
    // The Lander is docked and has free seats, so E would transfer here. Esc must not: no carrier
    // may appear, and the person gets a vessel of their own.
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_ESCAPE));
    EXPECT_EQ(Hud("Gate1"), "EJECT OK - John Smith was ejected");
    EXPECT_TRUE(Crew("Gate1").empty());
    EXPECT_FALSE(host().FindVessel("KoviTLander1"));
    OBJHANDLE eva = host().FindVessel("Kovi_CPT-John_Smith");
    ASSERT_TRUE(eva);
    ExchangeRecord seen = ReadRecord("config/Kovitmp.cfg");
    ASSERT_TRUE(seen.found);
    // This flag tells an ejected person's record from an EVA's, which has 0 in the same file.
    EXPECT_EQ(seen.record.ejectFlag, 1);
    // An eject starts at the ship's origin, whereas an EVA from the tower starts at (0, 2, 0).
    ExpectNear(LocalPos(eva, "Gate1"), VECTOR3{0, 0, 0});
    // The default eject velocity (0, 2, 0) in the tower's frame.
    VESSELSTATUS tower, person;
    // The person's speed is compared with the tower's, as a landed tower moves along with the
    // turning Moon and its own rvel need not be zero.
    Vessel("Gate1")->GetStatus(tower);
    oapiGetVesselInterface(eva)->GetStatus(person);
    VECTOR3 kick;
    // rvel is given in global axes, so the kick must be turned out of the tower's frame before the
    // two can be compared.
    Vessel("Gate1")->GlobalRot(VECTOR3{0, 2, 0}, kick);
    ExpectNear(Minus(person.rvel, tower.rvel), kick);
    // Status 0 is free flight; the person must not take over the tower's landed state.
    EXPECT_EQ(person.status, 0);

    EXPECT_TRUE(Key("Gate1", OAPI_KEY_ESCAPE));
    EXPECT_EQ(Hud("Gate1"), "Error, no one on board, unable to eject");
}

// ---- Faults mended ----------------------------------------------------------------

TEST_F(EvaTest, RefusedEvaVesselKeepsThePersonAboard) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn)));
    // Holds the very name the EVA would use, so the host has to refuse the second vessel. Its
    // class does not matter, as the name alone is in the way.
    MakeCrewVessel("Kovi_CPT-John_Smith", "Plain", {}, VECTOR3{}, "Gate1"); // the name is taken
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), MiscErrorText());
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    // Eject uses the same vessel name and meets the same refusal. The person must still be on the
    // roster after both attempts.
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_ESCAPE));
    EXPECT_EQ(Hud("Gate1"), MiscErrorText());
    EXPECT_EQ(Crew("Gate1").size(), 1u);
}

// A carrier that has no file waits in the world: the person stays aboard,
// the text says why, and no transfer file is left behind for the other
// carrier to take them in a second time.
TEST_F(EvaTest, RefusedCarrierKeepsThePersonAboardAndLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    OBJHANDLE lone = MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{30, 70, 70}, "Lander1");
    // Put at the centre of the Lander's box, where a real carrier would wait, so the missing file
    // is what keeps it from being taken in.
    Place(lone, VECTOR3{0, 1.25, 2}, "Lander1");
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"),
              "Error, a transfer to Lander1 near Luna Port is still waiting to be taken in, transfer failed");
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    StepScan(2);
    EXPECT_TRUE(Crew("Lander1").empty());
    // Tower, Lander and the lone carrier: the refused transfer added no vessel, and two steps have
    // not removed the waiting one.
    EXPECT_EQ(oapiGetVesselCount(), 3u);
}

TEST_F(EvaTest, ReceivingShipNameMustFitTheCarrierName) {
    const std::string fits(33, 'L'); // "KoviT" + 33 = 38 characters
    // One more makes "KoviT" + 34 = 39 characters, over the limit by one. The other letter keeps
    // the two Landers' names apart.
    const std::string tooLong(34, 'M');
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn + CrewLine("", "Bob", 45, 80, 90)) +
                                      LanderBlock(tooLong, 2) + LanderBlock(fits, 3)));
    ASSERT_TRUE(Dock("Gate1", tooLong));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Error, docked ship's name is too long for a transfer");
    // John and Bob are both still aboard: the name is checked before anyone leaves.
    EXPECT_EQ(Crew("Gate1").size(), 2u);
    EXPECT_EQ(oapiGetVesselCount(), 3u);
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));

    host().Undock(Handle("Gate1"), 0);
    ASSERT_TRUE(Dock("Gate1", fits));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    EXPECT_TRUE(host().FindVessel("KoviT" + fits));
}

TEST_F(EvaTest, SecondTransferWaitsUntilTheFirstIsTakenIn) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn + CrewLine("", "Bob", 45, 80, 90)) + LanderBlock("Lander1", 2)));
    // E sends the first person of the roster, so John goes first and Bob is next.
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"),
              "Error, a transfer to Lander1 near Luna Port is still waiting to be taken in, transfer failed");
    // Bob stays aboard, written with a leading '-' because he has no misc id.
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"-Bob-45-80-90"});
    // The refused second transfer must not overwrite the file, or John would arrive as Bob.
    EXPECT_STREQ(ReadRecord("config/KovitmpT.cfg").record.name, "Kovi_CPT-John Smith");

    // Once the Lander has taken John in, his carrier and file are gone and the same key sends Bob.
    StepScan(2);
    EXPECT_EQ(Crew("Lander1").size(), 1u);
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Bob transfered");
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), (std::vector<std::string>{"CPT-John_Smith-35-70-80", "-Bob-45-80-90"}));
}

TEST_F(EvaTest, LeftoverFileOrLoneCarrierBlocksNoTransfer) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", kJohn + CrewLine("", "Bob", 45, 80, 90)) + LanderBlock("Lander1", 2)));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    // All zero apart from the name, so transferMark is 0 and the file counts as unmarked.
    CrewTransferRecord leftover = {};
    std::strcpy(leftover.name, "Kovi_Old");
    WriteRecord("config/KovitmpT.cfg", leftover);
    // A file no carrier fits and no transfer mark names (another author's
    // ship left it) is stale at once: no sender of this library owns it.
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});

    // A marked one (this library's, of an earlier run) is stale once a step
    // has passed since the watch met it: by then any sender it belonged to
    // has handed its person back.
    leftover.transferMark = 12345;
    WriteRecord("config/KovitmpT.cfg", leftover);
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    // The same file with a mark does hold the transfer up, but just for now: after the single step
    // below the key works again.
    EXPECT_EQ(Hud("Gate1"), "Error, an earlier transfer is still waiting to be taken in, transfer failed");
    StepScan();
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - Bob transfered");
    StepScan(2);
    EXPECT_EQ(Crew("Lander1"), (std::vector<std::string>{"CPT-John_Smith-35-70-80", "-Bob-45-80-90"}));

    // A carrier for no ship, without a file of its own, holds transfers up
    // only until a scan has watched it long enough and removed it.
    ASSERT_TRUE(host().Undock(Handle("Gate1"), 0));
    // By now both people are in the Lander and the tower is empty, so the Lander becomes the
    // sender.
    ASSERT_TRUE(Dock("Lander1", "Gate1"));
    MakeCrewVessel("KoviTNowhere", "Kovi", {"K-Ov"}, VECTOR3{30, 70, 70}, "Gate1");
    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E));
    // The text takes the ship's name from the carrier's own name, "KoviTNowhere" without "KoviT",
    // though no such ship exists.
    EXPECT_EQ(Hud("Lander1"),
              "Error, a transfer to Nowhere near Luna Port is still waiting to be taken in, transfer failed");
    // Nine steps of 0.3 s make 2.7 s, long enough for the watch to give the carrier up.
    StepScan(9);
    EXPECT_TRUE(Gone("KoviTNowhere"));
    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Lander1"), "Transfer to docked ship Ok - John Smith transfered");
}

TEST_F(EvaTest, ExchangeFileThatCannotBeWrittenSendsNobodyOut) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", kJohn) + LanderBlock("Lander1", 2)));
    // A folder in the file's place: opening it for writing fails, and the
    // text says so rather than blaming the crew add-on.
    const std::string kNotWritten = "Error, an exchange file of the config folder cannot be written (full, "
                                    "read-only, or no file there), nobody left the ship";
    // create_directory makes no folder where something of that name is already present, so old
    // files have to go first.
    std::filesystem::remove(Path("config/KovitmpT.cfg"));
    std::filesystem::remove(Path("config/Kovitmp.cfg"));
    ASSERT_TRUE(std::filesystem::create_directory(Path("config/KovitmpT.cfg")));
    ASSERT_TRUE(std::filesystem::create_directory(Path("config/Kovitmp.cfg")));
    ASSERT_TRUE(Dock("Gate1", "Lander1"));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    // Docked, the E key needs KovitmpT.cfg; after the undocking it needs Kovitmp.cfg. So each
    // folder blocks one of the two ways out, and both must give the same text.
    EXPECT_EQ(Hud("Gate1"), kNotWritten);
    host().Undock(Handle("Gate1"), 0);
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    EXPECT_EQ(Hud("Gate1"), kNotWritten);
    EXPECT_EQ(Crew("Gate1").size(), 1u);
    EXPECT_EQ(oapiGetVesselCount(), 2u);
}

// ---- The spawn on a crew manager of the test's own -------------------------------

class OwnCrew : public EvaTest {
  protected:
    // A plain host vessel "Probe" with a crew manager set up like the tower's.
    void StartProbe(const std::string& probeLines, const std::string& otherShips = "") {
        // probeLines go inside the vessel's block, before its END, so each must end with a line
        // break. otherShips follow as blocks of their own.
        ASSERT_NO_FATAL_FAILURE(StartWith("Probe:Plain\n" + probeLines + "END\n" + otherShips));
        ASSERT_EQ(crew.Init(Handle("Probe")), 1);
        // The first argument is the state, 1 for open; then come min and max for x, y and z.
        ASSERT_EQ(crew.DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(crew.SetMaxSeats(100), 1);
    }

    CrewManager crew = {};
};

// The ship moves at (1, 2, 3), so a person who did not take over its velocity would show up in the
// speed comparison. The text ends with a line break so that tests can append AROT and VROT lines.
constexpr const char* kFreeFlight = "  STATUS Orbiting Moon\n  RPOS 0 1738400 0\n  RVEL 1 2 3\n";

TEST_F(OwnCrew, SpawnClampsTheSettingButNeverAPersonsFigures) {
    ASSERT_NO_FATAL_FAILURE(StartProbe(kFreeFlight));
    struct {
        // A setting from 0 to 4000 is kept, and one outside becomes 100: 4001 and -1 both do. Age
        // and pulse go through unchanged, even 121, 141 and -1.
        int age, setting, pulse;
        int32_t recordAge, recordSetting, recordPulse;
    } cases[] = {{0, 0, 0, 0, 0, 0},
                 {140, 4000, 180, 140, 4000, 180},
                 {121, 4001, 141, 121, 100, 141},
                 {-1, -1, -1, -1, 100, -1}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a new name, since the vessels of the earlier ones are still in the world
        // and the host refuses a name twice.
        std::string label = "P" + std::to_string(n++);
        SCOPED_TRACE(label);
        EXPECT_EQ(crew.Link().SpawnCrewVessel(label.c_str(), c.age, c.setting, c.pulse, 80, "Mesh", nullptr, nullptr,
                                              nullptr),
                  kSpawnedEva);
        // Every spawn writes the same file, so it has to be read before the next case.
        ExchangeRecord seen = ReadRecord("config/Kovitmp.cfg");
        EXPECT_EQ(seen.record.age, c.recordAge);
        EXPECT_EQ(seen.record.setting, c.recordSetting);
        EXPECT_EQ(seen.record.pulse, c.recordPulse);
        EXPECT_TRUE(host().FindVessel("Kovi_" + label));
    }
}

TEST_F(OwnCrew, LongSuitMeshIsCutAndEveryRecordTextTerminated) {
    ASSERT_NO_FATAL_FAILURE(StartProbe(kFreeFlight));
    ASSERT_EQ(crew.SetSuitMesh(std::string(60, 'm').c_str()), 1);
    // With "Kovi_Capt-" in front the name has 10 + 25 = 35 characters and fits the record whole;
    // of the two texts just the mesh is cut.
    ASSERT_EQ(crew.AddMember("Abcdefghijklmnopqrstuvwxy", 30, 70, 70, "Capt"), 1); // 25 characters
    EXPECT_EQ(crew.EvaOrTransfer("abcdefghijklmnopqrstuvwxy"), kEvaDone) << "the name in other case";
    ExchangeRecord seen = ReadRecord("config/Kovitmp.cfg");
    ASSERT_TRUE(seen.found);
    // Building the string stops at the terminating zero, so the 38 letters also prove that one
    // follows them.
    EXPECT_EQ(std::string(seen.record.suitMesh), std::string(38, 'm')) << "record texts hold 38 characters";
    EXPECT_STREQ(seen.record.name, "Kovi_Capt-Abcdefghijklmnopqrstuvwxy");
    EXPECT_TRUE(host().FindVessel("Kovi_Capt-Abcdefghijklmnopqrstuvwxy"));
}

TEST_F(OwnCrew, SpinningShipSendsItsPersonOffFaster) {
    // omega = (0.2, -0.1, 1.0) rad/s, given in degrees per second.
    const double d = 180.0 / M_PI;
    ASSERT_NO_FATAL_FAILURE(StartProbe(std::string(kFreeFlight) + "  AROT 10 20 30\n  VROT " + std::to_string(0.2 * d) +
                                       " " + std::to_string(-0.1 * d) + " " + std::to_string(1.0 * d) + "\n"));
    ASSERT_EQ(crew.SetEvaPlacement(VECTOR3{1, 2, 3}, VECTOR3{0, 0, 0}), 1);
    ASSERT_EQ(crew.AddMember("Ann", 30, 70, 70, nullptr), 1);
    EXPECT_EQ(crew.EvaOrTransfer("Ann"), kEvaDone);
    OBJHANDLE eva = host().FindVessel("Kovi_Ann");
    ASSERT_TRUE(eva);
    VESSELSTATUS ship, person;
    Vessel("Probe")->GetStatus(ship);
    oapiGetVesselInterface(eva)->GetStatus(person);
    VECTOR3 wanted;
    // 5 * (0.2 + 0.1) = 1.5 along the ship's own z axis. The -0.1 counts by its size, as otherwise
    // the sum would be 0.5; with the roll of 1.0 it would be 6.5. GlobalRot then turns the vector
    // into global axes, because the ship is tilted by AROT.
    Vessel("Probe")->GlobalRot(VECTOR3{0, 0, 1.5}, wanted); // 5 (|0.2| + |-0.1|); roll adds nothing
    ExpectNear(Minus(person.rvel, ship.rvel), wanted, 1e-4);
    ExpectNear(LocalPos(eva, "Probe"), VECTOR3{1, 2, 3});
}

TEST_F(OwnCrew, EvaRotationTurnsThePersonAfterTheShipsOrientation) {
    // With all angles 0 the ship's matrix is the identity, so the person's matrix shows the EVA
    // rotation alone.
    ASSERT_NO_FATAL_FAILURE(StartProbe(std::string(kFreeFlight) + "  AROT 0 0 0\n"));
    const double q = M_PI / 2;
    // Columns of M0 Rx Ry Rz for M0 = identity: the person's axes in global terms.
    struct {
        // The last case tells the order of the turns. Rz takes x to (0, -1, 0) and Rx takes that
        // to (0, 0, 1), as expected; with Rz after Rx, x would end at (0, -1, 0) instead.
        VECTOR3 angles;
        VECTOR3 xAxis, yAxis;
    } cases[] = {
        {{q, 0, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, q, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, q}, {0, -1, 0}, {1, 0, 0}},
        {{q, 0, q}, {0, 0, 1}, {1, 0, 0}}, // Rx Rz, not Rz Rx
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "Turn" + std::to_string(n++);
        SCOPED_TRACE(name);
        ASSERT_EQ(crew.SetEvaPlacement(VECTOR3{0, 2, 0}, c.angles), 1);
        // The EVA takes the person off the roster, so every turn of the loop adds a new one, with
        // a new name for the new vessel.
        ASSERT_EQ(crew.AddMember(name.c_str(), 30, 70, 70, nullptr), 1);
        ASSERT_EQ(crew.EvaOrTransfer(name.c_str()), kEvaDone);
        VESSEL* person = Vessel("Kovi_" + name);
        ASSERT_TRUE(person);
        VECTOR3 x, y;
        // Turning a unit vector of the person's frame into global axes gives one column of their
        // rotation matrix.
        person->GlobalRot(VECTOR3{1, 0, 0}, x);
        person->GlobalRot(VECTOR3{0, 1, 0}, y);
        ExpectNear(x, c.xAxis, 1e-9);
        ExpectNear(y, c.yAxis, 1e-9);
    }
}

TEST_F(OwnCrew, OwnAirlockClosedRefusesEvenWhileDocked) {
    ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1) + LanderBlock("Lander1", 2)));
    ASSERT_EQ(crew.Init(Handle("Probe")), 1);
    // State 0: this ship's own airlock is closed, while the docked Lander has an open one with
    // free seats.
    ASSERT_EQ(crew.DefineAirlock(0, -2, 2, 0, 4, -2, 2), 1);
    ASSERT_EQ(crew.AddMember("Ann", 30, 70, 70, nullptr), 1);
    ASSERT_TRUE(Dock("Probe", "Lander1"));
    EXPECT_EQ(crew.EvaOrTransfer("Ann"), kEvaAirlockClosed);
    // The closed airlock is reported before the name is looked up, so an unknown name gets the
    // same answer as Ann. Eject with that name says instead that there is no such member.
    EXPECT_EQ(crew.EvaOrTransfer("Nobody"), kEvaAirlockClosed);
    EXPECT_EQ(crew.EjectMember("Nobody"), kEvaNoSuchMember);
    // A name of 40 characters and a null name are turned away before the airlock is looked at, so
    // they get the other result.
    EXPECT_EQ(crew.EvaOrTransfer(std::string(40, 'a').c_str()), kEvaNoSuchMember);
    EXPECT_EQ(crew.EvaOrTransfer(nullptr), kEvaNoSuchMember);
    EXPECT_EQ(crew.GetCrewCount(), 1);
    // Refused attempts must not leave a name behind; it stays empty until somebody has left.
    EXPECT_STREQ(crew.GetLastLeftName(), "");
}
