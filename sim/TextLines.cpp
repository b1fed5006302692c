/*
 * Reads and writes whole text files and picks lines apart. Reading runs from ReadTextFile through
 * ReadWholeFile, which turns away what exists but is no regular file, to SplitTextLines, which
 * drives a TextLineReader over the bytes and refuses text holding a NUL. Writing goes through a
 * temporary file renamed over the target. The file functions report failure as false plus a
 * reason, except that a file that merely won't open gives no reason. The string helpers touch no
 * files; SplitWord and WithoutComment both lean on TrimBlanks.
 */
#include "sim/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {

// Line ends are left out on purpose: TrimBlanks adds them at the edges, while SplitWord does not
// split at a carriage return inside a line.
bool IsTextBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string TrimBlanks(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (IsTextBlank(text[begin]) || text[begin] == '\r' || text[begin] == '\n'))
        ++begin;
    while (end > begin && (IsTextBlank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

// Cuts at the first blank after trimming: "  set  x 1" gives "set" and "x 1". A line without a
// second word leaves rest empty, and a blank line leaves both empty.
void SplitWord(const std::string& line, std::string* word, std::string* rest) {
    const std::string text = TrimBlanks(line);
    size_t blank = 0;
    while (blank < text.size() && !IsTextBlank(text[blank]))
        ++blank;
    *word = text.substr(0, blank);
    *rest = TrimBlanks(text.substr(blank));
}

// LF, CR and CR LF each end a line, so "a\r\nb\rc" gives three lines. A final line end adds no
// empty line after it. Once a NUL is met, each later call returns false at once.
bool TextLineReader::Next(std::string* line) {
    line->clear();
    if (nul) return false;
    if (number == 0) { // a byte order mark starts the text, not its first line
        const char mark[] = "\xEF\xBB\xBF";
        int matched = 0;
        // peek gives 0 to 255 or end of file, while a plain char may be negative, hence the cast.
        while (matched < 3 && in.peek() == static_cast<unsigned char>(mark[matched])) {
            in.get();
            ++matched;
        }
        for (int i = 0; i < matched && matched < 3; ++i) // only a part of one: ordinary text
            *line += mark[i];
    }
    // Bytes put back from a partial mark count as a line even if the input ends right after them.
    bool any = !line->empty();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            break;
        }
        if (c == '\0') {
            // Counts the line being read, so Number() names the line that holds the NUL.
            ++number;
            nul = true;
            return false;
        }
        *line += static_cast<char>(c);
    }
    if (!any) return false;
    ++number;
    return true;
}

// A semicolon opens a comment only at the start or after a blank: "a;b ; c" gives "a;b".
std::string WithoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ';' && (i == 0 || IsTextBlank(line[i - 1]))) return TrimBlanks(line.substr(0, i));
    return TrimBlanks(line);
}

// The target keeps its old content until the rename, so a failed write does not leave it half
// written.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    // A name beside the target that nothing holds yet.
    fs::path temporary;
    std::error_code taken;
    // symlink_status does not follow links, so a dangling link also counts as taken. A name whose
    // status can't be read counts as taken too; after 100 names the search gives up.
    for (int attempt = 1; temporary.empty() || fs::symlink_status(temporary, taken).type() != fs::file_type::not_found;
         ++attempt) {
        if (attempt > 100) return fail(std::strerror(EEXIST));
        temporary = target.parent_path() / (target.filename().string() + ".part" + std::to_string(attempt));
    }
    errno = 0;
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (!file)
        return fail("cannot create " + temporary.filename().string() +
                    " beside it: " + std::strerror(errno ? errno : EIO));
    int why = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) why = errno ? errno : EIO;
    if (!why && std::fflush(file) != 0) why = errno ? errno : EIO;
    // Closes even after a failed write, and keeps the first error rather than the one from
    // closing.
    if (std::fclose(file) != 0 && !why) why = errno ? errno : EIO;
    std::error_code renamed, ignored;
    if (!why) {
        fs::rename(temporary, target, renamed);
        if (!renamed) return true;
    }
    fs::remove(temporary, ignored);
    return fail(why ? std::strerror(why)
                    : "cannot rename " + temporary.filename().string() + " over it: " + renamed.message());
}

std::string NulRefusal(const std::string& name, int line) {
    return name + ":" + std::to_string(line) + ": NUL character in the line";
}

bool SplitTextLines(const std::string& text, const std::string& name, std::vector<std::string>* lines,
                    std::string* error) {
    std::istringstream in(text);
    TextLineReader reader(in);
    // Cleared even if the text is then refused; in that case the lines before the NUL stay in the
    // list.
    lines->clear();
    for (std::string line; reader.Next(&line);)
        lines->push_back(line);
    if (!reader.FoundNul()) return true;
    *error = NulRefusal(name, reader.Number());
    return false;
}

std::string NotARegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Links are followed. A missing path or a failed status query yields no objection, leaving it
    // to the open to fail.
    switch (fs::status(path, ec).type()) {
    case fs::file_type::none:
    case fs::file_type::not_found:
    case fs::file_type::regular:
        return "";
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

std::string NotARegularFileRefusal(const std::string& path, const std::string& name) {
    const std::string kind = NotARegularFile(path);
    return kind.empty() ? "" : name + ": " + kind + ", not a regular file";
}

// False with an empty refusal means the file could not be opened; false with a refusal means it
// was not tried. The type is checked first because opening a FIFO can block.
bool ReadWholeFile(const std::string& path, const std::string& name, std::string* text, std::string* refusal) {
    *refusal = NotARegularFileRefusal(path, name);
    if (!refusal->empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    *text = whole.str();
    return true;
}

// A refused path counts as opened, so *opened is false only when opening itself failed; *error is
// then left as it was.
bool ReadTextFile(const std::string& path, std::vector<std::string>* lines, bool* opened, std::string* error) {
    std::string text, refusal;
    *opened = ReadWholeFile(path, path, &text, &refusal) || !refusal.empty();
    if (!refusal.empty()) *error = refusal;
    if (!*opened || !refusal.empty()) return false;
    return SplitTextLines(text, path, lines, error);
}

std::string Visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const char* named = c == '\t'   ? "\\t"
                            : c == '\r' ? "\\r"
                            : c == '\n' ? "\\n"
                            : c == '\v' ? "\\v"
                            : c == '\f' ? "\\f"
                                        : nullptr;
        if (named) {
            shown += named;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            // The unsigned byte keeps 0xE9 as "\xE9"; a negative char would be widened to more
            // digits.
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Folds only ASCII letters, whatever the locale. b must not be null.
bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    // Both must end together: "go" against "gone" stops at 2 with b still going, so it is false.
    return i == a.size() && !b[i];
}

} // namespace sim
