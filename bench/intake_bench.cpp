// The airlock intake in a crowded host: the cost of one post-step intake of a
// crew ship among 1000 vessels with and without a scan due, and the whole
// crew add-on's cost per 60 Hz step for 20 crew ships among 1000 vessels.
//
// Three crowds: other ships (of a class that is no crew vessel, as most of a
// host's vessels are); every other vessel a person on foot of a "Kovi" class
// with its "K-Ov" point, standing beside the first ship outside its box; and
// the worst case, people in every ship's box and around it, so that every
// scan takes one in (and deletes a vessel) and reads the people within its
// reach. Figures are per iteration; against the 60 Hz frame of 16.7 ms, 1% is
// 167 us. The crew ships' managers live in this program (the crew library
// linked in), so only the intake is timed;
// HostStep times whole host steps of real gate towers for comparison.
#include "BenchSupport.h"
#include "crew/CrewManager.h"

#include <cmath>
#include <string>

namespace {

constexpr int kVessels = 1000;
constexpr double kFrame = 1.0 / 60.0;

enum Crowd { kShips = 0, kWalkers = 1, kTakenIn = 2 };

// Scan periods timed where people are taken in: each ship takes one person a
// scan, and all of them stand in its box from the start.
constexpr int kTakingPeriods = 40;

// The worst case of an intake: at every ship, kTakingPeriods + 1 people in
// its box and more on foot around it, outside the box but within its reach,
// up to kVessels vessels in all.
void AddPeopleAtShips(int ships) {
    sim::Host& host = sim::Host::Instance();
    VESSELSTATUS status = {};
    oapiGetVesselInterface(host.FindVessel("Ship0"))->GetStatus(status);
    status.status = 0;
    const VECTOR3 zero = {0, 0, 0}, figures = {30, 70, 70};
    for (int i = static_cast<int>(oapiGetVesselCount()), k = 0; i < kVessels; ++i, ++k) {
        const int ship = k % ships, nth = k / ships;
        std::string name = "Kovi_P" + std::to_string(i);
        OBJHANDLE person = oapiCreateVessel(name.c_str(), "KoviX", status);
        VESSEL* v = oapiGetVesselInterface(person);
        v->CreateAttachment(true, zero, zero, zero, "Seat", false);
        v->CreateAttachment(true, figures, zero, zero, "K-Ov", false);
        const VECTOR3 inBox = {-1.5 + 0.07 * nth, 1, 0}, around = {5.0 + nth % 4, 0, 2.0 * (nth % 5)};
        host.MoveTo(person, nth <= kTakingPeriods ? inBox : around, host.FindVessel("Ship" + std::to_string(ship)));
    }
}

CrewManager crews[100];

// `ships` crew ships of class `shipClass` side by side, and a crowd around
// the first one up to kVessels vessels in all.
bool StartCrowd(benchmark::State& state, int ships, const char* shipClass, int crowd) {
    std::string scenario = "BEGIN_SHIPS\n";
    for (int i = 0; i < ships; ++i)
        scenario += "Ship" + std::to_string(i) + ":" + shipClass + "\n  STATUS Landed Moon\n  POS " +
                    std::to_string(10.0 + 0.01 * i) + " 20\nEND\n";
    scenario += "END_SHIPS\n";
    if (!StartBenchHost(state, "", {}, scenario)) return false;
    if (crowd == kTakenIn)
        AddPeopleAtShips(ships);
    else
        AddCrowd(kVessels, sim::Host::Instance().FindVessel("Ship0"), crowd == kWalkers);
    sim::Host::Instance().Step(kFrame); // oapiGetSimStep: one frame
    return true;
}

// Crew managers of this program on the ships, set up like the gate tower.
bool ManageShips(benchmark::State& state, int ships) {
    for (int i = 0; i < ships; ++i) {
        CrewManager& crew = crews[i];
        crew = CrewManager{};
        OBJHANDLE ship = sim::Host::Instance().FindVessel("Ship" + std::to_string(i));
        if (crew.Init(ship) != 1 || crew.DefineAirlock(1, -2, 2, 0, 4, -2, 2) != 1 || crew.SetMaxSeats(100) != 1) {
            state.SkipWithError("crew manager set-up failed");
            sim::Host::Instance().Stop();
            return false;
        }
    }
    return true;
}

// One ship's post-step intake; the scan is due on every call, or on none. The
// host does not step between calls, so a due scan reads the step's index
// already read: this is the cost a ship adds to a step another ship has scanned in.
void IntakeOneShip(benchmark::State& state) {
    bool scanDue = state.range(1) != 0;
    if (!StartCrowd(state, 1, "Plain", (int)state.range(0)) || !ManageShips(state, 1)) return;
    AirlockLink& link = crews[0].Link();
    HostCallMeter meter;
    for (auto _ : state) {
        link.scanTimer = scanDue ? 1.0 : 0.0;
        benchmark::DoNotOptimize(crews[0].ProcessIntake());
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

// The crew add-on's share of one 60 Hz step: the intake of 20 ships, each
// scanning whenever its own timer comes due (every 16th step, at random
// phases; whole scan periods are run, so each ship scans as often each time).
void IntakeTwentyShipsPerFrame(benchmark::State& state) {
    const int ships = 20;
    if (!StartCrowd(state, ships, "Plain", (int)state.range(0)) || !ManageShips(state, ships)) return;
    sim::Host& host = sim::Host::Instance();
    HostCallMeter meter;
    for (auto _ : state) {
        // The host's own step is not timed; it makes each frame a step of its
        // own, as the scans see it.
        state.PauseTiming();
        host.Step(kFrame);
        state.ResumeTiming();
        for (int i = 0; i < ships; ++i)
            benchmark::DoNotOptimize(crews[i].ProcessIntake());
    }
    meter.Report(state);
    // People taken in a frame, so that a case of people taken in shows it is one.
    int taken = 0;
    for (int i = 0; i < ships; ++i)
        taken += crews[i].GetCrewCount();
    state.counters["taken_in"] = benchmark::Counter(taken, benchmark::Counter::kAvgIterations);
    sim::Host::Instance().Stop();
}

// The intake of `ships` crew ships a frame among `vessels` vessels, all but
// the ships people on foot, spread round the ships (each ship's share of
// them from 5 to 200 m of it, outside its box), in the moving world:
// the people stand on the turning Moon. The cost a frame, over whole scan
// periods; the host's step is not timed.
void IntakeAtScale(benchmark::State& state) {
    const int vessels = static_cast<int>(state.range(0)), ships = static_cast<int>(state.range(1));
    std::string scenario = "BEGIN_SHIPS\n";
    for (int i = 0; i < ships; ++i)
        scenario += "Ship" + std::to_string(i) + ":Plain\n  STATUS Landed Moon\n  POS " +
                    std::to_string(10.0 + 0.01 * (i % 10)) + " " + std::to_string(20.0 + 0.01 * (i / 10)) + "\nEND\n";
    scenario += "END_SHIPS\n";
    if (!StartBenchHost(state, "", {}, scenario)) return;
    sim::Host& host = sim::Host::Instance();
    VESSELSTATUS status = {};
    oapiGetVesselInterface(host.FindVessel("Ship0"))->GetStatus(status);
    status.status = 0;
    const VECTOR3 zero = {0, 0, 0}, figures = {30, 70, 70};
    for (int i = ships, k = 0; i < vessels; ++i, ++k) {
        const int ship = k % ships, nth = k / ships;
        std::string name = "Kovi_P" + std::to_string(i);
        OBJHANDLE person = oapiCreateVessel(name.c_str(), "KoviX", status);
        VESSEL* v = oapiGetVesselInterface(person);
        v->CreateAttachment(true, zero, zero, zero, "Seat", false);
        v->CreateAttachment(true, figures, zero, zero, "K-Ov", false);
        const double angle = 0.7 * nth, distance = 5.0 + 195.0 * ((nth * 37) % 100) / 100.0;
        host.MoveTo(person, VECTOR3{distance * std::cos(angle), 0.5, distance * std::sin(angle)},
                    host.FindVessel("Ship" + std::to_string(ship)));
    }
    // The people come to rest on the ground.
    for (int step = 0; step < 120; ++step)
        host.Step(kFrame);
    if (!ManageShips(state, ships)) return;
    HostCallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        host.Step(kFrame);
        state.ResumeTiming();
        for (int i = 0; i < ships; ++i)
            benchmark::DoNotOptimize(crews[i].ProcessIntake());
    }
    meter.Report(state);
    int taken = 0;
    for (int i = 0; i < ships; ++i)
        taken += crews[i].GetCrewCount();
    state.counters["taken_in"] = benchmark::Counter(taken, benchmark::Counter::kAvgIterations);
    host.Stop();
}

// Whole host steps with 20 real gate towers (or plain vessels) among 1000 vessels.
void HostStep(benchmark::State& state) {
    if (!StartCrowd(state, 20, state.range(1) != 0 ? "KoviBase" : "Plain", (int)state.range(0))) return;
    sim::Host& host = sim::Host::Instance();
    HostCallMeter meter;
    for (auto _ : state)
        host.Step(kFrame);
    meter.Report(state);
    host.Stop();
}

} // namespace

// crowd: 0 other ships, 1 people on foot asking to go in, 2 people taken in at every ship's scan.
BENCHMARK(IntakeOneShip)->ArgNames({"crowd", "scan_due"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(IntakeTwentyShipsPerFrame)->ArgName("crowd")->Arg(0)->Arg(1)->Iterations(kScanPeriod* kScanPeriodsTimed);
BENCHMARK(IntakeTwentyShipsPerFrame)->ArgName("crowd")->Arg(kTakenIn)->Iterations(kScanPeriod* kTakingPeriods);
// One ship scans once in 16 frames: more frames, so that enough scans count.
BENCHMARK(IntakeAtScale)
    ->ArgNames({"vessels", "ships"})
    ->ArgsProduct({{100, 1000, 2000, 2100, 5000, 5250, 10000}, {1}})
    ->Iterations(kScanPeriod * 64);
BENCHMARK(IntakeAtScale)
    ->ArgNames({"vessels", "ships"})
    ->ArgsProduct({{100, 1000, 2000, 2100, 5000, 5250, 10000}, {20}})
    ->Iterations(kScanPeriod * 16);
BENCHMARK(IntakeAtScale)
    ->ArgNames({"vessels", "ships"})
    ->ArgsProduct({{1000, 2000, 2100, 5000, 5100, 5250, 10000}, {100}})
    ->Iterations(kScanPeriod * 16);
BENCHMARK(HostStep)
    ->ArgNames({"crowd", "towers"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(kScanPeriod* kScanPeriodsTimed);
