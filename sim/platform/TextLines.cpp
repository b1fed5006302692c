/*
 * Reading goes from whole bytes to lines to words: a path is checked for being a regular file, its
 * bytes are taken in binary, TextLineReader cuts them into lines, and small helpers strip comments
 * and split off words. Refusal texts are built here too, so a caller can pass them on as they
 * come. Saving takes the opposite care: the new content is completed and synced in a temporary
 * file in the target's folder, and only a rename puts it in the target's place. The steps of a
 * save depend on their order, since each failure must leave the old file untouched.
 */
#include "sim/platform/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {
#if defined(_WIN32)
// Without O_BINARY the Windows runtime would write each LF as CRLF, and the file would differ from
// the bytes given.
constexpr int kBinary = O_BINARY;
constexpr int kNoBlock = 0;
int SyncFile(int fd) { return _commit(fd); }
#else
constexpr int kBinary = 0;
constexpr int kNoBlock = O_NONBLOCK; // a FIFO would wait for a reader
int SyncFile(int fd) { return fsync(fd); }
#endif
} // namespace

namespace sim {

bool IsTextBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Line ends are trimmed here as well, though IsTextBlank does not count them as blanks. Text of
// nothing but blanks gives an empty string.
std::string TrimBlanks(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (IsTextBlank(text[begin]) || text[begin] == '\r' || text[begin] == '\n'))
        ++begin;
    while (end > begin && (IsTextBlank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

void SplitWord(const std::string& line, std::string* word, std::string* rest) {
    // The trimmed copy is what gets split, so an output may be the same string as `line`. "  load
    // a b " gives "load" and "a b"; a single word leaves the rest empty, a blank line leaves both
    // empty.
    const std::string text = TrimBlanks(line);
    size_t blank = 0;
    while (blank < text.size() && !IsTextBlank(text[blank]))
        ++blank;
    *word = text.substr(0, blank);
    *rest = TrimBlanks(text.substr(blank));
}

bool TextLineReader::Next(std::string* line) {
    line->clear();
    if (nul) return false;
    if (number == 0) { // a byte order mark starts the text, not its first line
        const char mark[] = "\xEF\xBB\xBF";
        int matched = 0;
        while (matched < 3 && in.peek() == static_cast<unsigned char>(mark[matched])) {
            in.get();
            ++matched;
        }
        // The bytes matched so far are already taken from the stream, so they go back into the
        // line: EF BB 41 yields a line of those three bytes. A full mark adds nothing, and a text
        // of the mark alone has no lines.
        for (int i = 0; i < matched && matched < 3; ++i) // only a part of one: ordinary text
            *line += mark[i];
    }
    bool any = !line->empty();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            // CRLF is one line end, not two: "a\r\n\nb" reads as "a", "" and "b".
            if (in.peek() == '\n') in.get();
            break;
        }
        if (c == '\0') {
            // The refused line is counted before returning, so that Number() names it. `nul` stays
            // set, and later calls return false at once.
            ++number;
            nul = true;
            return false;
        }
        *line += static_cast<char>(c);
    }
    // An end of text right after a line end adds no empty line: "a\n" is one line, and so is "a".
    if (!any) return false;
    ++number;
    return true;
}

std::string WithoutComment(const std::string& line) {
    // The first ';' that qualifies ends the line, one inside a word does not: "a;b ; c" gives
    // "a;b".
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ';' && (i == 0 || IsTextBlank(line[i - 1]))) return TrimBlanks(line.substr(0, i));
    return TrimBlanks(line);
}

namespace {

// The file a path names, through every symbolic link on the way: a save over
// a link writes the file the link points to, which keeps the link.
std::filesystem::path ThroughLinks(const std::filesystem::path& path, std::string* error) {
    namespace fs = std::filesystem;
    fs::path at = path;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        // Forty links are followed; a forty-first counts as a loop, so links that point at each
        // other end in an error.
        if (hops == 40) {
            *error = std::strerror(ELOOP);
            return {};
        }
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) {
            *error = ec.message();
            return {};
        }
        // A relative link is read from the folder that holds it, not from the working directory:
        // "a/b" pointing to "c" leads to "a/c".
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
}

// A short name of our own beside the target, created here and now; names
// are tried again only while one is taken.
int CreateBeside(const std::filesystem::path& folder, std::string* name, int* why) {
    static unsigned counter = 0;
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Process, time and a running counter are mixed so that two saves in the same second start
        // from different seeds. A clash is still harmless, because O_EXCL refuses a name that
        // exists and the loop takes the next one.
        unsigned long long seed = (static_cast<unsigned long long>(getpid()) << 32) ^
                                  static_cast<unsigned long long>(std::time(nullptr)) * 2654435761u ^ ++counter;
        std::string suffix;
        for (int i = 0; i < 6; ++i, seed /= 36)
            suffix += digits[seed % 36];
        *name = ".save-" + suffix;
        const int fd = open((folder / *name).string().c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinary, 0666);
        if (fd >= 0) return fd;
        *why = errno;
        if (*why != EEXIST) return -1;
    }
    return -1;
}

} // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    namespace fs = std::filesystem;
    const auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    std::string why;
    const fs::path target = ThroughLinks(fs::path(path), &why);
    if (target.empty()) return fail(why);
    // A file that stands there must be one we may write, as a write in
    // place would need; its mode (and owner, where we may) go to the new one.
    struct stat old = {};
    bool exists = false;
    // Opened without O_TRUNC: this only asks for permission and leaves the content alone. ENOENT
    // is the one error that lets the save go on, as a new file.
    const int probe = open(target.string().c_str(), O_WRONLY | kNoBlock | kBinary);
    if (probe >= 0) {
        exists = fstat(probe, &old) == 0;
        close(probe);
    } else if (errno != ENOENT) {
        return fail(std::strerror(errno));
    }
    // The temporary file shares the target's folder because a rename cannot cross file systems. A
    // bare file name has no parent path, hence ".".
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string name;
    int failed = 0;
    const int fd = CreateBeside(folder, &name, &failed);
    if (fd < 0) return fail("cannot create a file beside it: " + std::string(std::strerror(failed ? failed : EEXIST)));
    const fs::path temporary = folder / name;
    int failure = 0;
#if !defined(_WIN32)
    if (exists) {
        // The owner and group, or the group alone, as far as we may give them.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        // The mode comes after the owner, since changing the owner can clear the set-user and
        // set-group bits. A refused owner is tolerated, a refused mode fails the save.
        if (fchmod(fd, old.st_mode & 07777) != 0) failure = errno;
    }
#else
    (void)exists;
#endif
    for (size_t done = 0; !failure && done < bytes.size();) {
        // A write may take fewer bytes than asked, so `done` advances by what was really written.
        // Pieces are at most 1 MiB, which keeps the count within `unsigned`.
        const auto wrote =
            write(fd, bytes.data() + done, static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20)));
        if (wrote < 0 && errno == EINTR) continue;
        // A write of zero bytes is treated as an I/O error; otherwise the loop could spin without
        // progress.
        if (wrote <= 0) {
            failure = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (!failure && SyncFile(fd) != 0) failure = errno ? errno : EIO; // on the disk before it takes the old one's place
    // The file is closed even after a failure, but the first error is the one reported. It must be
    // closed before the rename and the removal below.
    if (close(fd) != 0 && !failure) failure = errno ? errno : EIO;
    std::error_code renamed, ignored;
    if (!failure) {
        fs::rename(temporary, target, renamed);
        if (!renamed) return true;
    }
    fs::remove(temporary, ignored);
    return fail(failure ? std::strerror(failure) : renamed.message());
}

std::string NulRefusal(const std::string& name, int line) {
    return name + ":" + std::to_string(line) + ": NUL character in the line";
}

bool SplitTextLines(const std::string& text, const std::string& name, std::vector<std::string>* lines,
                    std::string* error) {
    std::istringstream in(text);
    TextLineReader reader(in);
    lines->clear();
    // Lines before a NUL stay in `*lines` even when the result is false; the line with the NUL is
    // not added.
    for (std::string line; reader.Next(&line);)
        lines->push_back(line);
    if (!reader.FoundNul()) return true;
    *error = NulRefusal(name, reader.Number());
    return false;
}

std::string NotARegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    switch (fs::status(path, ec).type()) {
    // A path whose status cannot be read passes as well, as does a link to nothing: the open that
    // follows then fails by itself.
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

bool ReadWholeFile(const std::string& path, const std::string& name, std::string* text, std::string* refusal) {
    *refusal = NotARegularFileRefusal(path, name);
    if (!refusal->empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    // An empty file sets the fail bit of `whole`, which is not looked at: the text is then empty
    // and the read still succeeds.
    whole << in.rdbuf();
    *text = whole.str();
    return true;
}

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
        // Through a signed char, byte 0xEF would be negative and print as FFFFFFEF instead of EF.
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
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        // Only A to Z are folded, whatever the locale; other bytes must match exactly.
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    // Both must end together: "ship" against "ships" agrees for four letters and is still a
    // different word.
    return i == a.size() && !b[i];
}

} // namespace sim
