// Where the PAX page of a landed ship finds its gate: the nearest base of the
// planet, its first pad nearer than 50 m on the flat longitude-latitude plane.
#include "boarding/GateLocator.h"
#include "BoardingFixture.h"

namespace {

struct GateCase {
    const char* what;
    const char* world;    // config/world.cfg
    double lng, lat;      // where the ship has landed, degrees
    const char* greeting; // row 7, or "" for a page without a gate
    const char* baseName; // row 9, or "NO SERVICE" on row 13
};

// A radius of 2^20 m makes a pad 50 m north of the equator exactly 50 m away
// by the locator's formula.
const GateCase kCases[] = {
    {"first pad is gate 1", "BODY Moon\nRADIUS 1737400\nBASE Luna Port\nPOS 0 0\nPAD 0 0\nPAD 60 0\n", 0, 0,
     "WELCOME AT GATE 1 OF", "LUNA PORT"},
    {"exactly 50 m is out, just under is in", "BODY Moon\nRADIUS 1048576\nBASE Edge\nPOS 0 0\nPAD 0 50\nPAD 0 49.99\n",
     0, 0, "WELCOME AT GATE 2 OF", "EDGE"},
    {"first of two pads in reach, not the nearer", "BODY Moon\nRADIUS 1737400\nBASE Twin\nPOS 0 0\nPAD 0 10\nPAD 0 5\n",
     0, 0, "WELCOME AT GATE 1 OF", "TWIN"},
    {"equal distances: lower base index",
     "BODY Moon\nRADIUS 1737400\nBASE West\nPOS -0.01 0\nPAD_POS 0 0\n"
     "BASE East\nPOS 0.01 0\nPAD_POS 0 0\n",
     0, 0, "WELCOME AT GATE 1 OF", "WEST"},
    {"equal distances, other order",
     "BODY Moon\nRADIUS 1737400\nBASE East\nPOS 0.01 0\nPAD_POS 0 0\n"
     "BASE West\nPOS -0.01 0\nPAD_POS 0 0\n",
     0, 0, "WELCOME AT GATE 1 OF", "EAST"},
    {"high latitude: 40 m east is out, 45 m north is in",
     "BODY Moon\nRADIUS 1737400\nBASE Polar\nPOS 0 60\nPAD 40 0\nPAD 0 45\n", 0, 60, "WELCOME AT GATE 2 OF", "POLAR"},
    {"a farther base's pad does not count",
     "BODY Moon\nRADIUS 1737400\nBASE Near\nPOS 0 0\nPAD 100 0\nBASE Far\nPOS 0.01 0\nPAD_POS 0.001 0\n", 0.001, 0, "",
     "NO SERVICE"},
    {"no pad within reach", "BODY Moon\nRADIUS 1737400\nBASE Lone\nPOS 0 0\nPAD 0 50.5\n", 0, 0, "", "NO SERVICE"},
    {"a planet without bases", "BODY Moon\nRADIUS 1737400\n", 0, 0, "", "NO SERVICE"},
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.what; }

class GateLocatorTest : public BoardingFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateLocatorTest, ShipPageGreetsAtTheGateOrOffersNoService) {
    const GateCase& c = GetParam();
    WriteFile("config/world.cfg", c.world);
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ship", "Shuttle", LandedAt(c.lng, c.lat)))));
    const sim::DeviceContext& page = DrawPax("Ship");
    if (*c.greeting) {
        EXPECT_EQ(page.RowText(7), c.greeting) << c.what;
        EXPECT_EQ(page.RowText(9), c.baseName) << c.what;
    } else {
        EXPECT_EQ(page.RowText(7), "") << c.what;
        EXPECT_EQ(page.RowText(13), c.baseName) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, GateLocatorTest, ::testing::ValuesIn(kCases));

class GateLocatorFlightTest : public BoardingFixture {};

TEST_F(GateLocatorFlightTest, ShipRightAboveAPadIsAtNoGate) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ship", "Shuttle", AtPad("Luna Port", 3)))));
    EXPECT_EQ(DrawPax("Ship").RowText(7), "WELCOME AT GATE 3 OF");
    ASSERT_TRUE(host().TakeOff(Handle("Ship"), 1.0));
    const sim::DeviceContext& page = DrawPax("Ship");
    EXPECT_EQ(page.RowText(7), "");
    EXPECT_EQ(page.RowText(13), "NO SERVICE");
}

// The locator itself: both outputs are written on every call, and the base
// only with a gate, also when a nearest base was found.
TEST_F(GateLocatorFlightTest, OutputsAreSetOnEveryCallTheBaseOnlyWithAGate) {
    WriteFile("config/world.cfg", "BODY Moon\nRADIUS 1737400\nBASE Lone\nPOS 0 0\nPAD 0 0\n");
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Ship", "Shuttle", LandedAt(0, 0)) + Block("Off", "Shuttle", LandedAt(0, 0.003)))));
    OBJHANDLE base = Handle("Off");
    DWORD gate = 99;
    LocateGate(Vessel("Off"), base, gate);
    EXPECT_EQ(base, nullptr) << "about 90 m from the pad";
    EXPECT_EQ(gate, 0u);
    LocateGate(Vessel("Ship"), base, gate);
    EXPECT_EQ(base, oapiGetObjectByName(const_cast<char*>("Lone")));
    EXPECT_EQ(gate, 1u);
    ASSERT_TRUE(host().TakeOff(Handle("Ship"), 1.0));
    LocateGate(Vessel("Ship"), base, gate);
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(gate, 0u);
}

} // namespace
