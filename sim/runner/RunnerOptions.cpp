// The runner's command line: options and the help text.
#include "sim/runner/RunnerSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace sim {

namespace {

// Turns the command line into a RunnerOptions and keeps the help texts. ParseCommandLine walks the
// words with getopt_long; the row of kOptions an option matched decides whether OptionValue or
// OptionFlag stores it, and a word that is no option goes to Positional. The first bad word ends
// the parse with a message in *error, and the options filled so far are then not to be used. The
// walk runs on getopt's global state (optind, opterr, optarg), so two parses must not overlap.
// Apart from that, the table kCommandHelp feeds HelpText, CommandHelpText and CommandNames, so a
// command's name and its lines are kept in one place.
bool ParseSize(const std::string& text, int* width, int* height) {
    // The split is at the first x: 350x280 gives "350" and "280". A value that starts with 0x is
    // therefore cut after its 0, which is below the lower bound of 1.
    size_t x = text.find('x');
    long long w = 0, h = 0;
    // Both halves are parsed into locals first, so a good width with a bad height leaves the
    // caller's two numbers as they were.
    if (x == std::string::npos || !ParseInteger(text.substr(0, x), 1, 10000, &w) ||
        !ParseInteger(text.substr(x + 1), 1, 10000, &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// One option that takes a value; false with a message when the value is bad.
bool OptionValue(const std::string& name, const std::string& value, RunnerOptions* o, std::string* error) {
    long long number = 0;
    double seconds = 0;
    // Stays true unless a branch checks the value, so --root, --script and --plugin take any text
    // here, even an empty one. A name without a branch also passes: a row added to kOptions with
    // required_argument but not handled here would be accepted and ignored.
    bool ok = true;
    if (name == "--root") {
        o->host.root = value;
    } else if (name == "--script") {
        o->script = value;
    } else if (name == "--seed") {
        // The upper bound is the largest uint32_t, so the cast below loses nothing. The field is
        // assigned before ok is looked at; that does no harm because ParseCommandLine gives up on
        // false and RunGatesim returns without using the options.
        ok = ParseInteger(value, 0, 0xFFFFFFFFLL, &number);
        o->host.seed = static_cast<uint32_t>(number);
    } else if (name == "--plugin") {
        // Set apart from the list itself, so that "none wanted" (--no-plugins, an empty list)
        // differs from "nothing said". Repeated options add up in the order given.
        o->host.pluginsGiven = true;
        o->host.plugins.push_back(value);
    } else if (name == "--mfd-size") {
        ok = ParseSize(value, &o->host.displayWidth, &o->host.displayHeight);
    } else if (name == "--refresh") {
        // 0 is accepted, a negative interval is not; a NaN would fail the comparison as well.
        ok = ParseDouble(value, &seconds) && seconds >= 0;
        o->host.displayRefresh = seconds;
    } else if (name == "--snap-dir") {
        ok = !value.empty(); // "" would be the current directory by accident
        o->snapDir = value;
    } else if (name == "--pen2") {
        // Three bytes at most, so the top byte of the COLORREF stays zero: 0x0000FF is full red,
        // 0xFF0000 full blue.
        ok = ParseInteger(value, 0, 0xFFFFFF, &number);
        o->host.pen2Colour = static_cast<COLORREF>(number);
    }
    if (!ok) *error = "bad value for " + name + ": " + Quote(value);
    return ok;
}

// A flag without a value.
void OptionFlag(const std::string& name, RunnerOptions* o) {
    // As in OptionValue, a name that matches no branch is passed over silently, so a new
    // no_argument row in kOptions needs its branch here.
    if (name == "--trace") {
        o->host.trace = true;
    } else if (name == "--no-plugins") {
        o->host.pluginsGiven = true;
        // Drops only what came before it: --plugin A --no-plugins --plugin B leaves B alone in the
        // list.
        o->host.plugins.clear();
    } else if (name == "--abort-on-bad-handle") {
        o->host.abortOnBadHandle = true;
    } else if (name == "--echo") {
        o->echo = true;
    } else if (name == "--help") {
        // Only noted here, and the parse goes on: --help followed by an unknown option still ends
        // in that option's error, since RunGatesim looks at help after a successful parse.
        o->help = true;
    } else if (name == "--still") {
        o->host.stillWorld = true;
    }
}

// The options as getopt_long knows them; `val` is the index into this table.
const option kOptions[] = {
    {"root", required_argument, nullptr, 0},
    {"script", required_argument, nullptr, 1},
    {"seed", required_argument, nullptr, 2},
    {"plugin", required_argument, nullptr, 3},
    {"mfd-size", required_argument, nullptr, 4},
    {"refresh", required_argument, nullptr, 5},
    {"pen2", required_argument, nullptr, 6},
    {"snap-dir", required_argument, nullptr, 7},
    {"trace", no_argument, nullptr, 8},
    {"no-plugins", no_argument, nullptr, 9},
    {"abort-on-bad-handle", no_argument, nullptr, 10},
    {"echo", no_argument, nullptr, 11},
    {"help", no_argument, nullptr, 12},
    {"still", no_argument, nullptr, 13},
    {nullptr, 0, nullptr, 0},
};
// The index of the "help" row above, needed because -h comes back from getopt_long as the letter
// and not as a row. It has to move with that row.
const int kHelpOption = 12;

// A positional word: the scenario, or `demo`.
bool Positional(const std::string& arg, RunnerOptions* o, std::string* error) {
    // Holds in both orders: "demo x.scn" and "x.scn demo" are refused alike, and so is "demo"
    // given twice.
    if (!o->scenario.empty() || o->demo) {
        *error = "more than one scenario: " + arg;
        return false;
    }
    // The bare word is reserved, so a scenario file of that name has to be given with a path, such
    // as ./demo.
    if (arg == "demo")
        o->demo = true;
    else
        o->scenario = arg;
    return true;
}

} // namespace

bool ParseCommandLine(int argc, const char* const* argv, RunnerOptions* o, std::string* error) {
    // Set before any option is read, so that --root replaces it.
    o->host.root = GATE_DEFAULT_ROOT;
    // getopt_long reorders its copy of the arguments, never the caller's.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> args;
    // getopt_long wants writable char pointers. These point into the strings of `words`, which
    // must not be resized or changed while args is in use; for an empty word &w[0] is its
    // terminating null.
    for (std::string& w : words)
        args.push_back(&w[0]);
    // A C argument vector ends in a null pointer. It is not counted: argc is passed on unchanged.
    args.push_back(nullptr);
    opterr = 0; // the messages below are ours
    // 0 rather than 1: glibc takes 0 as the order to set up its scan again, including the reading
    // of the leading '+'.
    optind = 0; // start afresh: the parser keeps state between calls
    for (;;) {
        int index = -1;
        // The '+' stops the scan at the first word that is no option instead of moving such words
        // to the end. The ':' after it makes a missing value come back as ':' and not as '?', so
        // the two mistakes get different messages.
        int c = getopt_long(argc, args.data(), "+:h", kOptions, &index);
        // -1 means either the end or a positional word, and optind tells which. For "gatesim demo
        // --trace" argc is 3: the first call gives -1 with optind 1, Positional takes args[1] and
        // optind becomes 2, the next call returns --trace's row, and the last gives -1 with optind
        // 3, which ends the loop.
        if (c == -1) {
            if (optind >= argc) break;
            if (!Positional(args[optind++], o, error)) return false; // '+': options may follow
            continue;
        }
        // By now optind has moved past a long option in error, so the word before it is the one to
        // name: for "gatesim --seed" optind is 2 and args[1] gives "--seed needs a value".
        std::string word = optind > 0 && optind <= argc ? args[optind - 1] : "";
        // An unknown letter is left in optopt and told as, say, -x. For an unknown long option
        // optopt is 0, and the whole word is told instead.
        if (c == '?') {
            *error = "unknown option " + (optopt > 0 ? std::string("-") + static_cast<char>(optopt) : word);
            return false;
        }
        if (c == ':') {
            *error = word + " needs a value";
            return false;
        }
        // With a null flag pointer getopt_long returns the row's val, so c is the index itself,
        // and val must stay equal to the row's position. The values 0 to 13 cannot be mistaken for
        // the characters ':', '?' and 'h', which are 58, 63 and 104.
        const option& opt = kOptions[c == 'h' ? kHelpOption : c];
        // Taken from the table and not from the typed word, because getopt_long accepts
        // unambiguous abbreviations: --se 5 arrives here as --seed, which is what OptionValue
        // compares with.
        std::string name = std::string("--") + opt.name;
        if (opt.has_arg == required_argument) {
            // optarg points into `words`; it becomes a std::string on the way in, so nothing
            // stored refers to that vector after the return.
            if (!OptionValue(name, optarg, o, error)) return false;
        } else {
            OptionFlag(name, o);
        }
    }
    // Judged only after the last word, since --script may stand before or after demo.
    if (o->demo && !o->script.empty()) {
        *error = "demo runs its own script; leave out --script";
        return false;
    }
    // RunGatesim hands echo to the Runner and also to Finish as `summary`, so the demo shows its
    // commands and closes with the line on expectations met.
    if (o->demo) o->echo = true;
    return true;
}

namespace {

// The commands as `--help` and `help` tell them, in the order shown.
struct CommandHelp {
    // The key that CommandHelpText compares exactly and CommandNames lists.
    const char* command;
    // Complete output lines, each with its own newline; the entries are joined with nothing
    // between them.
    const char* lines;
};
// Table order is the order of the help text and of CommandNames. The raw strings begin right after
// R"( so that no empty line comes first, and a closing parenthesis directly followed by a double
// quote would end one early; ("PAX") has them the other way round and is fine.
const CommandHelp kCommandHelp[] = {
    {"step", R"(  step <seconds> [<count>]              advance time, count steps (default 1; steps
                                        times vessels at most 1000000)
)"},
    {"key", R"(  key <vessel> <key>                    a key-down: 0-9, A-Z, ESC, SPACE, RETURN;
                                        says whether the vessel took it and
                                        its HUD line when that changed
)"},
    {"mfd", R"(  mfd <vessel> left|right open <mode>   open a display mode ("PAX")
  mfd <vessel> left|right button <n>    press a display button (0, 1, ... as many
                                        as the page has); says what the page
                                        did and which pairs it made or ended
                                        (the PAX page ignores its button
                                        within 0.2 s of the last press or of
                                        its blink: step 0.25 to press again)
  mfd <vessel> left|right key <key>     a key on the display
)"},
    {"show", R"(  show hud <vessel>                     draw and print the HUD
  show mfd <vessel> left|right          redraw and print a display and its buttons
  show vessels                          every vessel: class, landed, on foot or
                                        flying, where; * marks the focus vessel
  show state <vessel>                   the vessel's block as a save writes it
  show scenario                         the whole scenario as a save writes it
)"},
    {"move", R"(  move <vessel> <x> <y> <z> rel <other> place a vessel in free flight at a
                                        point of other's frame, at rest
                                        relative to other (to the ground when
                                        other is landed); from there it falls
)"},
    {"land", R"(  land <vessel> <base> <pad>            land on a pad of a base (pads from 1)
)"},
    {"takeoff", R"(  takeoff <vessel> [<metres>]           free flight that far above the ground
                                        (10), at rest relative to the ground,
                                        undocked from whatever it was docked
                                        to; the stand-in has no engines: the
                                        vessel falls back and comes to rest on
                                        the ground, landed, unless it is moved
                                        (in a --still world it stays there)
)"},
    {"dock", R"(  dock <a> <port> <b> <port>            dock two vessels (ports from 0)
)"},
    {"undock", R"(  undock <a> <port>                     undock what is docked at a's port
)"},
    {"create", R"(  create <name> <class> rel <other> <x> <y> <z>
                                        a new vessel in free flight at that
                                        point of other's frame, moving as
                                        other does (at rest relative to the
                                        ground when other is landed); it falls
                                        until it comes to rest on the ground;
                                        a class needs its module file, or a
                                        vessel of the world of that class
)"},
    {"delete", R"(  delete <vessel>                       delete a vessel
)"},
    {"focus", R"(  focus <vessel>                        make a vessel the focus vessel
)"},
    {"save", R"(  save <file> ["<description>"]         save the scenario (relative to the
                                        current directory) with that
                                        description, or one saying where and
                                        when it was saved (the one loaded is
                                        no longer true of the world); open
                                        displays of every vessel are saved
)"},
    {"load", R"(  load <file>                           start a new simulation run with a
                                        scenario (plug-ins stay loaded)
)"},
    {"echo", R"(  echo "<text>"                         print a text
)"},
    {"help", R"(  help [<command>]                      the commands, or one command's lines
)"},
    {"quit", R"(  quit                                  end the run (at the prompt also Ctrl-D,
                                        or Ctrl-Z and Enter on Windows)
)"},
    {"exit", R"(  exit                                  the same as quit
)"},
    {"snap", R"(  snap mfd <vessel> left|right <file.png>
                                        a picture of the display with its
                                        buttons and labels, as a cockpit shows
                                        it; the page is redrawn first, as by
                                        show mfd, and acts as it does there
                                        (the PAX page ends the pair of a ship
                                        that has left its gate)
  snap hud <vessel> <file.png>          a picture of the HUD line
  snap map <base> <file.png> [<metres>] a map of the base's pads and gates; or
                                        that far (1 to 10000000) to the edges
                                        around the base's reference point: pads
                                        and gate circles, vessels, airlocks,
                                        people on foot, docked and paired
                                        vessels; it changes nothing
                                        (a relative file goes into --snap-dir,
                                        else the current directory)
)"},
    {"expect", R"(  expect hud <vessel> "<text>"          the whole HUD text
  expect hud <vessel> starts "<text>"   the HUD text's beginning
  expect mfd <vessel> left|right <row> "<text>" [colour <COLORREF>]
                                        the texts drawn on a display row (from
                                        0), in x order, cut where the glyphs
                                        pass the display's edge, without outer
                                        blanks; and the colour of the first
                                        (0x00FFFF is yellow)
  expect vessel <name>                  a vessel of that name exists
  expect no vessel <name>               none does
  expect state <vessel> "<line>"        the vessel's saved block holds the line
  expect no state <vessel> "<line>"     it does not (leading blanks ignored)
  expect focus <vessel>                 the focus vessel
)"},
};

// Written by hand beside kOptions: an option added or a default changed there has to be changed
// here too. The empty line at its end sets the commands apart.
const char* const kHelpHead = R"(usage: gatesim [options] [scenario]
       gatesim [options] demo

Runs the stand-in host with the add-on's modules: loads a scenario, loads the
plug-ins, then executes a script of commands (from --script FILE, or from
standard input) and checks what the host shows.

  scenario     scenario file, relative to the current directory, or to the
               host folder's scenarios/ when not found there
               (default: scenarios/demo.scn of the host folder)
  demo         the demonstration: scenarios/demo.scn with the script
               scenarios/demo.gsim, every command shown before its output

options:
  --root DIR            host folder (default: the one the build assembled)
  --script FILE         read commands from FILE instead of standard input
  --seed N              seed of the host's random generator (default 1)
  --trace               print host events: vessels created and deleted, focus
                        changes, writes to the host code at 0x004217E0,
                        exchange files written and removed, and those a
                        module could not create, write, close or rename
  --plugin NAME         load modules/plugin/NAME.dll; repeatable; replaces the
                        host folder's list of active plug-ins
  --no-plugins          load no plug-in
  --mfd-size WxH        display size in pixels (default 350x280)
  --refresh SECONDS     display refresh interval, simulation time (default 1)
  --pen2 COLORREF       colour of default MFD pen 2, 0x00BBGGRR (default 0x00FF00)
  --snap-dir DIR        write a picture of every show mfd and show hud into
                        DIR, numbered in order; snap pictures go there too
                        (demo default: demo-pictures in the current directory)
  --abort-on-bad-handle abort when a host call gets a stale or foreign handle
  --echo                print every command before its output
  --still               a still world: the bodies do not turn and nothing
                        falls (a vessel in free flight moves on a straight
                        line)
  --help                this text

script: one command per line; # starts a comment, a line starting with #:
is printed as narration. A name or text with blanks is written in double
quotes; inside them \" is a double quote and \\ a backslash. Whole numbers
(counts, ports, buttons, colours) are decimal, or hexadecimal with 0x.

)";

// On the exit status, Finish looks at a bad command first, so a script that had a failed expect
// and then a bad command reports the bad command.
const char* const kHelpTail = R"(A failed expect prints what was expected and what was found and the run goes
on; a bad command (unknown command, wrong arguments, unknown vessel) prints
"script:line: what is wrong" and ends the run. At the prompt it prints what
is wrong and the session goes on: a mistyped line is no failure of the run.

exit status: 0 all passed, 1 an expect failed or the host saw stale or foreign
handles, 2 a bad command, option, scenario or script.
)";

// The blank line that sets the expectations apart.
bool StartsExpectations(const CommandHelp& entry, const CommandHelp* previous) {
    // The first entry has no predecessor and gets no blank line. Looking at the previous entry too
    // keeps a run of several "expect" entries together under a single one.
    return previous && std::strcmp(entry.command, "expect") == 0 && std::strcmp(previous->command, "expect") != 0;
}

} // namespace

std::string HelpText() {
    std::string text = kHelpHead;
    text += "commands:\n";
    // Points into the constant table, so it stays valid from one turn of the loop to the next.
    const CommandHelp* previous = nullptr;
    for (const CommandHelp& entry : kCommandHelp) {
        if (StartsExpectations(entry, previous)) text += "\n";
        text += entry.lines;
        previous = &entry;
    }
    // The last entry already ends its line, so this newline makes an empty one before the tail.
    return text + "\n" + kHelpTail;
}

// Joins the lines of each entry with that exact name, in table order; a name the table does not
// hold gives an empty string.
std::string CommandHelpText(const std::string& command) {
    std::string text;
    for (const CommandHelp& entry : kCommandHelp)
        if (command == entry.command) text += entry.lines;
    return text;
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    // Only the name added last is compared, so entries that share a command must be neighbours in
    // the table; apart from each other they would put the name in the list twice.
    for (const CommandHelp& entry : kCommandHelp)
        if (names.empty() || names.back() != entry.command) names.push_back(entry.command);
    return names;
}

} // namespace sim
