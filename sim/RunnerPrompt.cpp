// Completion at the runner's prompt: commands, their keywords, the names of
// vessels and bases of the running world, and key names.
#include "sim/RunnerSupport.h"
#include "sim/World.h"

#include <algorithm>

namespace sim {

namespace {

struct Keywords {
    const char* command;
    std::vector<std::string> words;
};

// The bare words each command takes besides names and numbers.
const Keywords kKeywords[] = {
    {"show", {"hud", "mfd", "vessels", "state", "scenario", "left", "right"}},
    {"mfd", {"left", "right", "open", "button", "key", "PAX"}},
    {"expect", {"hud", "mfd", "vessel", "no", "state", "focus", "starts", "colour", "left", "right"}},
    {"snap", {"mfd", "hud", "map", "left", "right"}},
    {"move", {"rel"}},
    {"create", {"rel"}},
};

void AddMatching(const std::vector<std::string>& words, const std::string& partial, std::vector<std::string>* out) {
    for (const std::string& word : words)
        if (word.compare(0, partial.size(), partial) == 0 && std::find(out->begin(), out->end(), word) == out->end())
            out->push_back(word);
}

} // namespace

std::vector<std::string> CompleteWord(const std::vector<std::string>& before, const std::string& partial) {
    std::vector<std::string> out;
    if (before.empty() || (before.size() == 1 && before[0] == "help")) {
        AddMatching(CommandNames(), partial, &out);
        return out;
    }
    for (const Keywords& entry : kKeywords)
        if (before[0] == entry.command) AddMatching(entry.words, partial, &out);
    std::vector<std::string> names;
    const World& world = TheWorld();
    for (const auto& vessel : world.vessels)
        names.push_back(vessel->name);
    for (const auto& base : world.bases)
        names.push_back(base->name);
    for (const std::string& key : Host::KeyNames())
        if (key.size() > 1) names.push_back(key); // ESC, SPACE, RETURN; a letter is typed as fast
    AddMatching(names, partial, &out);
    return out;
}

} // namespace sim
