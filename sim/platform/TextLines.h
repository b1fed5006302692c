// Lines of the host's text files (scenarios, config/world.cfg,
// config/host.cfg) and of the runner's scripts, read one way everywhere:
// LF, CR and CRLF each end a line, a NUL refuses the line it is in, and a
// UTF-8 byte order mark at the very start is skipped. Blanks between words
// are spaces, tabs, vertical tabs and form feeds alike.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace sim {

bool IsTextBlank(char c);
std::string TrimBlanks(const std::string& text);
// The first word of a line and the rest, without their blanks.
void SplitWord(const std::string& line, std::string* word, std::string* rest);
// The same word but for the letter case (keywords of the host's files are read in any case).
bool SameWord(const std::string& a, const char* b);
// A line the host reads without its comment: from a ';' that starts the line
// or follows a blank to the end; the rest without its blanks.
std::string WithoutComment(const std::string& line);

// Reads a stream line by line; it stops at the end or at a NUL.
class TextLineReader {
  public:
    explicit TextLineReader(std::istream& in_) : in(in_) {}
    // The next line without its end; false at the end of the text or at a
    // NUL (then FoundNul, and Number is the NUL's line).
    bool Next(std::string* line);
    bool FoundNul() const { return nul; }
    int Number() const { return number; }

  private:
    std::istream& in;
    int number = 0;
    bool nul = false;
};

// A whole text's lines; false at a NUL, with "<name>:<line>: NUL character in the line".
bool SplitTextLines(const std::string& text, const std::string& name, std::vector<std::string>* lines,
                    std::string* error);
// What stands at `path` when something does that is no regular file (links
// followed): "a directory", "a FIFO", "a device", "a socket" or "not a
// regular file"; empty for a regular file and for nothing at all. The host
// reads and writes only regular files: opening anything else may block (a
// FIFO) or read as an empty file (a directory).
std::string NotARegularFile(const std::string& path);
// "<name>: <what it is>, not a regular file"; empty where NotARegularFile is.
std::string NotARegularFileRefusal(const std::string& path, const std::string& name);
// A whole regular file's bytes; false when it is absent or cannot be opened
// (`*refusal` empty) or is no regular file (`*refusal` says so, naming the
// file `name`).
bool ReadWholeFile(const std::string& path, const std::string& name, std::string* text, std::string* refusal);
// A file's lines; false when it cannot be opened (`*opened` false), when it is
// no regular file (`*opened` true, `*error` says so) or at a NUL.
bool ReadTextFile(const std::string& path, std::vector<std::string>* lines, bool* opened, std::string* error);

// Writes `bytes` whole or not at all: into a new file beside `path` (beside
// the file a symbolic link names, so the link stays), every write, the fsync
// and the close checked, then renamed over it with the old file's mode (and
// owner, where allowed). A file that stands there and may not be written is
// refused. On failure the old file stands as it was and `*error` says why, in
// the system's words ("Permission denied", "File too large", "cannot create
// a file beside it: No such file or directory").
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);

std::string NulRefusal(const std::string& name, int line);

// Input quoted in a refusal, with control characters and bytes above 0x7F
// shown as escapes (\t, \r, \x1B, \xEF) so the reader sees what is there.
std::string Visible(const std::string& text);

} // namespace sim
