// The gatesim runner: command-line options, the script reader and the script
// commands that drive the stand-in host (sim/world/Host.h) and check what it shows.
#pragma once

#include "sim/world/Host.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace sim {

class Picture;

// One word of a script line. `quoted` tells a text written in double quotes
// ("starts") from a bare keyword (starts).
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one script line into words: blanks separate words, `#` outside quotes
// starts a comment, a double-quoted text is one word in which \" stands for a
// double quote and \\ for a backslash. False with a message for an unclosed
// quote or another escape.
bool TokenizeLine(const std::string& line, std::vector<Token>* tokens, std::string* error);

// What the command line asks for.
struct RunnerOptions {
    HostOptions host;
    std::string scenario; // as given; empty: the host folder's demo world
    std::string script;   // as given; empty: standard input (or the demo script)
    bool demo = false;    // `gatesim demo`
    bool echo = false;    // print every command before its output
    bool help = false;
    std::string snapDir; // as given; empty: no pictures of show commands
};

// False with a message for an unknown option or a bad value.
bool ParseCommandLine(int argc, const char* const* argv, RunnerOptions* options, std::string* error);
std::string HelpText();
// The help lines of one command ("" when there is none), and the command
// names in the order the help shows them.
std::string CommandHelpText(const std::string& command);
std::vector<std::string> CommandNames();

// Completion at the prompt: the words that may stand where `partial` is
// being typed after the words `before` of the line, each starting with
// `partial`: a command first, then what that command takes at that position
// (its keywords, or the names of vessels, bases, keys, display modes or
// files).
std::vector<std::string> CompleteWord(const std::vector<std::string>& before, const std::string& partial);
// The candidates for `text`, the word at `start` of `line` as the line
// editor splits it (at blanks, quotes or not): a name with blanks in quotes,
// a quote left open closed after it, a folder left open so that its name
// goes on (then `goesOn`). A candidate replaces `text` alone.
std::vector<std::string> CompleteInLine(const std::string& line, size_t start, const std::string& text, bool* goesOn);
// Where file names are completed: relative ones in `work`, a scenario to
// load also in the host folder's `scenarios`, a picture to snap in
// `pictures` when it is given (else in `work`).
void SetCompletionFolders(const std::string& work, const std::string& scenarios, const std::string& pictures = "");

// Exit status of a run.
enum RunStatus {
    kRunPassed = 0,       // every command done, every expectation met
    kRunExpectFailed = 1, // some expectation failed (or the host saw bad handles)
    kRunBadCommand = 2,   // a bad command, option, scenario or script ended the run
};

// Reads what a person types at the prompt: with line editing, history and
// completion where the platform has a library for them.
class LineReader {
  public:
    virtual ~LineReader() = default;
    // Shows the prompt and reads one line; false at the end of input.
    virtual bool ReadLine(const char* prompt, std::string* line) = 0;
};

// How gatesim's terminal looks: colour grids on a terminal, plain in files;
// a prompt, and no end of the run on a bad command, when a person types.
struct Terminal {
    bool colourOutput = false;
    bool interactiveInput = false;
    LineReader* prompt = nullptr; // null: the prompt reads plain lines from standard input
};

// Executes script lines against a running host.
class Runner {
  public:
    // `workDirectory`: where relative file names of the script are resolved
    // (the host itself works in its host folder).
    Runner(Host& host, const HostOptions& hostOptions, const std::string& workDirectory, std::ostream& out,
           std::ostream& err, bool colour, bool echo);

    // One line of the script `scriptName`. False when it was a bad command
    // (already reported as "script:line: what is wrong"; an empty name, the
    // prompt's, reports it without the place).
    bool ExecuteLine(const std::string& scriptName, int lineNumber, const std::string& line);

    // Pictures: a relative snap file goes into `directory`, and every show mfd
    // and show hud writes a numbered picture there. Empty: no such pictures.
    void SetSnapDirectory(const std::string& directory) { snapDirectory = directory; }
    // The folders pictures went into (absolute), in the order first used,
    // each with how many.
    struct PictureFolder {
        std::string folder;
        int pictures;
    };
    const std::vector<PictureFolder>& PictureFolders() const { return pictureFolders; }

    // A quit (or exit) ended the script: no line after it runs.
    bool Quitting() const { return quit; }

    int ExpectFailures() const { return failures; }
    int Expectations() const { return expectations; }
    // Stale or foreign handles the host saw in this run (over every `load`).
    int BadHandles() const { return host.BadHandleCount(); }

    struct Context; // one command being executed

  private:
    bool Execute(Context& c);
    bool Step(Context& c);
    bool Key(Context& c);
    bool Mfd(Context& c);
    bool Show(Context& c);
    bool ShowVessels(Context& c);
    bool Move(Context& c);
    bool Land(Context& c);
    bool TakeOff(Context& c);
    bool Dock(Context& c);
    bool Undock(Context& c);
    bool Create(Context& c);
    bool Delete(Context& c);
    bool Focus(Context& c);
    bool Save(Context& c);
    bool Load(Context& c);
    bool Echo(Context& c);
    bool Help(Context& c);
    bool Quit(Context& c);
    bool Snap(Context& c);
    bool SnapMfd(Context& c, OBJHANDLE vessel, DisplaySide side, const DeviceContext& display, const std::string& file);
    bool SnapHud(Context& c, const DeviceContext& hud, const std::string& file);
    bool WritePicture(Context& c, const Picture& picture, const std::string& file);
    std::string NextShowPicture(const std::string& what); // "003-mfd-Gate1-right.png"
    bool Expect(Context& c);
    bool ExpectHud(Context& c);
    bool ExpectMfd(Context& c);
    bool ExpectVessel(Context& c, bool present);
    bool ExpectState(Context& c, bool present);
    bool ExpectFocus(Context& c);
    void Check(Context& c, bool met, const std::string& expected, const std::string& found,
               const std::string& detail = std::string());

    Host& host;
    HostOptions hostOptions; // for `load`, which starts the host afresh
    std::string workDirectory;
    std::ostream& out;
    std::ostream& err;
    bool colour;
    bool echo;
    int failures = 0;
    int expectations = 0;
    std::string snapDirectory;
    std::vector<PictureFolder> pictureFolders;
    int showPictures = 0; // numbered pictures of show commands
    struct LastPress {
        int button = -1;
        double time = 0.0;
    };
    std::map<std::pair<OBJHANDLE, int>, LastPress> lastPresses; // of each display, by the runner's mfd button
    bool quit = false;
};

// The whole program: options, host start, scenario, script, status.
int RunGatesim(int argc, const char* const* argv, const Terminal& terminal);

} // namespace sim
