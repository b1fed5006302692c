// Scenario files of the stand-in host, in the host's own layout.
//
// A scenario is a text of sections, its lines read as every host text file
// is (sim/platform/TextLines.h: LF, CR or CRLF, a NUL refused, a leading byte order
// mark skipped, spaces, tabs, vertical tabs and form feeds alike as blanks);
// leading and trailing blanks are dropped. Keywords are matched in any letter
// case; names (vessels, bodies, bases, modes) are not, and a class's module
// file is found whatever the letter case of its name.
//
// Comments, one rule for the whole file: on every line the host reads itself
// (section lines, FOCUS, PLUGINS and MFD keywords, vessel headers, END,
// END_SHIPS and the host's state lines below), a ';' that starts the line or
// follows a blank starts a comment that runs to the line's end. Free text
// (BEGIN_DESC) and the sections the host keeps are kept as they stand; the
// lines of a vessel block and of an MFD page go to their module as read, a
// trailing comment included (a block's comment lines are not handed over).
//
//   BEGIN_DESC ... END_DESC       free text
//   BEGIN_FOCUS                   Ship <name>: the focus vessel (default: the first)
//   END_FOCUS
//   BEGIN_MFD Left|Right          TYPE User, MODE <mode name>: that mode opens on the
//   END_MFD                         focus vessel's display; the other lines go to
//                                   the page's ReadStatus
//   BEGIN_DISPLAYS                <Left|Right> <mode> <vessel>: a display of a vessel
//   END_DISPLAYS                    other than the focus, open on that mode (the
//                                   stand-in's own: the host's displays are the
//                                   focus vessel's); a line whose display does not
//                                   open is told and kept
//   BEGIN_PLUGINS                 PLUGIN <name>: plug-ins to load with the scenario
//   END_PLUGINS                   (modules/plugin/<name>.dll; loaded ones stay loaded)
//   BEGIN_SHIPS                   the vessels, in list order:
//   <Name>:<Class>                  a block per vessel (an empty class: a vessel
//     <lines>                       without a class; the name alone: the class is
//   END                             the name); the name may hold spaces
//   END_SHIPS
//   BEGIN_<other> ... END_<other> (or END): any other section (environment,
//                                 camera, HUD, panel, plug-ins' own) is kept
//                                 and written back as it was read, in its place
// A BEGIN_ line inside a section other than DESC (outside a vessel block,
// whose lines are its module's), or the end of the text, means the open
// section has no end; inside a vessel block, END_SHIPS or a line whose first
// word holds ':' means the block has no END.
// An MFD section of another TYPE, or of a mode that is not registered, is kept
// the same way while its display stays closed; a display open on one of the
// host's modes takes its place. A save writes the sections in the order
// loaded, the FOCUS, MFD, DISPLAYS and PLUGINS sections it has to add before
// BEGIN_SHIPS, one MFD section for each open display of the focus vessel and
// a DISPLAYS line for each of the others'.
//
// The host's own lines in a vessel block (everything else belongs to the
// vessel's module, which hands the host its lines through ParseScenarioLineEx):
//   STATUS Landed <body> | STATUS Orbiting <body>    required, body by name
//   BASE <base>:<pad>     landed on that pad (from 1); the base name may hold spaces
//   POS <lng> <lat>       landed at that point, degrees
//   HEADING <deg>         landed: z axis from north towards east
//   RPOS <x> <y> <z>      free flight: position relative to the body, m, global axes
//   RVEL <x> <y> <z>      free flight: velocity, m/s
//   AROT <x> <y> <z>      free flight: rotation angles, degrees (R = Rx Ry Rz)
//   VROT <x> <y> <z>      angular velocity in the vessel frame, degrees/s
//   DOCKINFO <port>:<mate's port>,<mate's name> ...   docked ports, from 0; a
//                         block may hold several such lines, no port twice
// A save writes for a landed vessel STATUS, BASE (on a pad) or POS, HEADING
// (and VROT when it turns); for one in free flight STATUS, RPOS, RVEL, AROT, VROT;
// then the host's default lines it keeps without interpreting (AFCMODE,
// ATTACHED, FLIGHTSTATUS, IDS, NAVFREQ, NAVMODE, PRPLEVEL, THLEVEL, XPDR), as
// many and in the order they came; then one DOCKINFO when a port is docked.
// BASE wins over a POS beside it (the load says so, LoadNotes).
//
// A class name may name folders of modules/ ("ProjectApollo\Saturn5"); a
// class named in another letter case than its module file is told once.
// A vessel whose class has no module file (the load says so once per class)
// keeps every line of its block as read, comment lines included, and writes
// them back in place: its state and DOCKINFO where its first state line
// stood. One orbiting without RPOS (by ELEMENTS, which the stand-in does not
// compute) writes its state lines as read while its state and docking are
// those of the load. It has the docking ports its and its mates' DOCKINFO name (at most
// 100), at least one.
#pragma once

#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim {

// The host's state lines of one block, gathered before they are applied.
struct StateLines {
    bool haveStatus = false;
    bool landed = false;
    Planet* body = nullptr;
    bool havePos = false;
    double lng = 0.0, lat = 0.0; // radians
    Base* base = nullptr;
    int pad = -1; // from 0
    int baseLine = 0;
    double heading = 0.0;
    VECTOR3 rpos = {}, rvel = {}, arot = {}, vrot = {}; // radians, rad/s
    bool haveRpos = false;
    struct Docked {
        int port, matePort;
        std::string mate;
        int line; // of the file, where known (0: handed over by a module)
    };
    std::vector<Docked> docked;    // DOCKINFO, every line's entries in order
    std::vector<std::string> kept; // IsKeptDefaultLine lines handed over
};

enum class LineKind { kModule, kTaken, kBad };
// One of the host's default lines that the stand-in keeps without
// interpreting (the list above).
bool IsKeptDefaultLine(const std::string& line);
// One line (leading blanks removed). kBad comes with what is wrong.
LineKind ParseStateLine(const std::string& line, StateLines* lines, std::string* what);
// The gathered lines as a state; false (state unchanged) without a STATUS line.
bool ApplyStateLines(const StateLines& lines, VesselState* state);

// A block being read (clbkLoadStateEx) or written (clbkSaveState).
struct ScenarioReader {
    const std::vector<std::string>* lines = nullptr;
    size_t next = 0;
    std::string current;
};
struct ScenarioWriter {
    std::string text; // "  key value" lines
};

// The FILEHANDLE and status pointers the host hands out are live only while
// their callback runs; lookups report other values.
ScenarioReader* FindReader(FILEHANDLE file, const char* call);
ScenarioWriter* FindWriter(FILEHANDLE file, const char* call);
StateLines* FindStateLines(void* status, const char* call);

void WriteLine(ScenarioWriter* writer, const std::string& key, const std::string& value);
// A state the stand-in does not compute (orbiting by ELEMENTS), still as the
// load left it: the world does not move it, and a save writes it as read.
bool StateAsLoaded(const VesselRecord& vessel);
void WriteDefaultState(const VesselRecord& vessel, ScenarioWriter* writer);

// Whole scenarios. Load replaces the world's vessels; a malformed text is
// refused with "file:line: what is wrong" before anything changes. Only
// what the vessels' modules decide is found once the new vessels exist (a
// class refusing a vessel, a DOCKINFO port that its class does not make):
// that refusal leaves no vessels at all rather than half a scenario (the
// Host rehearses these first, RehearseScenarioText, and loads the running
// world back from its saved text only when a module answers otherwise).
bool LoadScenarioText(const std::string& text, const std::string& fileName, std::string* error);
// What LoadScenarioText refuses before anything changes, without loading.
bool CheckScenarioText(const std::string& text, const std::string& fileName, std::string* error);
// What LoadScenarioText would refuse once the new vessels exist, found while
// the running world stands: every vessel of a class with a module is made
// and handed back at once (RehearseVesselObject), and its ports counted
// against the DOCKINFO entries. A module that answers otherwise at the load
// itself is still refused there.
bool RehearseScenarioText(const std::string& text, const std::string& fileName, std::string* error);
// The running world's scenario; with a description, that is its free text
// (BEGIN_DESC) in place of the one read.
std::string SaveScenarioText(const std::string* description = nullptr);
// Whether the loader reads `description` back whole: no line of it ends the
// block, and no NUL stands in it.
bool DescriptionReadsBack(const std::string& description, std::string* why);
std::string SaveVesselBlock(VesselRecord* vessel); // "Name:Class", its lines, "END"

} // namespace sim
