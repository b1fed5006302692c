// The index of the bases gives the walk's nearest base (the lower index on a
// tie) in every layout a search could stumble on: scattered over the body,
// all on one meridian, all on one parallel, a tight cluster with bases at
// the very same place, and bodies with more bases than the index's first
// level holds (the rest in its second level, their places to a float's
// precision) and than both hold (the last ones walked). The ship moves to another place before each
// search; none of them rebuilds the body's index.
#include "BoardingFixture.h"
#include "boarding/BoardingLimits.h"
#include "boarding/GateLocator.h"

#include <random>
#include <sstream>
#include <vector>

namespace {

struct Layout {
    const char* what;
    int bases;
    // Where base b stands, degrees.
    void (*place)(int b, int bases, std::mt19937& random, double& lng, double& lat);
};

void Scattered(int, int, std::mt19937& random, double& lng, double& lat) {
    lng = std::uniform_real_distribution<double>(-180.0, 180.0)(random);
    lat = std::uniform_real_distribution<double>(-80.0, 80.0)(random);
}
void OneMeridian(int b, int bases, std::mt19937&, double& lng, double& lat) {
    lng = 30.0;
    lat = -85.0 + 170.0 * b / bases;
}
void OneParallel(int b, int bases, std::mt19937&, double& lng, double& lat) {
    lng = -180.0 + 360.0 * b / bases;
    lat = 40.0;
}
// About 700 m across; every seventh base stands where the one before it does.
void Cluster(int b, int, std::mt19937& random, double& lng, double& lat) {
    static double lastLng = 0.0, lastLat = 0.0;
    if (b % 7 != 6) {
        lastLng = 12.0 + std::uniform_real_distribution<double>(-0.012, 0.012)(random);
        lastLat = -3.0 + std::uniform_real_distribution<double>(-0.012, 0.012)(random);
    }
    lng = lastLng;
    lat = lastLat;
}

const Layout kLayouts[] = {
    {"scattered", 600, Scattered},
    {"one meridian", 600, OneMeridian},
    {"one parallel", 600, OneParallel},
    {"a cluster with bases at one place", 600, Cluster},
    {"more bases than the first level holds", static_cast<int>(kIndexedBases) + 40, Scattered},
    {"a cluster past the first level's room", static_cast<int>(kIndexedBases) + 600, Cluster},
    {"more bases than both levels hold", static_cast<int>(kIndexedBases + kCompactBases) + 40, Scattered},
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.what; }

class BaseIndexTest : public BoardingFixture, public ::testing::WithParamInterface<Layout> {};

TEST_P(BaseIndexTest, IndexFindsTheWalksNearestBaseWithOneBuild) {
    const Layout& layout = GetParam();
    std::mt19937 random(7);
    std::vector<double> lngs, lats;
    std::ostringstream world;
    world.precision(17);
    world << "BODY Moon\nRADIUS 1737400\n";
    for (int b = 0; b < layout.bases; ++b) {
        double lng = 0.0, lat = 0.0;
        layout.place(b, layout.bases, random, lng, lat);
        lngs.push_back(lng);
        lats.push_back(lat);
        world << "BASE B" << b << "\nPOS " << lng << " " << lat << "\n";
    }
    WriteFile("config/world.cfg", world.str());
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ship", "Shuttle", LandedAt(0, 0)))));
    OBJHANDLE moon = oapiGetObjectByName(const_cast<char*>("Moon"));
    // Bodies of the earlier tests give up their room once idle long enough.
    for (DWORD i = 0; i <= kIdleSearches; ++i) {
        DWORD index = 0;
        NearestBaseByIndex(Vessel("Ship"), moon, index);
    }
    const DWORD builds = GateIndexBuilds();
    std::uniform_int_distribution<int> anyBase(0, layout.bases - 1);
    std::uniform_real_distribution<double> jitter(-0.002, 0.002);
    for (int probe = 0; probe < 120; ++probe) {
        // Near a base (a third of them among the last 40), or exactly at
        // one, or anywhere.
        int b = probe % 3 == 0 ? layout.bases - 1 - probe % 40 : anyBase(random);
        double lng = lngs[b] + (probe % 4 == 1 ? 0.0 : jitter(random));
        double lat = lats[b] + (probe % 4 == 1 ? 0.0 : jitter(random));
        if (probe % 5 == 4) Scattered(0, 0, random, lng, lat);
        ASSERT_TRUE(host().LandAt(Handle("Ship"), lng, lat));
        DWORD walkIndex = 0, indexIndex = 0;
        OBJHANDLE walked = NearestBaseByWalk(Vessel("Ship"), moon, walkIndex);
        OBJHANDLE indexed = NearestBaseByIndex(Vessel("Ship"), moon, indexIndex);
        ASSERT_EQ(indexed, walked) << layout.what << ", probe " << probe << " at " << lng << " " << lat;
        ASSERT_EQ(indexIndex, walkIndex) << layout.what << ", probe " << probe;
    }
    EXPECT_EQ(GateIndexBuilds() - builds, 0u) << layout.what << ": a search rebuilt the index";
}

INSTANTIATE_TEST_SUITE_P(Layouts, BaseIndexTest, ::testing::ValuesIn(kLayouts));

} // namespace

namespace {

class TurningBaseIndexTest : public BoardingFixture {};

// Bases turn with their bodies (the Earth once a sidereal day, the Moon once
// a month as it goes round the Earth): after an hour, a day and ten days the
// index still gives the walk's answer, and no search rebuilds it.
TEST_F(TurningBaseIndexTest, TimePassingOnTurningBodiesRebuildsNothing) {
    std::mt19937 random(3);
    std::ostringstream world;
    world.precision(17);
    const char* const kBodies[] = {"Moon", "Earth"};
    world << "BODY Moon\nRADIUS 1737400\nPOSITION 0 0 0\nROTATION_PERIOD 2360591.5\nORBIT Earth 2360591.5\n";
    for (int b = 0; b < 300; ++b) {
        double lng = 0.0, lat = 0.0;
        Scattered(0, 0, random, lng, lat);
        world << "BASE M" << b << "\nPOS " << lng << " " << lat << "\n";
    }
    world << "BODY Earth\nRADIUS 6371000\nPOSITION 384400000 0 0\nROTATION_PERIOD 86164.09\n";
    for (int b = 0; b < 300; ++b) {
        double lng = 0.0, lat = 0.0;
        OneParallel(b, 300, random, lng, lat);
        world << "BASE E" << b << "\nPOS " << lng << " " << lat + 0.3 * (b % 3) << "\n";
    }
    WriteFile("config/world.cfg", world.str());
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("MoonShip", "Shuttle", "  STATUS Landed Moon\n  POS 0 0\n") +
                                               Block("EarthShip", "Shuttle", "  STATUS Landed Earth\n  POS 0 0\n"))));
    DWORD builds = 0;
    double clock = 0.0;
    for (double until : {0.0, 3600.0, 86400.0, 864000.0}) {
        if (until > clock) host().Step(until - clock);
        clock = until;
        for (int probe = 0; probe < 80; ++probe) {
            OBJHANDLE body = oapiGetObjectByName(const_cast<char*>(kBodies[probe % 2]));
            const std::string ship = std::string(kBodies[probe % 2]) + "Ship";
            double lng = 0.0, lat = 0.0;
            Scattered(0, 0, random, lng, lat);
            ASSERT_TRUE(host().LandAt(Handle(ship), lng, lat));
            DWORD walkIndex = 0, indexIndex = 0;
            OBJHANDLE walked = NearestBaseByWalk(Vessel(ship), body, walkIndex);
            OBJHANDLE indexed = NearestBaseByIndex(Vessel(ship), body, indexIndex);
            ASSERT_EQ(indexed, walked) << ship << " after " << until << " s, at " << lng << " " << lat;
            ASSERT_EQ(indexIndex, walkIndex);
            // The first searches of the run build each body's index once.
            if (until == 0.0 && probe == 1) builds = GateIndexBuilds();
        }
    }
    EXPECT_EQ(GateIndexBuilds(), builds) << "a search rebuilt an index as time passed";
}

} // namespace
