// Scenario reading and writing: the host's own state lines, the block reader
// and writer handed to vessel callbacks, and whole scenario files.
#include "sim/world/Scenario.h"

#include "sim/platform/HostCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/TextLines.h"
#include "sim/platform/Trace.h"
#include "sim/world/Callbacks.h"
#include "sim/world/Frames.h"
#include "sim/world/Motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

namespace sim {

// Turns scenario text into a running world and writes that world back as text. On a load, Parser
// splits the text into a ScenarioFile of sections and vessel blocks, CheckScenario tests it
// against the known bodies, bases and modules, and then LoadScenarioText creates the vessels,
// docks them, sets the focus and opens displays, in that order. On a save, SectionWriter walks the
// section layout remembered from the load and writes sections afresh or as read. Vessel callbacks
// reach the reader, writer and state lines through plain handles, which count as valid while a
// LiveGuard keeps them registered.
bool LoadPluginModule(const std::string& name, std::string* error); // Plugins.cpp

namespace {

// Never destroyed, like every host-wide registry.
std::unordered_set<const void*>& liveReaders = *new std::unordered_set<const void*>;
// Each kind of handle has its own set, so a live writer's address passed to a reader call is not
// found there and is reported instead of being cast to the wrong type.
std::unordered_set<const void*>& liveWriters = *new std::unordered_set<const void*>;
// Holds the StateLines objects lent to a vessel while its ClbkLoadStateEx runs; CreateFromBlock
// registers them and FindStateLines looks them up.
std::unordered_set<const void*>& liveStateLines = *new std::unordered_set<const void*>;

// Registers a pointer as live for as long as the guard stands.
class LiveGuard {
  public:
    // The set keeps one entry per address and no count, so two guards must not stand for the same
    // object at once: the first to end would unregister it for both.
    LiveGuard(std::unordered_set<const void*>& set_, const void* value_) : set(set_), value(value_) {
        set.insert(value);
    }
    // Runs on every way out of the scope, so a handle a module kept after its callback is refused
    // by the Find functions once the object on the host's stack is gone.
    ~LiveGuard() { set.erase(value); }
    // A copy would erase the address when it is destroyed, while the first guard still stands for
    // it.
    LiveGuard(const LiveGuard&) = delete;
    LiveGuard& operator=(const LiveGuard&) = delete;

  private:
    std::unordered_set<const void*>& set;
    // The address is a key for the lookup and is never dereferenced here; the guard does not own
    // the object.
    const void* value;
};

std::string Trim(const std::string& text) { return TrimBlanks(text); }

void SplitKey(const std::string& line, std::string* key, std::string* rest) { SplitWord(line, key, rest); }

// Exactly `count` finite numbers separated by blanks. Where they are there
// but text follows, `*extra` is that text.
bool ParseNumbers(const std::string& text, double* out, int count, std::string* extra = nullptr) {
    // strtod skips leading blanks, so `p` can stay on the blank after each number. With count 2,
    // "10 20 x" fills both values and then fails with extra "x"; "10 20x" fails on the second
    // number, also with extra "x"; "10" fails because nothing is left to read, and `*extra` is not
    // touched.
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        // strtod also accepts words such as "inf" and "nan", and returns an infinity on overflow,
        // so reading something is not enough: the value must be finite as well.
        if (end == p || !std::isfinite(value)) return false;
        if (*end != '\0' && !IsTextBlank(*end)) {
            if (extra && i == count - 1) *extra = end;
            return false;
        }
        out[i] = value;
        p = end;
    }
    while (IsTextBlank(*p))
        ++p;
    if (extra) *extra = p;
    return *p == '\0';
}

// What a refusal adds for text after a line's values: the host's own rule
// for comments, which that text does not follow.
std::string ExtraText(const std::string& extra) {
    return extra.empty() ? "" : ": extra text \"" + extra + "\" after the value (a comment starts at \" ;\")";
}

// "<what>: the <kind> are those of config/world.cfg (<names>)".
template <typename List> std::string WorldNames(const std::string& what, const char* kind, const List& list) {
    // Takes any list whose elements point to something with a `name`, so bodies and bases share
    // one wording. An empty list reads "none" rather than leaving empty brackets in the message.
    std::string known;
    for (const auto& listed : list)
        known += (known.empty() ? "" : ", ") + listed->name;
    return what + ": the " + kind + " are those of config/world.cfg (" + (known.empty() ? "none" : known) + ")";
}

// The scale converts from the file's unit to the host's: with Radians(1.0), a 90 in the file is
// stored as about 1.5708. `*out` is written once all three numbers are read, so a refused line
// leaves the old value in place.
bool ParseVector(const std::string& text, VECTOR3* out, double scale) {
    double v[3];
    if (!ParseNumbers(text, v, 3)) return false;
    *out = {v[0] * scale, v[1] * scale, v[2] * scale};
    return true;
}

// Six digits at most keeps the sum at 999999 or less, which cannot overflow an int. Signs, blanks
// and an empty text are refused; "007" gives 7, while "0" fails at the final test because pads are
// counted from 1.
bool ParsePositiveInt(const std::string& text, int* out) {
    if (text.empty() || text.size() > 6) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return value > 0;
}

// The fields in `lines` are set after both the mode and the body are accepted, so a refused STATUS
// leaves them as they were. Neither word depends on letter case.
LineKind ParseStatus(const std::string& rest, StateLines* lines, std::string* what) {
    std::string mode, body;
    SplitKey(rest, &mode, &body);
    if (!SameWord(mode, "Landed") && !SameWord(mode, "Orbiting")) {
        *what = "STATUS needs Landed or Orbiting and a body";
        return LineKind::kBad;
    }
    Planet* planet = PlanetByName(body);
    if (!planet) {
        *what = body.empty() ? "STATUS needs a body" : WorldNames("unknown body " + body, "bodies", TheWorld().planets);
        return LineKind::kBad;
    }
    lines->haveStatus = true;
    lines->landed = SameWord(mode, "Landed");
    lines->body = planet;
    return LineKind::kTaken;
}

LineKind ParseBase(const std::string& rest, StateLines* lines, std::string* what) {
    // The last colon separates the pad, so a base name may itself hold colons: "Cape:East:2" is
    // pad 2 of "Cape:East".
    size_t colon = rest.rfind(':');
    int pad = 0;
    if (colon == std::string::npos || !ParsePositiveInt(Trim(rest.substr(colon + 1)), &pad)) {
        const std::string number = colon == std::string::npos ? "" : Trim(rest.substr(colon + 1));
        // Finds where the digits stop, to tell trailing text from a number that is wrong
        // altogether. "3 x" has its first other character at 1 and the message quotes the rest;
        // "x" has it at 0 and gets the plain message.
        const size_t digits = number.find_first_not_of("0123456789");
        *what = "BASE needs <base>:<pad>, the pad numbered from 1" +
                (digits > 0 && digits != std::string::npos ? ExtraText(number.substr(digits)) : "");
        return LineKind::kBad;
    }
    std::string name = Trim(rest.substr(0, colon));
    Base* base = BaseByName(name);
    if (!base) {
        *what = WorldNames("unknown base " + name, "bases", TheWorld().bases);
        return LineKind::kBad;
    }
    // `pad` is still counted from 1 here. With 4 pads, 4 passes and 5 is refused; 4 is then stored
    // as index 3, which ApplyStateLines uses on the pad list without a further range test.
    if (pad > static_cast<int>(base->pads.size())) {
        *what = "base " + name + " has no pad " + std::to_string(pad);
        return LineKind::kBad;
    }
    lines->base = base;
    lines->pad = pad - 1;
    return LineKind::kTaken;
}

// Digits only, at most six; false for anything else.
bool ParsePort(const std::string& text, size_t* at, int* port) {
    // The loop stops after a seventh digit, enough to know the number is too long while `value`
    // still fits an int. `*at` and `*port` change on success alone. Port 0 is valid, unlike pad 0.
    size_t i = *at, digits = 0;
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 7; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (digits == 0 || digits > 6) return false;
    *at = i;
    *port = value;
    return true;
}

// "<port>:<port>," at `at`: the start of a docked port's entry.
bool EntryStarts(const std::string& text, size_t at, int* port, int* matePort, size_t* nameAt) {
    // `at` is a copy, so the caller's position does not move; `*nameAt` tells where the mate's
    // name begins. For "0:12,Beta" from 0, the ports are 0 and 12 and the name starts at 5.
    if (!ParsePort(text, &at, port) || at >= text.size() || text[at] != ':') return false;
    ++at;
    if (!ParsePort(text, &at, matePort) || at >= text.size() || text[at] != ',') return false;
    *nameAt = at + 1;
    return true;
}

const char kDockInfoNeeds[] = "DOCKINFO needs <port>:<mate's port>,<mate's name> for each docked port";

// Entries "<port>:<mate's port>,<mate's name>" separated by blanks. A name
// may hold blanks: it runs up to the next blank that starts an entry.
LineKind ParseDockInfo(const std::string& rest, StateLines* lines, std::string* what) {
    // Entries collect here first, so a fault in a later entry leaves `lines->docked` without a
    // part of this line.
    std::vector<StateLines::Docked> docked;
    size_t at = 0;
    while (at < rest.size()) {
        StateLines::Docked entry = {};
        size_t nameAt = 0;
        if (!EntryStarts(rest, at, &entry.port, &entry.matePort, &nameAt)) {
            *what = kDockInfoNeeds;
            return LineKind::kBad;
        }
        size_t end = nameAt;
        int ignored = 0;
        size_t ignoredAt = 0;
        // At each blank, looks ahead to see whether an entry starts there; if not, the blank
        // belongs to the name. In "0:1,Alpha One 2:0,Beta" the blank before "One" is kept and the
        // one before "2:0," ends the name, giving mates "Alpha One" and "Beta".
        while (end < rest.size() &&
               !(IsTextBlank(rest[end]) && EntryStarts(Trim(rest.substr(end)), 0, &ignored, &ignored, &ignoredAt)))
            ++end;
        entry.mate = Trim(rest.substr(nameAt, end - nameAt));
        if (entry.mate.empty()) {
            *what = kDockInfoNeeds;
            return LineKind::kBad;
        }
        docked.push_back(entry);
        while (end < rest.size() && IsTextBlank(rest[end]))
            ++end;
        at = end;
    }
    if (docked.empty()) {
        *what = kDockInfoNeeds;
        return LineKind::kBad;
    }
    lines->docked.insert(lines->docked.end(), docked.begin(), docked.end()); // a block may hold several lines
    return LineKind::kTaken;
}

// Fixed notation with 6 decimals (10 for angles in degrees of a position).
std::string Number(int decimals, double value) {
    char text[400]; // room for any double in fixed notation
    // Any value of `decimals` other than 10 gives six places; the parameter selects one of two
    // formats and is not a free precision.
    if (decimals == 10) {
        std::snprintf(text, sizeof text, "%.10f", value);
    } else {
        std::snprintf(text, sizeof text, "%.6f", value);
    }
    std::string result = text;
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1); // no "-0.00"
    return result;
}

// The counterpart of ParseVector, with the inverse scale: Degrees(1.0) turns stored radians back
// into the file's degrees, and the numbers are separated by single blanks as ParseNumbers expects.
std::string Vector(const VECTOR3& v, double scale) {
    return Number(6, v.x * scale) + " " + Number(6, v.y * scale) + " " + Number(6, v.z * scale);
}

} // namespace

// ---- State lines --------------------------------------------------------------------

LineKind ParseStateLine(const std::string& asRead, StateLines* lines, std::string* what) {
    // Sorts one line of a vessel block into three outcomes: kTaken stores it in `lines`, kBad sets
    // `*what` to the reason, and kModule means the host has no reading for it. The comment is cut
    // off first, so a line that is nothing but a comment has an empty key and ends as kModule.
    // Repeated calls on the same StateLines build up the block; a later line replaces an earlier
    // value, except DOCKINFO, whose entries add up.
    std::string key, rest;
    SplitKey(WithoutComment(asRead), &key, &rest);
    double v[2];
    std::string extra;
    if (SameWord(key, "STATUS")) return ParseStatus(rest, lines, what);
    if (SameWord(key, "BASE")) return ParseBase(rest, lines, what);
    if (SameWord(key, "DOCKINFO")) return ParseDockInfo(rest, lines, what);
    if (SameWord(key, "POS")) {
        // Latitude must lie within 90 degrees either way; longitude may be any finite number.
        // `extra` is filled only if the two numbers were there, so the message quotes trailing
        // text and not a line that is simply too short.
        if (!ParseNumbers(rest, v, 2, &extra) || std::fabs(v[1]) > 90.0) {
            *what = "POS needs longitude and latitude in degrees" + ExtraText(extra);
            return LineKind::kBad;
        }
        lines->havePos = true;
        lines->lng = Radians(v[0]);
        lines->lat = Radians(v[1]);
        return LineKind::kTaken;
    }
    if (SameWord(key, "HEADING")) {
        if (!ParseNumbers(rest, v, 1, &extra)) {
            *what = "HEADING needs degrees" + ExtraText(extra);
            return LineKind::kBad;
        }
        lines->heading = Radians(v[0]);
        return LineKind::kTaken;
    }
    struct VectorKey {
        const char* key;
        VECTOR3* target;
        double scale;
    };
    // RPOS and RVEL are stored as written, while AROT and VROT are given in degrees and stored in
    // radians. WriteStateLines applies the opposite scales, so the two must change together.
    const VectorKey vectors[] = {{"RPOS", &lines->rpos, 1.0},
                                 {"RVEL", &lines->rvel, 1.0},
                                 {"AROT", &lines->arot, Radians(1.0)},
                                 {"VROT", &lines->vrot, Radians(1.0)}};
    for (const VectorKey& entry : vectors) {
        if (!SameWord(key, entry.key)) continue;
        if (!ParseVector(rest, entry.target, entry.scale)) {
            *what = std::string(entry.key) + " needs three numbers";
            return LineKind::kBad;
        }
        // Tells an orbit given by position from one given some other way; RememberLoadedState
        // relies on this flag to decide whether the block must be kept as read.
        if (entry.target == &lines->rpos) lines->haveRpos = true;
        return LineKind::kTaken;
    }
    return LineKind::kModule;
}

// The first word alone decides, whatever its letter case; the rest of the line is not examined.
bool IsKeptDefaultLine(const std::string& line) {
    std::string key, rest;
    SplitKey(line, &key, &rest);
    // Autopilot and navigation modes, attachments, flight status, ids,
    // radio frequencies, propellant and thruster levels, transponder.
    for (const char* kept :
         {"AFCMODE", "ATTACHED", "FLIGHTSTATUS", "IDS", "NAVFREQ", "NAVMODE", "PRPLEVEL", "THLEVEL", "XPDR"})
        if (SameWord(key, kept)) return true;
    return false;
}

// Replaces the whole state rather than merging into it: whatever the lines did not give gets the
// defaults of VesselState or StateLines. Without a STATUS line it returns false and leaves
// `*state` alone, which CreateFromBlock uses to skip settling the vessel on the ground.
bool ApplyStateLines(const StateLines& lines, VesselState* state) {
    if (!lines.haveStatus) return false;
    VesselState next;
    next.body = lines.body;
    next.landed = lines.landed;
    next.vrot = lines.vrot;
    if (lines.landed) {
        // A pad takes precedence over POS, since its own coordinates are the exact ones. A base on
        // another body than the STATUS names is passed over, and POS is used if there was one.
        if (lines.base && lines.base->planet == lines.body) {
            const Pad& pad = lines.base->pads[static_cast<size_t>(lines.pad)];
            next.lng = pad.lng;
            next.lat = pad.lat;
            next.base = lines.base;
            next.pad = lines.pad;
        } else if (lines.havePos) {
            next.lng = lines.lng;
            next.lat = lines.lat;
        }
        next.heading = lines.heading;
    } else {
        next.rpos = lines.rpos;
        next.rvel = lines.rvel;
        // AROT holds angles, while the state keeps a rotation matrix; WriteStateLines converts
        // back through AnglesFromRotation.
        next.rotation = RotationFromAngles(lines.arot);
    }
    *state = next;
    return true;
}

// ---- Readers and writers ------------------------------------------------------------

ScenarioReader* FindReader(FILEHANDLE file, const char* call) {
    // The address is looked up before it is cast or read, so a stale or foreign handle is reported
    // under the name of the call and gives null. Callers must expect that null.
    if (!liveReaders.count(file)) {
        ReportBadHandle(call, file);
        return nullptr;
    }
    return static_cast<ScenarioReader*>(file);
}

// Works as FindReader does, against the writers' set; a writer is registered while SaveVesselBlock
// or WriteDisplay runs its callback.
ScenarioWriter* FindWriter(FILEHANDLE file, const char* call) {
    if (!liveWriters.count(file)) {
        ReportBadHandle(call, file);
        return nullptr;
    }
    return static_cast<ScenarioWriter*>(file);
}

// `status` is the third argument ClbkLoadStateEx was given. It points into the load's own list, so
// it is accepted during that callback and not afterwards.
StateLines* FindStateLines(void* status, const char* call) {
    if (!liveStateLines.count(status)) {
        ReportBadHandle(call, status);
        return nullptr;
    }
    return static_cast<StateLines*>(status);
}

// An empty value leaves out the separating blank, so the line is the bare key. Neither part is
// escaped: a line break in either would become an extra line in the block.
void WriteLine(ScenarioWriter* writer, const std::string& key, const std::string& value) {
    writer->text += "  " + key;
    if (!value.empty()) writer->text += " " + value;
    writer->text += "\n";
}

namespace {

// Writes the lines that ParseStateLine reads back. The landed and orbiting forms differ because
// ApplyStateLines takes different fields for each, so a field added to one side needs its
// counterpart on the other.
void WriteStateLines(const VesselState& state, ScenarioWriter* writer) {
    const std::string body = state.body ? state.body->name : "";
    if (state.landed) {
        WriteLine(writer, "STATUS", "Landed " + body);
        // A pad is written by name and number, from 1 again: index 3 becomes ":4". POS is left out
        // beside it, because a load would note it as unused.
        if (state.base) {
            WriteLine(writer, "BASE", state.base->name + ":" + std::to_string(state.pad + 1));
        } else {
            WriteLine(writer, "POS", Number(10, Degrees(state.lng)) + " " + Number(10, Degrees(state.lat)));
        }
        WriteLine(writer, "HEADING", Number(6, Degrees(state.heading)));
        // A landed vessel normally does not turn, so VROT appears only if some component differs
        // from zero; reading a block without it gives the default again.
        if (state.vrot.x != 0.0 || state.vrot.y != 0.0 || state.vrot.z != 0.0)
            WriteLine(writer, "VROT", Vector(state.vrot, Degrees(1.0)));
        return;
    }
    WriteLine(writer, "STATUS", "Orbiting " + body);
    WriteLine(writer, "RPOS", Vector(state.rpos, 1.0));
    WriteLine(writer, "RVEL", Vector(state.rvel, 1.0));
    WriteLine(writer, "AROT", Vector(AnglesFromRotation(state.rotation), Degrees(1.0)));
    WriteLine(writer, "VROT", Vector(state.vrot, Degrees(1.0)));
}

bool SameVector(const VECTOR3& a, const VECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Answers whether anything touched the state since a copy was taken, so the comparison is exact
// and has no tolerance; a small change must count as a change.
bool SameState(const VesselState& a, const VesselState& b) {
    // The rotation is compared byte by byte, which is stricter than number comparison: 0.0 and
    // -0.0 differ here, though SameVector treats them as equal.
    if (std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) != 0) return false;
    return a.body == b.body && a.landed == b.landed && a.lng == b.lng && a.lat == b.lat && a.heading == b.heading &&
           a.base == b.base && a.pad == b.pad && SameVector(a.rpos, b.rpos) && SameVector(a.rvel, b.rvel) &&
           SameVector(a.vrot, b.vrot);
}

// "<port>:<mate's port>,<mate's name>" for each docked port.
std::string DockInfo(const VesselRecord& vessel) {
    std::string entries;
    for (size_t port = 0; port < vessel.docks.size(); ++port) {
        OBJHANDLE mate = vessel.docks[port]->mate;
        // The mate is kept as a handle, so it is tested for still being a vessel before its record
        // is fetched; an empty or outdated link gives no entry.
        VesselRecord* other = mate && IsVesselObject(mate) ? FindVesselRecord(mate, "SaveDefaultState") : nullptr;
        if (!other) continue;
        for (size_t matePort = 0; matePort < other->docks.size(); ++matePort) {
            // The mate's port is not stored on this side. It is found as the first of the mate's
            // ports that points back at this vessel; if none does, no entry is written.
            if (other->docks[matePort]->mate != vessel.handle) continue;
            entries += (entries.empty() ? "" : " ") + std::to_string(port) + ":" + std::to_string(matePort) + "," +
                       other->name;
            break;
        }
    }
    return entries;
}

} // namespace

// Has two forms. A vessel that does not keep its block gets fresh state lines, its kept lines and
// its docking. One that keeps its block gets the lines as read, with the state put in afresh if it
// has changed since the load.
void WriteDefaultState(const VesselRecord& vessel, ScenarioWriter* writer) {
    const auto state = [&] {
        WriteStateLines(vessel.state, writer);
        if (!vessel.keepsBlock)
            for (const std::string& line : vessel.keptLines)
                writer->text += "  " + line + "\n";
        const std::string docked = DockInfo(vessel);
        if (!docked.empty()) WriteLine(writer, "DOCKINFO", docked);
    };
    if (!vessel.keepsBlock) return state();
    // The block as read; the state as it is now where the first state line
    // stood, unless it is a state the stand-in does not compute, still as
    // the load left it.
    const bool asLoaded = StateAsLoaded(vessel) && DockInfo(vessel) == vessel.loadedDocking;
    bool written = false;
    for (const std::string& line : vessel.blockLines) {
        StateLines scratch;
        std::string what;
        // Lines the host does not read, comments among them, stay where they were. The first state
        // line is replaced by the whole current state and the later ones are dropped, since their
        // values are already in it: STATUS, a module's line, RPOS becomes the new state followed
        // by the module's line.
        if (asLoaded || ParseStateLine(line, &scratch, &what) == LineKind::kModule) {
            writer->text += "  " + line + "\n";
        } else if (!written) {
            state();
            written = true;
        }
    }
    // A block with no state line offers no place for the state, so it goes at the end.
    if (!written && !asLoaded) state();
}

// False unless RememberLoadedState took a copy, so vessels whose state the host can write itself
// do not count as unchanged, even if nothing moved them.
bool StateAsLoaded(const VesselRecord& vessel) {
    return vessel.loadedStateKnown && SameState(vessel.state, vessel.loadedState);
}

// Orbiting without RPOS (the host's ELEMENTS, say): a state the stand-in
// does not compute, kept as read while nothing has moved the vessel.
void RememberLoadedState(VesselRecord* vessel, const StateLines& lines) {
    // A landed vessel or one with RPOS has a state that can be written out again in full, so no
    // copy is needed. The copy includes the docking, because a change of docking alone must also
    // lead to fresh lines in WriteDefaultState.
    if (!vessel->keepsBlock || !lines.haveStatus || lines.landed || lines.haveRpos) return;
    vessel->loadedStateKnown = true;
    vessel->loadedState = vessel->state;
    vessel->loadedDocking = DockInfo(*vessel);
}

// ---- Whole scenarios ----------------------------------------------------------------

namespace {

struct Block {
    // Line of the vessel's header, used for faults that belong to the block as a whole, such as
    // having no STATUS or no END.
    int line = 0;
    std::string name, className;
    // False for a header that ends in its colon, "Alpha:", which names no class; CheckBlock then
    // looks for no module.
    bool hasClass = true;
    std::vector<std::string> lines; // for its module, comment lines left out
    // Runs parallel to `lines`: numbers[i] is the file's line of lines[i], so both must be added
    // to together.
    std::vector<int> numbers;
    std::vector<std::string> asRead;        // every line between header and END, comments included
    std::vector<StateLines::Docked> docked; // its DOCKINFO entries with their lines
    // Set by CheckBlock; CheckDocking needs it for the mate as well, so each block must be checked
    // before any docking is.
    bool hasModule = false;
};

// An MFD section as read: which display, and the mode to open there.
struct DisplaySection {
    size_t section; // index into the layout
    // Index into a vessel's displays, kLeftDisplay or kRightDisplay.
    int side;
    // Whether the last TYPE line said User. Parse clears `mode` at the end if not, so TYPE and
    // MODE may come in either order.
    bool user;
    std::string mode;
    int modeLine;
    std::vector<std::string> statusLines; // for the page's ReadStatus
};

// A line of the DISPLAYS section: a display of a vessel other than the focus.
struct VesselDisplay {
    int side;
    // `line` is the text as read, so that OpenDisplays can keep it for the next save if the
    // display does not open.
    std::string mode, vessel, line;
    int number;
};

struct ScenarioFile {
    // Sections in file order. Its indices are held by DisplaySection and still apply after the
    // load copies the list to the world, so nothing may be inserted or removed in between.
    std::vector<ScenarioSection> layout;
    std::vector<DisplaySection> displays;
    std::vector<VesselDisplay> vesselDisplays;
    std::string focus;
    int focusLine = 0;
    // Plug-in name and its line, in file order, which is also the order of loading.
    std::vector<std::pair<std::string, int>> plugins;
    std::vector<Block> blocks;
    bool haveDate = false; // BEGIN_ENVIRONMENT's "Date MJD <days>"
    double date = 0.0;
};

// "BEGIN_<WORD> <argument>": the word in upper case.
bool SectionStart(const std::string& line, std::string* word, std::string* argument) {
    std::string key;
    SplitKey(line, &key, argument);
    // "BEGIN_" has six letters, so a key needs at least seven to carry a word. "begin_Mfd Left"
    // gives the word "MFD" and the argument "Left".
    if (key.size() < 7 || !SameWord(key.substr(0, 6), "BEGIN_")) return false;
    *word = key.substr(6);
    for (char& c : *word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return true;
}

// "Date MJD <days>": a finite number, nothing after it.
bool ParseDate(const std::string& text, double* date) {
    const char* start = text.c_str();
    char* end = nullptr;
    *date = std::strtod(start, &end);
    // Nothing may follow the number, not even a blank, so the caller must pass a text already
    // trimmed and without its comment.
    return end != start && *end == '\0' && std::isfinite(*date);
}

// Reads the text into a ScenarioFile without touching any vessel, and stays in use after that as
// the place where checks and loading report: Fail for what stops the load, notes for what does
// not. The error string belongs to the caller and must outlive the parser.
class Parser {
  public:
    Parser(const std::string& fileName_, std::string* error_) : fileName(fileName_), error(error_) {}

    // Always returns false, so a caller can report and leave in one statement. The error is
    // overwritten, so the message that remains is that of the last call.
    bool Fail(int line, const std::string& what) {
        *error = fileName + ":" + std::to_string(line) + ": " + Visible(what);
        return false;
    }
    // What the load does with a line that it takes in its own way.
    void Note(int line, const std::string& what) {
        notes.push_back(fileName + ":" + std::to_string(line) + ": " + Visible(what));
    }
    std::vector<std::string> notes;

    // Goes through the lines with two pieces of state: `word`, empty between sections, and
    // `block`, set inside a vessel. Stops at the first fault and leaves `*file` partly filled, so
    // the caller must not use it after a false.
    bool Parse(const std::string& text, ScenarioFile* file) {
        std::vector<std::string> raw;
        if (!SplitTextLines(text, fileName, &raw, error)) return false;
        std::string word;    // of the open section, in upper case
        std::string written; // the same as the file writes it
        int sectionLine = 0;
        Block* block = nullptr;
        for (size_t i = 0; i < raw.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            // `line` as read; `read` what the host itself reads of it.
            const std::string line = Trim(raw[i]), read = WithoutComment(raw[i]);
            std::string next, argument;
            const bool starts = SectionStart(read, &next, &argument);
            if (word.empty()) {
                if (read.empty()) continue;
                // Blank and comment lines between sections are passed over; any other text there
                // is a fault, as it belongs to no section and a save would have nowhere to put it.
                if (!starts) return Fail(number, "expected a section (BEGIN_...): " + line);
                word = next;
                // Skips the six letters of "BEGIN_" to keep the file's own spelling, so that a
                // message about a section without an end quotes the word as its author wrote it.
                written = read.substr(6, next.size());
                sectionLine = number;
                file->layout.push_back(NewSection(word, argument));
                file->layout.back().raw.push_back(raw[i]);
                continue;
            }
            // A section starting inside another means the other has no end;
            // free text may say anything, and a vessel's lines are its module's.
            if (starts && word != "DESC" && !block) return Unended(sectionLine, written);
            ScenarioSection& section = file->layout.back();
            // The raw line is stored before the END test below, so a kept section holds its BEGIN
            // line first and its END line last. IsDescription relies on the first and
            // SectionWriter::Environment on both.
            if (section.kind.empty() || section.kind == "MFD" || section.kind == "ENVIRONMENT")
                section.raw.push_back(raw[i]);
            if (word == "SHIPS") {
                if (!ShipsLine(line, read, number, file, &block, &word)) return false;
                continue;
            }
            // Sections the host does not read may also close with a bare END. A description may
            // not, since its text could well contain that word on a line of its own.
            if (SameWord(read, ("END_" + word).c_str()) ||
                (section.kind.empty() && word != "DESC" && SameWord(read, "END"))) {
                word.clear();
                continue;
            }
            if (section.kind.empty()) continue; // kept as read
            if (read.empty()) continue;
            if (!SectionLine(word, line, read, number, file)) return false;
        }
        // The open vessel is named before its section, because its absent END is what made the
        // reader run on to the end of the text.
        if (block) return Fail(block->line, "vessel " + block->name + " has no END");
        if (!word.empty()) return Unended(sectionLine, written);
        for (DisplaySection& display : file->displays) // only TYPE User with a MODE is a display to open
            if (!display.user) display.mode.clear();
        return true;
    }

  private:
    // The line given is where the section began, not where the reader noticed, since the gap is to
    // be looked for from there on.
    bool Unended(int line, const std::string& word) { return Fail(line, "BEGIN_" + word + " has no END_" + word); }

    // An empty kind marks a section the host does not interpret and gives back as read on a save.
    // An MFD section with an argument other than Left or Right falls under it too, and so does
    // DESC.
    ScenarioSection NewSection(const std::string& word, const std::string& argument) {
        ScenarioSection section;
        if (word == "FOCUS" || word == "PLUGINS" || word == "SHIPS" || word == "ENVIRONMENT" || word == "DISPLAYS")
            section.kind = word;
        if (word == "MFD" && (SameWord(argument, "Left") || SameWord(argument, "Right"))) {
            section.kind = word;
            section.side = SameWord(argument, "Left") ? kLeftDisplay : kRightDisplay;
        }
        return section;
    }

    // A vessel's line goes to its module as read; the header, END and
    // END_SHIPS are the host's.
    bool ShipsLine(const std::string& line, const std::string& read, int number, ScenarioFile* file, Block** block,
                   std::string* word) {
        // Blank lines are dropped here, even inside a vessel's block, so they do not come back on
        // a save; comment lines do reach `asRead`.
        if (line.empty()) return true;
        if (*block) {
            // END is compared after the comment is cut off and closes the block. END_SHIPS or the
            // next header arriving first means that END was left out, and the fault is put on the
            // open vessel's header line.
            if (SameWord(read, "END")) {
                *block = nullptr;
            } else if (SameWord(read, "END_SHIPS") || LooksLikeHeader(read)) {
                return Fail((*block)->line, "vessel " + (*block)->name + " has no END");
            } else {
                (*block)->asRead.push_back(line);
                if (!read.empty()) {
                    (*block)->lines.push_back(line);
                    (*block)->numbers.push_back(number);
                }
            }
            return true;
        }
        if (read.empty()) return true;
        if (SameWord(read, "END_SHIPS")) {
            word->clear();
            return true;
        }
        // "<Name>:<Class>", or the name alone where it is the class.
        size_t colon = read.find(':');
        // "Alpha:Shuttle" gives name Alpha and class Shuttle, "Shuttle" alone gives both the same,
        // and "Alpha:" gives a vessel without a class.
        Block next;
        next.line = number;
        next.name = Trim(read.substr(0, colon));
        next.className = colon == std::string::npos ? next.name : Trim(read.substr(colon + 1));
        next.hasClass = !next.className.empty();
        // `*block` points into this vector, and adding to it may move its elements. That holds
        // because a block is added only while `*block` is null.
        file->blocks.push_back(next);
        *block = &file->blocks.back();
        return true;
    }

    // "<Name>:<Class>" with a one-word name: the next vessel's block.
    static bool LooksLikeHeader(const std::string& line) {
        // Only the first word is searched, so "DOCKINFO 0:1,Beta" does not count as a header
        // although it holds a colon, while "Beta:Shuttle" does.
        std::string first, rest;
        SplitKey(line, &first, &rest);
        return first.find(':') != std::string::npos;
    }

    // Handles a line of a section the host interprets, SHIPS aside. FOCUS, PLUGINS and DISPLAYS
    // refuse lines they do not know, because a save writes these afresh and such a line would be
    // lost; MFD and ENVIRONMENT take them.
    bool SectionLine(const std::string& word, const std::string& line, const std::string& read, int number,
                     ScenarioFile* file) {
        std::string key, value;
        SplitKey(read, &key, &value);
        if (word == "FOCUS" && SameWord(key, "Ship") && !value.empty()) {
            file->focus = value;
            file->focusLine = number;
            return true;
        }
        if (word == "PLUGINS" && SameWord(key, "PLUGIN") && !value.empty()) {
            file->plugins.push_back({value, number});
            return true;
        }
        if (word == "MFD") return DisplayLine(key, value, line, number, file);
        if (word == "DISPLAYS") {
            // "<Left|Right> <mode> <vessel name>"
            std::string mode, vessel;
            // The mode is a single word and the vessel is the rest of the line, so a vessel name
            // may hold blanks but a mode name here may not.
            SplitKey(value, &mode, &vessel);
            if ((SameWord(key, "Left") || SameWord(key, "Right")) && !mode.empty() && !vessel.empty()) {
                file->vesselDisplays.push_back(
                    {SameWord(key, "Left") ? kLeftDisplay : kRightDisplay, mode, Trim(vessel), line, number});
                return true;
            }
            return Fail(number, "expected Left or Right, a display mode and a vessel: " + line);
        }
        if (word == "ENVIRONMENT") return EnvironmentLine(key, value, number, file);
        return Fail(number, "unexpected line in BEGIN_" + word + ": " + line);
    }

    // The date the bodies stand at; the section's other lines are kept as read.
    bool EnvironmentLine(const std::string& key, const std::string& value, int number, ScenarioFile* file) {
        std::string unit, days;
        SplitKey(value, &unit, &days);
        // Any other line is accepted unread; it is already stored in the section's raw lines and
        // is written back from there.
        if (!SameWord(key, "Date") || !SameWord(unit, "MJD")) return true;
        double date = 0.0;
        if (!ParseDate(days, &date)) return Fail(number, "Date MJD needs a number of days: " + days);
        // The date is tested here, before the load changes anything, so SetWorldDate is not handed
        // one outside the range.
        if (!DateInReach(date))
            return Fail(number,
                        "Date MJD " + days + " is further from MJD 51544.5 than the clock can count in seconds");
        file->haveDate = true;
        file->date = date;
        return true;
    }

    // TYPE and MODE of an MFD section; its other lines are the page's.
    bool DisplayLine(const std::string& key, const std::string& value, const std::string& line, int number,
                     ScenarioFile* file) {
        // The section being read is the last one in the layout. Its first line makes the
        // DisplaySection and later ones find it by this index, so two sections for the same side
        // stay apart.
        const size_t index = file->layout.size() - 1;
        if (file->displays.empty() || file->displays.back().section != index)
            file->displays.push_back({index, file->layout[index].side, false, "", 0, {}});
        DisplaySection& display = file->displays.back();
        if (SameWord(key, "TYPE")) {
            display.user = SameWord(value, "User");
        } else if (SameWord(key, "MODE")) {
            display.mode = value;
            display.modeLine = number;
        } else {
            display.statusLines.push_back(line);
        }
        return true;
    }

    std::string fileName;
    std::string* error;
};

// The most docking ports a vessel without a module is given.
constexpr int kPlainVesselPorts = 100;

// Checks one block alone and records in it what later steps need: `hasModule` and the DOCKINFO
// entries with their lines. `names` collects the vessels seen so far, and `noted` limits the
// remarks about a class to one per class. Needs the bodies, bases and class modules in place.
bool CheckBlock(Block& block, Parser& parser, std::set<std::string>* names, std::set<std::string>* noted) {
    if (!ValidVesselName(block.name)) return parser.Fail(block.line, "bad vessel name \"" + block.name + "\"");
    if (!names->insert(block.name).second) return parser.Fail(block.line, "vessel name " + block.name + " used twice");
    if (block.hasClass) {
        ClassModule* module = nullptr;
        std::string why;
        if (!ClassModuleFor(block.className, &module, &why)) return parser.Fail(block.line, why);
        block.hasModule = module != nullptr;
        const std::string wanted = ClassModulePath(block.className);
        if (!module && noted->insert(block.className).second)
            parser.Note(block.line, "no module file " + wanted + ": vessels of class " + block.className +
                                        " keep their lines as read");
        // The file system takes any letter case; a module that compares class names does not.
        if (module && module->path != wanted && SameWord(module->path, wanted.c_str()) &&
            noted->insert(block.className).second)
            parser.Note(block.line, "class " + block.className + " differs from its module file " +
                                        module->path.substr(8) + " in letter case: modules comparing class names see " +
                                        block.className);
    }
    StateLines lines;
    int posLine = 0;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        std::string what, key, rest;
        // ParseStateLine does not know line numbers. The count before the call shows which entries
        // this line added, so they can be numbered here.
        const size_t docked = lines.docked.size();
        if (ParseStateLine(block.lines[i], &lines, &what) == LineKind::kBad) return parser.Fail(block.numbers[i], what);
        SplitKey(block.lines[i], &key, &rest);
        if (SameWord(key, "BASE")) lines.baseLine = block.numbers[i];
        if (SameWord(key, "POS")) posLine = block.numbers[i];
        // CreateFromBlock makes every port up to the highest one named, so the limit keeps a
        // mistyped 999999 from making a million docks; ports 0 to 99 pass. Vessels with a module
        // make their own ports and are tested later, in DockAsSaved.
        for (size_t k = docked; k < lines.docked.size(); ++k) {
            lines.docked[k].line = block.numbers[i];
            if (!block.hasModule && lines.docked[k].port >= kPlainVesselPorts)
                return parser.Fail(block.numbers[i], "a vessel without a module has at most " +
                                                         std::to_string(kPlainVesselPorts) + " docking ports");
            for (size_t j = 0; j < k; ++j)
                if (lines.docked[j].port == lines.docked[k].port)
                    return parser.Fail(block.numbers[i],
                                       "DOCKINFO names port " + std::to_string(lines.docked[k].port) + " twice");
        }
    }
    block.docked = lines.docked;
    if (!lines.haveStatus) return parser.Fail(block.line, "vessel " + block.name + " has no STATUS line");
    // These tests wait until the whole block is read, because BASE may stand before STATUS.
    if (lines.base && !lines.landed) return parser.Fail(lines.baseLine, "BASE needs STATUS Landed");
    if (lines.base && lines.base->planet != lines.body)
        return parser.Fail(lines.baseLine, "base " + lines.base->name + " is not on " + lines.body->name);
    if (lines.base && posLine)
        parser.Note(posLine, "POS beside BASE: " + block.name + " stands on pad " + std::to_string(lines.pad + 1) +
                                 " of " + lines.base->name + " (line " + std::to_string(lines.baseLine) +
                                 "), the POS is not used");
    return true;
}

// Every DOCKINFO names other vessels of the scenario, and no port is docked
// to two: where both vessels of a pair have a line, the lines agree.
bool CheckDocking(const ScenarioFile& file, Parser& parser, const std::set<std::string>& names) {
    std::map<std::pair<std::string, int>, std::pair<std::string, int>> mates; // (vessel, port) -> (mate, its port)
    std::map<std::string, bool> hasModule;
    for (const Block& block : file.blocks)
        hasModule[block.name] = block.hasModule;
    for (const Block& block : file.blocks) {
        for (const StateLines::Docked& entry : block.docked) {
            // Must come before the table below: a vessel docked to itself would otherwise enter
            // its own ports as a pair that agrees.
            if (entry.mate == block.name) return parser.Fail(entry.line, "vessel " + block.name + " docked to itself");
            if (!names.count(entry.mate))
                return parser.Fail(entry.line, "docked vessel " + entry.mate + " is not in the scenario");
            if (!hasModule[entry.mate] && entry.matePort >= kPlainVesselPorts)
                return parser.Fail(entry.line, entry.mate + ", a vessel without a module, has at most " +
                                                   std::to_string(kPlainVesselPorts) + " docking ports");
            const std::pair<std::string, int> own = {block.name, entry.port}, other = {entry.mate, entry.matePort};
            // Enters the pair from both ends. "0:1,Beta" under Alpha records (Alpha, 0) to (Beta,
            // 1) and back. "1:0,Alpha" under Beta finds the same and passes; "1:2,Alpha" finds
            // port 1 already taken by (Alpha, 0) and fails.
            for (const auto& [end, mate] : {std::make_pair(own, other), std::make_pair(other, own)}) {
                auto found = mates.emplace(end, mate).first;
                if (found->second != mate)
                    return parser.Fail(entry.line, "DOCKINFO of " + block.name + " does not match the ports' docking");
            }
        }
    }
    return true;
}

// The blocks come first, since they fill the set of names and `hasModule`, which the docking and
// focus tests use. Stops at the first fault and creates no vessel.
bool CheckScenario(ScenarioFile& file, Parser& parser) {
    std::set<std::string> names, noted; // classes the load has said something of
    for (Block& block : file.blocks)
        if (!CheckBlock(block, parser, &names, &noted)) return false;
    if (!CheckDocking(file, parser, names)) return false;
    if (!file.focus.empty() && !names.count(file.focus))
        return parser.Fail(file.focusLine, "focus vessel " + file.focus + " is not in the scenario");
    for (const auto& [name, line] : file.plugins) {
        std::error_code ignored;
        if (!ValidModuleName(name)) return parser.Fail(line, "bad plug-in name \"" + name + "\"");
        if (platform::FindModuleFile("modules/plugin", name + ".dll").empty())
            return parser.Fail(line, "no plug-in file modules/plugin/" + name + ".dll");
    }
    return true;
}

// Creates one block's vessel and hands it its lines; `lines` gets what the
// vessel handed back to the host.
VesselRecord* CreateFromBlock(const Block& block, int ports, StateLines* lines, std::string* why) {
    VesselRecord* vessel = CreateVesselObject(block.name, block.className, block.hasClass, why);
    // Null means the creation failed, with the reason in `*why`. A vessel already deleted is
    // returned all the same, so the load does not take it for a failure, but nothing more is done
    // with it.
    if (!vessel || vessel->deleted) return vessel;
    if (!vessel->module) { // the host's own vessel: its block as read, the ports its docking names
        vessel->blockLines = block.asRead;
        vessel->keepsBlock = true;
        // Ports are added at the end until the highest one named exists: with only port 3 in use,
        // `ports` is 4 and ports 0 to 2 are made as well.
        while (static_cast<int>(vessel->docks.size()) < ports)
            NewDock(vessel);
    }
    ScenarioReader reader;
    reader.lines = &block.lines;
    {
        // The vessel's code gets both objects as bare handles, so they are registered for the
        // length of this block; the scope ends before the host itself uses `lines`.
        LiveGuard readerLive(liveReaders, &reader);
        LiveGuard linesLive(liveStateLines, lines);
        CodeSide side(vessel->module != nullptr);
        ClbkLoadStateEx(vessel->iface, &reader, lines);
    }
    // The callback may delete its own vessel, so the flag is tested again before the state is
    // applied.
    if (!vessel->deleted) {
        if (ApplyStateLines(*lines, &vessel->state)) SettleOnGround(vessel);
        vessel->keptLines = lines->kept;
    }
    return vessel;
}

// Docks the ports a vessel's DOCKINFO names; a pair already docked by its
// mate's line is left as it is. False with what is wrong and the line of the
// entry (0 where the file has none).
bool DockAsSaved(VesselRecord* vessel, const StateLines& lines, const Block& block, std::string* what, int* line) {
    for (const StateLines::Docked& entry : lines.docked) {
        VesselRecord* mate = VesselByName(entry.mate);
        if (!mate) continue; // deleted by another vessel meanwhile
        *line = block.line;
        // Finds the file's line for the port, so a fault points at the DOCKINFO line. If the file
        // named no such port, the block's header line set above stands.
        for (const StateLines::Docked& read : block.docked)
            if (read.port == entry.port) *line = read.line;
        // Both ends are tested before either list is indexed, as the mate's number of ports is its
        // module's choice and need not match what the file says.
        const std::pair<VesselRecord*, int> ends[] = {{vessel, entry.port}, {mate, entry.matePort}};
        for (const auto& [owner, port] : ends)
            if (port >= static_cast<int>(owner->docks.size())) {
                *what = owner->name + " has no docking port " + std::to_string(port);
                return false;
            }
        DockRecord* own = vessel->docks[static_cast<size_t>(entry.port)];
        DockRecord* other = mate->docks[static_cast<size_t>(entry.matePort)];
        if (own->mate == mate->handle && other->mate == vessel->handle) continue;
        // One end already holds another link, so docking here would leave that other vessel
        // pointing at a port that no longer points back.
        if (own->mate || other->mate) {
            *what = "DOCKINFO of " + vessel->name + " does not match the ports' docking";
            return false;
        }
        // Both sides are set together. DockInfo finds the mate's port by its link back, so a link
        // on one side alone would vanish from the next save.
        own->mate = mate->handle;
        other->mate = vessel->handle;
    }
    return true;
}

// The MFD sections on the focus vessel's displays: a mode that opens is
// applied, and its page reads the section's other lines. A mode that is not
// there is told (the section is kept as read).
void OpenDisplays(ScenarioFile& file, VesselRecord* focus, Parser& parser) {
    for (const DisplaySection& section : file.displays) {
        // An empty mode means the section opens nothing, which covers those without TYPE User. The
        // focus is tested on each turn because opening a page runs code that may delete vessels.
        if (section.mode.empty() || !focus || !IsLiveObject(focus->handle)) continue;
        Display* display = focus->displays[section.side].get();
        if (!FindMode(section.mode)) {
            std::string modes;
            for (const std::string& name : ModeNames())
                modes += (modes.empty() ? "" : ", ") + name;
            parser.Note(section.modeLine,
                        "no display mode " + section.mode + " (the modes are " + (modes.empty() ? "none" : modes) +
                            "; names in their letter case, " + "a comment starts at \" ;\"): the " +
                            (section.side == kLeftDisplay ? "left" : "right") + " display stays closed");
            continue;
        }
        if (!display || !display->Open(section.mode, focus->iface)) continue;
        // Marks the section as used. If the display is closed later, a save then leaves the
        // section out; one that was never applied is written back as read.
        TheWorld().layout[section.section].applied = true;
        ScenarioReader reader;
        reader.lines = &section.statusLines;
        // Stands until the end of this turn of the loop, so the page can use the reader during
        // ReadStatus and its handle is refused afterwards.
        LiveGuard readerLive(liveReaders, &reader);
        display->Page()->ReadStatus(&reader);
    }
    // The other vessels' displays; a line whose display does not open is
    // told and kept for the next save.
    for (const VesselDisplay& entry : file.vesselDisplays) {
        VesselRecord* vessel = VesselByName(entry.vessel);
        Display* display = vessel && IsLiveObject(vessel->handle) ? vessel->displays[entry.side].get() : nullptr;
        if (display && FindMode(entry.mode) && display->Open(entry.mode, vessel->iface)) continue;
        TheWorld().keptDisplayLines.push_back(entry.line);
        parser.Note(entry.number, (vessel ? "no display mode " + entry.mode : "no vessel " + entry.vessel) +
                                      ": the display stays closed and the line is kept");
    }
}

} // namespace

// Parses and checks without loading plug-ins or creating vessels. Notes are dropped with the
// parser; what comes back is the first fault.
bool CheckScenarioText(const std::string& text, const std::string& fileName, std::string* error) {
    ScenarioFile file;
    Parser parser(fileName, error);
    return parser.Parse(text, &file) && CheckScenario(file, parser);
}

// Goes further than CheckScenarioText: it loads the plug-ins, tries out each vessel that has a
// class, and then compares the docking with the ports the modules made. It does not clear or fill
// the world with the scenario's vessels itself, but the plug-ins it loads stay loaded.
bool RehearseScenarioText(const std::string& text, const std::string& fileName, std::string* error) {
    ScenarioFile file;
    Parser parser(fileName, error);
    if (!parser.Parse(text, &file) || !CheckScenario(file, parser)) return false;
    for (const auto& [name, line] : file.plugins) {
        std::string why;
        if (!LoadPluginModule(name, &why)) return parser.Fail(line, why);
    }
    std::map<std::string, int> ports; // of the vessels whose module makes them
    for (const Block& block : file.blocks) {
        if (!block.hasClass) continue;
        std::string why;
        int made = 0;
        if (!RehearseVesselObject(block.name, block.className, &made, &why)) return parser.Fail(block.line, why);
        ClassModule* module = nullptr;
        // Only vessels with a module are entered. For the others the ports are made to fit the
        // file, so the loop below finds no entry and passes them.
        if (ClassModuleFor(block.className, &module, &why) && module) ports[block.name] = made;
    }
    for (const Block& block : file.blocks)
        for (const StateLines::Docked& entry : block.docked) {
            const std::pair<const std::string*, int> ends[] = {{&block.name, entry.port},
                                                               {&entry.mate, entry.matePort}};
            // Tests both ends, since the mate may have no DOCKINFO of its own. With two ports
            // made, 0 and 1 pass and 2 is refused.
            for (const auto& [owner, port] : ends) {
                auto made = ports.find(*owner);
                if (made != ports.end() && port >= made->second)
                    return parser.Fail(entry.line ? entry.line : block.line,
                                       *owner + " has no docking port " + std::to_string(port));
            }
        }
    return true;
}

bool LoadScenarioText(const std::string& text, const std::string& fileName, std::string* error) {
    World& world = TheWorld();
    if (!world.running) {
        *error = fileName + ": the host is not running";
        return false;
    }
    std::string ignored;
    if (!error) error = &ignored;
    world.loadNotes.clear();
    ScenarioFile file;
    Parser parser(fileName, error);
    // Everything the text alone can show to be wrong is found here, before the current vessels are
    // destroyed, so a faulty file leaves them flying.
    if (!parser.Parse(text, &file) || !CheckScenario(file, parser)) return false;
    // Stored now so that the remarks remain available if a later step fails; they are stored once
    // more at the end with those of OpenDisplays.
    world.loadNotes = parser.notes;
    std::map<std::string, int> ports; // of a vessel without a module: every port its docking names
    for (const Block& block : file.blocks)
        for (const StateLines::Docked& entry : block.docked) {
            // Counts from both ends of each entry, as a pair may be named by one vessel alone:
            // "3:0,Beta" under Alpha needs 4 ports on Alpha and 1 on Beta.
            ports[block.name] = std::max(ports[block.name], entry.port + 1);
            ports[entry.mate] = std::max(ports[entry.mate], entry.matePort + 1);
        }

    // Plug-ins come before the old vessels are destroyed, so one that fails to load ends the
    // attempt with those vessels still there. Plug-ins loaded by then are not unloaded.
    for (const auto& [name, line] : file.plugins) {
        std::string why;
        if (!LoadPluginModule(name, &why)) return parser.Fail(line, why);
    }
    DestroyAllVessels();
    world.layout = file.layout;
    world.keptDisplayLines.clear();
    SetWorldDate(world, file.haveDate ? file.date : kMjdEpoch); // a scenario without a date is at the epoch
    CallScope scope;
    // Handles are kept instead of record pointers, because vessel code run during the load may
    // delete vessels; each later step tests its handle first.
    std::vector<OBJHANDLE> created;
    // Sized in full at the start: each element's address is registered as a handle during its
    // callback, so the vector must not grow. Entry i belongs to block i and to created[i].
    std::vector<StateLines> handedBack(file.blocks.size());
    for (size_t i = 0; i < file.blocks.size(); ++i) {
        std::string why;
        VesselRecord* vessel = CreateFromBlock(file.blocks[i], ports[file.blocks[i].name], &handedBack[i], &why);
        if (!vessel) {
            DestroyAllVessels(); // nothing half-loaded
            return parser.Fail(file.blocks[i].line, why);
        }
        created.push_back(vessel->handle);
    }
    // Docking needs a pass of its own, since a block may name a mate that stands further down in
    // the file. By now every vessel has been created and has its ports.
    for (size_t i = 0; i < created.size(); ++i) {
        if (!IsVesselObject(created[i])) continue;
        std::string why;
        int line = 0;
        if (!DockAsSaved(FindVesselRecord(created[i], "load"), handedBack[i], file.blocks[i], &why, &line)) {
            DestroyAllVessels(); // nothing half-loaded
            return parser.Fail(line, why);
        }
    }
    // Waits until all docking is done. The copy includes DockInfo, and a later vessel's line may
    // dock an earlier one; taken sooner, the docking would seem to have changed since the load.
    for (size_t i = 0; i < created.size(); ++i)
        if (IsVesselObject(created[i])) RememberLoadedState(FindVesselRecord(created[i], "load"), handedBack[i]);
    VesselRecord* focus = file.focus.empty() ? nullptr : VesselByName(file.focus);
    // Without a focus in the file, or if that vessel has been deleted meanwhile, the first vessel
    // in the list takes it; with no vessels there is none.
    if (!focus && !world.vessels.empty()) focus = world.vessels.front().get();
    SetFocus(focus ? focus->handle : nullptr);
    // Runs after creation, docking and focus, so that a vessel's clbkPostCreation finds the other
    // vessels and its own docking in place.
    for (OBJHANDLE handle : created) {
        if (!IsLiveObject(handle)) continue; // deleted by another vessel meanwhile
        VesselRecord* vessel = FindVesselRecord(handle, "clbkPostCreation");
        if (!vessel) continue;
        CodeSide side(vessel->module != nullptr);
        ClbkPostCreation(vessel->iface);
    }
    // Fetched anew from the handle, as the callbacks just run may have changed the focus or
    // deleted that vessel.
    focus = world.focus && IsVesselObject(world.focus) ? FindVesselRecord(world.focus, "load") : nullptr;
    OpenDisplays(file, focus, parser);
    world.loadNotes = parser.notes;
    return true;
}

// The header and END are the host's, and the lines between them come from the vessel's
// ClbkSaveState. An empty class name gives "Alpha:", which ShipsLine reads as a vessel without a
// class.
std::string SaveVesselBlock(VesselRecord* vessel) {
    CallScope scope;
    ScenarioWriter writer;
    {
        LiveGuard live(liveWriters, &writer);
        CodeSide side(vessel->module != nullptr);
        ClbkSaveState(vessel->iface, &writer);
    }
    return vessel->name + ":" + vessel->className + "\n" + writer.text + "END\n";
}

namespace {

// The sections a save writes afresh.
class SectionWriter {
  public:
    // Appends to the caller's text, which must outlive the writer. The focus is looked up once
    // here, and stays null if there is none or it is no longer a vessel.
    explicit SectionWriter(std::string* text_) : text(text_), world(TheWorld()) {
        if (world.focus && IsVesselObject(world.focus)) focus = FindVesselRecord(world.focus, "save");
    }

    // Sends each section of the layout to the method that writes its kind. Those that write afresh
    // do so once, so a second section of the same kind, or one that Missing has already covered,
    // adds nothing.
    void Write(const ScenarioSection& section) {
        if (section.kind.empty()) return Kept(section);
        if (section.kind == "ENVIRONMENT") return Environment(&section);
        if (section.kind == "SHIPS") return Ships();
        if (section.kind == "FOCUS") return Focus();
        if (section.kind == "PLUGINS") return Plugins();
        if (section.kind == "DISPLAYS") return OtherDisplays();
        if (!DisplayOpen(section.side)) {
            // A display that is closed now but was opened by this section has been closed since,
            // and the section is left out. One that was never applied still holds settings nobody
            // used, so it is kept.
            if (!section.applied) Kept(section); // a mode the stand-in does not have
            return;
        }
        WriteDisplay(section.side);
    }

    // What the layout has no place for, before the vessels.
    void Missing() {
        // The `done` flags make these calls skip what the layout has already produced, so calling
        // all of them is enough to fill the gaps.
        Environment(nullptr);
        Focus();
        WriteDisplay(kLeftDisplay);
        WriteDisplay(kRightDisplay);
        OtherDisplays();
        Plugins();
    }

    // Called for the SHIPS section and again at the end of a save, so a layout without that
    // section still gets its vessels; the flag makes the second call do nothing.
    void Ships() {
        if (done[4]) return;
        done[4] = true;
        Missing();
        *text += "\nBEGIN_SHIPS\n";
        // Copied before the loop because each ClbkSaveState runs vessel code that may change the
        // world's list, which would upset a loop over it. Vessels deleted on the way are skipped.
        std::vector<OBJHANDLE> handles;
        for (const auto& vessel : world.vessels)
            handles.push_back(vessel->handle);
        for (OBJHANDLE handle : handles) {
            if (!IsLiveObject(handle)) continue;
            VesselRecord* vessel = FindVesselRecord(handle, "save");
            if (vessel) *text += SaveVesselBlock(vessel);
        }
        *text += "END_SHIPS\n";
    }

  private:
    // The date the world stands at, where it differs from the one read (the
    // epoch when none was): the Date line written afresh, the rest as read.
    void Environment(const ScenarioSection* section) {
        if (done[5]) return;
        done[5] = true;
        double read = kMjdEpoch;
        // Zero stands for no date line, which is unambiguous because raw[0] is always the BEGIN
        // line. With several dates the last one counts, as it does when loading.
        size_t dateLine = 0;
        for (size_t i = 0; section && i < section->raw.size(); ++i) {
            std::string key, value, unit, days;
            SplitKey(TrimBlanks(WithoutComment(section->raw[i])), &key, &value);
            SplitKey(value, &unit, &days);
            if (SameWord(key, "Date") && SameWord(unit, "MJD") && ParseDate(days, &read)) dateLine = i;
        }
        const double now = WorldDate(world);
        // The limit is in days and comes to about 86 microseconds, so a date that went through
        // text and back does not count as changed. A still world keeps its section as read.
        if (world.options.stillWorld || std::fabs(now - read) < 1e-9) {
            if (section) Kept(*section);
            return;
        }
        char date[400]; // room for any finite date
        std::snprintf(date, sizeof date, "  Date MJD %.12f", now);
        if (!section) {
            *text += std::string("\nBEGIN_ENVIRONMENT\n") + date + "\nEND_ENVIRONMENT\n";
            return;
        }
        std::vector<std::string> lines = section->raw;
        // The new date replaces the old line in its place. If the section had none, it goes in
        // just before the last raw line, which is the END line.
        if (dateLine > 0)
            lines[dateLine] = date;
        else
            lines.insert(lines.end() - 1, date);
        Kept(ScenarioSection{section->kind, section->side, section->applied, lines});
    }

    // Writes the stored lines unchanged, BEGIN and END among them, after one blank line.
    void Kept(const ScenarioSection& section) {
        *text += "\n";
        for (const std::string& line : section.raw)
            *text += line + "\n";
    }

    void Focus() {
        if (done[0] || !focus) return;
        done[0] = true;
        *text += "\nBEGIN_FOCUS\n  Ship " + focus->name + "\nEND_FOCUS\n";
    }

    void Plugins() {
        if (done[1] || world.plugins.empty()) return;
        done[1] = true;
        *text += "\nBEGIN_PLUGINS\n";
        for (const Plugin& plugin : world.plugins)
            *text += "  PLUGIN " + plugin.name + "\n";
        *text += "END_PLUGINS\n";
    }

    // The open displays of the vessels other than the focus, which the
    // host's MFD sections do not hold, in list order; and the lines kept.
    void OtherDisplays() {
        // The lines are gathered first, so that no section appears if there are none.
        if (done[6]) return;
        done[6] = true;
        std::string lines;
        for (const auto& vessel : world.vessels) {
            if (vessel.get() == focus) continue;
            for (int side : {kLeftDisplay, kRightDisplay}) {
                const Display* display = vessel->displays[side].get();
                const ModeInfo* mode = display && display->IsOpen() ? FindModeById(display->ModeId()) : nullptr;
                // A mode name with a blank cannot be written here: SectionLine takes the first
                // word as the mode and would read the rest as part of the vessel's name.
                if (!mode || mode->name.find_first_of(" \t") != std::string::npos) continue;
                lines += std::string("  ") + (side == kLeftDisplay ? "Left " : "Right ") + mode->name + " " +
                         vessel->name + "\n";
            }
        }
        for (const std::string& line : world.keptDisplayLines)
            lines += "  " + line + "\n";
        if (!lines.empty()) *text += "\nBEGIN_DISPLAYS\n" + lines + "END_DISPLAYS\n";
    }

    bool DisplayOpen(int side) const { return focus && focus->displays[side] && focus->displays[side]->IsOpen(); }

    void WriteDisplay(int side) {
        // Uses slots 2 and 3 of `done`, so the side constants must stay 0 and 1; a larger value
        // would reach the slot that belongs to the vessels.
        if (done[2 + side] || !DisplayOpen(side)) return;
        done[2 + side] = true;
        const ModeInfo* mode = FindModeById(focus->displays[side]->ModeId());
        if (!mode) return;
        ScenarioWriter writer;
        {
            // The page gets the writer as a handle for WriteStatus. Its lines land in this writer
            // and are put after TYPE and MODE, so DisplayLine reads them back as the page's own.
            LiveGuard live(liveWriters, &writer);
            focus->displays[side]->Page()->WriteStatus(&writer);
        }
        *text += std::string("\nBEGIN_MFD ") + (side == kLeftDisplay ? "Left" : "Right") + "\n  TYPE User\n  MODE " +
                 mode->name + "\n" + writer.text + "END_MFD\n";
    }

    std::string* text;
    World& world;
    VesselRecord* focus = nullptr;
    bool done[7] = {}; // focus, plug-ins, left and right display, ships, environment, other vessels' displays
};

} // namespace

namespace {

// A description has no kind of its own, so it is known by its stored BEGIN line, in any letter
// case.
bool IsDescription(const ScenarioSection& section) {
    std::string word, argument;
    return section.kind.empty() && !section.raw.empty() && SectionStart(Trim(section.raw[0]), &word, &argument) &&
           word == "DESC";
}

} // namespace

// Tests a text before it is saved as a description. Lines are compared as Parse does it, without
// comment and in any letter case, so "end_desc ; note" is refused too. A bare END or a BEGIN line
// is harmless, since neither closes a description.
bool DescriptionReadsBack(const std::string& description, std::string* why) {
    std::vector<std::string> lines;
    if (!SplitTextLines(description, "the description", &lines, why)) return false;
    for (const std::string& line : lines)
        if (SameWord(WithoutComment(line), "END_DESC")) {
            *why = "the description's line \"" + Visible(line) + "\" would end it early";
            return false;
        }
    return true;
}

// With a null description, those read are written back in their places. With one given, it appears
// once and any further descriptions of the layout are dropped.
std::string SaveScenarioText(const std::string* description) {
    CallScope scope;
    std::string text = "; saved by the stand-in host\n";
    SectionWriter writer(&text);
    const std::vector<ScenarioSection>& layout = TheWorld().layout;
    // A given description takes the place of the first one read, or comes
    // first; any other read goes with the world it described.
    bool described = !description;
    const auto describe = [&] {
        if (described) return;
        described = true;
        text += "\nBEGIN_DESC\n" + *description;
        // END_DESC must stand on a line of its own to close the section, so a text without a final
        // line break gets one.
        if (!description->empty() && description->back() != '\n') text += "\n";
        text += "END_DESC\n";
    };
    // With no description in the layout to replace, the given one goes first; the loop then finds
    // nothing to replace and does not write it again.
    if (std::none_of(layout.begin(), layout.end(), IsDescription)) describe();
    for (const ScenarioSection& section : layout) {
        if (description && IsDescription(section))
            describe();
        else
            writer.Write(section);
    }
    writer.Ships();
    return text;
}

} // namespace sim
