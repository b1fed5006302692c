// Key names of the runner's scripts as the host's key codes (scan codes).
#include "sim/world/Host.h"

#include <cctype>

namespace sim {

namespace {

// Turns key names into key codes by a linear search of one fixed table, and lists the names from
// the same table, so a row added there is both accepted and listed.
struct KeyName {
    const char* name;
    DWORD code;
};

// Names must be upper case here, since only the caller's text is raised before comparing; a row
// "Esc" would never match.
const KeyName kKeys[] = {
    {"0", OAPI_KEY_0},        {"1", OAPI_KEY_1},         {"2", OAPI_KEY_2},           {"3", OAPI_KEY_3},
    {"4", OAPI_KEY_4},        {"5", OAPI_KEY_5},         {"6", OAPI_KEY_6},           {"7", OAPI_KEY_7},
    {"8", OAPI_KEY_8},        {"9", OAPI_KEY_9},         {"A", OAPI_KEY_A},           {"B", OAPI_KEY_B},
    {"C", OAPI_KEY_C},        {"D", OAPI_KEY_D},         {"E", OAPI_KEY_E},           {"F", OAPI_KEY_F},
    {"G", OAPI_KEY_G},        {"H", OAPI_KEY_H},         {"I", OAPI_KEY_I},           {"J", OAPI_KEY_J},
    {"K", OAPI_KEY_K},        {"L", OAPI_KEY_L},         {"M", OAPI_KEY_M},           {"N", OAPI_KEY_N},
    {"O", OAPI_KEY_O},        {"P", OAPI_KEY_P},         {"Q", OAPI_KEY_Q},           {"R", OAPI_KEY_R},
    {"S", OAPI_KEY_S},        {"T", OAPI_KEY_T},         {"U", OAPI_KEY_U},           {"V", OAPI_KEY_V},
    {"W", OAPI_KEY_W},        {"X", OAPI_KEY_X},         {"Y", OAPI_KEY_Y},           {"Z", OAPI_KEY_Z},
    {"ESC", OAPI_KEY_ESCAPE}, {"SPACE", OAPI_KEY_SPACE}, {"RETURN", OAPI_KEY_RETURN},
};

// Key names ignore case: "e" is E, "esc" is ESC.
bool SameName(const std::string& text, const char* name) {
    size_t i = 0;
    for (; i < text.size() && name[i]; ++i) {
        // The cast matters: toupper is undefined for negative char values other than EOF.
        if (std::toupper(static_cast<unsigned char>(text[i])) != name[i]) return false;
    }
    // Both must end together: "ES" stops at i = 2 with 'C' left in "ESC", so a prefix is no match.
    return i == text.size() && name[i] == '\0';
}

} // namespace

DWORD Host::KeyCode(const std::string& name) {
    for (const KeyName& key : kKeys) {
        if (SameName(name, key.name)) return key.code;
    }
    // No row matched, as with an empty name.
    return 0;
}

std::vector<std::string> Host::KeyNames() {
    std::vector<std::string> names;
    for (const KeyName& key : kKeys)
        names.push_back(key.name);
    return names;
}

} // namespace sim
