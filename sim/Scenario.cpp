// Scenario reading and writing: the host's own state lines, the block reader
// and writer handed to vessel callbacks, and whole scenario files.
#include "sim/Scenario.h"

#include "sim/Frames.h"
#include "sim/Trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <unordered_set>

namespace sim {

bool LoadPluginModule(const std::string& name, std::string* error); // Plugins.cpp

namespace {

// Never destroyed, like every host-wide registry.
std::unordered_set<const void*>& liveReaders = *new std::unordered_set<const void*>;
std::unordered_set<const void*>& liveWriters = *new std::unordered_set<const void*>;
// The three sets are kept apart by kind, so a writer handed to a call that expects a reader misses
// the lookup in FindReader instead of being cast to the wrong type.
std::unordered_set<const void*>& liveStateLines = *new std::unordered_set<const void*>;

// Registers a pointer as live for as long as the guard stands.
class LiveGuard {
  public:
    // The set keeps no count. If two guards held the same address, the first to end would remove
    // it for both, so guard an object once, as the callers here do with their own locals.
    LiveGuard(std::unordered_set<const void*>& set_, const void* value_) : set(set_), value(value_) {
        set.insert(value);
    }
    ~LiveGuard() { set.erase(value); }
    // A copy would erase the address when it died, while the original guard still stood.
    LiveGuard(const LiveGuard&) = delete;
    LiveGuard& operator=(const LiveGuard&) = delete;

  private:
    std::unordered_set<const void*>& set;
    const void* value;
};

// Strips carriage returns too, so files with CRLF line ends parse the same as those with LF. Text
// of nothing but blanks gives an empty string.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Exactly `count` finite numbers separated by blanks.
bool ParseNumbers(const std::string& text, double* out, int count) {
    // strtod skips leading blanks itself, so the loop can go on from the end of the last number.
    // With a count of 3, "1 2" fails on the third pass because nothing is consumed, and "1 2 3 4"
    // fails at the last check. Numbers read before a failure are already in `out`, so callers must
    // not use it after false.
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        // strtod also accepts "nan" and "inf" and returns infinity for numbers too large for a
        // double; none of these may reach a vessel's state.
        if (end == p || !std::isfinite(value)) return false;
        if (*end != '\0' && *end != ' ' && *end != '\t') return false;
        out[i] = value;
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

// Reads into a local array first, so `out` stays as it was when the text is bad. The scale turns
// file units into internal ones: Radians(1.0) for angles, 1.0 for values stored as written.
bool ParseVector(const std::string& text, VECTOR3* out, double scale) {
    double v[3];
    if (!ParseNumbers(text, v, 3)) return false;
    *out = {v[0] * scale, v[1] * scale, v[2] * scale};
    return true;
}

bool ParsePositiveInt(const std::string& text, int* out) {
    // Six digits at most keep the value at or below 999999, so the sum below can't overflow an
    // int. Signs and inner blanks fail the digit test, and "0" fails at the end, although `out`
    // has been set by then.
    if (text.empty() || text.size() > 6) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return value > 0;
}

// Compares without regard to case for ASCII letters, independent of the locale. Both strings must
// end together, so "Land" doesn't match "Landed".
bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

LineKind ParseStatus(const std::string& rest, StateLines* lines, std::string* what) {
    // The first blank ends the mode and all that follows is the body, so body names may contain
    // blanks. With no blank, substr takes the whole text as the mode and the body stays empty.
    size_t blank = rest.find(' ');
    std::string mode = rest.substr(0, blank);
    std::string body = blank == std::string::npos ? "" : Trim(rest.substr(blank));
    if (!SameWord(mode, "Landed") && !SameWord(mode, "Orbiting")) {
        *what = "STATUS needs Landed or Orbiting and a body";
        return LineKind::kBad;
    }
    Planet* planet = PlanetByName(body);
    if (!planet) {
        *what = body.empty() ? "STATUS needs a body" : "unknown body " + body;
        return LineKind::kBad;
    }
    // Set only after both parts have passed, so a bad STATUS line leaves `lines` untouched. A
    // later good one replaces an earlier one.
    lines->haveStatus = true;
    lines->landed = SameWord(mode, "Landed");
    lines->body = planet;
    return LineKind::kTaken;
}

LineKind ParseBase(const std::string& rest, StateLines* lines, std::string* what) {
    // The last colon splits the text, so a base name may itself hold colons: "A:B:2" means base
    // "A:B", pad 2.
    size_t colon = rest.rfind(':');
    int pad = 0;
    if (colon == std::string::npos || !ParsePositiveInt(Trim(rest.substr(colon + 1)), &pad)) {
        *what = "BASE needs <base>:<pad>, the pad numbered from 1";
        return LineKind::kBad;
    }
    std::string name = Trim(rest.substr(0, colon));
    Base* base = BaseByName(name);
    if (!base) {
        *what = "unknown base " + name;
        return LineKind::kBad;
    }
    if (pad > static_cast<int>(base->pads.size())) {
        *what = "base " + name + " has no pad " + std::to_string(pad);
        return LineKind::kBad;
    }
    lines->base = base;
    // Pads count from 1 in the file and from 0 in memory, so pad 2 is stored as index 1. The range
    // check above is what lets ApplyStateLines index the pads without a check of its own;
    // WriteDefaultState adds the 1 back.
    lines->pad = pad - 1;
    return LineKind::kTaken;
}

// Fixed notation with 6 decimals (10 for angles in degrees of a position).
std::string Number(int decimals, double value) {
    char text[400]; // room for any double in fixed notation
    if (decimals == 10) {
        std::snprintf(text, sizeof text, "%.10f", value);
    } else {
        std::snprintf(text, sizeof text, "%.6f", value);
    }
    std::string result = text;
    // Values that round to zero from below count as well: -0.0000001 prints as "-0.000000" and
    // comes out as "0.000000".
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1); // no "-0.00"
    return result;
}

std::string Vector(const VECTOR3& v, double scale) {
    return Number(6, v.x * scale) + " " + Number(6, v.y * scale) + " " + Number(6, v.z * scale);
}

} // namespace

// ---- State lines --------------------------------------------------------------------

LineKind ParseStateLine(const std::string& line, StateLines* lines, std::string* what) {
    std::string text = Trim(line);
    size_t blank = text.find_first_of(" \t");
    std::string key = text.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : Trim(text.substr(blank));
    double v[2];
    if (key == "STATUS") return ParseStatus(rest, lines, what);
    if (key == "BASE") return ParseBase(rest, lines, what);
    if (key == "POS") {
        // Latitude must lie within -90 to 90 degrees; longitude may be any finite number and isn't
        // wrapped.
        if (!ParseNumbers(rest, v, 2) || std::fabs(v[1]) > 90.0) {
            *what = "POS needs longitude and latitude in degrees";
            return LineKind::kBad;
        }
        lines->havePos = true;
        lines->lng = Radians(v[0]);
        lines->lat = Radians(v[1]);
        return LineKind::kTaken;
    }
    if (key == "HEADING") {
        if (!ParseNumbers(rest, v, 1)) {
            *what = "HEADING needs degrees";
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
    // The table points into the caller's `lines`, so a match writes straight to the right field.
    // AROT and VROT are degrees in the file: an AROT component of 180 is stored as about 3.14159.
    const VectorKey vectors[] = {{"RPOS", &lines->rpos, 1.0},
                                 {"RVEL", &lines->rvel, 1.0},
                                 {"AROT", &lines->arot, Radians(1.0)},
                                 {"VROT", &lines->vrot, Radians(1.0)}};
    for (const VectorKey& entry : vectors) {
        if (key != entry.key) continue;
        if (!ParseVector(rest, entry.target, entry.scale)) {
            *what = key + " needs three numbers";
            return LineKind::kBad;
        }
        return LineKind::kTaken;
    }
    // Not an error: an unknown key belongs to the vessel's own module, so CheckBlock lets it pass.
    return LineKind::kModule;
}

// Turns collected lines into a vessel state. Without a STATUS line it returns false and leaves
// `state` alone; otherwise it replaces the whole state, so fields that the lines don't set fall
// back to the defaults of VesselState instead of keeping old values.
bool ApplyStateLines(const StateLines& lines, VesselState* state) {
    if (!lines.haveStatus) return false;
    VesselState next;
    next.body = lines.body;
    next.landed = lines.landed;
    next.vrot = lines.vrot;
    if (lines.landed) {
        // A base takes precedence over POS, but only if it stands on the body that STATUS names.
        // Otherwise POS is used, and without either the position keeps its default.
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
        next.rotation = RotationFromAngles(lines.arot);
    }
    *state = next;
    return true;
}

// ---- Readers and writers ------------------------------------------------------------

ScenarioReader* FindReader(FILEHANDLE file, const char* call) {
    // The address is looked up before it is cast or followed, so a stale handle, such as one kept
    // after its callback returned, is reported and answered with null. Callers must test for that.
    // FindWriter and FindStateLines work the same way.
    if (!liveReaders.count(file)) {
        ReportBadHandle(call, file);
        return nullptr;
    }
    return static_cast<ScenarioReader*>(file);
}

ScenarioWriter* FindWriter(FILEHANDLE file, const char* call) {
    if (!liveWriters.count(file)) {
        ReportBadHandle(call, file);
        return nullptr;
    }
    return static_cast<ScenarioWriter*>(file);
}

StateLines* FindStateLines(void* status, const char* call) {
    if (!liveStateLines.count(status)) {
        ReportBadHandle(call, status);
        return nullptr;
    }
    return static_cast<StateLines*>(status);
}

// The indent is for readers of the file; parsing trims it off. An empty value writes the key
// alone, with no trailing blank.
void WriteLine(ScenarioWriter* writer, const std::string& key, const std::string& value) {
    writer->text += "  " + key;
    if (!value.empty()) writer->text += " " + value;
    writer->text += "\n";
}

// Writes the state in the form ParseStateLine reads, with angles turned back to degrees. STATUS
// decides the rest: a landed vessel gets a place and a heading, an orbiting one its position,
// velocity and rotation.
void WriteDefaultState(const VesselState& state, ScenarioWriter* writer) {
    const std::string body = state.body ? state.body->name : "";
    if (state.landed) {
        WriteLine(writer, "STATUS", "Landed " + body);
        if (state.base) {
            // Only the pad is written, not the coordinates, since ApplyStateLines takes them from
            // the base again on loading.
            WriteLine(writer, "BASE", state.base->name + ":" + std::to_string(state.pad + 1));
        } else {
            // Ten decimals because a small angle is a long way on the ground: on a body of Earth's
            // size a millionth of a degree is about 11 cm.
            WriteLine(writer, "POS", Number(10, Degrees(state.lng)) + " " + Number(10, Degrees(state.lat)));
        }
        WriteLine(writer, "HEADING", Number(6, Degrees(state.heading)));
        // A landed vessel normally doesn't turn, so VROT appears only when some component isn't
        // zero; leaving it out relies on the default in StateLines.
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

// ---- Whole scenarios ----------------------------------------------------------------

namespace {

// One vessel as text. `line` is where its <Name>:<Class> header stands, and `numbers` runs
// parallel to `lines`: numbers[i] is the file line of lines[i], so errors can name the right
// place.
struct Block {
    int line = 0;
    std::string name, className;
    bool hasClass = true;
    std::vector<std::string> lines;
    std::vector<int> numbers;
};

// The file as read, before its names are checked. Line numbers are kept for the focus and the
// plug-ins because CheckScenario finds their errors after parsing is over.
struct ScenarioFile {
    std::vector<std::string> description;
    std::string focus;
    int focusLine = 0;
    std::vector<std::pair<std::string, int>> plugins;
    std::vector<Block> blocks;
};

class Parser {
  public:
    Parser(const std::string& fileName_, std::string* error_) : fileName(fileName_), error(error_) {}

    // Returns false in all cases, so that a caller can report and give up in one statement.
    bool Fail(int line, const std::string& what) {
        *error = fileName + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    // Walks the text once, with `section` naming the open section (empty between sections) and
    // `block` the open vessel. It checks the structure only; names, classes and state lines are
    // left to CheckScenario. Sections may come in any order and may repeat.
    bool Parse(const std::string& text, ScenarioFile* file) {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        std::string section;
        int sectionLine = 0;
        Block* block = nullptr;
        while (std::getline(in, raw)) {
            ++number;
            const std::string line = Trim(raw);
            // This test comes before the one for blank and ';' lines, because within a description
            // both are text to keep.
            if (section == "DESC") {
                if (line == "END_DESC")
                    section.clear();
                else
                    file->description.push_back(line);
                continue;
            }
            if (line.empty() || line[0] == ';') continue;
            if (section.empty()) {
                // rfind with position 0 can match only at the start, so this is a prefix test. The
                // substr(6) after it drops "BEGIN_".
                if (line.rfind("BEGIN_", 0) != 0) return Fail(number, "expected a section (BEGIN_...): " + line);
                section = line.substr(6);
                sectionLine = number;
                if (section != "DESC" && section != "FOCUS" && section != "PLUGINS" && section != "SHIPS")
                    return Fail(number, "unknown section " + line);
                continue;
            }
            if (section == "SHIPS") {
                // Ships are handled before the general END_ test below, since END_SHIPS inside an
                // open vessel is an error and not the end of the section.
                if (!ShipsLine(line, number, file, &block, &section)) return false;
                continue;
            }
            if (line == "END_" + section) {
                section.clear();
                continue;
            }
            if (!SectionLine(section, line, number, file)) return false;
        }
        // An open vessel means that SHIPS is open too. Testing the vessel first gives the more
        // exact message, with the line where that vessel began.
        if (block) return Fail(block->line, "vessel " + block->name + " has no END");
        if (!section.empty()) return Fail(sectionLine, "BEGIN_" + section + " has no END_" + section);
        return true;
    }

  private:
    bool ShipsLine(const std::string& line, int number, ScenarioFile* file, Block** block, std::string* section) {
        if (*block) {
            if (line == "END") {
                *block = nullptr;
            } else if (line == "END_SHIPS") {
                return Fail((*block)->line, "vessel " + (*block)->name + " has no END");
            } else {
                (*block)->lines.push_back(line);
                (*block)->numbers.push_back(number);
            }
            return true;
        }
        if (line == "END_SHIPS") {
            section->clear();
            return true;
        }
        // The first colon splits here, so a vessel name can't contain one. "Name:" with nothing
        // after it is accepted and marks a vessel without a class.
        size_t colon = line.find(':');
        if (colon == std::string::npos) return Fail(number, "expected <Name>:<Class>, found " + line);
        Block next;
        next.line = number;
        next.name = Trim(line.substr(0, colon));
        next.className = Trim(line.substr(colon + 1));
        next.hasClass = !next.className.empty();
        // `block` will point into this vector, which may move its elements when it grows. That
        // holds because a new vessel is added only while no block is open, and END clears the
        // pointer before that.
        file->blocks.push_back(next);
        *block = &file->blocks.back();
        return true;
    }

    bool SectionLine(const std::string& section, const std::string& line, int number, ScenarioFile* file) {
        size_t blank = line.find_first_of(" \t");
        std::string key = line.substr(0, blank);
        std::string value = blank == std::string::npos ? "" : Trim(line.substr(blank));
        // The value is the rest of the line, so names may contain blanks. A key without a value
        // falls through to the error.
        if (section == "FOCUS" && key == "SHIP" && !value.empty()) {
            file->focus = value;
            file->focusLine = number;
            return true;
        }
        if (section == "PLUGINS" && key == "PLUGIN" && !value.empty()) {
            file->plugins.push_back({value, number});
            return true;
        }
        return Fail(number, "unexpected line in BEGIN_" + section + ": " + line);
    }

    std::string fileName;
    std::string* error;
};

// Tests a vessel block without creating the vessel. `names` is shared by the calls for one file;
// it catches duplicates here and serves the focus check in CheckScenario afterwards.
bool CheckBlock(const Block& block, Parser& parser, std::set<std::string>* names) {
    if (!ValidVesselName(block.name)) return parser.Fail(block.line, "bad vessel name \"" + block.name + "\"");
    if (!names->insert(block.name).second) return parser.Fail(block.line, "vessel name " + block.name + " used twice");
    if (block.hasClass) {
        ClassModule* module = nullptr;
        std::string why;
        if (!ClassModuleFor(block.className, &module, &why)) return parser.Fail(block.line, why);
    }
    StateLines lines;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        std::string what;
        if (ParseStateLine(block.lines[i], &lines, &what) == LineKind::kBad) return parser.Fail(block.numbers[i], what);
        if (block.lines[i].rfind("BASE", 0) == 0) lines.baseLine = block.numbers[i];
    }
    if (!lines.haveStatus) return parser.Fail(block.line, "vessel " + block.name + " has no STATUS line");
    // The base checks wait until the whole block is read, because BASE may stand before STATUS.
    if (lines.base && !lines.landed) return parser.Fail(lines.baseLine, "BASE needs STATUS Landed");
    if (lines.base && lines.base->planet != lines.body)
        return parser.Fail(lines.baseLine, "base " + lines.base->name + " is not on " + lines.body->name);
    return true;
}

bool CheckScenario(const ScenarioFile& file, Parser& parser) {
    std::set<std::string> names;
    for (const Block& block : file.blocks)
        if (!CheckBlock(block, parser, &names)) return false;
    if (!file.focus.empty() && !names.count(file.focus))
        return parser.Fail(file.focusLine, "focus vessel " + file.focus + " is not in the scenario");
    for (const auto& [name, line] : file.plugins) {
        std::error_code ignored;
        // The name is checked before it becomes part of a path. The path is relative, so it
        // depends on the working directory.
        if (!ValidModuleName(name)) return parser.Fail(line, "bad plug-in name \"" + name + "\"");
        // With an error_code, exists returns false instead of throwing, so a path that can't be
        // examined is reported like a missing file.
        if (!std::filesystem::exists("modules/plugin/" + name + ".dll", ignored))
            return parser.Fail(line, "no plug-in file modules/plugin/" + name + ".dll");
    }
    return true;
}

// Creates one block's vessel and hands it its lines.
VesselRecord* CreateFromBlock(const Block& block, std::string* why) {
    VesselRecord* vessel = CreateVesselObject(block.name, block.className, block.hasClass, why);
    // Creation can hand back a vessel that is already marked deleted. It gets no load callback,
    // but it isn't a failure: only null is, with the reason in `why`.
    if (!vessel || vessel->deleted) return vessel;
    ScenarioReader reader;
    reader.lines = &block.lines;
    StateLines lines;
    {
        // The handles are valid only during the callback. The inner block ends both guards before
        // `reader` and `lines` go out of scope.
        LiveGuard readerLive(liveReaders, &reader);
        LiveGuard linesLive(liveStateLines, &lines);
        vessel->callbacks()->clbkLoadStateEx(&reader, &lines);
    }
    // The callback may have deleted its own vessel, so the mark is tested again. If no STATUS line
    // reached `lines`, ApplyStateLines changes nothing and the vessel keeps the state it has.
    if (!vessel->deleted) ApplyStateLines(lines, &vessel->state);
    return vessel;
}

} // namespace

bool LoadScenarioText(const std::string& text, const std::string& fileName, std::string* error) {
    World& world = TheWorld();
    if (!world.running) {
        *error = fileName + ": the host is not running";
        return false;
    }
    std::string ignored;
    if (!error) error = &ignored;
    ScenarioFile file;
    Parser parser(fileName, error);
    // Parsing and checking finish before the current vessels are touched, so an error in the file
    // leaves them flying.
    if (!parser.Parse(text, &file) || !CheckScenario(file, parser)) return false;

    // Plug-ins load while the old vessels still exist. If one fails, those vessels stay, but
    // plug-ins loaded earlier in this loop aren't unloaded here.
    for (const auto& [name, line] : file.plugins) {
        std::string why;
        if (!LoadPluginModule(name, &why)) return parser.Fail(line, why);
    }
    // From here on the old scenario is gone; a later failure leaves no vessels, not the former
    // ones.
    DestroyAllVessels();
    world.description = file.description;
    CallScope scope;
    // Handles are kept instead of record pointers, because a callback may delete a vessel before
    // the last loop reaches it.
    std::vector<OBJHANDLE> created;
    for (const Block& block : file.blocks) {
        std::string why;
        VesselRecord* vessel = CreateFromBlock(block, &why);
        if (!vessel) {
            DestroyAllVessels(); // nothing half-loaded
            return parser.Fail(block.line, why);
        }
        created.push_back(vessel->handle);
    }
    VesselRecord* focus = file.focus.empty() ? nullptr : VesselByName(file.focus);
    // Without a named focus, or if that vessel vanished while loading, the first vessel takes it.
    // With no vessels at all the focus becomes null.
    if (!focus && !world.vessels.empty()) focus = world.vessels.front().get();
    SetFocus(focus ? focus->handle : nullptr);
    // A second pass, so that each clbkPostCreation runs when the file's vessels have been created
    // and loaded and the focus is set.
    for (OBJHANDLE handle : created) {
        if (!IsLiveObject(handle)) continue; // deleted by another vessel meanwhile
        VesselRecord* vessel = FindVesselRecord(handle, "clbkPostCreation");
        if (vessel) vessel->callbacks()->clbkPostCreation();
    }
    return true;
}

// The block has the form that ShipsLine reads: header, lines, END. What stands between comes from
// the vessel's own callback. A vessel with an empty class name is written as "Name:", which reads
// back as one without a class.
std::string SaveVesselBlock(VesselRecord* vessel) {
    CallScope scope;
    ScenarioWriter writer;
    {
        LiveGuard live(liveWriters, &writer);
        vessel->callbacks()->clbkSaveState(&writer);
    }
    return vessel->name + ":" + vessel->className + "\n" + writer.text + "END\n";
}

std::string SaveScenarioText() {
    World& world = TheWorld();
    CallScope scope;
    // The leading ';' makes this a comment that Parse skips.
    std::string text = "; saved by the stand-in host\n";
    if (!world.description.empty()) {
        text += "\nBEGIN_DESC\n";
        for (const std::string& line : world.description)
            text += line + "\n";
        text += "END_DESC\n";
    }
    VesselRecord* focus = world.focus && IsLiveObject(world.focus) ? FindVesselRecord(world.focus, "save") : nullptr;
    if (focus) text += "\nBEGIN_FOCUS\n  SHIP " + focus->name + "\nEND_FOCUS\n";
    if (!world.plugins.empty()) {
        text += "\nBEGIN_PLUGINS\n";
        for (const Plugin& plugin : world.plugins)
            text += "  PLUGIN " + plugin.name + "\n";
        text += "END_PLUGINS\n";
    }
    text += "\nBEGIN_SHIPS\n";
    // The handles are copied first because a save callback may create or delete vessels, which
    // would upset a loop running over world.vessels itself. Vessels deleted meanwhile are skipped,
    // and new ones aren't saved.
    std::vector<OBJHANDLE> handles;
    for (const auto& vessel : world.vessels)
        handles.push_back(vessel->handle);
    for (OBJHANDLE handle : handles) {
        if (!IsLiveObject(handle)) continue;
        VesselRecord* vessel = FindVesselRecord(handle, "save");
        if (vessel) text += SaveVesselBlock(vessel);
    }
    text += "END_SHIPS\n";
    return text;
}

} // namespace sim
