// The benchmark program's main: runs the benchmarks with the console report,
// keeps each result (the median when they are repeated), and ends with the
// figures of the whole-frame case and one verdict line per target, each
// computed from this run's own results.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Result {
    // CPU time per iteration: every case runs on one thread, and CPU time
    // leaves out the time a busy machine keeps the program waiting.
    double nanoseconds;
    double hostCalls; // per iteration
    double modulePct; // the modules' own share of the time, where sampled
    double fastestNs; // the fastest repetition, where kept; else the median
    double takenIn;   // people taken in per iteration, where counted
};

class KeepingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median is kept, else the one run.
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            // A case timed by hand (part of each iteration) keeps that time.
            const bool manual = run.run_name.str().find("/manual_time") != std::string::npos;
            const double ns = (manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (fastest && !run.error_occurred) {
                fastestNs[run.run_name.str()] = ns;
                continue;
            }
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            Result result;
            result.nanoseconds = ns;
            result.fastestNs = ns;
            auto calls = run.counters.find("host_calls");
            result.hostCalls = calls == run.counters.end() ? 0.0 : calls->second.value;
            auto taken = run.counters.find("taken_in");
            result.takenIn = taken == run.counters.end() ? 0.0 : taken->second.value;
            auto share = run.counters.find("module_pct");
            result.modulePct = share == run.counters.end() ? -1.0 : share->second.value;
            std::string name = run.run_name.str();
            if (median || !results.count(name)) results[name] = result;
        }
        for (auto& [name, result] : results)
            if (fastestNs.count(name)) result.fastestNs = fastestNs[name];
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Result> results;
    std::map<std::string, double> fastestNs;
};

// The result whose name begins with `name` (arguments such as min_time follow).
const Result* Find(const std::map<std::string, Result>& results, const std::string& name) {
    for (const auto& [key, result] : results)
        if (key == name || key.rfind(name + "/", 0) == 0) return &result;
    return nullptr;
}

// Set by a missed target, and by one not measured in a run of every case:
// the program's exit status tells it.
bool anyMissed = false;
bool allCasesRun = true; // false when the run was narrowed with a filter

void Verdict(const char* name, bool known, double figure, const char* unit, const char* goal, bool met) {
    if (!known) {
        std::printf("target %s: not measured in this run\n", name);
        if (allCasesRun) anyMissed = true;
        return;
    }
    std::printf("target %s: %.3g%s (goal %s) %s\n", name, figure, unit, goal, met ? "met" : "missed");
    if (!met) anyMissed = true;
}

void PrintVerdicts(const std::map<std::string, Result>& r) {
    constexpr double kFrameNs = 1e9 / 60.0;

    // Checked host calls on one vessel, by kind of check.
    const char* const kKinds[] = {"handle", "interface", "dock status", "attachment"};
    double worstCall = 0.0, interfaceCall = 0.0;
    std::string eachKind;
    int kinds = 0;
    for (int checks = 0; checks < 4; ++checks) {
        const Result* call = Find(r, "CheckedHostCall/checks:" + std::to_string(checks) + "/vessels:1");
        if (!call || call->hostCalls <= 0) continue;
        double each = call->nanoseconds / call->hostCalls;
        worstCall = std::max(worstCall, each);
        if (checks == 1) interfaceCall = each;
        char text[360];
        std::snprintf(text, sizeof text, "%s%s %.1f", kinds ? ", " : "", kKinds[checks], each);
        eachKind += text;
        ++kinds;
    }

    const Result* frame = Find(r, "FrameWholeAddOn");
    const Result* sampled = Find(r, "FrameModuleShare");
    const double modulePct = sampled ? sampled->modulePct : -1.0;
    const Result* hostOnly = Find(r, "FrameHostOnly");
    if (frame) {
        std::printf("\nframe of the whole add-on: %.1f us, %.0f host calls, %.1f %% of a 60 Hz frame, "
                    "modules' own share %.1f %% (sampled), so %.1f us",
                    frame->nanoseconds / 1e3, frame->hostCalls, 100.0 * frame->nanoseconds / kFrameNs, modulePct,
                    modulePct * frame->nanoseconds / 1e5);
        if (hostOnly) std::printf("; the host's step alone, without the add-on: %.1f us", hostOnly->nanoseconds / 1e3);
        std::printf("\n");
    }
    std::printf("\n");

    // The time the add-on adds to a frame is the modules' own code (sampled)
    // and the host calls they make (counted, at the cost of a call that checks
    // a vessel's interface, as most calls of a frame do); the two together
    // must account for it. The frames' fastest repetitions are compared: the
    // difference of two medians moves by half on a busy machine.
    bool framed = frame && hostOnly && interfaceCall > 0.0 && modulePct >= 0.0;
    double moduleNs = framed ? modulePct * frame->fastestNs / 100.0 : 0.0;
    double callsNs = framed ? frame->hostCalls * interfaceCall : 0.0;
    double addedNs = framed ? frame->fastestNs - hostOnly->fastestNs : 0.0;
    // A frame with the add-on no slower than one without disagrees however much the modules took.
    double part = addedNs > 0.0 ? (moduleNs + callsNs) / addedNs : 1e9;
    if (framed)
        std::printf(
            "the add-on adds %.1f us a frame (fastest repetitions): modules' code %.1f us (sampled), their host calls "
            "about %.1f us\n",
            addedNs / 1e3, moduleNs / 1e3, callsNs / 1e3);
    // A figure beside the counted share: the difference of two frames of
    // the busy machine's time moves it. The verdict on the share is the
    // counted one (module_share_counted, ./gate bench after this program).
    if (framed)
        std::printf("modules' sampled time and their host calls over the time the add-on adds to a frame: %.3gx "
                    "(sampled, no verdict)\n",
                    part);
    // The stand-in's own cost, printed for reading the host call counts; no target.
    if (kinds == 4)
        std::printf("checked stand-in host call: %.3g ns a call, the dearest of: %s\n", worstCall, eachKind.c_str());

    const Result* unpatched = Find(r, "DockStatusFloor/patch:0");
    const Result* patched = Find(r, "DockStatusFloor/patch:1");
    bool floor = unpatched && patched && unpatched->nanoseconds > 0;
    double ratio = floor ? patched->nanoseconds / unpatched->nanoseconds : 0.0;
    Verdict("dock_status_floor", floor, ratio, "x, patched with no pair anywhere over unpatched", "<= 1.3x",
            ratio <= 1.3);
    const Result* besidePair = Find(r, "DockStatusFloor/patch:2");
    bool beside = unpatched && besidePair && unpatched->nanoseconds > 0;
    double besideRatio = beside ? besidePair->nanoseconds / unpatched->nanoseconds : 0.0;
    Verdict("dock_status_beside_pair", beside, besideRatio, "x, patched unpaired with a pair elsewhere over unpatched",
            "<= 1.3x", besideRatio <= 1.3);
    double hookCalls = patched ? patched->hostCalls : 0.0;
    Verdict("hook_unpaired_host_calls", patched != nullptr, hookCalls, " host calls a query", "0", hookCalls == 0.0);

    // A gate located afresh, each layout and side, from 1 to 10 000 bases:
    // the dearest size against the goal, every size's figure, and the
    // exponent fitted to the growth from 100 to 10 000 bases (0: flat).
    const int kSizes[] = {1, 10, 100, 1000, 4096, 4097, 10000};
    const char* const kLayouts[] = {"scattered", "meridian", "parallel", "cluster"};
    for (int layout = 0; layout < 4; ++layout) {
        for (int side = 0; side < 2; ++side) {
            double worst = 0.0, at100 = 0.0, at10000 = 0.0;
            bool known = true;
            std::string figures;
            for (int bases : kSizes) {
                const Result* found =
                    Find(r, "GateLocatedAfresh/bases:" + std::to_string(bases) + "/side:" + std::to_string(side) +
                                "/layout:" + std::to_string(layout));
                if (!found) {
                    known = false;
                    continue;
                }
                worst = std::max(worst, found->nanoseconds);
                if (bases == 100) at100 = found->nanoseconds;
                if (bases == 10000) at10000 = found->nanoseconds;
                char text[400];
                std::snprintf(text, sizeof text, "%s%d: %.2f", figures.empty() ? "" : ", ", bases,
                              found->nanoseconds / 1e3);
                figures += text;
            }
            double exponent = known && at100 > 0.0 ? std::log(at10000 / at100) / std::log(100.0) : 0.0;
            char unit[4000], name[64];
            std::snprintf(unit, sizeof unit, " us at the dearest size (us by bases: %s; exponent 100 to 10000: %.3f)",
                          figures.c_str(), exponent);
            std::snprintf(name, sizeof name, "gate_afresh_%s_%s", kLayouts[layout], side ? "tower" : "ship");
            Verdict(name, known, worst / 1e3, unit, "<= 2 us", known && worst <= 2000.0);
        }
    }
    // On a turning body, an hour and a day after the index was built; each
    // search with the clock moved before it (as the first of a frame) and
    // within one frame.
    for (int turned : {3600, 86400}) {
        double worst = 0.0;
        bool known = true;
        std::string figures;
        for (int bases : {100, 1000, 10000}) {
            for (int moves = 0; moves < 2; ++moves) {
                const Result* found =
                    Find(r, "GateOnTurningBody/bases:" + std::to_string(bases) + "/turned:" + std::to_string(turned) +
                                "/clock_moves:" + std::to_string(moves));
                if (!found) {
                    known = false;
                    continue;
                }
                worst = std::max(worst, found->nanoseconds);
                char text[400];
                std::snprintf(text, sizeof text, "%s%d%s: %.2f", figures.empty() ? "" : ", ", bases,
                              moves ? " (clock moved)" : "", found->nanoseconds / 1e3);
                figures += text;
            }
        }
        char unit[4000], name[64];
        std::snprintf(unit, sizeof unit, " us at the dearest (us by bases: %s)", figures.c_str());
        std::snprintf(name, sizeof name, "gate_turning_body_after_%s", turned == 3600 ? "1h" : "1day");
        Verdict(name, known, worst / 1e3, unit, "<= 2 us", known && worst <= 2000.0);
    }
    {
        // Past the first level's room the bases beyond it are in the second
        // level: a fresh search costs what it does within the first, for
        // either side, scattered or in a cluster.
        {
            double worst = 0.0;
            bool known = true;
            std::string figures;
            for (int layout : {0, 3}) {
                for (int bases : {16385, 17203, 32768, 65536}) {
                    for (int side = 0; side < 2; ++side) {
                        const Result* found = Find(r, "GateLocatedAfresh/bases:" + std::to_string(bases) + "/side:" +
                                                          std::to_string(side) + "/layout:" + std::to_string(layout));
                        if (!found) {
                            known = false;
                            continue;
                        }
                        worst = std::max(worst, found->nanoseconds);
                        char text[400];
                        std::snprintf(text, sizeof text, "%s%s %d %s: %.2f", figures.empty() ? "" : ", ",
                                      kLayouts[layout], bases, side ? "tower" : "ship", found->nanoseconds / 1e3);
                        figures += text;
                    }
                }
            }
            char unit[4000];
            std::snprintf(unit, sizeof unit, " us at the dearest (us by layout, bases and side: %s)", figures.c_str());
            Verdict("gate_past_first_level", known, worst / 1e3, unit, "<= 2 us", known && worst <= 2000.0);
        }
        // Past both levels' room the bases beyond it are walked: one base more
        // costs about one host call more, never a step.
        const Result* full = Find(r, "GateLocatedAfresh/bases:65536/side:0/layout:0");
        const Result* past = Find(r, "GateLocatedAfresh/bases:65537/side:0/layout:0");
        const Result* farther = Find(r, "GateLocatedAfresh/bases:66355/side:0/layout:0");
        // The first base past the room costs about what each further one
        // does (a walk's step), and the found base's exact distance for
        // comparing with them, never a step of its own: the cost grows
        // linearly past the room.
        bool known = full && past && farther && farther->nanoseconds > full->nanoseconds;
        double each = known ? (farther->nanoseconds - full->nanoseconds) / (66355 - 65536) : 0.0;
        double step = known ? (past->nanoseconds - full->nanoseconds) / each : 0.0;
        char unit[1200];
        std::snprintf(unit, sizeof unit,
                      " walk steps for the first base past both levels' room (65536 bases: %.2f us, 65537: %.2f us, "
                      "66355: %.2f us, %.3g us a base past it)",
                      known ? full->nanoseconds / 1e3 : 0.0, known ? past->nanoseconds / 1e3 : 0.0,
                      known ? farther->nanoseconds / 1e3 : 0.0, each / 1e3);
        Verdict("gate_past_both_levels", known, step, unit, "<= 3", known && step <= 3.0);
        // Bodies searched in turn: up to the room of bodies each keeps its
        // index; past it the bodies without a slot are walked (20 bases
        // each), the others keep theirs.
        {
            double worst = 0.0, inRoom = 0.0;
            bool measured = true;
            std::string figures;
            for (int bodies : {16, 17, 64}) {
                const Result* found = Find(r, "GateOnManyBodies/bodies:" + std::to_string(bodies));
                if (!found) {
                    measured = false;
                    continue;
                }
                worst = std::max(worst, found->nanoseconds);
                if (bodies == 64) inRoom = found->nanoseconds;
                char text[400];
                std::snprintf(text, sizeof text, "%s%d: %.2f", figures.empty() ? "" : ", ", bodies,
                              found->nanoseconds / 1e3);
                figures += text;
            }
            char bodyUnit[1200];
            std::snprintf(bodyUnit, sizeof bodyUnit, " us at the dearest (us by bodies: %s)", figures.c_str());
            Verdict("gate_bodies_in_room", measured, worst / 1e3, bodyUnit, "<= 2 us", measured && worst <= 2000.0);
            const Result* pastRoom = Find(r, "GateOnManyBodies/bodies:128");
            const bool both = measured && pastRoom && inRoom > 0.0;
            const double bodyRatio = both ? pastRoom->nanoseconds / inRoom : 0.0;
            std::snprintf(bodyUnit, sizeof bodyUnit,
                          "x the cost within the room, 128 bodies over 64 (128: %.2f us a search, half of them "
                          "walked)",
                          pastRoom ? pastRoom->nanoseconds / 1e3 : 0.0);
            Verdict("gate_bodies_past_room", both, bodyRatio, bodyUnit, "<= 10x", both && bodyRatio <= 10.0);
        }
        const Result* remembered = Find(r, "GateRemembered/bases:1000");
        std::printf("remembered gate: %.3g us, %.3g host calls\n", remembered ? remembered->nanoseconds / 1e3 : 0.0,
                    remembered ? remembered->hostCalls : 0.0);
        double worst = 0.0;
        bool redrawn = true;
        std::string figures;
        for (int bases : {1, 100, 4097, 10000, 16385, 32768, 65537}) {
            const Result* redraw = Find(r, "PaxRedraw/bases:" + std::to_string(bases));
            if (!redraw) {
                redrawn = false;
                continue;
            }
            worst = std::max(worst, redraw->nanoseconds);
            char text[400];
            std::snprintf(text, sizeof text, "%s%d: %.2f", figures.empty() ? "" : ", ", bases,
                          redraw->nanoseconds / 1e3);
            figures += text;
        }
        std::snprintf(unit, sizeof unit, " us at the dearest count (us by bases: %s)", figures.c_str());
        Verdict("pax_redraw", redrawn, worst / 1e3, unit, "<= 5 us", redrawn && worst <= 5000.0);
    }

    const Result* ship = Find(r, "PatchedPairedShipAtGate/bases:100");
    Verdict("paired_ship_query", ship != nullptr, ship ? ship->nanoseconds / 1e3 : 0.0, " us", "<= 2 us",
            ship && ship->nanoseconds <= 2000.0);
    const Result* tower = Find(r, "PatchedPairedTower/bases:100");
    Verdict("paired_tower_query", tower != nullptr, tower ? tower->nanoseconds / 1e3 : 0.0, " us", "<= 1 us",
            tower && tower->nanoseconds <= 1000.0);

    // The intake of 20 crew ships a frame, in an ordinary crowd, among people
    // on foot outside the boxes, and in the worst case, where every ship's
    // scan takes a person in, with the host calls it makes a frame.
    const char* const kCrowds[] = {"ordinary", "on_foot", "worst"};
    const double kIntakeGoal[] = {0.1, 0.5, 0.5};
    for (int crowd = 0; crowd < 3; ++crowd) {
        const Result* intake = Find(r, "IntakeTwentyShipsPerFrame/crowd:" + std::to_string(crowd));
        double share = intake ? 100.0 * intake->nanoseconds / kFrameNs : 0.0;
        char unit[400], goal[32], name[32];
        std::snprintf(unit, sizeof unit, " %% of a 60 Hz frame, %.0f host calls a frame, %.2g people taken in a frame",
                      intake ? intake->hostCalls : 0.0, intake ? intake->takenIn : 0.0);
        std::snprintf(goal, sizeof goal, "<= %.2g %%", kIntakeGoal[crowd]);
        std::snprintf(name, sizeof name, "intake_%s", kCrowds[crowd]);
        Verdict(name, intake != nullptr, share, unit, goal, share <= kIntakeGoal[crowd]);
    }

    // The intake at scale: 1, 20 and 100 ships among 100 to 10 000 vessels,
    // all but the ships people on foot round them. The exponent fitted to
    // the growth in vessels (least squares over log-log, 1 for linear), the
    // dearest step of 5 % more vessels, and the growth in ships.
    const int kScaleVessels[] = {100, 1000, 2000, 2100, 5000, 5250, 10000};
    auto atScale = [&](int vessels, int ships) {
        return Find(r, "IntakeAtScale/vessels:" + std::to_string(vessels) + "/ships:" + std::to_string(ships));
    };
    for (int ships : {1, 20, 100}) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int n = 0;
        std::string figures;
        for (int vessels : kScaleVessels) {
            const Result* found = atScale(vessels, ships);
            if (!found || found->nanoseconds <= 0) continue;
            double x = std::log(static_cast<double>(vessels)), y = std::log(found->nanoseconds);
            sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
            char text[400];
            std::snprintf(text, sizeof text, "%s%d: %.3f", figures.empty() ? "" : ", ", vessels,
                          100.0 * found->nanoseconds / kFrameNs);
            figures += text;
        }
        bool known = n >= 5;
        double exponent = known ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
        double step = 0.0;
        for (auto pair : {std::make_pair(2000, 2100), std::make_pair(5000, 5250)}) {
            const Result* a = atScale(pair.first, ships);
            const Result* b = atScale(pair.second, ships);
            if (a && b && a->nanoseconds > 0) step = std::max(step, b->nanoseconds / a->nanoseconds);
        }
        char unit[4000], name[64];
        std::snprintf(unit, sizeof unit,
                      ", exponent in vessels (%% of a frame by vessels: %s); dearest 5 %% more vessels: %.3gx",
                      figures.c_str(), step);
        std::snprintf(name, sizeof name, "intake_scale_%d_ships", ships);
        Verdict(name, known, exponent, unit, "<= 1.1 and <= 1.2x a 5 % step", known && exponent <= 1.1 && step <= 1.2);
    }
    {
        const Result* twenty = atScale(5000, 20);
        const Result* hundred = atScale(5000, 100);
        bool known = twenty && hundred && twenty->nanoseconds > 0;
        double exponent = known ? std::log(hundred->nanoseconds / twenty->nanoseconds) / std::log(5.0) : 0.0;
        Verdict("intake_ships_at_most_linear", known, exponent,
                ", exponent of the growth from 20 to 100 ships at 5000 vessels", "<= 1", known && exponent <= 1.0);
        double share = hundred ? 100.0 * hundred->nanoseconds / kFrameNs : 0.0;
        char unit[400];
        std::snprintf(unit, sizeof unit, " %% of a 60 Hz frame, %.0f host calls a frame",
                      hundred ? hundred->hostCalls : 0.0);
        Verdict("intake_5000_vessels_100_ships", hundred != nullptr, share, unit, "<= 0.5 %", hundred && share <= 0.5);
    }

    for (int teardown = 0; teardown < 2; ++teardown) {
        const std::string args = "/teardown:" + std::to_string(teardown);
        const Result* small = Find(r, "WorldOfVessels/vessels:2500" + args);
        const Result* large = Find(r, "WorldOfVessels/vessels:20000" + args);
        // The exponent of the growth from 2500 to 20000 vessels: 1 for linear
        // time, 2 for quadratic.
        bool known = small && large && small->nanoseconds > 0;
        double growth = known ? std::log(large->nanoseconds / small->nanoseconds) / std::log(20000.0 / 2500.0) : 0.0;
        Verdict(teardown ? "world_teardown_linear" : "world_load_linear", known, growth,
                ", exponent of the time's growth from 2500 to 20000 vessels", "<= 1.5", growth <= 1.5);
    }
}

} // namespace

// In frame_bench.cpp; registered only when the program runs to count instructions.
void FrameInstructions(benchmark::State& state);

int main(int argc, char** argv) {
    // --count-frame-instructions=1 (the add-on) or 0 (the host alone): only
    // FrameInstructions, under callgrind; no verdicts.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--count-frame-instructions=", 0) != 0) continue;
        const int addOn = arg.back() == '1' ? 1 : 0;
        char filter[] = "--benchmark_filter=^FrameInstructions";
        char* args[] = {argv[0], filter, nullptr};
        int count = 2;
        benchmark::Initialize(&count, args);
        benchmark::RegisterBenchmark("FrameInstructions", FrameInstructions)->Arg(addOn)->Iterations(1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_filter", 0) == 0) allCasesRun = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintVerdicts(reporter.results);
    benchmark::Shutdown();
    if (anyMissed) std::printf("\nsome target missed\n");
    return anyMissed ? 1 : 0;
}
