// What the runner's parts share: blanks, number and text helpers, the
// command being executed, and where script files are found.
#pragma once

#include "sim/platform/TextLines.h"
#include "sim/runner/Runner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

namespace fs = std::filesystem;

// The blanks of every host text file, and the line ends a line may still hold.
inline bool IsBlank(char c) { return IsTextBlank(c) || c == '\r' || c == '\n'; }

bool ParseDouble(const std::string& text, double* value);
// Decimal, or hexadecimal with 0x; within min..max.
bool ParseInteger(const std::string& text, long long min, long long max, long long* value);
std::string TrimLeft(const std::string& text);
std::string Trim(const std::string& text);
std::string Quote(const std::string& text);
std::string Hex(COLORREF colour);
std::vector<std::string> Lines(const std::string& text);
// A display's grid with its row numbers in front, as `expect mfd` counts them.
std::string NumberedGrid(const DeviceContext& display, bool colour);
std::string VesselName(OBJHANDLE vessel);
// The names a world has now, in its order.
std::vector<std::string> VesselNames();
std::vector<std::string> BaseNames();
// "; did you mean Gate1?" when some of `names` come close to `word` (the
// same but for letter case, or a letter or two off), else "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

// A file named in a script: relative to the directory gatesim was started in.
std::string InWorkDirectory(const std::string& directory, const std::string& file);
// The pictures' folder, made when it is missing and its parent is there;
// false with the reason when no file can be written there.
bool PictureFolderWritable(const std::string& directory, std::string* reason);
// A scenario file: relative to the work directory, else to the host folder's scenarios/.
bool FindScenario(const std::string& directory, const std::string& root, const std::string& file, std::string* path,
                  std::string* error);

struct Runner::Context {
    std::string where; // "script:line: ", or empty at the prompt
    std::string line;  // the command as written
    std::vector<Token> tokens;
    size_t next = 0;
    std::string error; // what is wrong with a bad command

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
    bool More() const { return next < tokens.size(); }
    const std::string& Peek() const { return tokens[next].text; }
    // The next word must be the bare keyword `word`; it is taken when it is.
    bool Keyword(const char* word) {
        if (!More() || tokens[next].quoted || tokens[next].text != word) return false;
        ++next;
        return true;
    }
    bool Word(const char* what, std::string* text) {
        if (!More()) return Fail("missing " + std::string(what));
        *text = tokens[next++].text;
        return true;
    }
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
    bool Vector(VECTOR3* v) { return Number("x", &v->x) && Number("y", &v->y) && Number("z", &v->z); }
    bool Vessel(Host& running, OBJHANDLE* vessel) {
        std::string name;
        if (!Word("vessel", &name)) return false;
        *vessel = running.FindVessel(name);
        return *vessel ? true : Fail("unknown vessel " + Quote(name) + DidYouMean(name, VesselNames()));
    }
    bool Base(Host& running, std::string* name) {
        if (!Word("base", name)) return false;
        // By name: a vessel or planet of that name is no base.
        if (running.BasePadCount(*name) >= 0) return true;
        return Fail("unknown base " + Quote(*name) + DidYouMean(*name, BaseNames()));
    }
    // A keyword of `words` was expected: `message`, and the one the word
    // typed comes close to.
    bool FailExpected(const std::string& message, const std::vector<std::string>& words) {
        return Fail(message + (More() ? DidYouMean(Peek(), words) : std::string()));
    }
    bool Side(DisplaySide* side) {
        if (Keyword("left")) {
            *side = kLeftDisplay;
        } else if (Keyword("right")) {
            *side = kRightDisplay;
        } else {
            return More() ? FailExpected("left or right expected, not " + Quote(Peek()), {"left", "right"})
                          : Fail("missing left or right");
        }
        return true;
    }
    bool KeyName(DWORD* key) {
        std::string name;
        if (!Word("key", &name)) return false;
        *key = Host::KeyCode(name);
        return *key ? true : Fail("unknown key " + Quote(name) + DidYouMean(name, Host::KeyNames()));
    }
};

} // namespace sim
