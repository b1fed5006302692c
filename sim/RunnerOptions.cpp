// The runner's command line: options and the help text.
#include "sim/RunnerSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace sim {

namespace {

// Splits at the first lowercase x, so "350x280" gives "350" and "280", while "350X280" has no
// separator and fails. Both outputs are written only after both halves have parsed, so a bad size
// leaves the caller's width and height as they were.
bool ParseSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    long long w = 0, h = 0;
    // The npos test has to come first: npos + 1 wraps to 0, so without it a plain "300" would be
    // handed over whole as both width and height.
    if (x == std::string::npos || !ParseInteger(text.substr(0, x), 1, 10000, &w) ||
        !ParseInteger(text.substr(x + 1), 1, 10000, &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// One option that takes a value; false with a message when the value is bad.
bool OptionValue(const std::string& name, const std::string& value, RunnerOptions* o, std::string* error) {
    // Both start at zero because the branches below store them even when parsing has failed.
    long long number = 0;
    double seconds = 0;
    bool ok = true;
    // This chain has no final else, so a name that TakesValue lists but no branch handles would be
    // accepted and its value dropped. Add a new option in both places, and in the help text.
    if (name == "--root") {
        o->host.root = value;
    } else if (name == "--script") {
        o->script = value;
    } else if (name == "--seed") {
        // The upper limit is the largest 32-bit unsigned value, 4294967295, so the cast below
        // loses nothing.
        ok = ParseInteger(value, 0, 0xFFFFFFFFLL, &number);
        o->host.seed = static_cast<uint32_t>(number);
    } else if (name == "--plugin") {
        // The flag records that the command line decided the plug-ins, which an empty list alone
        // could not show. Repeated options add to the list in the order given, unlike the other
        // values, where the last one wins.
        o->host.pluginsGiven = true;
        o->host.plugins.push_back(value);
    } else if (name == "--mfd-size") {
        ok = ParseSize(value, &o->host.displayWidth, &o->host.displayHeight);
    } else if (name == "--refresh") {
        // Zero is accepted. A NaN is refused along with negative numbers, because it fails every
        // >= comparison.
        ok = ParseDouble(value, &seconds) && seconds >= 0;
        o->host.displayRefresh = seconds;
    } else if (name == "--pen2") {
        // The limit leaves the top byte of the COLORREF zero and admits just the three colour
        // bytes.
        ok = ParseInteger(value, 0, 0xFFFFFF, &number);
        o->host.pen2Colour = static_cast<COLORREF>(number);
    }
    // The field may already hold the bad value here, so after false the options are not to be
    // used. On success the error text is left untouched.
    if (!ok) *error = "bad value for " + name + ": " + Quote(value);
    return ok;
}

// Decides whether the parser consumes the next argument as a value. The match is exact: "--seed=5"
// is not found here, goes on to OptionFlag and ends as an unknown option.
bool TakesValue(const std::string& name) {
    static const char* const names[] = {"--root",     "--script",  "--seed", "--plugin",
                                        "--mfd-size", "--refresh", "--pen2"};
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

// A flag without a value; false when `name` is none.
bool OptionFlag(const std::string& name, RunnerOptions* o) {
    if (name == "--trace") {
        o->host.trace = true;
    } else if (name == "--no-plugins") {
        // Order counts between this and --plugin: "--plugin A --no-plugins" ends with an empty
        // list, "--no-plugins --plugin A" with A alone. The flag is set in both cases.
        o->host.pluginsGiven = true;
        o->host.plugins.clear();
    } else if (name == "--abort-on-bad-handle") {
        o->host.abortOnBadHandle = true;
    } else if (name == "--echo") {
        o->echo = true;
    } else if (name == "--help" || name == "-h") {
        // Only notes the request; parsing goes on, so a bad option after --help still makes the
        // whole command line fail.
        o->help = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

// Reads the arguments once from left to right and stops at the first error, leaving the options
// partly filled. It expects a fresh RunnerOptions, since a scenario or demo flag already set would
// count as the first one given.
bool ParseCommandLine(int argc, const char* const* argv, RunnerOptions* o, std::string* error) {
    // Set before the loop so that a --root argument replaces it.
    o->host.root = GATE_DEFAULT_ROOT;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (TakesValue(arg)) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            // The increment steps over the value so that the loop does not read it as an argument
            // of its own. Whatever follows is taken, even with a leading dash: "--script --trace"
            // names a script "--trace".
            if (!OptionValue(arg, argv[++i], o, error)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            if (!OptionFlag(arg, o)) {
                *error = "unknown option " + arg;
                return false;
            }
        } else if (!o->scenario.empty() || o->demo) {
            *error = "more than one scenario: " + arg;
            return false;
        } else if (arg == "demo") {
            // Only the exact word selects the demonstration; a scenario file of that name can be
            // given as "./demo".
            o->demo = true;
        } else {
            // A lone "-" also lands here, because an option needs at least one character after the
            // dash.
            o->scenario = arg;
        }
    }
    // Tested after the loop so that it holds whichever of demo and --script came first.
    if (o->demo && !o->script.empty()) {
        *error = "demo runs its own script; leave out --script";
        return false;
    }
    if (o->demo) o->echo = true;
    return true;
}

// The raw string is returned as written, so the backslashes in it need no escaping, but a closing
// parenthesis directly followed by a double quote would end it early. Options and defaults are
// repeated here as plain text and have to be changed together with the parser.
std::string HelpText() {
    return R"(usage: gatesim [options] [scenario]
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
                        exchange files written and removed
  --plugin NAME         load modules/plugin/NAME.dll; repeatable; replaces the
                        host folder's list of active plug-ins
  --no-plugins          load no plug-in
  --mfd-size WxH        display size in pixels (default 350x280)
  --refresh SECONDS     display refresh interval, simulation time (default 1)
  --pen2 COLORREF       colour of default MFD pen 2, 0x00BBGGRR (default 0x00FF00)
  --abort-on-bad-handle abort when a host call gets a stale or foreign handle
  --echo                print every command before its output
  --help                this text

script: one command per line; # starts a comment, a line starting with #:
is printed as narration. A name or text with blanks is written in double
quotes; inside them \" is a double quote and \\ a backslash.

commands:
  step <seconds> [<count>]              advance time, count steps (default 1)
  key <vessel> <key>                    a key-down: 0-9, A-Z, ESC, SPACE, RETURN
  mfd <vessel> left|right open <mode>   open a display mode ("PAX")
  mfd <vessel> left|right button <n>    press a display button (0, 1, ...)
  mfd <vessel> left|right key <key>     a key on the display
  show hud <vessel>                     draw and print the HUD
  show mfd <vessel> left|right          redraw and print a display and its buttons
  show vessels                          every vessel: class, landed or flying, where
  show state <vessel>                   the vessel's block as a save writes it
  show scenario                         the whole scenario as a save writes it
  move <vessel> <x> <y> <z> rel <other> place a vessel at a point of other's
                                        frame, at rest relative to other
  land <vessel> <base> <pad>            land on a pad of a base (pads from 1)
  takeoff <vessel> [<metres>]           free flight that far above ground (10)
  dock <a> <port> <b> <port>            dock two vessels (ports from 0)
  undock <a> <port>                     undock what is docked at a's port
  create <name> <class> rel <other> <x> <y> <z>
                                        a new vessel in free flight at rest at
                                        that point of other's frame
  delete <vessel>                       delete a vessel
  focus <vessel>                        make a vessel the focus vessel
  save <file>                           save the scenario (relative to the
                                        current directory)
  load <file>                           start a new simulation run with a
                                        scenario (plug-ins stay loaded)
  echo "<text>"                         print a text

  expect hud <vessel> "<text>"          the whole HUD text
  expect hud <vessel> starts "<text>"   the HUD text's beginning
  expect mfd <vessel> left|right <row> "<text>" [colour <COLORREF>]
                                        a display row (from 0) without outer
                                        blanks, and the colour it was drawn in
                                        (0x00FFFF is yellow)
  expect vessel <name>                  a vessel of that name exists
  expect no vessel <name>               none does
  expect state <vessel> "<line>"        the vessel's saved block holds the line
  expect no state <vessel> "<line>"     it does not (leading blanks ignored)
  expect focus <vessel>                 the focus vessel

A failed expect prints what was expected and what was found and the run goes
on; a bad command (unknown command, wrong arguments, unknown vessel) prints
"script:line: what is wrong" and ends the run.

exit status: 0 all passed, 1 an expect failed or the host saw stale or foreign
handles, 2 a bad command, option, scenario or script.
)";
}

} // namespace sim
