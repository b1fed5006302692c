// The runner's script words and values: the tokenizer, numbers, texts.
#include "sim/runner/RunnerSupport.h"

#include <algorithm>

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

// A double-quoted text starting at line[i] (the quote); i ends past the closing quote.
bool QuotedWord(const std::string& line, size_t& i, Token* token, std::string* error) {
    token->quoted = true;
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            ++i;
            if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
                *error = "text right after a closing quote";
                return false;
            }
            return true;
        }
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

bool TokenizeLine(const std::string& line, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#') return true;
        Token token;
        bool ok = line[i] == '"' ? QuotedWord(line, i, &token, error) : BareWord(line, i, &token, error);
        if (!ok) {
            tokens->clear();
            return false;
        }
        tokens->push_back(token);
    }
}

bool ParseDouble(const std::string& text, double* value) {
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
    if (text.empty() || text[0] == '-' || text[0] == '+' || IsBlank(text[0])) return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 unless "0x": a leading 0 is not octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0' || errno == ERANGE || v > static_cast<unsigned long long>(max)) return false;
    if (static_cast<long long>(v) < min) return false;
    *value = static_cast<long long>(v);
    return true;
}

std::string TrimLeft(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return text.substr(first);
}

std::string Trim(const std::string& text) { return TrimBlanks(text); }

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour));
    return text;
}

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

std::string VesselName(OBJHANDLE vessel) {
    if (!vessel) return "(none)";
    char name[256] = {0};
    oapiGetObjectName(vessel, name, sizeof name);
    return name;
}

// A file named in a script: relative to the directory gatesim was started in.
// Its separators are the platform's own, so that a message shows a path one
// way (on Windows "/tmp" is relative to the drive and gets the drive's name).
std::string InWorkDirectory(const std::string& directory, const std::string& file) {
    fs::path path(file);
    if (!path.is_absolute()) path = fs::path(directory) / path;
    return path.make_preferred().string();
}

// A scenario file: relative to the work directory, else to the host folder's scenarios/.
bool FindScenario(const std::string& directory, const std::string& root, const std::string& file, std::string* path,
                  std::string* error) {
    std::error_code ec;
    *path = InWorkDirectory(directory, file);
    if (fs::is_regular_file(*path, ec)) return true;
    fs::path fromRoot = (fs::path(root) / "scenarios" / file).make_preferred();
    if (!fs::path(file).is_absolute() && fs::is_regular_file(fromRoot, ec)) {
        *path = fromRoot.string();
        return true;
    }
    // The scenario files of both folders, for a name typed in part or amiss.
    std::vector<std::string> names;
    for (const fs::path& folder : {fs::path(directory), fs::path(root) / "scenarios"}) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->path().extension() == ".scn" && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        ec.clear();
    }
    std::sort(names.begin(), names.end());
    *error = "no scenario " + Quote(file) + " here or in " + (fs::path(root) / "scenarios").make_preferred().string() +
             DidYouMean(fs::path(file).filename().string(), names);
    return false;
}

} // namespace sim
