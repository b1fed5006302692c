// The prompt with libedit (its readline interface): line editing, a history
// kept in ~/.gatesim_history across sessions, and tab completion of
// commands, keywords, vessel and base names, keys and file names.
#include "sim/Prompt.h"
#include "sim/RunnerSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <editline/readline.h>
#include <histedit.h>

namespace sim {
namespace {

constexpr int kHistoryLines = 1000;

// The words of the line before the one being completed.
std::vector<std::string> WordsBefore(int end) {
    const std::string line(rl_line_buffer, static_cast<size_t>(end));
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

std::vector<std::string> candidates; // of the completion under way
size_t nextCandidate = 0;

char* NextCandidate(const char*, int state) {
    if (state == 0) nextCandidate = 0;
    if (nextCandidate >= candidates.size()) return nullptr;
    return strdup(candidates[nextCandidate++].c_str()); // the library frees it
}

// A name with blanks is offered in quotes, or closed when a quote opened it.
char** Complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1; // file names only where a command takes one
    const bool quoted = start > 0 && rl_line_buffer[start - 1] == '"';
    candidates.clear();
    for (std::string word : CompleteWord(WordsBefore(quoted ? start - 1 : start), text)) {
        if (word.find(' ') != std::string::npos) word = quoted ? word + "\"" : "\"" + word + "\"";
        candidates.push_back(word);
    }
    // A folder goes on being typed: no blank after it.
    const bool folder = candidates.size() == 1 && candidates[0].back() == '/';
    rl_completion_append_character = folder ? '\0' : ' ';
    return rl_completion_matches(text, NextCandidate);
}

// One line at the end of the history file, in the library's own format: a
// history of that line alone, saved where the file ends. (The readline
// interface only rewrites the whole file, which loses what another session
// added meanwhile.)
void AppendToHistoryFile(const std::string& path, const char* line) {
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;
    if (History* one = history_init()) {
        HistEvent event;
        history(one, &event, H_SETSIZE, 1);
        history(one, &event, H_ENTER, line);
        history(one, &event, H_SAVE_FP, file);
        history_end(one);
    }
    std::fclose(file);
}

std::string HistoryPath() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.gatesim_history" : std::string();
}

class EditLinePrompt : public LineReader {
  public:
    EditLinePrompt() : history(HistoryPath()) {
        rl_readline_name = "gatesim";
        rl_attempted_completion_function = Complete;
        using_history();
        stifle_history(kHistoryLines);
        if (!history.empty()) {
            history_truncate_file(history.c_str(), kHistoryLines);
            read_history(history.c_str());
        }
    }

    bool ReadLine(const char* prompt, std::string* line) override {
        char* text = readline(prompt);
        if (!text) return false;
        *line = text;
        std::free(text);
        if (!Trim(*line).empty()) {
            add_history(line->c_str());
            // Each line is appended at once: kept even if the run is killed,
            // and two sessions at once keep both their lines.
            if (!history.empty()) AppendToHistoryFile(history, line->c_str());
        }
        return true;
    }

  private:
    std::string history;
};

} // namespace

std::unique_ptr<LineReader> OpenPrompt() { return std::make_unique<EditLinePrompt>(); }

} // namespace sim
