// The gatesim runner: reads script lines, executes them against the stand-in
// host, and checks what the host's displays and vessels show.
#include "sim/Runner.h"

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

namespace fs = std::filesystem;

// ---- Tokenizer -------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A double-quoted text starting at line[i] (the quote); i ends past the closing quote.
bool QuotedWord(const std::string& line, size_t& i, Token* token, std::string* error) {
    // Set before anything is read, so even "" becomes a token with empty text. Context::Keyword
    // tests this mark: a word in quotes is data, not a keyword.
    token->quoted = true;
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            ++i;
            // Only the end of the line, a blank or a comment may follow the closing quote.
            // "a"#note is one token; "a"b is refused rather than split in two or joined.
            if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
                *error = "text right after a closing quote";
                return false;
            }
            return true;
        }
        // A backslash takes the next character with it: "a\"b" gives a"b, and the inner quote does
        // not end the text. The extra ++i steps over the escaped character, and the loop's own ++i
        // moves past it. A backslash at the end of the line has no next character and is reported
        // as an unclosed quote.
        if (c == '\\') {
            char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (next != '"' && next != '\\') {
                *error = next ? std::string("unknown escape \\") + next + " in quotes" : "unclosed quote";
                return false;
            }
            c = next;
            ++i;
        }
        token->text += c;
    }
    *error = "unclosed quote";
    return false;
}

// A bare word starting at line[i]; it ends at a blank or a comment.
bool BareWord(const std::string& line, size_t& i, Token* token, std::string* error) {
    // Leaves i on the blank or # that ended the word, for TokenizeLine to deal with. As # ends a
    // word anywhere, a name that holds one has to be quoted. A backslash has no special meaning
    // here.
    for (; i < line.size() && !IsBlank(line[i]) && line[i] != '#'; ++i) {
        if (line[i] == '"') {
            *error = "a quote inside a word";
            return false;
        }
        token->text += line[i];
    }
    return true;
}

} // namespace

// True with no tokens means a blank or comment line, which ExecuteLine passes over without a word.
// On failure the tokens are cleared, so half a command is never left for the caller, and *error
// holds the reason. On success *error is not touched.
bool TokenizeLine(const std::string& line, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#') return true;
        Token token;
        // Both readers start at line[i] and move i past what they took. Blanks and # were dealt
        // with above, so each round either takes at least one character or fails, and the loop
        // ends.
        bool ok = line[i] == '"' ? QuotedWord(line, i, &token, error) : BareWord(line, i, &token, error);
        if (!ok) {
            tokens->clear();
            return false;
        }
        tokens->push_back(token);
    }
}

// ---- Values ----------------------------------------------------------------

namespace {

bool ParseDouble(const std::string& text, double* value) {
    // strtod on an empty text would stop at the terminating zero and look like a clean 0, so that
    // case is refused first. After that the whole text must be a number in range, and the words
    // strtod knows for infinity and not-a-number are turned away by isfinite. *value is written
    // only on success.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Decimal, or hexadecimal with 0x; within min..max.
bool ParseInteger(const std::string& text, long long min, long long max, long long* value) {
    // strtoull skips leading blanks and takes a minus sign by wrapping round:
    // -18446744073709551615 would come back as 1 and pass the range check. Signs and blanks are
    // therefore refused before the call.
    if (text.empty() || text[0] == '-' || text[0] == '+' || IsBlank(text[0])) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The upper bound is checked while v is still unsigned, so the cast to long long on the next
    // line cannot overflow. This needs a max that is not negative, since a negative one would turn
    // into a huge unsigned limit.
    if (*end != '\0' || errno == ERANGE || v > static_cast<unsigned long long>(max)) return false;
    if (static_cast<long long>(v) < min) return false;
    *value = static_cast<long long>(v);
    return true;
}

std::string TrimLeft(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Carriage returns and line feeds are cut at the right end only, which removes the rest of a
// Windows line ending. A text of nothing but blanks gives an empty string.
std::string Trim(const std::string& text) {
    std::string left = TrimLeft(text);
    size_t last = left.find_last_not_of(" \t\r\n");
    return last == std::string::npos ? std::string() : left.substr(0, last + 1);
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour));
    return text;
}

// Empty lines inside the text are kept, as NumberedGrid counts rows by position. A final line feed
// adds no extra line: "a\n\nb\n" gives three lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A display's grid with its row numbers in front, as `expect mfd` counts them.
std::string NumberedGrid(const DeviceContext& display, bool colour) {
    std::vector<std::string> lines = Lines(display.Render(colour));
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool row = i > 0 && i + 1 < lines.size();
        char number[16];
        std::snprintf(number, sizeof number, "%3d ", static_cast<int>(i) - 1);
        text += (row ? number : "    ") + lines[i] + "\n";
    }
    return text;
}

// Also used for the bodies and bases that Whereabouts prints. A null handle gives "(none)", so
// callers can pass on what the host returned without testing it, as ExpectFocus does when nothing
// has the focus.
std::string VesselName(OBJHANDLE vessel) {
    if (!vessel) return "(none)";
    char name[256] = {0};
    oapiGetObjectName(vessel, name, sizeof name);
    return name;
}

} // namespace

// ---- Command-line options --------------------------------------------------

namespace {

// Splits at the first x, so 350x280 gives 350 and 280. A hexadecimal width cannot be given:
// 0x10x20 splits into 0 and 10x20, and 0 is below the least size of 1. Neither output is written
// unless both numbers are good.
bool ParseSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    long long w = 0, h = 0;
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
    // Stays true for the options that take any text. The number options store their result even
    // when it is bad, so after a false return the options must not be used; ParseCommandLine stops
    // at once in that case.
    bool ok = true;
    if (name == "--root") {
        o->host.root = value;
    } else if (name == "--script") {
        o->script = value;
    } else if (name == "--seed") {
        ok = ParseInteger(value, 0, 0xFFFFFFFFLL, &number);
        o->host.seed = static_cast<uint32_t>(number);
    } else if (name == "--plugin") {
        o->host.pluginsGiven = true;
        o->host.plugins.push_back(value);
    } else if (name == "--mfd-size") {
        ok = ParseSize(value, &o->host.displayWidth, &o->host.displayHeight);
    } else if (name == "--refresh") {
        ok = ParseDouble(value, &seconds) && seconds >= 0;
        o->host.displayRefresh = seconds;
    } else if (name == "--pen2") {
        ok = ParseInteger(value, 0, 0xFFFFFF, &number);
        o->host.pen2Colour = static_cast<COLORREF>(number);
    }
    if (!ok) *error = "bad value for " + name + ": " + Quote(value);
    return ok;
}

// This list has to match the branches of OptionValue. A name found only here would have its value
// read and dropped without a message; a name handled only there would go to OptionFlag and be
// reported as unknown.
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
        // Options work in the order given: this drops the plug-ins named so far, while a later
        // --plugin adds again. With --plugin A --no-plugins --plugin B the list holds B alone.
        o->host.pluginsGiven = true;
        o->host.plugins.clear();
    } else if (name == "--abort-on-bad-handle") {
        o->host.abortOnBadHandle = true;
    } else if (name == "--echo") {
        o->echo = true;
    } else if (name == "--help" || name == "-h") {
        // Only noted here. Parsing goes on, so a bad option after --help still gives an error
        // instead of the help text.
        o->help = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool ParseCommandLine(int argc, const char* const* argv, RunnerOptions* o, std::string* error) {
    o->host.root = GATE_DEFAULT_ROOT;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before the leading dash is looked at, and the value is taken whatever it looks
        // like: --script --echo reads a script named --echo.
        if (TakesValue(arg)) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            if (!OptionValue(arg, argv[++i], o, error)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash does not come here, as an option needs at least two characters. It is
            // taken as a scenario name.
            if (!OptionFlag(arg, o)) {
                *error = "unknown option " + arg;
                return false;
            }
        } else if (!o->scenario.empty() || o->demo) {
            *error = "more than one scenario: " + arg;
            return false;
        } else if (arg == "demo") {
            // Exactly this word asks for the demonstration. A scenario file called demo has to be
            // given with a path, such as ./demo.
            o->demo = true;
        } else {
            o->scenario = arg;
        }
    }
    // Checked after the loop so that the order does not matter: demo before --script and --script
    // before demo are refused alike. ResolvePaths relies on at most one of the two being set.
    if (o->demo && !o->script.empty()) {
        *error = "demo runs its own script; leave out --script";
        return false;
    }
    // Echo does more than show the commands: RunGatesim also passes it to Finish, where it turns
    // on the closing line about expectations met.
    if (o->demo) o->echo = true;
    return true;
}

// Nothing in this text is derived from the code. A new option or command has to be added here by
// hand as well as in TakesValue and OptionValue, OptionFlag or the table in Execute.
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
  load <file>                           start the host afresh and load a
                                        scenario (the next run of the host)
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

// ---- Commands --------------------------------------------------------------

struct Runner::Context {
    std::string where; // "script:line"
    std::string line;  // the command as written
    std::vector<Token> tokens;
    // Index of the token to be read next; it only moves forward. The order of the calls in a
    // command's condition is therefore the order of the words on the line, and changing it changes
    // the syntax.
    size_t next = 0;
    // ExecuteLine prints this when a command returns false. Each false return must therefore have
    // set it, which Fail does in one expression.
    std::string error; // what is wrong with a bad command

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
    bool More() const { return next < tokens.size(); }
    // Needs More() to be true, as it indexes the tokens without a check. The callers below test
    // that first, or sit behind a failed Keyword on a line known to have words.
    const std::string& Peek() const { return tokens[next].text; }
    // The next word must be the bare keyword `word`; it is taken when it is.
    bool Keyword(const char* word) {
        // A quoted word is not a keyword. That keeps texts apart from syntax: expect hud X starts
        // "A" tests the beginning, while expect hud X "starts" compares the whole HUD with the
        // word starts.
        if (!More() || tokens[next].quoted || tokens[next].text != word) return false;
        ++next;
        return true;
    }
    // Takes bare and quoted words alike, even an empty quoted one, so a vessel may be called left
    // or rel. The token is used up even if the caller then finds its content bad.
    bool Word(const char* what, std::string* text) {
        if (!More()) return Fail("missing " + std::string(what));
        *text = tokens[next++].text;
        return true;
    }
    // Commands call this after their last argument and before they change anything, so a line with
    // surplus words is refused without having had half its effect.
    bool End() { return More() ? Fail("unexpected " + Quote(Peek())) : true; }
    bool Number(const char* what, double* value) {
        std::string text;
        if (!Word(what, &text)) return false;
        return ParseDouble(text, value) ? true : Fail("bad " + std::string(what) + ": " + Quote(text));
    }
    bool Integer(const char* what, long long min, long long max, long long* value) {
        std::string text;
        if (!Word(what, &text)) return false;
        return ParseInteger(text, min, max, value) ? true : Fail("bad " + std::string(what) + ": " + Quote(text));
    }
    // The && stops at the first bad component, so the message names that one. Components before it
    // have already been stored in *v.
    bool Vector(VECTOR3* v) { return Number("x", &v->x) && Number("y", &v->y) && Number("z", &v->z); }
    // Names are looked up afresh for each command, so a handle from an earlier line, whose vessel
    // may have been deleted since, is not used again. On failure *vessel is null.
    bool Vessel(Host& host, OBJHANDLE* vessel) {
        std::string name;
        if (!Word("vessel", &name)) return false;
        *vessel = host.FindVessel(name);
        return *vessel ? true : Fail("unknown vessel " + Quote(name));
    }
    bool Side(DisplaySide* side) {
        if (Keyword("left")) {
            *side = kLeftDisplay;
        } else if (Keyword("right")) {
            *side = kRightDisplay;
        } else {
            // Peek is reached only when a word is left; at the end of the line the other message
            // is chosen.
            return Fail(More() ? "left or right expected, not " + Quote(Peek()) : "missing left or right");
        }
        return true;
    }
    bool KeyName(DWORD* key) {
        std::string name;
        if (!Word("key", &name)) return false;
        *key = Host::KeyCode(name);
        // Key code 0 stands for an unknown name, so no real key can use that code.
        return *key ? true : Fail("unknown key " + Quote(name));
    }
};

Runner::Runner(Host& h, const HostOptions& options, const std::string& directory, std::ostream& o, std::ostream& e,
               bool useColour, bool echoCommands)
    : host(h), hostOptions(options), workDirectory(directory), out(o), err(e), colour(useColour), echo(echoCommands) {}

// False means a bad command, which ends a script. A failed expectation still returns true: Check
// counts it and the run goes on. Blank lines and comments also return true, without an echo.
bool Runner::ExecuteLine(const std::string& scriptName, int lineNumber, const std::string& line) {
    Context c;
    c.where = scriptName + ":" + std::to_string(lineNumber);
    c.line = Trim(line);
    // Has to come before the tokenizer, which would drop the line as a comment. Narration is
    // printed whether or not commands are echoed: "#: Docking now" prints "Docking now".
    if (c.line.compare(0, 2, "#:") == 0) {
        out << TrimLeft(c.line.substr(2)) << "\n";
        return true;
    }
    bool ok = TokenizeLine(line, &c.tokens, &c.error);
    if (ok && c.tokens.empty()) return true;
    if (ok) {
        if (echo) out << "> " << c.line << "\n";
        ok = Execute(c);
    }
    if (!ok) {
        // The output so far is written out first, so that the message comes after it when both
        // streams go to the same place. Check and Finish do the same.
        out.flush();
        err << c.where << ": " << c.error << "\n";
    }
    return ok;
}

// Finds the command by its first word and calls its method with that word already taken, so each
// method starts reading at its first argument. The first word must be bare; a quoted "step" is an
// unknown command.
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
        {"expect", &Runner::Expect},
    };
    for (const Command& command : commands) {
        if (c.Keyword(command.name)) return (this->*command.run)(c);
    }
    // No keyword matched, so the first token is still the next one. It exists because ExecuteLine
    // returns early on a line without tokens.
    return c.Fail("unknown command " + Quote(c.Peek()));
}

bool Runner::Step(Context& c) {
    double dt = 0;
    long long count = 1;
    if (!c.Number("seconds", &dt)) return false;
    if (dt <= 0) return c.Fail("a step must be longer than 0 seconds");
    // The count is read only when another word is there. step 0.5 20 calls the host twenty times
    // with 0.5 seconds, ten in all; this is not the same as one step of 10, as the host gets each
    // call separately.
    if (c.More() && !c.Integer("count", 1, 100000000, &count)) return false;
    if (!c.End()) return false;
    for (long long i = 0; i < count; ++i)
        host.Step(dt);
    return true;
}

bool Runner::Key(Context& c) {
    OBJHANDLE vessel = nullptr;
    DWORD key = 0;
    if (!c.Vessel(host, &vessel) || !c.KeyName(&key) || !c.End()) return false;
    host.SendKey(vessel, key, true);
    return true;
}

bool Runner::Mfd(Context& c) {
    OBJHANDLE vessel = nullptr;
    DisplaySide side = kLeftDisplay;
    if (!c.Vessel(host, &vessel) || !c.Side(&side)) return false;
    if (c.Keyword("open")) {
        std::string mode;
        if (!c.Word("mode", &mode) || !c.End()) return false;
        return host.OpenMfd(vessel, side, mode) ? true : c.Fail("no display mode " + Quote(mode));
    }
    if (c.Keyword("button")) {
        long long button = 0;
        if (!c.Integer("button", 0, 63, &button) || !c.End()) return false;
        // The range 0 to 63 is all that is checked here. What the host makes of the press is not
        // looked at, so a button without a function does not end the script, while a mode that
        // cannot be opened does.
        host.MfdButton(vessel, side, static_cast<int>(button));
        return true;
    }
    if (c.Keyword("key")) {
        DWORD key = 0;
        if (!c.KeyName(&key) || !c.End()) return false;
        host.MfdKey(vessel, side, key);
        return true;
    }
    return c.Fail("open, button or key expected");
}

bool Runner::Show(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (c.Keyword("vessels")) return c.End() && ShowVessels(c);
    if (c.Keyword("scenario")) {
        if (!c.End()) return false;
        out << host.ScenarioText();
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
        // Without a HUD nothing is printed and the command still succeeds, just as a closed
        // display below is reported but is no error.
        if (hud) out << hud->Render(colour);
        return true;
    }
    if (!c.Keyword("mfd")) return c.Fail("hud, mfd, vessels, state or scenario expected");
    DisplaySide side = kLeftDisplay;
    if (!c.Vessel(host, &vessel) || !c.Side(&side) || !c.End()) return false;
    const DeviceContext* display = host.DrawMfd(vessel, side);
    if (!display) {
        out << "(display closed)\n";
        return true;
    }
    out << NumberedGrid(*display, colour);
    std::string labels;
    // Asks for the labels of buttons 0 to 11 and leaves out the empty ones, but keeps their
    // numbers: labels on 0 and 3 alone print as 0:... and 3:..., the numbers that the mfd button
    // command takes.
    for (int button = 0; button < 12; ++button) {
        std::string label = host.MfdButtonLabel(vessel, side, button);
        if (!label.empty()) labels += (labels.empty() ? "" : "  ") + std::to_string(button) + ":" + label;
    }
    if (!labels.empty()) out << "    buttons: " << labels << "\n";
    return true;
}

namespace {

// "landed at Luna Port pad 3", "landed on Moon at 12.3456 -1.2345", "flying ...".
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Formats in a stream of its own, so the precision does not stick to the runner's output.
// Fixed(12.34567, 4) gives 12.3457.
std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string Whereabouts(VESSEL* v) {
    VESSELSTATUS2 status = {};
    // The version has to be set before GetStatusEx, which reads it to learn which status layout
    // the caller passed.
    status.version = 2;
    v->GetStatusEx(&status);
    std::string body = VesselName(status.rbody);
    // Status 1 means landed. Pads count from 0 in the status and from 1 in scripts, so port 2
    // prints as pad 3, the number the land command takes.
    if (status.status == 1 && status.base)
        return "landed at " + VesselName(status.base) + " pad " + std::to_string(status.port + 1);
    // Landed, but not at a base. The surface position is in radians: 0.5 prints as 28.6479
    // degrees.
    if (status.status == 1)
        return "landed on " + body + " at lng " + Fixed(status.surf_lng * kDegrees, 4) + " lat " +
               Fixed(status.surf_lat * kDegrees, 4);
    double lng = 0, lat = 0, rad = 0;
    v->GetEquPos(lng, lat, rad);
    return "flying over " + body + " at lng " + Fixed(lng * kDegrees, 4) + " lat " + Fixed(lat * kDegrees, 4) + ", " +
           Fixed(Host::Instance().HeightAboveGround(v->GetHandle()), 1) + " m up";
}

} // namespace

// Takes nothing from the context, as Show has already checked that the line ends. An asterisk
// marks the focus vessel. A handle without an interface is skipped, and a long name pushes the
// columns to the right instead of being cut.
bool Runner::ShowVessels(Context&) {
    OBJHANDLE focus = oapiGetFocusObject();
    DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE handle = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL* v = oapiGetVesselInterface(handle);
        if (!v) continue;
        const char* className = v->GetClassNameA();
        char line[512];
        std::snprintf(line, sizeof line, "%c %-20s %-10s %s", handle == focus ? '*' : ' ', v->GetName(),
                      className ? className : "(none)", Whereabouts(v).c_str());
        out << line << "\n";
    }
    if (count == 0) out << "(no vessels)\n";
    return true;
}

bool Runner::Move(Context& c) {
    OBJHANDLE vessel = nullptr, other = nullptr;
    VECTOR3 local = {};
    if (!c.Vessel(host, &vessel) || !c.Vector(&local)) return false;
    if (!c.Keyword("rel")) return c.Fail("rel <vessel> expected");
    if (!c.Vessel(host, &other) || !c.End()) return false;
    // Compares handles, not the words typed, so it holds however the two names were written.
    if (vessel == other) return c.Fail("a vessel cannot move relative to itself");
    return host.MoveTo(vessel, local, other) ? true : c.Fail("the host refused the move");
}

bool Runner::Land(Context& c) {
    OBJHANDLE vessel = nullptr;
    std::string base;
    long long pad = 0;
    if (!c.Vessel(host, &vessel) || !c.Word("base", &base) || !c.Integer("pad", 1, 1000000, &pad) || !c.End())
        return false;
    const int pads = host.BasePadCount(base); // by name: a vessel or planet of that name is no base
    // A negative count means there is no such base. A base with 0 pads is known but has no pad to
    // offer, so it gets the message below instead.
    if (pads < 0) return c.Fail("unknown base " + Quote(base));
    if (pad > pads) return c.Fail(base + " has no pad " + std::to_string(pad));
    return host.Land(vessel, base, static_cast<int>(pad)) ? true : c.Fail("the host refused the landing");
}

bool Runner::TakeOff(Context& c) {
    OBJHANDLE vessel = nullptr;
    double metres = 10;
    if (!c.Vessel(host, &vessel)) return false;
    if (c.More() && !c.Number("metres", &metres)) return false;
    if (!c.End()) return false;
    // Zero is allowed; only a negative height is refused. Without the argument the height is 10
    // metres.
    if (metres < 0) return c.Fail("a take-off goes up, not down");
    return host.TakeOff(vessel, metres) ? true : c.Fail("the host refused the take-off");
}

bool Runner::Dock(Context& c) {
    OBJHANDLE a = nullptr, b = nullptr;
    long long portA = 0, portB = 0;
    if (!c.Vessel(host, &a) || !c.Integer("port", 0, 1000, &portA) || !c.Vessel(host, &b) ||
        !c.Integer("port", 0, 1000, &portB) || !c.End())
        return false;
    // The host may give its own reason for a refusal. When it leaves this empty, a general message
    // is used, so the script line never fails without an explanation. The limit of 1000 on the
    // ports is only a bound for parsing.
    std::string error;
    if (host.Dock(a, static_cast<int>(portA), b, static_cast<int>(portB), &error)) return true;
    return c.Fail(error.empty() ? "the host refused the docking" : error);
}

bool Runner::Undock(Context& c) {
    OBJHANDLE a = nullptr;
    long long port = 0;
    if (!c.Vessel(host, &a) || !c.Integer("port", 0, 1000, &port) || !c.End()) return false;
    if (host.Undock(a, static_cast<int>(port))) return true;
    return c.Fail("nothing docked at port " + std::to_string(port) + " of " + VesselName(a));
}

bool Runner::Create(Context& c) {
    std::string name, className;
    OBJHANDLE other = nullptr;
    VECTOR3 local = {};
    if (!c.Word("name", &name) || !c.Word("class", &className)) return false;
    if (!c.Keyword("rel")) return c.Fail("rel <vessel> <x> <y> <z> expected");
    if (!c.Vessel(host, &other) || !c.Vector(&local) || !c.End()) return false;
    // Later commands find vessels by name, so a second object of the same name would make them
    // ambiguous.
    if (oapiGetObjectByName(name.c_str())) return c.Fail("the name " + Quote(name) + " is in use");
    // Free flight, at rest relative to `other`, with its orientation.
    VESSEL* v = oapiGetVesselInterface(other);
    VESSELSTATUS status = {};
    // The status of the other vessel is the starting point: its reference body, velocity and
    // orientation are kept, which is what puts the new vessel at rest beside it. Local2Rel must
    // come after this call, as GetStatus would overwrite the position it stores.
    v->GetStatus(status);
    v->Local2Rel(local, status.rpos);
    // The other vessel may be landed, turning or under thrust. None of that is to be copied, so
    // the new one is set to free flight without rotation, with its fuel and engine levels at 0.
    status.status = 0;
    status.vrot = VECTOR3{0, 0, 0};
    status.fuel = status.eng_main = status.eng_hovr = 0;
    if (oapiCreateVessel(name.c_str(), className.c_str(), status)) return true;
    return c.Fail("the host refused to create " + Quote(name));
}

bool Runner::Delete(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    return oapiDeleteVessel(vessel, nullptr) ? true : c.Fail("the host refused the deletion");
}

bool Runner::Focus(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    oapiSetFocusObject(vessel);
    return true;
}

namespace {

// A file named in a script: relative to the directory gatesim was started in.
std::string InWorkDirectory(const std::string& directory, const std::string& file) {
    // Paths are joined to the starting directory explicitly because the host changes into its own
    // folder. Opening a relative name directly would then look in the wrong place.
    fs::path path(file);
    return path.is_absolute() ? file : (fs::path(directory) / path).string();
}

// A scenario file: relative to the work directory, else to the host folder's scenarios/.
bool FindScenario(const std::string& directory, const std::string& root, const std::string& file, std::string* path,
                  std::string* error) {
    std::error_code ec;
    *path = InWorkDirectory(directory, file);
    // The work directory wins over the host folder. The error_code forms are used so that a
    // missing or unreadable path counts as not found instead of throwing.
    if (fs::is_regular_file(*path, ec)) return true;
    fs::path fromRoot = fs::path(root) / "scenarios" / file;
    // An absolute name is not tried a second time: joining it to the host folder would give the
    // same absolute path again. On failure *path still holds the first place tried, so only the
    // return value tells whether it is usable.
    if (!fs::path(file).is_absolute() && fs::is_regular_file(fromRoot, ec)) {
        *path = fromRoot.string();
        return true;
    }
    *error = "no scenario " + Quote(file) + " here or in " + (fs::path(root) / "scenarios").string();
    return false;
}

} // namespace

bool Runner::Save(Context& c) {
    std::string file, error;
    if (!c.Word("file", &file) || !c.End()) return false;
    // Writes relative to the work directory alone. As FindScenario looks there first, a later load
    // of the same name finds the saved file even if the host folder has a scenario called the
    // same.
    return host.SaveScenario(InWorkDirectory(workDirectory, file), &error) ? true : c.Fail(error);
}

bool Runner::Load(Context& c) {
    std::string file, path, error;
    if (!c.Word("file", &file) || !c.End()) return false;
    // The file is looked for before the host is stopped, so a mistyped name at the prompt leaves
    // the present world running.
    if (!FindScenario(workDirectory, hostOptions.root, file, &path, &error)) return c.Fail(error);
    host.Stop();
    // Must stand between Stop and Start: after Stop, so that handles seen while stopping are
    // counted, and before Start, which sets the count back. With 2 bad handles before a load and 1
    // after it, the 2 would otherwise be missing from the final report.
    earlierBadHandles += host.BadHandleCount(); // a start counts afresh
    if (!host.Start(hostOptions, &error)) return c.Fail("the host did not start again: " + error);
    return host.LoadScenario(path, &error) ? true : c.Fail(error);
}

bool Runner::Echo(Context& c) {
    std::string text;
    if (!c.Word("text", &text) || !c.End()) return false;
    out << text << "\n";
    return true;
}

// ---- Expectations ----------------------------------------------------------

void Runner::Check(Context& c, bool met, const std::string& expected, const std::string& found,
                   const std::string& detail) {
    // Counts each expectation, met or not, but prints only failures. It returns nothing, so the
    // expect methods return true after it: a failure shows up in the exit status instead of ending
    // the run.
    ++expectations;
    if (met) return;
    ++failures;
    out.flush();
    err << c.where << ": expect failed: " << c.line << "\n"
        << "  expected: " << expected << "\n"
        << "  found:    " << found << "\n"
        << detail;
}

bool Runner::Expect(Context& c) {
    if (c.Keyword("hud")) return ExpectHud(c);
    if (c.Keyword("mfd")) return ExpectMfd(c);
    if (c.Keyword("vessel")) return ExpectVessel(c, true);
    if (c.Keyword("state")) return ExpectState(c, true);
    if (c.Keyword("focus")) return ExpectFocus(c);
    // The forms with and without "no" share one method and differ in the flag alone, so both read
    // the same arguments and give the same errors.
    if (c.Keyword("no")) {
        if (c.Keyword("vessel")) return ExpectVessel(c, false);
        if (c.Keyword("state")) return ExpectState(c, false);
        return c.Fail("vessel or state expected after no");
    }
    return c.Fail("hud, mfd, vessel, no vessel, state, no state or focus expected");
}

bool Runner::ExpectHud(Context& c) {
    OBJHANDLE vessel = nullptr;
    std::string text;
    if (!c.Vessel(host, &vessel)) return false;
    bool starts = c.Keyword("starts");
    if (!c.Word("text", &text) || !c.End()) return false;
    std::string hud = host.HudText(vessel); // drawn afresh
    // With starts, a HUD shorter than the text does not match, and an empty text matches any HUD.
    // Without it the two must be equal to the last character.
    bool met = starts ? hud.compare(0, text.size(), text) == 0 : hud == text;
    Check(c, met, (starts ? "HUD text starting " : "HUD text ") + Quote(text), Quote(hud));
    return true;
}

bool Runner::ExpectMfd(Context& c) {
    OBJHANDLE vessel = nullptr;
    DisplaySide side = kLeftDisplay;
    long long row = 0, colourValue = 0;
    std::string text;
    if (!c.Vessel(host, &vessel) || !c.Side(&side) || !c.Integer("row", 0, 10000, &row) || !c.Word("text", &text))
        return false;
    bool withColour = c.Keyword("colour");
    if (withColour && !c.Integer("colour", 0, 0xFFFFFF, &colourValue)) return false;
    if (!c.End()) return false;
    std::string expected = Quote(Trim(text)) + (withColour ? " in " + Hex(static_cast<COLORREF>(colourValue)) : "");
    const DeviceContext* display = host.DrawMfd(vessel, side);
    // A closed display is something a script may run into, so it counts as a failed expectation
    // and the run goes on. A row outside an open display is a mistake in the script and ends the
    // run as a bad command.
    if (!display) {
        Check(c, false, expected, "the display is closed");
        return true;
    }
    if (row >= display->Rows()) return c.Fail("row " + std::to_string(row) + " is outside the display");
    int r = static_cast<int>(row);
    std::string rowText = display->RowText(r);
    COLORREF rowColour = display->RowColour(r);
    // Only the script's text is trimmed here; RowText is compared as it comes. The colour counts
    // only when the line names one, so text in an unexpected colour passes without it.
    bool met = rowText == Trim(text) && (!withColour || rowColour == static_cast<COLORREF>(colourValue));
    Check(c, met, expected, Quote(rowText) + (withColour ? " in " + Hex(rowColour) : ""),
          NumberedGrid(*display, false));
    return true;
}

bool Runner::ExpectVessel(Context& c, bool present) {
    std::string name;
    if (!c.Word("name", &name) || !c.End()) return false;
    // Does not use Context::Vessel, which would make an unknown name a bad command. Here a missing
    // vessel is a valid answer, and the one that "expect no vessel" hopes for.
    bool exists = host.FindVessel(name) != nullptr;
    Check(c, exists == present, (present ? "a vessel " : "no vessel ") + Quote(name),
          exists ? "it exists" : "no such vessel");
    return true;
}

bool Runner::ExpectState(Context& c, bool present) {
    OBJHANDLE vessel = nullptr;
    std::string line;
    if (!c.Vessel(host, &vessel) || !c.Word("line", &line) || !c.End()) return false;
    std::string block = host.VesselBlock(vessel);
    bool holds = false;
    // Compares whole lines with the leading blanks removed on both sides. For a saved line "
    // STATUS Landed", the text "STATUS Landed" matches and "STATUS" alone does not. Trailing
    // blanks still count.
    for (const std::string& blockLine : Lines(block))
        holds = holds || TrimLeft(blockLine) == TrimLeft(line);
    // The whole block is shown below a failure, so the line that differs can be seen without
    // another run.
    std::string indented;
    for (const std::string& blockLine : Lines(block))
        indented += "    " + blockLine + "\n";
    Check(c, holds == present, (present ? "the block holds " : "the block does not hold ") + Quote(TrimLeft(line)),
          holds ? "it does" : "it does not", indented);
    return true;
}

bool Runner::ExpectFocus(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    OBJHANDLE focus = oapiGetFocusObject();
    Check(c, focus == vessel, "focus on " + VesselName(vessel), "focus on " + VesselName(focus));
    return true;
}

// ---- The program -----------------------------------------------------------

namespace {

// Runs every line of `in`; false when a bad command ended the run.
bool RunScript(Runner& runner, std::istream& in, const std::string& name, bool interactive) {
    // Counts each line read, blank ones and comments too, so that the number in a message is the
    // one an editor shows.
    int lineNumber = 0;
    bool clean = true;
    for (;;) {
        if (interactive) std::cout << "gatesim> " << std::flush;
        std::string line;
        if (!std::getline(in, line)) break;
        if (runner.ExecuteLine(name, ++lineNumber, line)) continue;
        // At the prompt a bad command does not end the session, but it is remembered: the function
        // returns false at the end of the input and the exit status is that of a bad command.
        clean = false;
        if (!interactive) return false;
    }
    if (interactive) std::cout << "\n";
    return clean;
}

// Starts the host first and loads the scenario into it afterwards, the same order as Runner::Load.
// When this fails the host may be partly started, so the caller has to stop it.
bool StartHost(Host& host, const RunnerOptions& options, const std::string& scenarioPath) {
    std::string error;
    if (!host.Start(options.host, &error)) {
        std::cerr << "gatesim: the host did not start: " << error << "\n";
        return false;
    }
    if (!host.LoadScenario(scenarioPath, &error)) {
        std::cerr << error << "\n";
        return false;
    }
    return true;
}

// Settles paths before the host changes into its folder: the host folder,
// the scenario and the script as absolute paths.
bool ResolvePaths(RunnerOptions* o, const std::string& workDirectory, std::string* scenarioPath,
                  std::string* scriptPath) {
    std::error_code ec;
    fs::path root = fs::absolute(InWorkDirectory(workDirectory, o->host.root), ec);
    // Tests the error from making the path absolute before reusing ec. From here on the root is
    // absolute and normalised, and FindScenario below and later restarts of the host build on
    // that.
    if (ec || !fs::is_directory(root, ec)) {
        std::cerr << "gatesim: no host folder " << o->host.root << "\n";
        return false;
    }
    o->host.root = root.lexically_normal().string();
    std::string error;
    if (o->scenario.empty()) { // the host folder's own demo world, whatever the current directory holds
        *scenarioPath = (root / "scenarios" / "demo.scn").string();
    } else if (!FindScenario(workDirectory, o->host.root, o->scenario, scenarioPath, &error)) {
        std::cerr << "gatesim: " << error << "\n";
        return false;
    }
    // At most one of these two lines applies, as ParseCommandLine refuses demo together with a
    // script. If neither does, the path stays empty, which tells RunGatesim to read standard
    // input.
    if (o->demo) *scriptPath = (root / "scenarios" / "demo.gsim").string();
    if (!o->script.empty()) *scriptPath = InWorkDirectory(workDirectory, o->script);
    return true;
}

int Finish(Host& host, const Runner& runner, bool clean, bool summary) {
    // The host is stopped before the bad handles are read, so those it sees while shutting down
    // count as well.
    host.Stop();
    int badHandles = runner.BadHandles();
    std::cout.flush();
    if (runner.ExpectFailures() > 0)
        std::cerr << "gatesim: " << runner.ExpectFailures() << " of " << runner.Expectations()
                  << " expectations failed\n";
    else if (summary && clean)
        std::cout << "gatesim: all " << runner.Expectations() << " expectations met\n";
    if (badHandles > 0) std::cerr << "gatesim: the host saw " << badHandles << " stale or foreign handles\n";
    // A bad command outranks failed expectations: a script with one failed expect and then an
    // unknown command ends with status 2, not 1. Stale or foreign handles alone are enough for 1,
    // even when all expectations were met.
    if (!clean) return kRunBadCommand;
    return runner.ExpectFailures() > 0 || badHandles > 0 ? kRunExpectFailed : kRunPassed;
}

} // namespace

int RunGatesim(int argc, const char* const* argv, const Terminal& terminal) {
    RunnerOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, &options, &error)) {
        std::cerr << "gatesim: " << error << "\n(gatesim --help tells the options)\n";
        return kRunBadCommand;
    }
    // Answered before any path is settled, so the help can be had without a host folder.
    if (options.help) {
        std::cout << HelpText();
        return kRunPassed;
    }
    // Taken before the host starts and changes directory; the file names given to save and load
    // are resolved against it for the whole run.
    std::string workDirectory = fs::current_path().string();
    std::string scenarioPath, scriptPath;
    if (!ResolvePaths(&options, workDirectory, &scenarioPath, &scriptPath)) return kRunBadCommand;
    std::ifstream scriptFile;
    if (!scriptPath.empty()) {
        // Opened before the host starts, so an unreadable script is reported without loading a
        // world first.
        scriptFile.open(scriptPath);
        if (!scriptFile) {
            std::cerr << "gatesim: cannot read the script " << scriptPath << "\n";
            return kRunBadCommand;
        }
    }
    // Has to be set before the host starts. The runner gets the same options, so a load command
    // restarts the host with the trace, root and plug-ins of this run.
    if (options.host.trace) options.host.traceOut = &std::cout;
    Host& host = Host::Instance();
    if (!StartHost(host, options, scenarioPath)) {
        host.Stop();
        return kRunBadCommand;
    }
    Runner runner(host, options.host, workDirectory, std::cout, std::cerr, terminal.colourOutput, options.echo);
    // The prompt appears only when commands come from standard input and that is a terminal. Piped
    // input is treated like a script: no prompt, and the first bad command ends it.
    bool interactive = scriptPath.empty() && terminal.interactiveInput;
    // The name that messages put before the line number. A script appears as it was typed, not as
    // the absolute path it was opened by.
    std::string name = options.demo ? "demo.gsim" : options.script.empty() ? "<stdin>" : options.script;
    bool clean = scriptPath.empty() ? RunScript(runner, std::cin, name, interactive)
                                    : RunScript(runner, scriptFile, name, false);
    return Finish(host, runner, clean, options.echo);
}

} // namespace sim
