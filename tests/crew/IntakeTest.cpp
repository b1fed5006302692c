// People coming aboard: the airlock scan and the intake, through the real
// tower and Lander modules, and on a crew manager of the test's own.
#include "EvaWorld.h"

#include <cmath>
#include <cstring>

// A person enters when their vessel stands in a ship's airlock box at the moment that ship scans.
// The tests follow that path: start the host, make a vessel, place it in the ship's frame, let
// enough time pass, then check that the vessel is gone and its identity is in the roster. Up to
// the OwnIntake fixture the ships scan by themselves during StepScan, and results are read from
// saved crew lines and the HUD. From there on the test holds the CrewManager, so stepping the host
// only supplies time, and ProcessIntake or ScanAirlock must be called by hand.
TEST_F(EvaTest, ReturningPersonIsTakenInAndReported) {
    ASSERT_NO_FATAL_FAILURE(StartWith(FreeTowerBlock("Gate1") + LanderBlock("Lander1", 2)));
    // The focus starts on the Lander so that the last check proves the intake moved it to the
    // tower that took the person in.
    oapiSetFocusObject(Handle("Lander1"));
    OBJHANDLE walker = MakeWalker("Kovi_CPT-John_Smith", 35, 70, 80, true, "Gate1");
    Place(walker, VECTOR3{1.5, 0.2, -2}, "Gate1");
    StepScan();
    EXPECT_TRUE(Gone("Kovi_CPT-John_Smith"));
    // The vessel name supplies the identity: "Kovi_" is dropped, the text before the dash becomes
    // the misc id and the rest the name. The saved line keeps the underscore that the HUD shows as
    // a space.
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
    EXPECT_EQ(Hud("Gate1"), "CPT \"John Smith\" aged 35 entered into our ship");
    EXPECT_EQ(oapiGetFocusObject(), Handle("Gate1"));
}

TEST_F(EvaTest, ReportNamesTheFirstMemberOfThatName) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", CrewLine("Capt", "John", 50, 70, 80))));
    Place(MakeWalker("Kovi_John", 35, 70, 80, true, "Gate1"), VECTOR3{0, 1, 0}, "Gate1");
    StepScan();
    EXPECT_EQ(Crew("Gate1"), (std::vector<std::string>{"Capt-John-50-70-80", "-John-35-70-80"}));
    // The report looks the person up by name alone, from the front of the roster. The John who
    // just entered is 35 and has no misc id, yet the text describes the Capt John of 50 who was
    // aboard before him.
    EXPECT_EQ(Hud("Gate1"), "Capt \"John\" aged 50 entered into our ship");
}

TEST_F(EvaTest, ReportUsesTheNameAsTheRosterStoredIt) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1")));
    Place(MakeWalker("Kovi_Cpt-Eve_O'Lee", 35, 70, 80, true, "Gate1"), VECTOR3{0, 1, 0}, "Gate1");
    StepScan();
    // The roster stores the apostrophe as an underscore, and the HUD turns underscores into
    // spaces, so O'Lee is saved as O_Lee and reported as O Lee.
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"Cpt-Eve_O_Lee-35-70-80"});
    EXPECT_EQ(Hud("Gate1"), "Cpt \"Eve O Lee\" aged 35 entered into our ship");
}

TEST_F(EvaTest, PersonWithoutMiscIdIsReportedWithALeadingSpace) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1")));
    Place(MakeWalker("Kovi_John", 35, 70, 80, true, "Gate1"), VECTOR3{0, 1, 0}, "Gate1");
    StepScan();
    // The space between misc id and name is written even when the misc id is empty, so the text
    // begins with it.
    EXPECT_EQ(Hud("Gate1"), " \"John\" aged 35 entered into our ship");
}

TEST_F(EvaTest, PersonSentOutByTheTowerComesBackWhenAskingToGoIn) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "  KOVICREW CPT-John_Smith-35-70-80\n")));
    EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
    // Three scans come due while the person stands in the box. Without the "K-Ov" point, which the
    // person's own E key adds below, none of them may take the person back.
    StepScan(3);
    EXPECT_FALSE(Gone("Kovi_CPT-John_Smith")) << "inside the box but not asking to go in";
    EXPECT_TRUE(Key("Kovi_CPT-John_Smith", OAPI_KEY_E));
    StepScan();
    EXPECT_TRUE(Gone("Kovi_CPT-John_Smith"));
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"CPT-John_Smith-35-70-80"});
}

TEST_F(EvaTest, ScanRunsOnlyOnceMoreThanAQuarterSecondHasGathered) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1")));
    OBJHANDLE first = MakeWalker("Kovi_First", 30, 70, 70, true, "Gate1");
    Place(first, VECTOR3{0, 1, 0}, "Gate1");
    int steps = 0;
    // The phase of the tower's timer is unknown here, so the loop steps until the first person
    // vanishes; that moment fixes the timer at 0 for the second half. The limit of 10 steps ends
    // the loop if no scan comes.
    while (!Gone("Kovi_First") && steps < 10) {
        host().Step(0.125);
        ++steps;
    }
    ASSERT_TRUE(Gone("Kovi_First")) << "the tower's first scan comes within its first second";
    // That scan restarted the timer at 0: 0.125 and 0.25 are not enough, 0.375 is.
    Place(MakeWalker("Kovi_Second", 30, 70, 70, true, "Gate1"), VECTOR3{0, 1, 0}, "Gate1");
    // Eighths of a second are exact in binary, so the two steps add up to exactly 0.25 and test
    // the limit itself, with no rounding to either side.
    host().Step(0.125);
    host().Step(0.125);
    EXPECT_FALSE(Gone("Kovi_Second"));
    host().Step(0.125);
    EXPECT_TRUE(Gone("Kovi_Second"));
}

TEST_F(EvaTest, BoxFacesAreInsideAndACentimetreBeyondIsNot) {
    ASSERT_NO_FATAL_FAILURE(StartWith(FreeTowerBlock("Gate1")));
    struct {
        VECTOR3 local;
        bool inside;
    } cases[] = {
        {{1.5, 0.2, -2}, true}, {{0, 4.01, 0}, false}, {{-2, 1, 0}, true},     {{2, 1, 0}, true},
        {{0, 0, 0}, true},      {{0, 4, 0}, true},     {{0, 1, -2}, true},     {{0, 1, 2}, true},
        {{-2.01, 1, 0}, false}, {{2.01, 1, 0}, false}, {{0, -0.01, 0}, false}, {{0, 1, -2.01}, false},
        {{0, 1, 2.01}, false},  {{2, 4, 2}, true},
    };
    // The counter gives each person a vessel name of their own, so Gone() cannot answer for an
    // earlier case.
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "Kovi_P" + std::to_string(n++);
        SCOPED_TRACE(name);
        OBJHANDLE walker = MakeWalker(name, 30, 70, 70, true, "Gate1");
        Place(walker, c.local, "Gate1");
        StepScan();
        EXPECT_EQ(Gone(name), c.inside);
        // A person taken in has lost their vessel, which leaves the handle stale, so the test
        // deletes only those still outside. That also keeps them out of the scans of later cases.
        if (!Gone(name)) oapiDeleteVessel(walker, nullptr);
    }
}

// Landed and turned towers all over the bodies: their positions come from
// global ones a body's radius out, and a face still holds within a
// micrometre (in a still world: nobody falls between the placing and the scan).
TEST_F(EvaTest, BoxFacesHoldForLandedTurnedTowersAnywhere) {
    // The spots cover both signs of longitude and latitude, a point near a pole, one near the 180
    // degree meridian and headings off the axes. The first two towers stand only 0.003 degrees of
    // longitude apart.
    struct Spot {
        const char* body;
        double lng, lat, heading;
    } places[] = {{"Moon", 10, 20, 0},       {"Moon", 10.003, 20, 37.5}, {"Moon", -170, -85, 33},
                  {"Moon", 135, 60, 271.5},  {"Moon", 179.9, 0.1, 359},  {"Earth", 0, 0, 90},
                  {"Earth", -45.5, 45, 180}, {"Earth", 100, -30, 123.4}};
    std::string ships;
    for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
        const Spot& p = places[i];
        // std::to_string writes six decimals, enough to carry these angles into the block
        // unchanged.
        ships += "Gate" + std::to_string(i) + ":KoviBase\n  STATUS Landed " + p.body + "\n  POS " +
                 std::to_string(p.lng) + " " + std::to_string(p.lat) + "\n  HEADING " + std::to_string(p.heading) +
                 "\nEND\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartWith(ships, StillWorld()));
    // The last case pins the tolerance from above: the corner (-2, 4, 2) is inside, but the same
    // corner moved out by two micrometres in z must stay outside.
    const struct {
        VECTOR3 local;
        bool inside;
    } cases[] = {{{1.5, 0.2, -2}, true}, {{-2, 4, 2}, true},     {{2, 0, -2}, true},
                 {{-2, 0, 2}, true},     {{0, 4.01, 0}, false},  {{2.01, 1, 0}, false},
                 {{0, -0.01, 0}, false}, {{0, 1, -2.01}, false}, {{-2, 4, 2.000002}, false}};
    // The count runs on across the towers, so the 8 places with 9 cases each give 72 different
    // names, Kovi_P0 to Kovi_P71.
    int n = 0;
    for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
        for (const auto& c : cases) {
            std::string name = "Kovi_P" + std::to_string(n++);
            SCOPED_TRACE(name + " at Gate" + std::to_string(i));
            OBJHANDLE walker = MakeWalker(name, 30, 70, 70, true, "Gate" + std::to_string(i));
            Place(walker, c.local, "Gate" + std::to_string(i));
            StepScan();
            EXPECT_EQ(Gone(name), c.inside);
            if (!Gone(name)) oapiDeleteVessel(walker, nullptr);
        }
    }
}

TEST_F(EvaTest, OnlyAKoviClassWithKOvAsItsLastOfTwoParentPointsIsTakenIn) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1") + TowerBlock("Gate2")));
    // Another tower in the box (no parent points), whose own box leaves out the point used below.
    Place(Handle("Gate2"), VECTOR3{1.9, 3.9, 1.9}, "Gate1");
    // Each refused case breaks one condition. A lone "K-Ov" is not enough, "K-Ov" must come last,
    // and the class prefix and the id are compared with case, the id in full. The last case shows
    // that more than two points are allowed.
    struct {
        const char* className;
        std::vector<std::string> ids;
        bool taken;
    } cases[] = {
        {"KoviX", {"K-Ov"}, false},
        {"KoviX", {"K-Ov", "Seat"}, false},
        {"KoviX", {"Seat", "K-Ov"}, true},
        {"KOVIx", {"Seat", "K-Ov"}, false},
        {"KoviX", {"Seat", "K-Ovx"}, false},
        {"KoviX", {"Seat", "k-Ov"}, false},
        {"KoviX", {"Seat", "Seat", "K-Ov"}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "Kovi_C" + std::to_string(n++);
        SCOPED_TRACE(name);
        OBJHANDLE made = MakeCrewVessel(name, c.className, c.ids, VECTOR3{30, 70, 70}, "Gate1");
        Place(made, VECTOR3{0, 1, 0}, "Gate1");
        StepScan();
        EXPECT_EQ(Gone(name), c.taken);
        if (!Gone(name)) oapiDeleteVessel(made, nullptr);
    }
    // Two of the seven cases are taken, Kovi_C2 and Kovi_C6, so two members are expected.
    EXPECT_EQ(Crew("Gate1").size(), 2u);
    EXPECT_FALSE(Gone("Gate2"));
}

// A carrier waiting for another ship, earlier in the host's list, holds up
// nobody: the person behind it comes in at the first scan.
TEST_F(EvaTest, CarrierForAnotherShipHoldsUpNoIntake) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1") + LanderBlock("Lander1", 2)));
    // A carrier's name is "KoviT" plus the name of the ship it is meant for, so Gate1 has to pass
    // over this one. It is made before Ann to come ahead of her in the list.
    MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{30, 70, 70}, "Gate1");
    Place(MakeWalker("Kovi_Ann", 30, 70, 70, true, "Gate1"), VECTOR3{0, 1, 0}, "Gate1");
    StepScan();
    EXPECT_TRUE(Gone("Kovi_Ann"));
    EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"-Ann-30-70-70"});
}

// ---- Faults mended --------------------------------------------------------------

TEST_F(EvaTest, FullShipLeavesThePersonOutsideUntilASeatIsFree) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2, Seats(8))));
    Place(MakeWalker("Kovi_Ann", 30, 70, 70, true, "Lander1"), VECTOR3{0, 1, 2}, "Lander1");
    StepScan(3);
    EXPECT_FALSE(Gone("Kovi_Ann"));
    EXPECT_EQ(Crew("Lander1").size(), 8u);
    // A full ship refuses silently: three scans with Ann in the box leave no message on the HUD.
    EXPECT_EQ(Hud("Lander1"), "");

    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E)); // Pax0 steps out beside the ship
    StepScan();
    EXPECT_TRUE(Gone("Kovi_Ann"));
    // Pax0 is outside without asking to go in, so the freed seat goes to Ann, who joins at the end
    // of the roster.
    EXPECT_FALSE(Gone("Kovi_Pax0"));
    EXPECT_EQ(Crew("Lander1").back(), "-Ann-30-70-70");
}

TEST_F(EvaTest, FullShipLeavesTheCarrierAndItsFileWaiting) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2, Seats(8))));
    WriteRecord("config/KovitmpT.cfg", Record("Kovi_Doc-Zed", 40, 60, 90));
    // The raw bytes are kept to show that scans by a full ship neither consume nor rewrite the
    // file.
    const std::string before = ReadFile("config/KovitmpT.cfg");
    OBJHANDLE carrier = MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{40, 60, 90}, "Lander1");
    Place(carrier, VECTOR3{0, 1.25, 2}, "Lander1");
    StepScan(3);
    EXPECT_FALSE(Gone("KoviTLander1"));
    EXPECT_EQ(ReadFile("config/KovitmpT.cfg"), before);

    EXPECT_TRUE(Key("Lander1", OAPI_KEY_E));
    StepScan();
    EXPECT_TRUE(Gone("KoviTLander1"));
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    // The name comes from the record, since the carrier's own name tells only the destination.
    // Vessel and file are both gone once the person is aboard.
    EXPECT_EQ(Crew("Lander1").back(), "Doc-Zed-40-60-90");
}

TEST_F(EvaTest, CarrierWhoseFileCannotBeReadWholeIsNotTakenIn) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2)));
    OBJHANDLE carrier = MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{40, 60, 90}, "Lander1");
    Place(carrier, VECTOR3{0, 1.25, 2}, "Lander1");
    // A whole record is 104 bytes, so 50 bytes cannot be one. The carrier must then stay outside
    // and its file must remain.
    WriteFile("config/KovitmpT.cfg", std::string(50, 'x')); // short
    StepScan(2);
    EXPECT_FALSE(Gone("KoviTLander1"));
    EXPECT_TRUE(Crew("Lander1").empty());
    EXPECT_TRUE(FileExists("config/KovitmpT.cfg")) << "a file that is not this carrier's is left alone";

    // Without its file it still stands aside: a person behind it in the list comes in.
    Place(MakeWalker("Kovi_Ann", 30, 70, 70, true, "Lander1"), VECTOR3{0, 1, 2}, "Lander1");
    StepScan();
    EXPECT_TRUE(Gone("Kovi_Ann"));
    EXPECT_FALSE(Gone("KoviTLander1"));
    EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{"-Ann-30-70-70"});
}

TEST_F(EvaTest, NamesFromRecordsAndVesselNamesAreCutToTheirFields) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2)));
    CrewTransferRecord record = Record("", 40, 60, 90);
    // After the prefix, 35 letters fill the name field to its last byte, so the reader has to stop
    // at the field's size. The roster keeps 25 of them, and with no dash in the text the misc id
    // is empty.
    std::memset(record.name, 'A', sizeof record.name); // no terminator in its 40 bytes
    std::memcpy(record.name, "Kovi_", 5);
    std::memset(record.suitMesh, 'm', sizeof record.suitMesh);
    WriteRecord("config/KovitmpT.cfg", record);
    Place(MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{40, 60, 90}, "Lander1"), VECTOR3{0, 1.25, 2},
          "Lander1");
    StepScan();
    EXPECT_TRUE(Gone("KoviTLander1"));
    ASSERT_EQ(Crew("Lander1").size(), 1u);
    EXPECT_EQ(Crew("Lander1")[0], "-" + std::string(25, 'A') + "-40-60-90");

    // The same cut applies to a name that comes from the vessel itself: of 60 letters 25 are kept,
    // while the misc id before the dash survives whole.
    const std::string longName = "Kovi_Ab-" + std::string(60, 'B');
    Place(MakeCrewVessel(longName, "KoviX", {"Seat", "K-Ov"}, VECTOR3{30, 70, 70}, "Lander1"), VECTOR3{0, 1, 2},
          "Lander1");
    StepScan();
    EXPECT_TRUE(Gone(longName));
    ASSERT_EQ(Crew("Lander1").size(), 2u);
    EXPECT_EQ(Crew("Lander1")[1], "Ab-" + std::string(25, 'B') + "-30-70-70");
}

// ---- The scan on a crew manager of the test's own --------------------------------

class OwnIntake : public EvaTest {
  protected:
    // Starts the host with one plain vessel and ties the test's manager to it, with an airlock box
    // of x -2 to 2, y 0 to 4 and z -2 to 2. Init comes first because the manager needs its vessel.
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartProbe(int airlockState = 1) {
        ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1)));
        ASSERT_EQ(crew.Init(Handle("Probe")), 1);
        ASSERT_EQ(crew.DefineAirlock(airlockState, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(crew.SetMaxSeats(100), 1);
        host().Step(0.3); // every call of the test's own scan is due from now on
    }

    // Each test gets a fresh manager with its fixture. It is usable only after Init, which needs a
    // running host to supply the vessel handle.
    CrewManager crew = {};
};

TEST_F(OwnIntake, QuarterSecondExactlyIsNotEnough) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    Place(MakeWalker("Kovi_Ann", 30, 70, 70, true, "Probe"), VECTOR3{0, 1, 0}, "Probe");
    AirlockLink& link = crew.Link();
    // A scan call adds the length of the current step to the timer and goes ahead only above 0.25.
    // Here 0.125 + 0.125 gives exactly 0.25, which is refused and kept; the next call reaches
    // 0.3125, scans and restarts the timer at 0.
    link.scanTimer = 0.125;
    host().Step(0.125);
    EXPECT_EQ(link.ScanAirlock(), kScanNothing);
    EXPECT_EQ(link.scanTimer, 0.25);
    host().Step(0.0625);
    EXPECT_EQ(link.ScanAirlock(), kScanCrewEntered);
    EXPECT_EQ(link.scanTimer, 0.0);
    EXPECT_EQ(link.GetKeptVessel(), Handle("Kovi_Ann")) << "mode 0 keeps the vessel";
    EXPECT_EQ(link.DeleteKeptVessel(), 1);
    EXPECT_TRUE(Gone("Kovi_Ann"));
    // The kept vessel is forgotten once deleted, so a second call has nothing to delete and
    // returns -1.
    EXPECT_EQ(link.DeleteKeptVessel(), -1);
}

TEST_F(OwnIntake, ClosedAirlockTakesNobodyIn) {
    ASSERT_NO_FATAL_FAILURE(StartProbe(0));
    Place(MakeWalker("Kovi_Ann", 30, 70, 70, true, "Probe"), VECTOR3{0, 1, 0}, "Probe");
    EXPECT_EQ(crew.ProcessIntake(), kIntakeNothing);
    EXPECT_EQ(crew.Link().ScanAirlock(), kScanNothing);
    EXPECT_FALSE(Gone("Kovi_Ann"));
    EXPECT_EQ(crew.count, 0);
}

TEST_F(OwnIntake, ScanThatDeletesTheVesselStillBringsThePersonAboard) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    // In this mode the vessel is already deleted when the person is added to the roster, so name
    // and figures have to come from what the scan copied beforehand.
    ASSERT_EQ(crew.Link().SetDeleteOnEntry(1), 1);
    Place(MakeWalker("Kovi_CPT-Ann", 30, 70, 70, true, "Probe"), VECTOR3{0, 1, 0}, "Probe");
    EXPECT_EQ(crew.ProcessIntake(), kIntakeEntered);
    EXPECT_TRUE(Gone("Kovi_CPT-Ann"));
    EXPECT_EQ(crew.GetCrewCount(), 1);
    EXPECT_STREQ(crew.GetNameBySlot(0), "Ann");
    EXPECT_STREQ(crew.GetMiscIdBySlot(0), "CPT");
    EXPECT_STREQ(crew.GetLastEnteredName(), "Ann");
}

// Every returning crew vessel looked at leaves its data in the entered
// fields, also one outside the box, until a later one overwrites them.
TEST_F(OwnIntake, EnteredFieldsHoldTheLastPersonLookedAt) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    AirlockLink& link = crew.Link();
    // Ann is outside the box in x and Bob in y, so nobody enters. Bob was made later and is looked
    // at last, hence his data remains, with the underscore after "Kovi" turned into a space.
    Place(MakeWalker("Kovi_A-Ann_Lee", 31, 71, 72, true, "Probe"), VECTOR3{10, 1, 0}, "Probe");
    Place(MakeWalker("Kovi_B-Bob", 41, 81, 82, true, "Probe"), VECTOR3{0, 20, 0}, "Probe");
    EXPECT_EQ(link.ScanAirlock(), kScanNothing);
    EXPECT_STREQ(link.enteredName, "Kovi B-Bob");
    EXPECT_EQ(link.GetEnteredAge(), 41);
    EXPECT_EQ(link.GetEnteredPulse(), 81);
    EXPECT_EQ(link.GetEnteredWeight(), 82);
}

// A "K-Ov" figure that is not a number reads as -1, as the other attachment figures do.
TEST_F(OwnIntake, FigureThatIsNotANumberReadsAsMinusOne) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    const double nan = std::nan("");
    // The point carries age, pulse and weight as x, y and z. Converting NaN to an int is undefined
    // in C++, so each figure needs its own check; the valid pulse of 70 still comes through beside
    // the two bad ones.
    OBJHANDLE made = MakeCrewVessel("Kovi_Ann", "KoviX", {"Seat", "K-Ov"}, VECTOR3{nan, 70, nan}, "Probe");
    Place(made, VECTOR3{0, 1, 0}, "Probe");
    AirlockLink& link = crew.Link();
    EXPECT_EQ(link.ScanAirlock(), kScanCrewEntered);
    EXPECT_EQ(link.GetEnteredAge(), -1);
    EXPECT_EQ(link.GetEnteredPulse(), 70);
    EXPECT_EQ(link.GetEnteredWeight(), -1);
}

TEST_F(OwnIntake, EnteredNameIsCutToTheDestinationAndTerminated) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    AirlockLink& link = crew.Link();
    // The label starts after the five characters of "Kovi ", and shorter text gives an empty
    // label. The size includes the terminator, so size 4 leaves "CPT" and size 1 leaves nothing.
    struct {
        const char* entered;
        int size;
        const char* label;
    } cases[] = {
        {"Kovi CPT-Ann", 40, "CPT-Ann"}, {"Kovi", 40, ""}, {"Kovi CPT-Ann", 4, "CPT"},
        {"Kovi CPT-Ann", 1, ""},         {"", 40, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        std::strcpy(link.enteredName, c.entered);
        char label[40];
        // Filling the buffer with 'z' makes a missing terminator show up in the comparison.
        std::memset(label, 'z', sizeof label);
        link.GetEnteredName(label, c.size);
        EXPECT_STREQ(label, c.label);
    }
    std::memset(link.enteredName, 'N', sizeof link.enteredName - 1);
    link.enteredName[sizeof link.enteredName - 1] = '\0';
    char label[40] = {0};
    link.GetEnteredName(label, sizeof label);
    // The label has room for 39 characters, so the limit of 32 is the function's own and not the
    // destination's.
    EXPECT_EQ(std::string(label), std::string(32, 'N')) << "at most 32 characters";
}

// Ships that scan in the same host step share what the step's first scan
// read; a person one of them takes in is gone for the next, and a person
// moved into a box after that first scan is still found.
TEST_F(OwnIntake, ShipsScanningInOneStepEachTakeWhoStandsInTheirBox) {
    ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1) + PlainBlock("Other", "Plain", 2)));
    CrewManager second = {};
    for (CrewManager* manager : {&crew, &second}) {
        ASSERT_EQ(manager->Init(Handle(manager == &crew ? "Probe" : "Other")), 1);
        ASSERT_EQ(manager->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(manager->SetMaxSeats(100), 1);
    }
    Place(MakeWalker("Kovi_Both", 30, 70, 70, true, "Probe"), VECTOR3{0, 1, 0}, "Probe");
    Place(Handle("Other"), VECTOR3{0, 0, 1}, "Probe"); // the walker stands in both boxes
    OBJHANDLE late = MakeWalker("Kovi_Late", 40, 70, 70, true, "Other");
    Place(late, VECTOR3{0, 1, 9}, "Other");
    host().Step(0.3);
    ASSERT_EQ(crew.ProcessIntake(), kIntakeEntered);
    EXPECT_EQ(second.ProcessIntake(), kIntakeNothing) << "taken by the first ship";
    Place(late, VECTOR3{0, 1, 0}, "Other"); // moved within the step
    // The call just made restarted this timer. Setting it to 1.0 makes a second scan due within
    // the same host step.
    second.Link().scanTimer = 1.0;
    ASSERT_EQ(second.ProcessIntake(), kIntakeEntered);
    EXPECT_STREQ(crew.GetLastEnteredName(), "Both");
    EXPECT_STREQ(second.GetLastEnteredName(), "Late");
    EXPECT_TRUE(Gone("Kovi_Both"));
    EXPECT_TRUE(Gone("Kovi_Late"));
}

// A person whose figures changed within the step after another ship read the
// vessels: the ship that takes the person in comes in with the figures as
// they are now.
TEST_F(OwnIntake, PersonChangedWithinTheStepIsTakenAsItNowIs) {
    ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1) + PlainBlock("Other", "Plain", 2)));
    CrewManager second = {};
    for (CrewManager* manager : {&crew, &second}) {
        ASSERT_EQ(manager->Init(Handle(manager == &crew ? "Probe" : "Other")), 1);
        ASSERT_EQ(manager->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(manager->SetMaxSeats(100), 1);
    }
    OBJHANDLE walker = MakeWalker("Kovi_Ann", 30, 70, 70, true, "Other");
    Place(walker, VECTOR3{0, 1, 0}, "Other");
    host().Step(0.3);
    // The walker is not in this ship's box. The call matters because it reads the walker's
    // figures, age 30 among them, before they change.
    ASSERT_EQ(crew.ProcessIntake(), kIntakeNothing); // reads the step's vessels
    VESSEL* person = oapiGetVesselInterface(walker);
    const VECTOR3 zero = {0, 0, 0};
    // The figures travel as the position of the second parent point, index 1, so this turns age 30
    // into 44 and weight 70 into 72 without moving the vessel.
    person->SetAttachmentParams(person->GetAttachmentHandle(true, 1), VECTOR3{44, 71, 72}, zero, zero);
    ASSERT_EQ(second.ProcessIntake(), kIntakeEntered);
    EXPECT_EQ(second.Link().enteredAge, 44);
    EXPECT_EQ(second.Link().enteredWeight, 72);
}

// Where the clock is so far on that a step no longer moves it, a ship that
// scans again still sees what moved since its last scan.
TEST_F(OwnIntake, StepsThatNoLongerMoveTheClockStillSeeWhoMoved) {
    ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1) + PlainBlock("Other", "Plain", 2)));
    CrewManager second = {};
    for (CrewManager* manager : {&crew, &second}) {
        ASSERT_EQ(manager->Init(Handle(manager == &crew ? "Probe" : "Other")), 1);
        ASSERT_EQ(manager->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(manager->SetMaxSeats(100), 1);
    }
    OBJHANDLE walker = MakeWalker("Kovi_Eve", 33, 71, 64, true, "Probe");
    Place(walker, VECTOR3{0, 1, 40}, "Probe");
    // Near 1e17 neighbouring doubles are 16 apart, so adding a step of 1.0 rounds back to the same
    // time. An unchanged clock therefore does not prove that the vessels read earlier are still
    // current.
    host().Step(1e17);
    const double now = oapiGetSimTime();
    for (int step = 0; step < 2; ++step) {
        host().Step(1.0);
        ASSERT_EQ(oapiGetSimTime(), now);
        EXPECT_EQ(crew.ProcessIntake(), kIntakeNothing);
        EXPECT_EQ(second.ProcessIntake(), kIntakeNothing);
    }
    Place(walker, VECTOR3{0, 1, 0}, "Probe"); // between steps, by the host
    host().Step(1.0);
    // The order is reversed on purpose. The second ship also made the last scan before the move,
    // so its scanning again is the sign of a new step; if the old reading were kept, the first
    // ship would still find the walker at z = 40.
    EXPECT_EQ(second.ProcessIntake(), kIntakeNothing);
    EXPECT_EQ(crew.ProcessIntake(), kIntakeEntered);
    EXPECT_TRUE(Gone("Kovi_Eve"));
}

// The same where the ship that comes first in a step did not scan in the
// last one: its airlock was closed while the other ship scanned.
TEST_F(OwnIntake, ShipWhoseAirlockWasClosedSeesWhoMovedWhereTheClockStandsStill) {
    ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1) + PlainBlock("Other", "Plain", 2)));
    CrewManager second = {};
    for (CrewManager* manager : {&crew, &second}) {
        ASSERT_EQ(manager->Init(Handle(manager == &crew ? "Probe" : "Other")), 1);
        ASSERT_EQ(manager->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(manager->SetMaxSeats(100), 1);
    }
    OBJHANDLE walker = MakeWalker("Kovi_Eve", 33, 71, 64, true, "Probe");
    Place(walker, VECTOR3{0, 1, 40}, "Probe");
    host().Step(1e17);
    // With its door shut the first ship makes no scan, so the readings in the loop come from the
    // other one. When it opens, it has no earlier scan of its own to show that a new step has
    // begun.
    ASSERT_EQ(crew.SetAirlockDoor(0), 1);
    for (int step = 0; step < 2; ++step) {
        host().Step(1.0);
        EXPECT_EQ(crew.ProcessIntake(), kIntakeNothing);
        EXPECT_EQ(second.ProcessIntake(), kIntakeNothing);
    }
    Place(walker, VECTOR3{0, 1, 0}, "Probe");
    ASSERT_EQ(crew.SetAirlockDoor(1), 1);
    // Makes the first call after the opening due, whatever the timer did while the airlock was
    // closed.
    crew.Link().scanTimer = 1.0;
    host().Step(1.0);
    EXPECT_EQ(crew.ProcessIntake(), kIntakeEntered);
    EXPECT_TRUE(Gone("Kovi_Eve"));
}

// A crowd around the box: the first of those inside, in the host's list
// order, is taken in, however many stand near.
TEST_F(OwnIntake, CrowdAroundTheBoxGivesTheFirstInsideInListOrder) {
    // A handful and a large crowd must give the same answer, so a lookup that treats many vessels
    // differently is held to the same order.
    for (int crowd : {3, 80}) {
        SCOPED_TRACE(crowd);
        ASSERT_NO_FATAL_FAILURE(StartProbe());
        for (int i = 0; i < crowd; ++i)
            Place(MakeWalker("Kovi_Near" + std::to_string(i), 30, 70, 70, true, "Probe"),
                  VECTOR3{6.0 * std::cos(i * 0.3), 1, 6.0 * std::sin(i * 0.3)}, "Probe");
        // The ring has a radius of 6 and the box reaches less than 3 from its axis, so only these
        // two are inside. First stands off centre and Second in the middle: choosing the nearest
        // instead of the earliest would pick the wrong one.
        Place(MakeWalker("Kovi_First", 31, 70, 70, true, "Probe"), VECTOR3{1, 1, 1}, "Probe");
        Place(MakeWalker("Kovi_Second", 32, 70, 70, true, "Probe"), VECTOR3{0, 1, 0}, "Probe");
        ASSERT_EQ(crew.ProcessIntake(), kIntakeEntered);
        EXPECT_STREQ(crew.GetLastEnteredName(), "First");
        EXPECT_FALSE(Gone("Kovi_Second"));
        host().Stop();
        // The manager still refers to a vessel of the stopped host, so it is cleared before
        // StartProbe ties it to the next one.
        crew = CrewManager{};
    }
}
