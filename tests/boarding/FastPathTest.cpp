// The dock-status hook's shortcuts give the answers of the plain walks: the
// remembered gate against LocateGate, the nearest base from the index of the
// bases against the walk of the base list, the tower a ship pairs with
// against a walk of the towers, and the live-vessel check at a list index
// against the walk of the vessel list, side by side over random worlds. The
// fixture fails a test whose host calls got a stale handle or an index
// outside the vessel list.
#include "BoardingFixture.h"
#include "boarding/GateLocator.h"
#include "boarding/PairRegistry.h"
#include "sim/Frames.h"

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Two bodies with bases a few hundred metres apart, pads scattered around
// each base's reference position, some bases without pads.
std::string RandomWorld(std::mt19937& random) {
    std::ostringstream world;
    world.precision(17);
    int base = 0;
    for (const char* body : {"Moon", "Mars"}) {
        world << "BODY " << body << "\nRADIUS " << std::uniform_real_distribution<double>(5e5, 4e6)(random) << "\n";
        if (body[1] == 'a') world << "POSITION 2.0e8 0 0\n";
        int bases = std::uniform_int_distribution<int>(0, 24)(random);
        for (int b = 0; b < bases; ++b) {
            world << "BASE B" << ++base << "\nPOS " << std::uniform_real_distribution<double>(-0.02, 0.02)(random)
                  << " " << std::uniform_real_distribution<double>(-80.0, 80.0)(random) << "\n";
            int pads = std::uniform_int_distribution<int>(0, 6)(random);
            std::uniform_real_distribution<double> offset(-150.0, 150.0);
            for (int p = 0; p < pads; ++p)
                world << "PAD " << offset(random) << " " << offset(random) << "\n";
        }
    }
    return world.str();
}

class FastPathTest : public BoardingFixture {
  protected:
    // Every base of every body, and where its pads are.
    struct Spot {
        OBJHANDLE body;
        double radius, lng, lat;
    };
    std::vector<Spot> PadSpots() {
        std::vector<Spot> spots;
        for (const char* name : {"Moon", "Mars"}) {
            OBJHANDLE body = oapiGetObjectByName(name);
            for (DWORD b = 0; b < oapiGetBaseCount(body); ++b) {
                OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(b));
                for (DWORD p = 0; p < oapiGetBasePadCount(base); ++p) {
                    Spot spot = {body, 0, 0, 0};
                    oapiGetBasePadEquPos(base, p, &spot.lng, &spot.lat, &spot.radius);
                    spots.push_back(spot);
                }
            }
        }
        return spots;
    }

    // The landed vessel's body, else null.
    static OBJHANDLE BodyOf(const VESSEL* vessel) {
        VESSELSTATUS2 status = {};
        status.version = 2;
        vessel->GetStatusEx(&status);
        return status.status == 1 ? status.rbody : nullptr;
    }

    // The tower a ship at a gate of `base` pairs with, by walks alone: of the
    // towers whose nearest base is `base`, the nearest, the first on a tie.
    static OBJHANDLE TowerByWalk(const VESSEL* ship, OBJHANDLE base) {
        OBJHANDLE found = nullptr;
        double best = -1.0;
        for (DWORD i = 0; base && i < oapiGetVesselCount(); ++i) {
            OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
            VESSEL* v = oapiGetVesselInterface(h);
            OBJHANDLE body = BodyOf(v);
            DWORD index = 0;
            if (!IsGateTower(v) || !body || NearestBaseByWalk(v, body, index) != base) continue;
            VECTOR3 offset = {};
            ship->GetRelativePos(h, offset);
            double d = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            if (best < 0.0 || d < best) {
                best = d;
                found = h;
            }
        }
        return found;
    }

    // A plain vessel landed at (lng, lat) of `body`.
    OBJHANDLE CreateLanded(const std::string& name, OBJHANDLE body, double radius, double lng, double lat,
                           const char* className = "Shuttle") {
        VESSELSTATUS status = {};
        status.rbody = body;
        status.status = 1;
        status.rpos = sim::SurfacePoint(lng, lat, radius);
        return oapiCreateVessel(name.c_str(), className, status);
    }
};

TEST_F(FastPathTest, RememberedGateIndexedBaseAndTowerAreTheWalksAnswersInRandomWorlds) {
    int gates = 0, misses = 0, towers = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        WriteFile("config/world.cfg", RandomWorld(random));
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        std::vector<Spot> spots = PadSpots();
        if (spots.empty()) {
            host().Stop();
            continue;
        }
        const int ships = 4;
        std::vector<GateMemo> memos(ships, GateMemo{});
        std::vector<std::string> names;
        std::vector<size_t> nearPad(ships, 0);
        for (int i = 0; i < ships; ++i) {
            names.push_back("Ship" + std::to_string(i));
            nearPad[static_cast<size_t>(i)] = static_cast<size_t>(i) % spots.size();
            const Spot& at = spots[nearPad[static_cast<size_t>(i)]];
            ASSERT_NE(CreateLanded(names.back(), at.body, at.radius, at.lng, at.lat), nullptr);
        }
        // Gate towers beside some pads, so that bases with and without
        // towers, and with several, come up.
        for (int t = 0; t < 3; ++t) {
            const Spot& at = spots[std::uniform_int_distribution<size_t>(0, spots.size() - 1)(random)];
            ASSERT_NE(CreateLanded("Tower" + std::to_string(t), at.body, at.radius, at.lng + 1e-6, at.lat, "KoviBase"),
                      nullptr);
        }
        for (int step = 0; step < 150; ++step) {
            int i = std::uniform_int_distribution<int>(0, ships - 1)(random);
            OBJHANDLE ship = host().FindVessel(names[static_cast<size_t>(i)]);
            // Half the time near the pad it was near before, so that a move
            // along one coordinate alone comes up often.
            size_t& lastPad = nearPad[static_cast<size_t>(i)];
            if (std::uniform_int_distribution<int>(0, 1)(random))
                lastPad = std::uniform_int_distribution<size_t>(0, spots.size() - 1)(random);
            const Spot& at = spots[lastPad];
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0: { // landed again near some pad, in or out of reach (another vessel, the same memo)
                ASSERT_TRUE(oapiDeleteVessel(ship, nullptr));
                // Off the pad east-west, north-south or both, so that each
                // coordinate alone decides some answers.
                double reach = std::uniform_real_distribution<double>(0.0, 90.0)(random) / at.radius;
                double angle = std::uniform_real_distribution<double>(0.0, 6.3)(random);
                int along = std::uniform_int_distribution<int>(0, 2)(random);
                double dLng = along == 2 ? 0.0 : reach * std::cos(angle);
                double dLat = along == 1 ? 0.0 : reach * std::sin(angle);
                ASSERT_NE(CreateLanded(names[static_cast<size_t>(i)], at.body, at.radius, at.lng + dLng, at.lat + dLat),
                          nullptr);
                break;
            }
            case 1: // up in the air, over the same spot
                host().TakeOff(ship, std::uniform_real_distribution<double>(0.5, 100.0)(random));
                break;
            case 2: // back down, somewhere else
                ASSERT_TRUE(oapiDeleteVessel(ship, nullptr));
                ASSERT_NE(CreateLanded(names[static_cast<size_t>(i)], at.body, at.radius, at.lng, at.lat), nullptr);
                break;
            default: // stays where it is
                break;
            }
            for (int s = 0; s < ships; ++s) {
                VESSEL* vessel = Vessel(names[static_cast<size_t>(s)]);
                OBJHANDLE base = nullptr, fastBase = nullptr;
                DWORD gate = 99, fastGate = 99;
                LocateGate(vessel, base, gate);
                LocateGateRemembered(vessel, memos[static_cast<size_t>(s)], fastBase, fastGate);
                ASSERT_EQ(fastGate, gate) << "seed " << seed << " step " << step << " ship " << s;
                ASSERT_EQ(fastBase, base) << "seed " << seed << " step " << step << " ship " << s;
                (gate ? gates : misses) += 1;
                OBJHANDLE body = BodyOf(vessel);
                DWORD index = 0;
                ASSERT_EQ(HomeBase(vessel), body ? NearestBaseByWalk(vessel, body, index) : nullptr)
                    << "seed " << seed << " step " << step << " ship " << s;
                OBJHANDLE tower = nullptr;
                TowerOfOwnBase(vessel, &tower);
                ASSERT_EQ(tower, TowerByWalk(vessel, base)) << "seed " << seed << " step " << step << " ship " << s;
                towers += tower != nullptr;
            }
        }
        host().Stop();
    }
    EXPECT_GT(gates, 100); // both answers were seen often
    EXPECT_GT(misses, 100);
    EXPECT_GT(towers, 50);
}

// Vessels come and go (the list shifts, interface addresses are reused); the
// check at the last index agrees with the walk for every handle ever seen,
// with its own interface and with another vessel's.
TEST_F(FastPathTest, LiveCheckAtAnIndexIsTheWalksAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    std::mt19937 random(7);
    OBJHANDLE moon = oapiGetObjectByName("Moon");
    struct Seen {
        OBJHANDLE handle;
        VESSEL* vessel;
        DWORD index;
    };
    std::vector<Seen> seen;
    int live = 0, made = 0;
    for (int step = 0; step < 400; ++step) {
        DWORD count = oapiGetVesselCount();
        if (count > 0 && std::uniform_int_distribution<int>(0, 2)(random) == 0) {
            OBJHANDLE gone =
                oapiGetVesselByIndex(std::uniform_int_distribution<int>(0, static_cast<int>(count) - 1)(random));
            ASSERT_TRUE(oapiDeleteVessel(gone, nullptr));
        } else {
            ++made;
            OBJHANDLE h = CreateLanded("V" + std::to_string(made), moon, 1737400, 0.001 * made, 0);
            ASSERT_NE(h, nullptr);
            seen.push_back({h, oapiGetVesselInterface(h), 0});
        }
        for (Seen& s : seen) {
            bool walked = IsLiveVessel(s.handle, s.vessel);
            ASSERT_EQ(IsLiveVesselAt(s.handle, s.vessel, s.index), walked) << "step " << step;
            live += walked;
            const Seen& other = seen[std::uniform_int_distribution<size_t>(0, seen.size() - 1)(random)];
            DWORD index = s.index;
            ASSERT_EQ(IsLiveVesselAt(s.handle, other.vessel, index), IsLiveVessel(s.handle, other.vessel));
        }
    }
    EXPECT_GT(live, 1000);
}

} // namespace
