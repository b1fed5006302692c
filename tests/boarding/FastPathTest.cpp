// The dock-status hook's shortcuts give the answers of the plain walks: the
// remembered gate against LocateGate, the base a vessel stands at from the
// index of the bases against the walks of the base list and its pads, the
// tower a vessel pairs with against a walk of the towers, the pairs the hook
// keeps and ends against the walks' view of where both vessels stand (towers
// near and far from every base, ships and towers moved between bases), and
// the live-vessel check at a list index against the walk of the vessel
// list, side by side over random worlds. The
// fixture fails a test whose host calls got a stale handle or an index
// outside the vessel list.
#include "BoardingFixture.h"
#include "boarding/GateLocator.h"
#include "boarding/PairRegistry.h"
#include "sim/world/Frames.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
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
            OBJHANDLE body = oapiGetObjectByName(const_cast<char*>(name));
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

    // The landed vessel's body, else null; or, with `flying`, the body in
    // flight too.
    static OBJHANDLE BodyOf(const VESSEL* vessel, bool flying = false) {
        VESSELSTATUS2 status = {};
        status.version = 2;
        vessel->GetStatusEx(&status);
        return status.status == 1 || flying ? status.rbody : nullptr;
    }

    // The base a landed vessel stands at, by walks alone: its nearest base,
    // when a pad of it is within reach.
    static OBJHANDLE HomeBaseByWalk(const VESSEL* vessel) {
        OBJHANDLE body = BodyOf(vessel);
        DWORD index = 0;
        OBJHANDLE base = body ? NearestBaseByWalk(vessel, body, index) : nullptr;
        double lng = 0, lat = 0, radius = 0;
        vessel->GetEquPos(lng, lat, radius);
        for (DWORD p = 0; base && p < oapiGetBasePadCount(base); ++p) {
            double padLng = 0, padLat = 0;
            oapiGetBasePadEquPos(base, p, &padLng, &padLat, nullptr);
            if (std::hypot(padLng - lng, padLat - lat) * radius < kBaseReach) return base;
        }
        return nullptr;
    }

    // The base a vessel pairs at: a tower's own, a ship's gate's.
    static OBJHANDLE PairingBaseByWalk(const VESSEL* vessel) {
        if (IsGateTower(vessel)) return HomeBaseByWalk(vessel);
        OBJHANDLE base = nullptr;
        DWORD gate = 0;
        LocateGate(vessel, base, gate);
        return base;
    }

    // The tower a vessel pairs with, by walks alone: of the other towers
    // standing at its pairing base, the nearest, the first on a tie.
    static OBJHANDLE TowerByWalk(const VESSEL* vessel) {
        OBJHANDLE base = PairingBaseByWalk(vessel);
        OBJHANDLE found = nullptr;
        double best = -1.0;
        for (DWORD i = 0; base && i < oapiGetVesselCount(); ++i) {
            OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
            VESSEL* v = oapiGetVesselInterface(h);
            if (v == vessel || !IsGateTower(v) || HomeBaseByWalk(v) != base) continue;
            VECTOR3 offset = {};
            vessel->GetRelativePos(h, offset);
            double d = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            if (best < 0.0 || d < best) {
                best = d;
                found = h;
            }
        }
        return found;
    }

    // Whether a vessel stands where its side of a pair at `base` needs it.
    static bool StandsForPairByWalk(OBJHANDLE vessel, OBJHANDLE base) {
        VESSEL* v = oapiGetVesselInterface(vessel);
        if (IsGateTower(v)) return HomeBaseByWalk(v) == base;
        OBJHANDLE at = nullptr;
        DWORD gate = 0;
        LocateGate(v, at, gate);
        return gate != 0 && at == base;
    }

    static bool Live(OBJHANDLE handle) {
        for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
            if (oapiGetVesselByIndex(static_cast<int>(i)) == handle) return true;
        }
        return false;
    }

    static bool PairHolds(OBJHANDLE self, OBJHANDLE partner, OBJHANDLE base) {
        return Live(partner) && StandsForPairByWalk(self, base) && StandsForPairByWalk(partner, base);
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

// The pairs as the plain walks see them: a vessel's partner and the base
// of the pair, by handle. Pairing and a query that ends a pair change it as
// the registry changes.
struct PairModel {
    struct Side {
        OBJHANDLE partner, base;
    };
    std::map<OBJHANDLE, Side> sides;
    // A vessel has one partner: the pairs either side had end first.
    void Pair(OBJHANDLE a, OBJHANDLE b, OBJHANDLE base) {
        for (OBJHANDLE side : {a, b}) {
            auto it = sides.find(side);
            if (it == sides.end()) continue;
            sides.erase(it->second.partner);
            sides.erase(it);
        }
        sides[a] = {b, base};
        sides[b] = {a, base};
    }
    // What a dock-status query of `vessel` answers (no vessel is docked).
    OBJHANDLE Query(OBJHANDLE vessel, bool (*holds)(OBJHANDLE, OBJHANDLE, OBJHANDLE)) {
        auto it = sides.find(vessel);
        if (it == sides.end()) return nullptr;
        const Side side = it->second;
        if (holds(vessel, side.partner, side.base)) return side.partner;
        sides.erase(vessel);
        sides.erase(side.partner);
        return nullptr;
    }
};

TEST_F(FastPathTest, RememberedGateIndexedBaseTowerAndPairsAreTheWalksAnswersInRandomWorlds) {
    int gates = 0, misses = 0, towers = 0, farTowers = 0, pairsHeld = 0, pairsEnded = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        WriteFile("config/world.cfg", RandomWorld(random));
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        std::vector<Spot> spots = PadSpots();
        if (spots.empty()) {
            host().Stop();
            continue;
        }
        const int ships = 4, towerCount = 6;
        std::vector<GateMemo> memos(ships, GateMemo{});
        std::vector<std::string> names, towerNames;
        std::vector<size_t> nearPad(ships, 0);
        for (int i = 0; i < ships; ++i) {
            names.push_back("Ship" + std::to_string(i));
            nearPad[static_cast<size_t>(i)] = static_cast<size_t>(i) % spots.size();
            const Spot& at = spots[nearPad[static_cast<size_t>(i)]];
            ASSERT_NE(CreateLanded(names.back(), at.body, at.radius, at.lng, at.lat), nullptr);
        }
        // Where a tower goes: beside a pad, about the reach of a base away
        // from one, or far from every base.
        auto towerSpot = [&](double& lng, double& lat) -> const Spot& {
            const Spot& at = spots[std::uniform_int_distribution<size_t>(0, spots.size() - 1)(random)];
            const double ranges[][2] = {{0.0, 1.0}, {0.8 * kBaseReach, 1.2 * kBaseReach}, {2e3, 5e4}};
            const double* range = ranges[std::uniform_int_distribution<int>(0, 2)(random)];
            double away = std::uniform_real_distribution<double>(range[0], range[1])(random) / at.radius;
            double angle = std::uniform_real_distribution<double>(0.0, 6.3)(random);
            lng = at.lng + away * std::cos(angle) + 1e-6;
            lat = std::max(-1.5, std::min(1.5, at.lat + away * std::sin(angle)));
            return at;
        };
        for (int t = 0; t < towerCount; ++t) {
            towerNames.push_back("Tower" + std::to_string(t));
            double lng = 0, lat = 0;
            const Spot& at = towerSpot(lng, lat);
            ASSERT_NE(CreateLanded(towerNames.back(), at.body, at.radius, lng, lat, "KoviBase"), nullptr);
        }
        std::vector<std::string> everyone = names;
        everyone.insert(everyone.end(), towerNames.begin(), towerNames.end());
        PairModel model;
        for (int step = 0; step < 150; ++step) {
            int i = std::uniform_int_distribution<int>(0, ships - 1)(random);
            OBJHANDLE ship = host().FindVessel(names[static_cast<size_t>(i)]);
            // Half the time near the pad it was near before, so that a move
            // along one coordinate alone comes up often.
            size_t& lastPad = nearPad[static_cast<size_t>(i)];
            if (std::uniform_int_distribution<int>(0, 1)(random))
                lastPad = std::uniform_int_distribution<size_t>(0, spots.size() - 1)(random);
            const Spot& at = spots[lastPad];
            switch (std::uniform_int_distribution<int>(0, 7)(random)) {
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
            case 3: // the same ship, with its pair, moved to some pad of its body: often another base's
                if (BodyOf(oapiGetVesselInterface(ship), true) == at.body)
                    host().LandAt(ship, at.lng / kDegree, at.lat / kDegree);
                break;
            case 4: { // a tower lifts off, or is moved: beside a pad, near the reach of a base, far away
                OBJHANDLE tower = host().FindVessel(
                    towerNames[std::uniform_int_distribution<size_t>(0, towerNames.size() - 1)(random)]);
                double lng = 0, lat = 0;
                const Spot& to = towerSpot(lng, lat);
                if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
                    host().TakeOff(tower, std::uniform_real_distribution<double>(0.5, 100.0)(random));
                else if (BodyOf(oapiGetVesselInterface(tower), true) == to.body)
                    host().LandAt(tower, lng / kDegree, lat / kDegree);
                break;
            }
            case 5:
            case 6: { // a ship or a tower presses PAX on a page opened afresh
                const std::string& who =
                    everyone[std::uniform_int_distribution<size_t>(0, everyone.size() - 1)(random)];
                OBJHANDLE handle = Handle(who);
                OBJHANDLE tower = TowerByWalk(Vessel(who));
                OBJHANDLE base = PairingBaseByWalk(Vessel(who));
                ASSERT_TRUE(host().OpenMfd(handle, sim::kLeftDisplay, "PAX"));
                ASSERT_TRUE(host().MfdKey(handle, sim::kLeftDisplay, OAPI_KEY_P));
                if (model.Query(handle, PairHolds)) {
                    OBJHANDLE partner = model.sides[handle].partner;
                    model.sides.erase(handle);
                    model.sides.erase(partner);
                } else if (tower) {
                    model.Pair(handle, tower, base);
                }
                break;
            }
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
            }
            // Every vessel's base, tower, and dock-status answer, in list order.
            for (const std::string& name : everyone) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + name);
                VESSEL* vessel = Vessel(name);
                ASSERT_EQ(HomeBase(vessel), HomeBaseByWalk(vessel));
                farTowers += IsGateTower(vessel) && BodyOf(vessel) && !HomeBaseByWalk(vessel);
                OBJHANDLE tower = nullptr;
                TowerOfOwnBase(vessel, &tower);
                ASSERT_EQ(tower, TowerByWalk(vessel));
                towers += tower != nullptr;
                const bool wasPaired = model.sides.count(Handle(name)) != 0;
                OBJHANDLE expected = model.Query(Handle(name), PairHolds);
                ASSERT_EQ(vessel->GetDockStatus(vessel->GetDockHandle(0)), expected);
                if (expected)
                    ++pairsHeld;
                else if (wasPaired)
                    ++pairsEnded;
            }
            // Entries of deleted ships go with them.
            for (auto it = model.sides.begin(); it != model.sides.end();)
                it = Live(it->first) ? std::next(it) : model.sides.erase(it);
        }
        host().Stop();
    }
    EXPECT_GT(gates, 100); // both answers were seen often
    EXPECT_GT(misses, 100);
    EXPECT_GT(towers, 50);
    EXPECT_GT(farTowers, 100);
    EXPECT_GT(pairsHeld, 100);
    EXPECT_GT(pairsEnded, 10);
}

// Vessels come and go (the list shifts, interface addresses are reused); the
// check at the last index agrees with the walk for every handle ever seen,
// with its own interface and with another vessel's.
TEST_F(FastPathTest, LiveCheckAtAnIndexIsTheWalksAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    std::mt19937 random(7);
    OBJHANDLE moon = oapiGetObjectByName(const_cast<char*>("Moon"));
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
