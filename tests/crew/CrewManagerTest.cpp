// The crew manager and its airlock link, driven directly over plain host vessels.
#include "CrewWorld.h"
#include "crew/CrewConsole.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares component by component with non-fatal checks, so a wrong vector reports each component
// that differs. The failure carries this helper's line, not the caller's.
void ExpectVector(const VECTOR3& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

// Each test gets a new fixture and so a new manager, but nextLinkIndex and the link records live
// outside both. The tests that expect record 0 first depend on the base set-up leaving that
// counter at 0.
class CrewManagerTest : public CrewTest {
  protected:
    void SetUp() override {
        CrewTest::SetUp();
        // A fatal failure inside a helper leaves just that helper. The wrapper makes SetUp stop as
        // well, so no ship is created in a host that did not start.
        ASSERT_NO_FATAL_FAILURE(StartWith());
        ship = CreatePlain("Ship1");
        ASSERT_NE(ship, nullptr);
    }
    // A ready manager with the tower's configuration.
    CrewManager& Tower() {
        // Tests built on this count on an open airlock and 100 seats: with nobody aboard the
        // "Kovi" point reads rot 1, 0, 100, and each person added lowers the last figure by one.
        SetUpLikeTower(*crew, ship);
        return *crew;
    }

    OBJHANDLE ship = nullptr;
    std::unique_ptr<CrewManager> crew = std::make_unique<CrewManager>();
};

TEST_F(CrewManagerTest, InitRefusesANullHandleWithoutTakingARecord) {
    EXPECT_EQ(crew->Init(nullptr), -1);
    EXPECT_EQ(nextLinkIndex, 0);
    EXPECT_EQ(crew->state, 0);
    // The same manager may try again after a refusal. It gets record 0 and the counter moves to 1;
    // had the null handle used up a record, the index here would be 1.
    EXPECT_EQ(crew->Init(ship), 1);
    EXPECT_EQ(crew->linkIndex, 0);
    EXPECT_EQ(nextLinkIndex, 1);
}

TEST_F(CrewManagerTest, InitSetsTheDefaults) {
    ASSERT_EQ(crew->Init(ship), 1);
    EXPECT_EQ(crew->state, 1);
    EXPECT_EQ(crew->count, 0);
    EXPECT_EQ(crew->maxSeats, 8);
    EXPECT_EQ(crew->scenarioLineCount, -1);
    EXPECT_EQ(crew->weightUpdatesMass, 1);
    EXPECT_EQ(crew->airlockOpen, 1);
    EXPECT_EQ(crew->crewRecordSetting, 100);
    EXPECT_STREQ(crew->suitMesh, "Kovi\\KOVi");
    ExpectVector(crew->evaPosition, 0, 0, 3);
    ExpectVector(crew->ejectVelocity, 0, 2, 0);
    EXPECT_EQ(crew->vesselHandle, ship);
    const AirlockLink& link = crew->Link();
    EXPECT_EQ(link.vesselHandle, ship);
    EXPECT_EQ(link.vessel, oapiGetVesselInterface(ship));
    EXPECT_EQ(link.deleteOnEntry, 1);
    EXPECT_EQ(link.enteredWeight, 60);
    EXPECT_EQ(link.auxValue, 1000);
    // The link starts with its own figure of 1000, apart from the manager's limit of 8.
    // DefineAirlock on the manager brings the two together: the point then shows 8 free seats.
    EXPECT_EQ(link.freeSeats, 1000);
    // The starting phase of the scan is held to a range, not to a value, so code that waits for a
    // first scan must allow for any start from 0 to 1.
    EXPECT_GE(link.scanTimer, 0.0);
    EXPECT_LE(link.scanTimer, 1.0);
    EXPECT_FALSE(ReadKoviPoint(ship).found) << "Init publishes nothing";
}

// The refusal value depends on the call: 0 from the calls that change the roster or the set-up, -1
// from the numeric getters and the door, and an empty text from the text getters by slot.
TEST_F(CrewManagerTest, BeforeTheAirlockIsDefinedEveryRosterOperationRefuses) {
    ASSERT_EQ(crew->Init(ship), 1);
    EXPECT_EQ(crew->GetCrewCount(), 0);
    EXPECT_STREQ(crew->GetNameBySlot(0), "");
    EXPECT_STREQ(crew->GetMiscIdBySlot(0), "");
    EXPECT_EQ(crew->GetAgeBySlot(0), -1);
    EXPECT_EQ(crew->GetAgeByName("Ann"), -1);
    // A null pointer here, not an empty text: a ready manager answers "" for a name it does not
    // find, so a caller has to test for null before reading the result.
    EXPECT_EQ(crew->GetMiscIdByName("Ann"), nullptr);
    EXPECT_EQ(crew->AddMember("Ann", 30, 70, 75, "Capt"), 0);
    EXPECT_EQ(crew->RemoveMember("Ann"), 0);
    EXPECT_EQ(crew->SetMaxSeats(10), 0);
    EXPECT_EQ(crew->SetEvaPlacement(VECTOR3{}, VECTOR3{}), 0);
    EXPECT_EQ(crew->SetAirlockDoor(0), -1);
    EXPECT_EQ(crew->GetPulseBySlot(0), -1);
    EXPECT_EQ(crew->count, 0);
}

TEST_F(CrewManagerTest, DefineAirlockNeedsASuccessfulInit) {
    EXPECT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 0);
    EXPECT_EQ(crew->state, 0);
    // A failed Init leaves state at 0, so DefineAirlock refuses just as it does with no Init at
    // all, and no point appears on the ship.
    EXPECT_EQ(crew->Init(nullptr), -1);
    EXPECT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 0);
    EXPECT_FALSE(ReadKoviPoint(ship).found);
}

TEST_F(CrewManagerTest, TheTowerSetUpPublishesItsAirlockAndSeats) {
    ASSERT_EQ(crew->Init(ship), 1);
    ASSERT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
    PublishedLink defined = ReadKoviPoint(ship);
    ASSERT_TRUE(defined.found);
    // The rot vector of the point carries three figures: the airlock state (1, open), the
    // auxiliary value (still the default 1000) and the free seats (the default limit of 8).
    ExpectVector(defined.rot, 1, 1000, 8);
    EXPECT_EQ(crew->state, 3);
    EXPECT_EQ(crew->Link().deleteOnEntry, 0);

    ASSERT_EQ(crew->SetEvaPlacement(VECTOR3{0, 2, 0}, VECTOR3{0, 0, 0}), 1);
    ASSERT_EQ(crew->SetMaxSeats(100), 1);
    PublishedLink ready = ReadKoviPoint(ship);
    // The six bounds are spread over two vectors in argument order: -2, 2, 0 (x min, x max, y min)
    // go into pos and 4, -2, 2 (y max, z min, z max) into dir. A reader of the point must unpack
    // them the same way.
    ExpectVector(ready.pos, -2, 2, 0);
    ExpectVector(ready.dir, 4, -2, 2);
    ExpectVector(ready.rot, 1, 0, 100);
    VESSEL* v = Vessel("Ship1");
    // Three calls have published by now, yet there is one "Kovi" point, updated in place at child
    // index 0. Other tests here fetch it by that index, so the order of creation matters to them.
    EXPECT_EQ(v->AttachmentCount(false), 2u) << "the point is created once, and the receipt point after it";
    EXPECT_STREQ(v->GetAttachmentId(v->GetAttachmentHandle(false, 0)), "Kovi");
    EXPECT_EQ(v->AttachmentCount(true), 0u);
}

TEST_F(CrewManagerTest, ASecondDefineAirlockPublishesTheSeatsLeft) {
    Tower();
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, nullptr), 1);
    ASSERT_EQ(crew->AddMember("Ben", 30, 70, 75, nullptr), 1);
    // Defining again on a ready manager is allowed: it replaces the box and takes the door state
    // from the first argument, here 0 for closed, while the roster stays.
    ASSERT_EQ(crew->DefineAirlock(0, -1, 1, 0, 2, -1, 1), 1);
    ExpectVector(ReadKoviPoint(ship).rot, 0, 0, 98); // not the whole seat limit with people aboard
    EXPECT_EQ(crew->airlockOpen, 0);
}

TEST_F(CrewManagerTest, AirlockShapeRefusals) {
    ASSERT_EQ(crew->Init(ship), 1);
    // The link is called directly here, past the manager's own checks. Its refusals are -1, where
    // the manager's DefineAirlock answers 0.
    AirlockLink& link = crew->Link();
    struct Case {
        const char* what;
        int state;
        float box[6];
    };
    const Case bad[] = {
        {"x max below min", 1, {2, -2, 0, 4, -2, 2}}, {"y max below min", 1, {-2, 2, 4, 0, -2, 2}},
        {"z max below min", 1, {-2, 2, 0, 4, 2, -2}}, {"state 2", 2, {-2, 2, 0, 4, -2, 2}},
        {"state -1", -1, {-2, 2, 0, 4, -2, 2}},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(link.DefineAirlockShape(c.state, c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]), -1)
            << c.what;
        // A refused shape must leave the link undefined. The rows share one link, and the
        // SetDeleteOnEntry refusal after the loop also depends on it.
        EXPECT_EQ(link.airlockDefined, 0) << c.what;
    }
    EXPECT_EQ(link.SetDeleteOnEntry(1), -1) << "before the airlock is defined";
    EXPECT_EQ(link.DefineAirlockShape(0, 1, 1, 2, 2, 3, 3), 1) << "equal bounds pass";
    PublishedLink flat = ReadKoviPoint(ship);
    ExpectVector(flat.pos, 1, 1, 2);
    ExpectVector(flat.dir, 2, 3, 3);
    // Both 1000s are the link's own defaults: the manager's limit of 8 is not passed on when the
    // link is defined without going through the manager.
    ExpectVector(flat.rot, 0, 1000, 1000);
}

TEST_F(CrewManagerTest, AirlockStatePublishesOnlyAChange) {
    Tower();
    AirlockLink& link = crew->Link();
    VESSEL* v = Vessel("Ship1");
    ATTACHMENTHANDLE point = v->GetAttachmentHandle(false, 0);
    // A marker that only a publication overwrites.
    v->SetAttachmentParams(point, VECTOR3{9, 9, 9}, VECTOR3{9, 9, 9}, VECTOR3{9, 9, 9});
    // Setting the state it already has counts as success but writes nothing, so the 9, 9, 9 marker
    // survives. A refused state returns -1 and leaves the stored one alone.
    EXPECT_EQ(link.SetAirlockState(1), 1);
    ExpectVector(ReadKoviPoint(ship).rot, 9, 9, 9);
    EXPECT_EQ(link.SetAirlockState(2), -1);
    EXPECT_EQ(link.airlockState, 1);
    EXPECT_EQ(crew->SetAirlockDoor(0), 1);
    EXPECT_EQ(crew->airlockOpen, 0);
    // A real change writes the whole vector from the link's stored values: the marker's 9s in the
    // other two figures give way to 0 and 100 as well.
    ExpectVector(ReadKoviPoint(ship).rot, 0, 0, 100);
    EXPECT_EQ(crew->GetAirlockDoor(), 0);
}

TEST_F(CrewManagerTest, AddMemberClampsItsNumbers) {
    struct Case {
        int age, pulse, weight;
        int storedAge, storedPulse, storedWeight;
    };
    // The stored ranges are age 1 to 140, pulse 1 to 180 and weight 5 to 300. Out-of-range input
    // is moved to the nearest bound and the person still comes aboard; the last row shows that the
    // upper bounds themselves pass unchanged.
    const Case cases[] = {
        {0, 70, 75, 1, 70, 75},     {-3, 70, 75, 1, 70, 75}, {200, 70, 75, 140, 70, 75}, {30, -5, 75, 30, 1, 75},
        {30, 250, 75, 30, 180, 75}, {30, 70, 2, 30, 70, 5},  {30, 70, 500, 30, 70, 300}, {140, 180, 300, 140, 180, 300},
    };
    Tower();
    double mass = oapiGetEmptyMass(ship);
    double total = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(crew->AddMember("Ann", c.age, c.pulse, c.weight, "Capt"), 1);
        // A new person takes the slot after the last one, so count - 1 is the one just added. The
        // rows reuse the name "Ann", which a lookup by name could not tell apart.
        int slot = crew->count - 1;
        EXPECT_EQ(crew->GetAgeBySlot(slot), c.storedAge) << "age " << c.age;
        EXPECT_EQ(crew->GetPulseBySlot(slot), c.storedPulse) << "pulse " << c.pulse;
        EXPECT_EQ(crew->GetWeightBySlot(slot), c.storedWeight) << "weight " << c.weight;
        // The sum uses the stored weight, not the one asked for. Five people of 75 make 375, and
        // the row asking for 2 adds 5, giving 380; roster total and ship mass must both follow
        // that figure.
        total += c.storedWeight;
        EXPECT_DOUBLE_EQ(crew->totalWeight, total);
        EXPECT_NEAR(oapiGetEmptyMass(ship), mass + total, 1e-9);
    }
}

TEST_F(CrewManagerTest, AddMemberCutsAndSanitisesItsTexts) {
    struct Case {
        const char* name;
        const char* miscId;
        const char* storedName;
        const char* storedMiscId;
    };
    // Names are cut to 25 characters and misc ids to 4. Sanitising works on bytes: an accented
    // letter of two UTF-8 bytes turns into two spaces, which is why "J  r  me 2" has double gaps.
    const Case cases[] = {
        {"O'Brien-Smith", "Capt", "O Brien Smith", "Capt"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "Capt", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Capt"},
        {"Ann Lee", "Captain", "Ann Lee", "Capt"},
        {"Ann Lee", nullptr, "Ann Lee", ""},
        {"J\xC3\xA9r\xC3\xB4me_2", "", "J  r  me 2", ""},
        // A misc id is kept as a crew line reads it back and as an EVA vessel's
        // name can hold it: control characters, spaces and ':' become '_', a '-' ends it.
        {"Eve Lee", "\nEND", "Eve Lee", "_END"},
        {"Eve Lee", " END", "Eve Lee", "_END"},
        {"Eve Lee", "\t\r\v\f", "Eve Lee", "____"},
        {"Eve Lee", "C:p", "Eve Lee", "C_p"},
        {"Eve Lee", "C\x7fpt", "Eve Lee", "C_pt"},
        {"Ann", "A-B", "Ann", "A"},
        {"Ann", "-AB", "Ann", ""},
        {"", "Pax", " ", "Pax"}, // a crew line without a name would not load
    };
    Tower();
    for (const Case& c : cases) {
        ASSERT_EQ(crew->AddMember(c.name, 30, 70, 75, c.miscId), 1) << c.name;
        int slot = crew->count - 1;
        EXPECT_STREQ(crew->GetNameBySlot(slot), c.storedName);
        EXPECT_STREQ(crew->GetMiscIdBySlot(slot), c.storedMiscId);
    }
    // A null name is refused, unlike the empty one in the table, which is stored as a single
    // space.
    EXPECT_EQ(crew->AddMember(nullptr, 30, 70, 75, "Capt"), 0);
}

TEST_F(CrewManagerTest, SanitizeCrewNameKeepsOnlyLettersAndDigits) {
    // The text is changed in place, so it has to be a writable array. Each unwanted byte becomes
    // one space and the length stays: the five bytes between '9' and 'z' give five spaces.
    char text[] = "a-Z 9\t'\x7F\x80\xFFz";
    SanitizeCrewName(text);
    EXPECT_STREQ(text, "a Z 9     z");
    SanitizeCrewName(nullptr);
}

TEST_F(CrewManagerTest, AFullRosterRefusesWithoutPublishing) {
    ASSERT_EQ(crew->Init(ship), 1);
    ASSERT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
    ASSERT_EQ(crew->SetMaxSeats(2), 1);
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, nullptr), 1);
    ASSERT_EQ(crew->AddMember("Ben", 30, 70, 75, nullptr), 1);
    ExpectVector(ReadKoviPoint(ship).rot, 1, 0, 0);
    VESSEL* v = Vessel("Ship1");
    // Overwrites the published figures with a marker, so that a refused AddMember that published
    // anyway would show, even if it wrote the same 1, 0, 0 again.
    v->SetAttachmentParams(v->GetAttachmentHandle(false, 0), VECTOR3{}, VECTOR3{}, VECTOR3{9, 9, 9});
    EXPECT_EQ(crew->AddMember("Tom", 30, 70, 75, nullptr), 0);
    EXPECT_EQ(crew->count, 2);
    ExpectVector(ReadKoviPoint(ship).rot, 9, 9, 9);
}

TEST_F(CrewManagerTest, RemoveMemberMovesTheLastIntoTheGap) {
    Tower();
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 60, nullptr), 1);
    ASSERT_EQ(crew->AddMember("Ben", 31, 71, 70, nullptr), 1);
    ASSERT_EQ(crew->AddMember("Tom", 32, 72, 80, nullptr), 1);
    // Taken with all three aboard, so the removal below must lower it by exactly Ann's 60; the
    // roster total goes from 210 to 150.
    double mass = oapiGetEmptyMass(ship);
    ExpectVector(ReadKoviPoint(ship).rot, 1, 0, 97);

    EXPECT_EQ(crew->RemoveMember("ann"), 1);
    ASSERT_EQ(crew->GetCrewCount(), 2);
    // Tom moves from slot 2 into Ann's slot 0 while Ben stays in slot 1. Slot numbers are
    // therefore not stable across a removal, and a caller that holds one must look it up again.
    EXPECT_STREQ(crew->GetNameBySlot(0), "Tom");
    EXPECT_EQ(crew->GetAgeBySlot(0), 32);
    EXPECT_STREQ(crew->GetNameBySlot(1), "Ben");
    EXPECT_DOUBLE_EQ(crew->totalWeight, 150);
    EXPECT_NEAR(oapiGetEmptyMass(ship), mass - 60, 1e-9);
    ExpectVector(ReadKoviPoint(ship).rot, 1, 0, 98);

    EXPECT_EQ(crew->RemoveMember("BEN"), 1) << "the last entry";
    EXPECT_EQ(crew->RemoveMember("Ben"), 0);
    EXPECT_EQ(crew->RemoveMember(nullptr), 0);
    EXPECT_STREQ(crew->GetNameBySlot(0), "Tom");
    EXPECT_EQ(crew->GetCrewCount(), 1);
}

TEST_F(CrewManagerTest, NameRulesOfTheLookups) {
    Tower();
    const std::string longest(39, 'a');
    const std::string tooLong(40, 'a');
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, "Capt"), 1);
    ASSERT_EQ(crew->AddMember("ann", 40, 80, 85, "Pax"), 1);
    // Lookups ignore case, and duplicate names are allowed aboard. With "Ann" in slot 0 and "ann"
    // in slot 1, any spelling finds the lower slot, so the second person can be reached by slot
    // but not by name.
    EXPECT_EQ(crew->GetAgeByName("ANN"), 30) << "the first match wins";
    EXPECT_STREQ(crew->GetMiscIdByName("aNN"), "Capt");
    EXPECT_EQ(crew->GetPulseByName("Ann"), 70);
    EXPECT_EQ(crew->GetWeightByName("Ann"), 75);
    EXPECT_STREQ(crew->GetMiscIdByName("Bob"), "");
    EXPECT_EQ(crew->GetMiscIdByName(nullptr), nullptr);
    EXPECT_EQ(crew->GetAgeByName(longest.c_str()), -1);
    // A name of 40 characters and a null pointer take the same refusals: -1 from the getters and
    // the pulse setter, 0 from RemoveMember.
    for (const char* name : {tooLong.c_str(), static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(crew->GetAgeByName(name), -1);
        EXPECT_EQ(crew->GetPulseByName(name), -1);
        EXPECT_EQ(crew->GetWeightByName(name), -1);
        EXPECT_EQ(crew->SetPulseByName(name, 60), -1);
        EXPECT_EQ(crew->RemoveMember(name), 0);
    }
    EXPECT_STREQ(crew->GetMiscIdByName(tooLong.c_str()), "");
    EXPECT_EQ(crew->SetPulseByName("ann", 200), 1);
    // The setter's ceiling is 130, lower than the 180 that AddMember accepts: 200 is stored as
    // 130. The lower bound is 1 in both.
    EXPECT_EQ(crew->GetPulseBySlot(0), 130);
    EXPECT_EQ(crew->SetPulseBySlot(1, -4), 1);
    EXPECT_EQ(crew->GetPulseBySlot(1), 1);
    // With two people aboard, slot 2 is the first one past the end; the setter refuses it rather
    // than clamping the index.
    EXPECT_EQ(crew->SetPulseBySlot(2, 60), -1);
    EXPECT_EQ(crew->GetAgeBySlot(-1), -1);
    EXPECT_STREQ(crew->GetNameBySlot(2), "");
}

TEST_F(CrewManagerTest, SetMaxSeatsRange) {
    Tower();
    EXPECT_EQ(crew->SetMaxSeats(0), 0);
    EXPECT_EQ(crew->SetMaxSeats(101), 0);
    EXPECT_EQ(crew->maxSeats, 100);
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, nullptr), 1);
    ASSERT_EQ(crew->AddMember("Ben", 30, 70, 75, nullptr), 1);
    EXPECT_EQ(crew->SetMaxSeats(1), 0) << "below the people aboard";
    EXPECT_EQ(crew->maxSeats, 100);
    ExpectVector(ReadKoviPoint(ship).rot, 1, 0, 98);
    // A limit equal to the number aboard is allowed and publishes 0 free seats; one below it would
    // make the free seats negative.
    EXPECT_EQ(crew->SetMaxSeats(2), 1);
    ExpectVector(ReadKoviPoint(ship).rot, 1, 0, 0);
}

TEST_F(CrewManagerTest, PlainStoresOfTheLibrary) {
    Tower();
    EXPECT_EQ(crew->SetTransferDock(3), 1);
    EXPECT_EQ(crew->Link().dockPort, 3);
    EXPECT_EQ(crew->SetCrewRecordSetting(-7), 1);
    EXPECT_EQ(crew->crewRecordSetting, -7);
    EXPECT_EQ(crew->SetSuitMesh(nullptr), 0);
    const std::string mesh(200, 'm');
    EXPECT_EQ(crew->SetSuitMesh(mesh.c_str()), 1);
    EXPECT_EQ(std::strlen(crew->suitMesh), 150u);
    EXPECT_EQ(crew->SetEjectPlacement(VECTOR3{1, 2, 3}, VECTOR3{4, 5, 6}, VECTOR3{7, 8, 9}), 1);
    ExpectVector(crew->ejectVelocity, 7, 8, 9);
    EXPECT_EQ(crew->SetWeightUpdatesMass(0), 1);
    double mass = oapiGetEmptyMass(ship);
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, nullptr), 1);
    EXPECT_DOUBLE_EQ(oapiGetEmptyMass(ship), mass) << "weights no longer follow into the mass";
    // Ann's 75 never went into the ship's mass. Turning the setting on now would leave the mass
    // out of step with the roster total, so it can change only while nobody is aboard.
    EXPECT_EQ(crew->SetWeightUpdatesMass(1), 0) << "refused with people aboard";
    EXPECT_STREQ(crew->GetLastEvaVesselName(), "");
    EXPECT_EQ(crew->FindLastEvaVessel(), nullptr);
    // The name is written straight into the field in place of a real EVA. The lookup needs no more
    // than a live vessel of that name.
    std::snprintf(crew->lastEvaVesselName, sizeof crew->lastEvaVesselName, "%s", "Ship1");
    EXPECT_EQ(crew->FindLastEvaVessel(), ship);
}

TEST_F(CrewManagerTest, DockedShipSeatQuery) {
    Tower();
    AirlockLink& link = crew->Link();
    EXPECT_EQ(link.GetDockedFreeSeats(0), -1) << "nothing docked";
    EXPECT_EQ(link.GetDockedFreeSeats(5), -1) << "no such port";

    OBJHANDLE other = CreatePlain("Other");
    VESSEL* v = Vessel("Other");
    std::string error;
    ASSERT_TRUE(host().Dock(ship, 0, other, 0, &error)) << error;
    EXPECT_EQ(link.GetDockedFreeSeats(0), -1) << "no child points";
    // Four near misses, each failing one condition: a parent point with the right id, a child id
    // in lower case, a longer id and a shorter one. Their figures differ from the expected
    // answers, so a loose match would show.
    v->CreateAttachment(true, VECTOR3{}, VECTOR3{}, VECTOR3{0, 0, 7}, "Kovi");
    v->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, 4, 5}, "kovi");
    v->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, 4, 6}, "Kovi1");
    v->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, 4, 6}, "Kov");
    EXPECT_EQ(link.GetDockedFreeSeats(0), -1) << "no child point with exactly \"Kovi\"";
    EXPECT_EQ(link.GetDockedAuxValue(0), -1);
    // The figures are cut toward zero, not rounded: 3.9 seats read as 3 and -2.7 as -2. The second
    // "Kovi" point, with 8 and 8, shows that the first match is used.
    v->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, -2.7, 3.9}, "Kovi");
    v->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, 8, 8}, "Kovi");
    EXPECT_EQ(link.GetDockedFreeSeats(0), 3);
    EXPECT_EQ(link.GetDockedAuxValue(0), -2);

    ASSERT_TRUE(host().Undock(ship, 0));
    EXPECT_EQ(link.GetDockedFreeSeats(0), -1);
}

TEST_F(CrewManagerTest, DockedQueriesNeedTheOwnAttachment) {
    ASSERT_EQ(crew->Init(ship), 1);
    OBJHANDLE other = CreatePlain("Other");
    Vessel("Other")->CreateAttachment(false, VECTOR3{}, VECTOR3{}, VECTOR3{1, 0, 4}, "Kovi");
    std::string error;
    ASSERT_TRUE(host().Dock(ship, 0, other, 0, &error)) << error;
    // The other ship does publish 4 seats, but the query also needs a "Kovi" point on the asking
    // ship. Once DefineAirlock has created it, the same query answers 4.
    EXPECT_EQ(crew->Link().GetDockedFreeSeats(0), -1);
    EXPECT_EQ(crew->Link().SetFreeSeats(4), -1);
    EXPECT_EQ(crew->Link().freeSeats, 1000) << "not stored without the attachment";
    ASSERT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
    EXPECT_EQ(crew->Link().GetDockedFreeSeats(0), 4);
}

// ---- Link record hand-out ---------------------------------------------------

class LinkRecordTest : public CrewTest {
  protected:
    void SetUp() override {
        CrewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWith());
        // The bound is inclusive on purpose: one ship and one manager more than there are link
        // records, so that the last manager meets a full table.
        for (int i = 0; i <= kAirlockLinkCount; ++i) {
            vessels.push_back(CreatePlain("Ship" + std::to_string(i)));
            ASSERT_NE(vessels.back(), nullptr);
        }
        managers.resize(kAirlockLinkCount + 1);
    }
    std::vector<OBJHANDLE> vessels;
    std::vector<CrewManager> managers;
};

TEST_F(LinkRecordTest, RecordsAreHandedOutInOrderUpToTheLast) {
    for (int i = 0; i < kAirlockLinkCount; ++i) {
        ASSERT_EQ(managers[i].Init(vessels[i]), 1) << i;
        EXPECT_EQ(managers[i].linkIndex, i);
        // The counter stops at the last index: after record 98 is given out it is 99, and after
        // record 99 it is still 99. Its value alone does not tell whether the last record is free.
        EXPECT_EQ(nextLinkIndex, i < kAirlockLinkCount - 1 ? i + 1 : kAirlockLinkCount - 1);
    }
    EXPECT_EQ(managers[99].linkIndex, 99);
    EXPECT_EQ(nextLinkIndex, 99);
}

TEST_F(LinkRecordTest, WithEveryRecordLiveAFurtherInitIsRefused) {
    for (int i = 0; i < kAirlockLinkCount; ++i)
        SetUpLikeTower(managers[i], vessels[i]);
    CrewManager& late = managers[kAirlockLinkCount];
    EXPECT_EQ(late.Init(vessels[kAirlockLinkCount]), kInitNoFreeLink);
    // The refused manager stays at state 0, which is what makes the DefineAirlock and AddMember
    // calls after it refuse instead of writing into a record that belongs to another ship.
    EXPECT_EQ(late.state, 0);
    EXPECT_EQ(late.DefineAirlock(1, -2, 2, 0, 4, -2, 2), 0);
    EXPECT_EQ(late.AddMember("Ann", 30, 70, 75, nullptr), 0);
    EXPECT_EQ(nextLinkIndex, 99);
    // The E key says why, not the crew add-on's "install it again".
    char message[kCrewMessageSize] = {0};
    int32_t slot = 0;
    EXPECT_EQ(HandleCrewKey(late, message, slot, OAPI_KEY_E, true, "Late", 100), 1);
    EXPECT_STREQ(message, "Error, all 100 crew links of this module are in use, unable to move crew");
    // The holder of record 99 keeps it untouched.
    const AirlockLink& last = AirlockLinkTable[99];
    EXPECT_EQ(last.vesselHandle, vessels[99]);
    EXPECT_EQ(last.freeSeats, 100);
    ASSERT_EQ(managers[99].AddMember("Ann", 30, 70, 75, nullptr), 1);
    EXPECT_DOUBLE_EQ(ReadKoviPoint(vessels[99]).rot.z, 99);
}

TEST_F(LinkRecordTest, TheRecordOfADeletedVesselIsReused) {
    for (int i = 0; i < kAirlockLinkCount; ++i)
        SetUpLikeTower(managers[i], vessels[i]);
    // Nothing is called on manager 42 here. Its record becomes available because the vessel it
    // names no longer exists, and the next Init finds it although the counter stays at 99.
    ASSERT_TRUE(oapiDeleteVessel(vessels[42], nullptr));
    CrewManager& late = managers[kAirlockLinkCount];
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(late, vessels[kAirlockLinkCount]));
    EXPECT_EQ(late.linkIndex, 42);
    EXPECT_EQ(nextLinkIndex, 99);
    EXPECT_EQ(AirlockLinkTable[42].vesselHandle, vessels[kAirlockLinkCount]);
    ExpectVector(ReadKoviPoint(vessels[kAirlockLinkCount]).rot, 1, 0, 100);
    EXPECT_EQ(AirlockLinkTable[99].vesselHandle, vessels[99]);
    EXPECT_EQ(AirlockLinkTable[98].vesselHandle, vessels[98]);
}

TEST_F(LinkRecordTest, ARecordWhoseInitFailedStaysFree) {
    for (int i = 0; i < kAirlockLinkCount; ++i)
        SetUpLikeTower(managers[i], vessels[i]);
    ASSERT_TRUE(oapiDeleteVessel(vessels[42], nullptr));
    CrewManager& late = managers[kAirlockLinkCount];
    RemoveModule("modules/Kovi.dll");
    // Record 42 is the one that can be given out. Had the failed attempt claimed it, the retry
    // below would find the table full.
    EXPECT_EQ(late.Init(vessels[kAirlockLinkCount]), kCrewAddonAbsent);
    RestoreCrewAddon();
    EXPECT_EQ(late.Init(vessels[kAirlockLinkCount]), 1) << "no record was consumed";
    EXPECT_EQ(late.linkIndex, 42);
}

// ---- The crew add-on ------------------------------------------------------------

class CrewAddonTest : public CrewTest {};

TEST_F(CrewAddonTest, AFailedInitOfAReadyManagerKeepsItsRecord) {
    ASSERT_NO_FATAL_FAILURE(StartWith());
    OBJHANDLE first = CreatePlain("Ship1");
    OBJHANDLE second = CreatePlain("Ship2");
    auto crew = std::make_unique<CrewManager>();
    auto other = std::make_unique<CrewManager>();
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*crew, first));
    RemoveModule("modules/Kovi.dll");
    // A second Init on a ready manager fails, yet must not undo the first: the manager keeps
    // record 0 and goes on working. If that record were released, the other manager could be given
    // it and both would publish from the same one.
    EXPECT_EQ(crew->Init(first), kCrewAddonAbsent);
    EXPECT_EQ(crew->linkIndex, 0);
    RestoreCrewAddon();
    ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*other, second));
    EXPECT_EQ(other->linkIndex, 1);
    ASSERT_EQ(crew->AddMember("Ann", 30, 70, 75, nullptr), 1);
    EXPECT_DOUBLE_EQ(ReadKoviPoint(first).rot.z, 99) << "published on its own point";
    EXPECT_DOUBLE_EQ(ReadKoviPoint(second).rot.z, 100) << "the other record is not shared";
}

TEST_F(CrewAddonTest, WithoutTheAddOnInitFailsAndALaterInitTakesTheSameRecord) {
    // Removed before the host starts, so this manager has never seen the add-on. Putting it back
    // while the host runs is enough for the next Init, which shows that an earlier negative check
    // does not stick.
    RemoveModule("modules/Kovi.dll");
    ASSERT_NO_FATAL_FAILURE(StartWith());
    OBJHANDLE ship = CreatePlain("Ship1");
    auto crew = std::make_unique<CrewManager>();
    EXPECT_EQ(CheckCrewAddon(), kCrewAddonAbsent);
    EXPECT_EQ(crew->Init(ship), kCrewAddonAbsent);
    EXPECT_EQ(crew->state, 0);
    EXPECT_EQ(nextLinkIndex, 0);
    EXPECT_EQ(crew->DefineAirlock(1, -2, 2, 0, 4, -2, 2), 0);
    EXPECT_FALSE(ReadKoviPoint(ship).found);

    RestoreCrewAddon();
    EXPECT_EQ(CheckCrewAddon(), 1);
    EXPECT_EQ(crew->Init(ship), 1);
    EXPECT_EQ(crew->linkIndex, 0);
    EXPECT_EQ(nextLinkIndex, 1);
}

TEST_F(CrewAddonTest, VersionFromTheVersionFile) {
    struct Case {
        const char* text;
        float version;
    };
    // The results fit a reader that takes the first three characters: "1.55" gives 1.5 and "12.5"
    // gives 12, as "12." does. A text without a dot gives -1, while "x.y" has one and gives 0.
    const Case cases[] = {
        {"1.5", 1.5f}, {"1.5\r\n", 1.5f}, {"2.0", 2.0f}, {"1.55", 1.5f}, {"12.5", 12.0f},
        {".5", 0.5f},  {"x.y", 0.0f},     {"1", -1.0f},  {"15", -1.0f},  {"", -1.0f},
    };
    ASSERT_NO_FATAL_FAILURE(StartWith());
    EXPECT_FLOAT_EQ(GetCrewAddonVersion(), 1.5f) << "the host folder's own file";
    for (const Case& c : cases) {
        WriteFile("meshes/Kovi/ver.dtf", c.text);
        EXPECT_FLOAT_EQ(GetCrewAddonVersion(), c.version) << '"' << c.text << '"';
    }
    // A missing file gives the same -1 as an empty one or one without a dot, so a caller cannot
    // tell these cases apart.
    std::remove(Path("meshes/Kovi/ver.dtf").c_str());
    EXPECT_FLOAT_EQ(GetCrewAddonVersion(), -1.0f);
}

} // namespace
