// Completion at the runner's prompt: at each word's position what the
// command takes there, from a table of the commands' forms.
#include "sim/display/Displays.h"
#include "sim/runner/RunnerSupport.h"

#include <algorithm>
#include <sstream>

namespace sim {

namespace {

// The words after a command, one form a line: a keyword, keywords a|b, a
// kind of name (<vessel>, <base>, <key>, <mode>, <command>), a file
// (<file>; <picture>: in the pictures' folder; <scenario>: a scenario file,
// also one of the host folder's), or _ where a number or text stands and
// nothing is offered.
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
    {"save", "<file> _"},
    {"load", "<scenario>"},
    {"snap", "mfd <vessel> left|right <picture>"},
    {"snap", "hud <vessel> <picture>"},
    {"snap", "map <base> <picture> _"},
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

std::string workFolder, scenarioFolder, pictureFolder; // where file names are completed

// The files and folders (these with a / at the end) that a name being typed
// may continue to: in `base` when it is relative; files only with the
// extension given, when one is.
void AddFiles(const std::string& base, const std::string& partial, std::vector<std::string>* out,
              const char* extension = nullptr) {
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
        const bool isFolder = it->is_directory(kind);
        if (!isFolder && extension && it->path().extension() != extension) continue;
        std::string word = typedFolder + name + (isFolder ? "/" : "");
        if (word.compare(0, partial.size(), partial) == 0 && std::find(out->begin(), out->end(), word) == out->end())
            out->push_back(word);
    }
}

// The keys a vessel itself answers, where the world shows them: one that
// publishes the crew library's "Kovi" point takes 1, 2, S, E and ESC, a
// person of the crew add-on ("Kovi") E; empty for any other.
std::vector<std::string> OwnKeys(const std::string& vesselName) {
    VESSEL* v = oapiGetVesselInterface(Host::Instance().FindVessel(vesselName));
    if (!v) return {};
    const char* className = v->GetClassNameA();
    if (className && std::string(className) == "Kovi") return {"E"};
    for (bool toParent : {false, true})
        for (DWORD i = 0; i < v->AttachmentCount(toParent); ++i) {
            const char* id = v->GetAttachmentId(v->GetAttachmentHandle(toParent, i));
            if (id && std::string(id) == "Kovi") return {"1", "2", "S", "E", "ESC"};
        }
    return {};
}

// What a slot of a form offers; `vessel` is the vessel the line names before it.
std::vector<std::string> Offered(const std::string& slot, const std::string& partial, const std::string& vessel) {
    std::vector<std::string> words;
    if (slot == "<file>" || slot == "<picture>" || slot == "<scenario>") {
        // Only names the command takes: a scenario, a PNG picture.
        const char* extension = slot == "<scenario>" ? ".scn" : slot == "<picture>" ? ".png" : nullptr;
        AddFiles(slot == "<picture>" && !pictureFolder.empty() ? pictureFolder : workFolder, partial, &words,
                 extension);
        if (slot == "<scenario>") AddFiles(scenarioFolder, partial, &words, extension);
        std::sort(words.begin(), words.end());
        return words;
    }
    if (slot == "<vessel>") {
        words = VesselNames();
    } else if (slot == "<base>") {
        words = BaseNames();
    } else if (slot == "<key>" && !OwnKeys(vessel).empty()) {
        words = OwnKeys(vessel);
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

// The words of the line before the one being completed.
std::vector<std::string> WordsBefore(const std::string& whole, size_t end) {
    const std::string line = whole.substr(0, end);
    std::vector<Token> tokens;
    std::string error;
    std::vector<std::string> words;
    if (TokenizeLine(line, &tokens, &error)) {
        for (const Token& token : tokens)
            words.push_back(token.text);
        return words;
    }
    // An open quote: take the blanks as they come.
    std::string word;
    for (char c : line) {
        if (IsBlank(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else if (c != '"') {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Where a quote left open before `start` opens, or -1: the library's words
// break at blanks, so a quoted word with blanks begins before its text.
long OpenQuote(const std::string& line, size_t start) {
    long open = -1;
    for (size_t i = 0; i < start && i < line.size(); ++i) {
        if (line[i] == '\\' && open >= 0 && i + 1 < start)
            ++i; // an escaped character inside quotes
        else if (line[i] == '"')
            open = open < 0 ? static_cast<long>(i) : -1;
    }
    return open;
}

} // namespace

void SetCompletionFolders(const std::string& work, const std::string& scenarios, const std::string& pictures) {
    workFolder = work;
    scenarioFolder = scenarios;
    pictureFolder = pictures;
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
        std::string vessel; // of `key`: the vessel whose own keys are offered (a display's are its page's)
        if (before[0] == "key" && position == 1) vessel = before[1];
        if (fits) AddMatching(Offered(slots[position], partial, vessel), partial, &out);
    }
    return out;
}

std::vector<std::string> CompleteInLine(const std::string& line, size_t start, const std::string& text, bool* goesOn) {
    const long open = OpenQuote(line, start);
    // The quoted word's part before the word being completed, which a
    // candidate does not repeat.
    const std::string before =
        open < 0 ? "" : line.substr(static_cast<size_t>(open) + 1, start - static_cast<size_t>(open) - 1);
    std::vector<std::string> offered;
    *goesOn = false;
    for (std::string word :
         CompleteWord(WordsBefore(line, open < 0 ? start : static_cast<size_t>(open)), before + text)) {
        const bool folder = word.back() == '/';
        *goesOn = folder;
        const bool blanks = word.find(' ') != std::string::npos;
        word = word.substr(before.size());
        if (open >= 0 && !folder) word += "\"";
        if (open < 0 && blanks) word = "\"" + word + (folder ? "" : "\"");
        offered.push_back(word);
    }
    return offered;
}

} // namespace sim
