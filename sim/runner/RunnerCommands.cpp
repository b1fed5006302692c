// The runner's script commands that drive the stand-in host.
#include "sim/display/Displays.h"
#include "sim/platform/Interrupts.h"
#include "sim/runner/RunnerSupport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace sim {

// Turns script lines into actions on the host. ExecuteLine splits a line into words, Execute picks
// the handler by the first word, and the handler takes its arguments from the Context one after
// another. The handlers here read the line to its end before they act on the host, so a mistyped
// command changes nothing there. A handler that fails leaves its message in the Context and
// returns false; ExecuteLine alone prints it. The host and both streams are held by reference and
// must outlive the runner.
Runner::Runner(Host& h, const HostOptions& options, const std::string& directory, std::ostream& o, std::ostream& e,
               bool useColour, bool echoCommands)
    : host(h), hostOptions(options), workDirectory(directory), out(o), err(e), colour(useColour), echo(echoCommands) {}

std::vector<std::string> VesselNames() { return Host::Instance().VesselNames(); }

std::vector<std::string> BaseNames() { return Host::Instance().BaseNames(); }

namespace {

// Through unsigned char, because tolower is undefined for the negative values that a signed char
// can hold.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits (a letter added, dropped, changed, or two swapped) from one word to
// the other, letter case aside.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance from the first i letters of `a` to the first j letters of `b`; the
    // answer is in the last cell. The whole table is kept since a swap looks two rows back.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // To or from an empty word, each letter is one edit.
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            // The cheapest of dropping a letter of `a`, adding one of `b`, or changing one, which
            // is free when the two agree.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbouring letters swapped count as one edit: "sohw" to "show" is 1, where two
            // changes would make 2. The test for i and j above 1 keeps the indices in range.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

// Gives a tail to append to an error message, starting with "; did you mean ", or an empty text
// when no name is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
    // First the names the word is the start of (of two letters or more),
    // letter case aside: a long name typed in part.
    std::vector<std::string> starting;
    for (const std::string& name : names)
        if (word.size() >= 2 && name.size() > word.size() && EditDistance(word, name.substr(0, word.size())) == 0 &&
            std::find(starting.begin(), starting.end(), name) == starting.end())
            starting.push_back(name);
    // Then the close ones: a third of the word's letters off at most, and
    // never all of them.
    const size_t allowed = std::max<size_t>(1, word.size() / 3);
    // One above the limit, so that the first name within it becomes the best so far. A word of 7
    // letters allows 2 edits, one of 5 letters 1.
    size_t best = allowed + 1;
    std::vector<std::string> nearest;
    for (const std::string& name : names) {
        // The word itself is no suggestion, and a name already found by its start is not listed
        // twice.
        if (name == word || std::find(starting.begin(), starting.end(), name) != starting.end()) continue;
        const size_t distance = EditDistance(word, name);
        // The first test matters for one-letter words: "x" is allowed 1 edit, which would turn it
        // into any other single letter.
        if (distance >= word.size() || distance > allowed || distance > best) continue;
        // A closer name throws out those found so far; names at the same distance are kept
        // together.
        if (distance < best) nearest.clear();
        best = distance;
        if (std::find(nearest.begin(), nearest.end(), name) == nearest.end()) nearest.push_back(name);
    }
    // Names found by their start come first, so they are the last to be cut by the limit of three.
    nearest.insert(nearest.begin(), starting.begin(), starting.end());
    if (nearest.empty()) return "";
    constexpr size_t kShown = 3;
    std::string text = "; did you mean ";
    for (size_t i = 0; i < nearest.size() && i < kShown; ++i) {
        // The last name shown may be the third of many, so both ends are tested. Two names read "a
        // or b", three or more "a, b or c".
        const bool last = i + 1 == nearest.size() || i + 1 == kShown;
        if (i > 0) text += last ? " or " : ", ";
        const std::string& name = nearest[i];
        // A name with a blank or a quote in it is shown the way it must be typed to be one word.
        text += name.find_first_of(" \t\"") == std::string::npos ? name : Quote(name);
    }
    return text + "?";
}

namespace {

bool SameWordAs(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return Lower(x) == Lower(y); });
}

// The classes that have a module file in the host folder's modules/ (the
// host runs in that folder).
std::vector<std::string> ModuleClassNames() {
    std::vector<std::string> names;
    // With an error code the directory calls do not throw: a missing modules folder gives an empty
    // list, and an error midway ends the loop with the names found so far.
    std::error_code ec;
    for (fs::directory_iterator it("modules", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path().filename();
        if (file.extension() == ".dll" || file.extension() == ".DLL") names.push_back(file.stem().string());
    }
    // The directory is listed in no fixed order; sorted, the same folder gives the same hint each
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool Runner::ExecuteLine(const std::string& scriptName, int lineNumber, const std::string& line) {
    Context c;
    // At the prompt the person sees the line just typed: no place in front.
    if (!scriptName.empty()) c.where = scriptName + ":" + std::to_string(lineNumber) + ": ";
    c.line = Trim(line);
    // A line starting with "#:" is a comment that is shown. It is handled before the tokenizer,
    // which would drop it as a plain comment, and it is not echoed.
    if (c.line.compare(0, 2, "#:") == 0) {
        out << TrimLeft(c.line.substr(2)) << "\n";
        return true;
    }
    bool ok = TokenizeLine(line, &c.tokens, &c.error);
    // A blank line or one with only a comment is no command: it succeeds, and nothing is echoed.
    if (ok && c.tokens.empty()) return true;
    if (ok) {
        if (echo) out << "> " << c.line << "\n";
        ok = Execute(c);
    }
    if (!ok) {
        // Flushed first, so that where both streams go to the same place the error comes after the
        // output that led to it.
        out.flush();
        err << c.where << Visible(c.error) << "\n";
    }
    return ok;
}

bool Runner::Execute(Context& c) {
    struct Command {
        const char* name;
        bool (Runner::*run)(Context&);
    };
    static const Command commands[] = {
        {"step", &Runner::Step},       {"key", &Runner::Key},       {"mfd", &Runner::Mfd},
        {"show", &Runner::Show},       {"move", &Runner::Move},     {"land", &Runner::Land},
        {"takeoff", &Runner::TakeOff}, {"dock", &Runner::Dock},     {"undock", &Runner::Undock},
        {"create", &Runner::Create},   {"delete", &Runner::Delete}, {"focus", &Runner::Focus},
        {"save", &Runner::Save},       {"load", &Runner::Load},     {"echo", &Runner::Echo},
        {"expect", &Runner::Expect},   {"snap", &Runner::Snap},     {"help", &Runner::Help},
        {"quit", &Runner::Quit},       {"exit", &Runner::Quit},
    };
    for (const Command& command : commands) {
        if (c.Keyword(command.name)) return (this->*command.run)(c);
    }
    // Words of other programs for what a command here does.
    static const std::pair<const char*, const char*> kOtherWords[] = {
        {"list", "show vessels"},
        {"ls", "show vessels"},
        {"vessels", "show vessels"},
        {"ships", "show vessels"},
        {"scenario", "show scenario"},
        {"state", "show state <vessel>"},
        {"hud", "show hud <vessel>"},
        {"press", "key <vessel> <key>"},
        {"wait", "step <seconds>"},
        {"run", "step <seconds>"},
        {"open", "mfd <vessel> left|right open <mode>"},
    };
    for (const auto& [word, command] : kOtherWords)
        if (SameWordAs(c.Peek(), word))
            return c.Fail("unknown command " + Quote(c.Peek()) + "; did you mean " + command + "?");
    return c.Fail("unknown command " + Quote(c.Peek()) + DidYouMean(c.Peek(), CommandNames()));
}

// The most vessel steps (steps times vessels) that one step command may take.
constexpr long long kMaxStepWork = 1000000;

bool Runner::Step(Context& c) {
    double dt = 0;
    long long count = 1;
    if (!c.Number("seconds", &dt)) return false;
    if (dt <= 0) return c.Fail("a step must be longer than 0 seconds");
    if (c.More() && !c.Integer("count", 1, 100000000, &count)) return false;
    if (!c.End()) return false;
    // One command's work is bounded: steps times vessels stepped.
    const long long vessels = std::max<long long>(1, oapiGetVesselCount());
    // With 3 vessels, 333333 steps make 999999 and pass, while 500000 make 1500000 and are
    // refused. The largest count times the largest DWORD still fits a long long.
    if (count * vessels > kMaxStepWork)
        return c.Fail("at most " + std::to_string(kMaxStepWork) + " vessel steps in one command: " +
                      std::to_string(count) + " steps of " + std::to_string(vessels) + " vessels are too many");
    // The clock as the steps will add up, rounding and all: every one is taken.
    double clock = oapiGetSimTime();
    for (long long i = 0; i < count && std::isfinite(clock); ++i)
        clock += dt;
    // Found out before the first step, so a refused command leaves the world where it was.
    if (!std::isfinite(clock))
        return c.Fail("the clock would pass the largest time it can hold: a shorter step is needed");
    for (long long i = 0; i < count; ++i) {
        // Looked at before each step, so `i` is the number of whole steps done. A stopped step
        // command still counts as a success.
        if (InterruptPending()) { // Ctrl-C at the prompt: the world stays as the last whole step left it
            TakeInterrupt();
            out << "step stopped by Ctrl-C after " << i << " of " << count << " steps\n";
            break;
        }
        host.Step(dt);
    }
    return true;
}

namespace {

// What a press did to the PAX pairs: "; paired A2 with Gate1; A1's pair with
// Gate1 ended", or "; no pair changed" (a ship at no gate, say).
std::string PairChanges(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::string text;
    auto has = [](const std::vector<std::string>& list, const std::string& pair) {
        return std::find(list.begin(), list.end(), pair) != list.end();
    };
    for (const std::string& pair : after)
        if (!has(before, pair)) text += "; paired " + pair;
    for (const std::string& pair : before)
        if (!has(after, pair)) text += "; ended the pair of " + pair;
    return text.empty() ? "; no pair changed" : text;
}

} // namespace

bool Runner::Mfd(Context& c) {
    OBJHANDLE vessel = nullptr;
    DisplaySide side = kLeftDisplay;
    if (!c.Vessel(host, &vessel) || !c.Side(&side)) return false;
    if (c.Keyword("open")) {
        std::string mode;
        if (!c.Word("mode", &mode) || !c.End()) return false;
        if (!host.OpenMfd(vessel, side, mode))
            return c.Fail("no display mode " + Quote(mode) + DidYouMean(mode, ModeNames()));
        out << "opened " << mode << " on " << VesselName(vessel) << (side == kLeftDisplay ? " left" : " right") << "\n";
        return true;
    }
    const std::string display = VesselName(vessel) + (side == kLeftDisplay ? " left" : " right");
    if (c.Keyword("button")) {
        long long button = 0;
        if (!c.Integer("button", 0, 63, &button) || !c.End()) return false;
        const std::string mode = host.MfdModeName(vessel, side);
        if (mode.empty()) return c.Fail("the display " + display + " is closed");
        const int buttons = host.MfdButtonCount(vessel, side);
        if (button >= buttons)
            return c.Fail("the " + mode + " page has " + std::to_string(buttons) + " buttons (0 to " +
                          std::to_string(buttons - 1) + "): no button " + std::to_string(button));
        // The PAX page takes a press of the button pressed last only 0.2 s
        // later; at the prompt the clock stands still between commands.
        LastPress& last = lastPresses[{vessel, side}];
        const double now = oapiGetSimTime();
        const bool soon = last.button == button && now - last.time <= 0.2;
        last = {static_cast<int>(button), now};
        const std::vector<std::string> before = host.TowerPairs();
        const bool taken = host.MfdButton(vessel, side, static_cast<int>(button));
        out << "button " << button << " of " << display << " (" << mode << "): ";
        if (taken)
            out << "the page acted on it" << PairChanges(before, host.TowerPairs());
        else if (soon && mode == "PAX")
            out << "ignored: within 0.2 s of the last press (step the time to press it again)";
        else if (mode == "PAX" && !host.MfdButtonLabel(vessel, side, static_cast<int>(button)).empty())
            // The page's blink of "Ready for PAX" renews the same time stamp,
            // and a step ends with a redraw: "step 0.25" passes it.
            out << "ignored: within 0.2 s of the page's last blink of \"Ready for PAX\" (step 0.25 to press it "
                   "again)";
        else
            out << "the page did nothing with it";
        out << "\n";
        return true;
    }
    if (c.Keyword("key")) {
        DWORD key = 0;
        const std::string name = c.More() ? c.Peek() : "";
        if (!c.KeyName(&key) || !c.End()) return false;
        const std::vector<std::string> before = host.TowerPairs();
        const bool taken = host.MfdKey(vessel, side, key);
        out << "key " << name << " of " << display << ": "
            << (taken ? "the page acted on it" + PairChanges(before, host.TowerPairs())
                      : "the page did nothing with it")
            << "\n";
        return true;
    }
    return c.FailExpected("open, button or key expected", {"open", "button", "key"});
}

bool Runner::Show(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (c.Keyword("vessels")) return c.End() && ShowVessels(c);
    if (c.Keyword("scenario")) {
        if (!c.End()) return false;
        out << host.SavedText(host.SaveDescription());
        return true;
    }
    if (c.Keyword("state")) {
        if (!c.Vessel(host, &vessel) || !c.End()) return false;
        out << host.VesselBlock(vessel);
        return true;
    }
    if (c.Keyword("hud")) {
        if (!c.Vessel(host, &vessel) || !c.End()) return false;
        const DeviceContext* hud = host.DrawHud(vessel);
        if (hud) out << hud->Render(colour);
        if (!hud || snapDirectory.empty()) return true;
        return SnapHud(c, *hud, NextShowPicture("hud-" + VesselName(vessel)));
    }
    if (!c.Keyword("mfd"))
        return c.FailExpected("hud, mfd, vessels, state or scenario expected",
                              {"hud", "mfd", "vessels", "state", "scenario"});
    DisplaySide side = kLeftDisplay;
    if (!c.Vessel(host, &vessel) || !c.Side(&side) || !c.End()) return false;
    const DeviceContext* display = host.DrawMfd(vessel, side);
    if (!display) {
        out << "(display closed)\n";
        return true;
    }
    out << NumberedGrid(*display, colour);
    std::string labels;
    for (int button = 0; button < 12; ++button) {
        std::string label = host.MfdButtonLabel(vessel, side, button);
        if (!label.empty()) labels += (labels.empty() ? "" : "  ") + std::to_string(button) + ":" + label;
    }
    if (!labels.empty()) out << "    buttons: " << labels << "\n";
    if (snapDirectory.empty()) return true;
    return SnapMfd(c, vessel, side, *display,
                   NextShowPicture("mfd-" + VesselName(vessel) + (side == kLeftDisplay ? "-left" : "-right")));
}

namespace {

// "landed at Luna Port pad 3", "landed on Moon at ...", "on foot on Moon at
// ...", "flying over Moon at ..., 200.0 m up".
constexpr double kDegrees = 180.0 / 3.14159265358979323846;
// A person outside: at rest on the ground (landed) or within this many
// metres of it a person is on foot, higher up flying.
const char* const kPersonClass = "Kovi";
constexpr double kOnFootHeight = 2.5;

// With std::fixed the precision counts digits after the point: 200 with 1 decimal gives "200.0".
std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// Where the PAX page sees a landed vessel: the nearest base of its body by
// the base's reference point, and its first pad within 50 m on the flat
// longitude-latitude plane at the vessel's radius (gate 0: none). So a ship
// on a pad of one base may stand at no gate, or at another base's.
OBJHANDLE PageBase(VESSEL* v, OBJHANDLE body, DWORD* gate) {
    *gate = 0;
    OBJHANDLE nearest = nullptr;
    double best = -1.0;
    for (DWORD i = 0; i < oapiGetBaseCount(body); ++i) {
        OBJHANDLE base = oapiGetBaseByIndex(body, static_cast<int>(i));
        VECTOR3 d = {};
        v->GetRelativePos(base, d);
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (best < 0.0 || distance < best) {
            best = distance;
            nearest = base;
        }
    }
    if (!nearest) return nullptr;
    double lng = 0, lat = 0, rad = 0;
    v->GetEquPos(lng, lat, rad);
    for (DWORD pad = 0; pad < oapiGetBasePadCount(nearest) && !*gate; ++pad) {
        double padLng = 0, padLat = 0;
        if (!oapiGetBasePadEquPos(nearest, pad, &padLng, &padLat)) continue;
        if (std::hypot(padLng - lng, padLat - lat) * rad < 50.0) *gate = pad + 1;
    }
    return nearest;
}

// What the PAX page makes of a landed vessel where that differs from the
// pad it stands on: "; the PAX page: gate 2 of Crater Yard, the base nearest
// by its reference point" or "; the PAX page: no gate (...)".
std::string PageView(VESSEL* v, const VESSELSTATUS2& status) {
    DWORD gate = 0;
    OBJHANDLE base = PageBase(v, status.rbody, &gate);
    if (!base) return "";
    const bool onPad = status.base != nullptr;
    if (onPad && base == status.base && gate == static_cast<DWORD>(status.port + 1)) return "";
    if (!onPad && !gate) return "";
    const std::string nearest = VesselName(base) + ", the base nearest by its reference point";
    return gate ? "; the PAX page: gate " + std::to_string(gate) + " of " + nearest
                : "; the PAX page: no gate (" + nearest + ", has no pad within 50 m)";
}

// For a person on foot: the nearest airlock box a ship publishes (its "Kovi"
// point: pos = xMin, xMax, yMin; dir = yMax, zMin, zMax, the ship's frame),
// and whether the person stands in it, where the ship's scan takes them in
// once they ask (E). The crew add-on's HUD says "press E" wherever it is.
std::string AirlockNote(VESSEL* person) {
    VECTOR3 at = {};
    oapiGetGlobalPos(person->GetHandle(), &at);
    double best = -1.0;
    std::string nearest;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        VESSEL* ship = oapiGetVesselInterface(oapiGetVesselByIndex(static_cast<int>(i)));
        if (!ship || ship == person) continue;
        for (DWORD j = 0; j < ship->AttachmentCount(false); ++j) {
            ATTACHMENTHANDLE point = ship->GetAttachmentHandle(false, j);
            const char* id = ship->GetAttachmentId(point);
            if (!id || std::string(id) != "Kovi") continue;
            VECTOR3 pos = {}, dir = {}, rot = {}, local = {};
            ship->GetAttachmentParams(point, pos, dir, rot);
            ship->Global2Local(at, local);
            const double lo[3] = {pos.x, pos.z, dir.y}, hi[3] = {pos.y, dir.x, dir.z};
            const double p[3] = {local.x, local.y, local.z};
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double out = std::max({lo[k] - p[k], 0.0, p[k] - hi[k]});
                sum += out * out;
            }
            const double distance = std::sqrt(sum);
            if (best < 0.0 || distance < best) {
                best = distance;
                nearest = ship->GetName();
            }
            break;
        }
    }
    if (best < 0.0) return "; no ship publishes an airlock";
    if (best < 1e-6) return "; in " + nearest + "'s airlock box: E goes in";
    return "; the nearest airlock box, " + nearest + "'s, is " + Fixed(best, 1) + " m away: E goes in only there";
}

std::string Whereabouts(VESSEL* v) {
    VESSELSTATUS2 status = {};
    status.version = 2;
    v->GetStatusEx(&status);
    std::string body = VesselName(status.rbody);
    const char* className = v->GetClassNameA();
    const bool person = className && std::string(className) == kPersonClass;
    if (status.status == 1 && person)
        return "on foot on " + body + " at lng " + Fixed(status.surf_lng * kDegrees, 4) + " lat " +
               Fixed(status.surf_lat * kDegrees, 4) + AirlockNote(v);
    if (status.status == 1 && status.base)
        return "landed at " + VesselName(status.base) + " pad " + std::to_string(status.port + 1) + PageView(v, status);
    if (status.status == 1)
        return "landed on " + body + " at lng " + Fixed(status.surf_lng * kDegrees, 4) + " lat " +
               Fixed(status.surf_lat * kDegrees, 4) + PageView(v, status);
    if (Host::Instance().StateNotComputed(v->GetHandle()))
        return "orbiting " + body +
               " as its lines say (a state the stand-in does not compute: held until a command moves it)";
    double lng = 0, lat = 0, rad = 0;
    v->GetEquPos(lng, lat, rad);
    const std::string at = " at lng " + Fixed(lng * kDegrees, 4) + " lat " + Fixed(lat * kDegrees, 4);
    const double height = Host::Instance().HeightAboveGround(v->GetHandle());
    if (person && std::fabs(height) <= kOnFootHeight) return "on foot on " + body + at + AirlockNote(v);
    return "flying over " + body + at + ", " + Fixed(height, 1) + " m up";
}

} // namespace

// Goes over the vessels twice: the first pass finds the column widths, the second prints. Both
// skip a vessel without an interface.
bool Runner::ShowVessels(Context&) {
    OBJHANDLE focus = oapiGetFocusObject();
    DWORD count = oapiGetVesselCount();
    bool focusShown = false;
    // The columns as wide as their longest entry (20 and 10 at least).
    size_t nameWidth = 20, classWidth = 10;
    for (DWORD i = 0; i < count; ++i) {
        VESSEL* v = oapiGetVesselInterface(oapiGetVesselByIndex(static_cast<int>(i)));
        if (!v) continue;
        const char* className = v->GetClassNameA();
        nameWidth = std::max(nameWidth, std::strlen(v->GetName()));
        // A missing class name counts as 0; the "(none)" printed for it fits the smallest width of
        // 10.
        classWidth = std::max(classWidth, className ? std::strlen(className) : 0);
    }
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL* v = oapiGetVesselInterface(handle);
        if (!v) continue;
        const char* className = v->GetClassNameA();
        const std::string name = v->GetName(), cls = className ? className : "(none)";
        // No name is longer than nameWidth after the first pass, so the unsigned subtraction
        // cannot wrap. The extra 1 keeps a blank after the longest name: "Gate1" in a width of 20
        // is followed by 16 blanks.
        out << (handle == focus ? '*' : ' ') << ' ' << name << std::string(nameWidth - name.size() + 1, ' ') << cls
            << std::string(classWidth > cls.size() ? classWidth - cls.size() + 1 : 1, ' ') << Whereabouts(v) << "\n";
        // Remembers whether a star was really printed, so the legend does not explain a mark that
        // is not there.
        focusShown = focusShown || handle == focus;
    }
    if (count == 0) out << "(no vessels)\n";
    if (focusShown) out << "(* marks the focus vessel)\n";
    return true;
}

bool Runner::Key(Context& c) {
    OBJHANDLE vessel = nullptr;
    DWORD key = 0;
    if (!c.Vessel(host, &vessel)) return false;
    const std::string name = c.More() ? c.Peek() : "";
    if (!c.KeyName(&key) || !c.End()) return false;
    const std::string before = host.HudText(vessel), shown = VesselName(vessel);
    const bool taken = host.SendKey(vessel, key, true);
    // What the vessel did with it shows on its HUD, where it changed.
    out << "key " << name << " reached " << shown << ": " << (taken ? "taken" : "not taken");
    if (host.FindVessel(shown) != vessel) {
        out << "; the vessel is gone";
    } else {
        const std::string after = host.HudText(vessel);
        if (after != before && !after.empty()) out << "; its HUD: " << after;
        VESSEL* v = oapiGetVesselInterface(vessel);
        const char* className = v ? v->GetClassNameA() : nullptr;
        if (taken && className && std::string(className) == kPersonClass) out << AirlockNote(v);
    }
    out << "\n";
    return true;
}

namespace {

// A vessel held as its lines say (orbiting by elements, say) has no position
// the stand-in knows: a command that needs one is refused, not given a made-up one.
bool PositionKnown(Runner::Context& c, OBJHANDLE vessel) {
    if (!Host::Instance().StateNotComputed(vessel)) return true;
    return c.Fail(VesselName(vessel) + "'s position is not known to the stand-in: it is held as its lines say");
}

} // namespace

bool Runner::Move(Context& c) {
    OBJHANDLE vessel = nullptr, other = nullptr;
    VECTOR3 local = {};
    if (!c.Vessel(host, &vessel) || !c.Vector(&local)) return false;
    if (!c.Keyword("rel")) return c.FailExpected("rel <vessel> expected", {"rel"});
    if (!c.Vessel(host, &other) || !c.End()) return false;
    if (vessel == other) return c.Fail("a vessel cannot move relative to itself");
    if (!PositionKnown(c, other)) return false;
    if (!host.MoveTo(vessel, local, other)) return c.Fail("the host refused the move");
    out << VesselName(vessel) << " moved to " << Fixed(local.x, 2) << " " << Fixed(local.y, 2) << " "
        << Fixed(local.z, 2) << " of " << VesselName(other)
        << "'s frame: " << Whereabouts(oapiGetVesselInterface(vessel)) << "\n";
    return true;
}

bool Runner::Land(Context& c) {
    OBJHANDLE vessel = nullptr;
    std::string base;
    long long pad = 0;
    if (!c.Vessel(host, &vessel) || !c.Base(host, &base) || !c.Integer("pad", 1, 1000000, &pad) || !c.End())
        return false;
    const int pads = host.BasePadCount(base);
    if (pad > pads)
        return c.Fail(base + " has no pad " + std::to_string(pad) +
                      (pads > 0 ? " (its pads are 1 to " + std::to_string(pads) + ")" : " (it has no pads)"));
    if (!host.Land(vessel, base, static_cast<int>(pad))) return c.Fail("the host refused the landing");
    out << VesselName(vessel) << " " << Whereabouts(oapiGetVesselInterface(vessel)) << "\n";
    return true;
}

bool Runner::TakeOff(Context& c) {
    OBJHANDLE vessel = nullptr;
    double metres = 10;
    if (!c.Vessel(host, &vessel)) return false;
    if (c.More() && !c.Number("metres", &metres)) return false;
    if (!c.End()) return false;
    if (metres < 0) return c.Fail("a take-off goes up, not down");
    if (!PositionKnown(c, vessel)) return false;
    if (!host.TakeOff(vessel, metres)) return c.Fail("the host refused the take-off");
    out << VesselName(vessel) << " took off: " << Whereabouts(oapiGetVesselInterface(vessel)) << "\n";
    // A ship that lifts off leaves whatever it was docked to.
    VESSEL* v = oapiGetVesselInterface(vessel);
    const int ports = v ? static_cast<int>(v->DockCount()) : 0;
    for (int port = 0; port < ports; ++port)
        if (host.Undock(vessel, port)) out << VesselName(vessel) << " undocked from port " << port << "\n";
    return true;
}

bool Runner::Dock(Context& c) {
    OBJHANDLE a = nullptr, b = nullptr;
    long long portA = 0, portB = 0;
    if (!c.Vessel(host, &a) || !c.Integer("port", 0, 1000, &portA) || !c.Vessel(host, &b) ||
        !c.Integer("port", 0, 1000, &portB) || !c.End())
        return false;
    if (!PositionKnown(c, a) || !PositionKnown(c, b)) return false;
    std::string error;
    if (host.Dock(a, static_cast<int>(portA), b, static_cast<int>(portB), &error)) {
        out << VesselName(a) << " port " << portA << " docked to " << VesselName(b) << " port " << portB << "\n";
        return true;
    }
    return c.Fail(error.empty() ? "the host refused the docking" : error);
}

bool Runner::Undock(Context& c) {
    OBJHANDLE a = nullptr;
    long long port = 0;
    if (!c.Vessel(host, &a) || !c.Integer("port", 0, 1000, &port) || !c.End()) return false;
    VESSEL* v = oapiGetVesselInterface(a);
    const OBJHANDLE mate = v && port < static_cast<long long>(v->DockCount())
                               ? v->GetDockStatus(v->GetDockHandle(static_cast<UINT>(port)))
                               : nullptr;
    const std::string mateName = mate ? VesselName(mate) : "";
    if (host.Undock(a, static_cast<int>(port))) {
        out << VesselName(a) << " port " << port << " undocked" << (mateName.empty() ? "" : " from " + mateName)
            << "\n";
        return true;
    }
    return c.Fail("nothing docked at port " + std::to_string(port) + " of " + VesselName(a));
}

bool Runner::Create(Context& c) {
    std::string name, className;
    OBJHANDLE other = nullptr;
    VECTOR3 local = {};
    if (!c.Word("name", &name) || !c.Word("class", &className)) return false;
    if (!c.Keyword("rel")) return c.FailExpected("rel <vessel> <x> <y> <z> expected", {"rel"});
    if (!c.Vessel(host, &other) || !c.Vector(&local) || !c.End() || !PositionKnown(c, other)) return false;
    if (oapiGetObjectByName(const_cast<char*>(name.c_str()))) return c.Fail("the name " + Quote(name) + " is in use");
    // A class without a module file is most often a typing slip: a plain
    // vessel of the host is made only of a class some vessel of the world
    // already has (a scenario's stock ships).
    const bool module = host.ClassHasModule(className);
    bool plainClass = false;
    for (DWORD i = 0; i < oapiGetVesselCount() && !module && !plainClass; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(i));
        const char* known = oapiGetVesselInterface(handle)->GetClassNameA();
        plainClass = known && className == known && !host.HasModule(handle);
    }
    if (!module && !plainClass) {
        std::string classes;
        for (const std::string& known : ModuleClassNames())
            classes += (classes.empty() ? "" : ", ") + known;
        const std::string hint = DidYouMean(className, ModuleClassNames());
        return c.Fail("no module file for class " + Quote(className) +
                      (hint.empty() ? " (the classes are " + classes + ")" : hint));
    }
    // Free flight, at rest relative to `other`, with its orientation.
    VESSEL* v = oapiGetVesselInterface(other);
    VESSELSTATUS status = {};
    v->GetStatus(status);
    v->Local2Rel(local, status.rpos);
    status.status = 0;
    status.vrot = VECTOR3{0, 0, 0};
    status.fuel = status.eng_main = status.eng_hovr = 0;
    OBJHANDLE made = oapiCreateVessel(name.c_str(), className.c_str(), status);
    if (!made) return c.Fail("the host refused to create " + Quote(name));
    out << "created " << name << " (" << className << (module ? "" : ", a plain vessel of the host: no module file")
        << "): " << Whereabouts(oapiGetVesselInterface(made)) << "\n";
    return true;
}

bool Runner::Delete(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    const std::string name = VesselName(vessel);
    if (!oapiDeleteVessel(vessel, nullptr)) return c.Fail("the host refused the deletion");
    out << "deleted " << name << "\n";
    return true;
}

bool Runner::Focus(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    oapiSetFocusObject(vessel);
    out << "focus on " << VesselName(vessel) << "\n";
    return true;
}

bool Runner::Save(Context& c) {
    std::string file, description, error;
    if (!c.Word("file", &file)) return false;
    if (c.More() && !c.Word("description", &description)) return false;
    if (!c.End()) return false;
    if (description.empty()) description = host.SaveDescription();
    if (!host.SaveScenario(InWorkDirectory(workDirectory, file), &error, description)) return c.Fail(error);
    out << "saved " << file << "\n";
    return true;
}

bool Runner::Load(Context& c) {
    std::string file, path, error;
    if (!c.Word("file", &file) || !c.End()) return false;
    if (!FindScenario(workDirectory, hostOptions.root, file, &path, &error)) return c.Fail(error);
    if (!host.RunScenario(path, &error)) return c.Fail(error); // refused: the running world stays
    for (const std::string& note : host.LoadNotes())
        out << note << "\n";
    out << "loaded " << file << "\n";
    return true;
}

bool Runner::Quit(Context& c) {
    if (!c.End()) return false;
    // Only sets the flag. Whoever feeds the lines must ask Quitting after each one and stop; this
    // command itself succeeds.
    quit = true;
    return true;
}

bool Runner::Echo(Context& c) {
    std::string text;
    // Takes exactly one word, so a text with blanks must be in double quotes.
    if (!c.Word("text", &text) || !c.End()) return false;
    out << text << "\n";
    return true;
}

} // namespace sim
