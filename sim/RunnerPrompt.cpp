// Completion at the runner's prompt: at each word's position what the
// command takes there, from a table of the commands' forms.
#include "sim/Displays.h"
#include "sim/RunnerSupport.h"

#include <algorithm>
#include <sstream>

namespace sim {

namespace {

// The words after a command, one form a line: a keyword, keywords a|b, a
// kind of name (<vessel>, <base>, <key>, <mode>, <command>), a file
// (<file>, <scenario>: also one of the host folder's scenarios), or _ where
// a number or text stands and nothing is offered.
struct Form {
    const char* command;
    const char* words;
};
const Form kForms[] = {
    {"key", "<vessel> <key>"},
    {"mfd", "<vessel> left|right open <mode>"},
    {"mfd", "<vessel> left|right button _"},
    {"mfd", "<vessel> left|right key <key>"},
    {"show", "hud <vessel>"},
    {"show", "mfd <vessel> left|right"},
    {"show", "vessels"},
    {"show", "state <vessel>"},
    {"show", "scenario"},
    {"move", "<vessel> _ _ _ rel <vessel>"},
    {"land", "<vessel> <base> _"},
    {"takeoff", "<vessel> _"},
    {"dock", "<vessel> _ <vessel> _"},
    {"undock", "<vessel> _"},
    {"create", "_ _ rel <vessel>"},
    {"delete", "<vessel>"},
    {"focus", "<vessel>"},
    {"help", "<command>"},
    {"save", "<file>"},
    {"load", "<scenario>"},
    {"snap", "mfd <vessel> left|right <file>"},
    {"snap", "hud <vessel> <file>"},
    {"snap", "map <base> <file> _"},
    {"expect", "hud <vessel> _"},
    {"expect", "hud <vessel> starts _"},
    {"expect", "mfd <vessel> left|right _ _ colour _"},
    {"expect", "vessel <vessel>"},
    {"expect", "no vessel <vessel>"},
    {"expect", "state <vessel> _"},
    {"expect", "no state <vessel> _"},
    {"expect", "focus <vessel>"},
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string workFolder, scenarioFolder; // where file names are completed

// The files and folders (these with a / at the end) that a name being typed
// may continue to: in `base` when it is relative.
void AddFiles(const std::string& base, const std::string& partial, std::vector<std::string>* out) {
    const size_t slash = partial.find_last_of("/\\");
    const std::string typedFolder = slash == std::string::npos ? "" : partial.substr(0, slash + 1);
    fs::path folder(typedFolder.empty() ? "." : typedFolder);
    if (folder.is_relative()) {
        if (base.empty()) return;
        folder = fs::path(base) / folder;
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        std::string word = typedFolder + name + (it->is_directory(kind) ? "/" : "");
        if (word.compare(0, partial.size(), partial) == 0 && std::find(out->begin(), out->end(), word) == out->end())
            out->push_back(word);
    }
}

// What a slot of a form offers.
std::vector<std::string> Offered(const std::string& slot, const std::string& partial) {
    std::vector<std::string> words;
    if (slot == "<file>" || slot == "<scenario>") {
        AddFiles(workFolder, partial, &words);
        if (slot == "<scenario>") AddFiles(scenarioFolder, partial, &words);
        std::sort(words.begin(), words.end());
        return words;
    }
    if (slot == "<vessel>") {
        words = VesselNames();
    } else if (slot == "<base>") {
        words = BaseNames();
    } else if (slot == "<key>") {
        for (const std::string& key : Host::KeyNames())
            if (key.size() > 1) words.push_back(key); // ESC, SPACE, RETURN; a letter is typed as fast
    } else if (slot == "<mode>") {
        words = ModeNames();
    } else if (slot == "<command>") {
        words = CommandNames();
    } else if (slot != "_") {
        words = Split(slot, '|');
    }
    return words;
}

// Whether a word typed fits a slot: a keyword must be one of its words.
bool Fits(const std::string& slot, const std::string& word) {
    if (slot == "_" || slot.front() == '<') return true;
    const std::vector<std::string> keywords = Split(slot, '|');
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

void AddMatching(const std::vector<std::string>& words, const std::string& partial, std::vector<std::string>* out) {
    for (const std::string& word : words)
        if (word.compare(0, partial.size(), partial) == 0 && std::find(out->begin(), out->end(), word) == out->end())
            out->push_back(word);
}

} // namespace

void SetCompletionFolders(const std::string& work, const std::string& scenarios) {
    workFolder = work;
    scenarioFolder = scenarios;
}

std::vector<std::string> CompleteWord(const std::vector<std::string>& before, const std::string& partial) {
    std::vector<std::string> out;
    if (before.empty()) {
        AddMatching(CommandNames(), partial, &out);
        return out;
    }
    const size_t position = before.size() - 1; // of the word being typed, after the command
    for (const Form& form : kForms) {
        if (before[0] != form.command) continue;
        const std::vector<std::string> slots = Split(form.words, ' ');
        if (position >= slots.size()) continue;
        bool fits = true;
        for (size_t i = 0; i < position && fits; ++i)
            fits = Fits(slots[i], before[i + 1]);
        if (fits) AddMatching(Offered(slots[position], partial), partial, &out);
    }
    return out;
}

} // namespace sim
