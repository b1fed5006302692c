// The prompt with libedit (its readline interface): line editing, a history
// kept in ~/.gatesim_history across sessions, and tab completion of
// commands, keywords, vessel and base names, keys and file names.
#include "sim/runner/Prompt.h"
#include "sim/runner/RunnerSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <editline/readline.h>
#include <histedit.h>

namespace sim {
namespace {

constexpr int kHistoryLines = 1000;

std::vector<std::string> candidates; // of the completion under way
size_t nextCandidate = 0;

char* NextCandidate(const char*, int state) {
    if (state == 0) nextCandidate = 0;
    if (nextCandidate >= candidates.size()) return nullptr;
    return strdup(candidates[nextCandidate++].c_str()); // the library frees it
}

char** Complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1; // file names only where a command takes one
    bool goesOn = false;
    candidates = CompleteInLine(rl_line_buffer, static_cast<size_t>(start), text, &goesOn);
    // A folder goes on being typed: no blank after it.
    rl_completion_append_character = candidates.size() == 1 && goesOn ? '\0' : ' ';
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
