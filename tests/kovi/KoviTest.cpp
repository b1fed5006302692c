// The crew add-on stand-in: a person on foot takes its identity from the
// hand-over record, offers its "K-Ov" point only after its E key, and
// survives a save and a load; a carrier has one point of its own.
#include "tests/lander/EquipWorld.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* kJohn = "Kovi_CPT-John_Smith";

class KoviTest : public EquipTest {};

TEST_F(KoviTest, PersonOffersItsEntryPointOnlyAfterItsEKey) {
    WriteFile("config/Kovitmp.cfg", PersonRecord("Kovi_CPT-John Smith", 35, 70, 80));
    ASSERT_NO_FATAL_FAILURE(StartWith(kPlainShip));
    OBJHANDLE john = CreateKovi(kJohn, "Ship1");
    VESSEL* person = oapiGetVesselInterface(john);
    ASSERT_NE(person, nullptr);

    ASSERT_EQ(PointsOf(person, true).size(), 1u);
    EXPECT_THAT(host().HudText(john), HasSubstr("Kovi_CPT-John_Smith on foot - press E to go in"));
    EXPECT_FALSE(host().SendKey(john, OAPI_KEY_E, false)) << "a key release does nothing";
    EXPECT_FALSE(host().SendKey(john, OAPI_KEY_S, true));
    EXPECT_EQ(PointsOf(person, true).size(), 1u);

    EXPECT_TRUE(host().SendKey(john, OAPI_KEY_E, true));
    EXPECT_TRUE(host().SendKey(john, OAPI_KEY_E, true)) << "asking twice adds no second point";
    std::vector<PointSeen> points = PointsOf(person, true);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.back().id, "K-Ov");
    EXPECT_EQ(points.back().pos.x, 35);
    EXPECT_EQ(points.back().pos.y, 70);
    EXPECT_EQ(points.back().pos.z, 80);
    EXPECT_THAT(host().HudText(john), HasSubstr("Kovi_CPT-John_Smith waiting to go in"));
}

// A record that cannot be read whole, or that names somebody else, gives
// no identity: the person stays on foot rather than going in as another.
TEST_F(KoviTest, PersonWithoutItsOwnRecordCannotGoIn) {
    struct Case {
        const char* what;
        std::string file; // "" : no file
    };
    const Case cases[] = {
        {"no record file", ""},
        {"a short record", PersonRecord("Kovi_CPT-John Smith", 35, 70, 80).substr(0, 103)},
        {"somebody else's record", PersonRecord("Kovi_Ann Lee", 30, 70, 75)},
        {"a longer name", PersonRecord("Kovi_CPT-John Smithers", 35, 70, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty()) WriteFile("config/Kovitmp.cfg", c.file);
        ASSERT_NO_FATAL_FAILURE(StartWith(kPlainShip));
        OBJHANDLE john = CreateKovi(kJohn, "Ship1");
        EXPECT_TRUE(host().SendKey(john, OAPI_KEY_E, true));
        EXPECT_EQ(PointsOf(oapiGetVesselInterface(john), true).size(), 1u);
        EXPECT_THAT(host().HudText(john), HasSubstr("no person record"));
        TearDown();
    }
}

// The identity lives in the person's own block: a load does not read the
// hand-over file again, which by then may hold somebody else.
TEST_F(KoviTest, PersonSurvivesSaveAndLoad) {
    WriteFile("config/Kovitmp.cfg", PersonRecord("Kovi_CPT-John Smith", 35, 70, 80));
    ASSERT_NO_FATAL_FAILURE(StartWith(kPlainShip));
    CreateKovi(kJohn, "Ship1");
    CreateKovi("Kovi_Ann_Lee", "Ship1"); // no record of hers: saved without identity
    OBJHANDLE john = Handle(kJohn);
    std::string johnOnFoot = host().VesselBlock(john);
    EXPECT_THAT(johnOnFoot, HasSubstr("KOVI_PERSON 35 70 80"));
    EXPECT_THAT(johnOnFoot, Not(HasSubstr("KOVI_INSIDE")));
    EXPECT_THAT(host().VesselBlock(Handle("Kovi_Ann_Lee")), Not(HasSubstr("KOVI_PERSON")));
    host().SendKey(john, OAPI_KEY_E, true);
    std::string saved = host().ScenarioText();
    EXPECT_THAT(saved, HasSubstr("KOVI_INSIDE 1"));
    TearDown();

    // Reloaded in a new run with a later record under his name on disk: his block wins.
    WriteFile("config/Kovitmp.cfg", PersonRecord("Kovi_CPT-John Smith", 99, 99, 99));
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    std::vector<PointSeen> points = PointsOf(Vessel(kJohn), true);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.back().id, "K-Ov");
    EXPECT_EQ(points.back().pos.x, 35);
    EXPECT_EQ(points.back().pos.z, 80);
    EXPECT_EQ(host().ScenarioText(), saved) << "a second save writes the same blocks";
    EXPECT_EQ(PointsOf(Vessel("Kovi_Ann_Lee"), true).size(), 1u);
}

TEST_F(KoviTest, LoadedPersonNotYetAskingGoesInWithItsSavedFigures) {
    ASSERT_NO_FATAL_FAILURE(StartWith(std::string(kPlainShip) + "Kovi_Bob:Kovi\n  STATUS Landed Moon\n"
                                                                "  BASE Luna Port:2\n  KOVI_PERSON 45 80 90\nEND\n"));
    OBJHANDLE bob = Handle("Kovi_Bob");
    EXPECT_EQ(PointsOf(Vessel("Kovi_Bob"), true).size(), 1u);
    EXPECT_THAT(host().HudText(bob), HasSubstr("Kovi_Bob on foot - press E to go in"));
    host().SendKey(bob, OAPI_KEY_E, true);
    std::vector<PointSeen> points = PointsOf(Vessel("Kovi_Bob"), true);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.back().pos.y, 80);
}

TEST_F(KoviTest, CarrierHasExactlyOnePointOfItsOwn) {
    WriteFile("config/Kovitmp.cfg", PersonRecord("Kovi_CPT-John Smith", 35, 70, 80));
    ASSERT_NO_FATAL_FAILURE(StartWith(kPlainShip));
    OBJHANDLE carrier = CreateKovi("KoviTShip1", "Ship1");
    EXPECT_FALSE(host().SendKey(carrier, OAPI_KEY_E, true));
    std::vector<PointSeen> points = PointsOf(oapiGetVesselInterface(carrier), true);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NE(points[0].id, "K-Ov");
    EXPECT_THAT(host().VesselBlock(carrier), Not(HasSubstr("KOVI_")));
}

} // namespace
