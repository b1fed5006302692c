// Crew lines. Every line goes to a crew manager's loader, and the result is
// compared with an independent reading of the loader's rules. A line taken
// in goes through the gate tower module too: loaded in a tower's block and
// saved, it gives a line that loads back as the same person.
#include "crew/CrewManager.h"
#include "fuzz/FuzzHost.h"

#include <cctype>
#include <cstring>

namespace {

// ---- The loader's rules, read again ---------------------------------------------

struct Person {
    bool accepted = false;
    std::string miscId, name;
    int age = 0, pulse = 0, weight = 0;
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A number field: up to 5 characters after its '-', ended at the next '-';
// an optional sign, then the leading digits (none: 0).
int Field(const std::string& token, size_t dash) {
    std::string part = token.substr(dash + 1, 5);
    part = part.substr(0, part.find('-'));
    size_t i = 0;
    int sign = 1;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) sign = part[i++] == '-' ? -1 : 1;
    int value = 0;
    while (i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])))
        value = value * 10 + (part[i++] - '0');
    return sign * value;
}

Person ReadAsTheRulesSay(const std::string& line) {
    Person p;
    if (line.size() < 8) return p;
    std::string key = line.substr(0, 8);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "kovicrew") return p;
    size_t start = 8;
    while (start < line.size() && Blank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !Blank(line[end]) && end - start < 399)
        ++end;
    const std::string token = line.substr(start, end - start);
    if (!token.empty() && token[0] != '-') p.miscId = token.substr(0, std::min<size_t>(4, token.find('-')));
    // A misc id goes into vessel names: what the host refuses there is '_'.
    for (char& c : p.miscId)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == ':') c = '_';
    size_t d1 = token.find('-');
    if (d1 == std::string::npos) return p;
    p.name = token.substr(d1 + 1, 25);
    p.name = p.name.substr(0, p.name.find('-'));
    for (char& c : p.name)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) c = ' ';
    if (p.name.empty()) return p;
    size_t d2 = token.find('-', d1 + 1);
    if (d2 == std::string::npos) return p;
    p.age = Field(token, d2);
    size_t d3 = token.find('-', d2 + 1);
    if (p.age < 1 || p.age > 140 || d3 == std::string::npos) return p;
    p.pulse = Field(token, d3);
    size_t d4 = token.find('-', d3 + 1);
    if (p.pulse < 1 || p.pulse > 180 || d4 == std::string::npos) return p;
    p.weight = Field(token, d4);
    p.accepted = p.weight >= 5 && p.weight <= 300;
    return p;
}

// ---- The manager of the harness --------------------------------------------------

CrewManager crew;

// The manager's reading of one line, on an empty roster.
Person ReadWithTheLoader(const std::string& line) {
    std::memset(crew.roster, 0, sizeof crew.roster);
    crew.count = 0;
    crew.totalWeight = 0;
    crew.scenarioLineCount = 0;
    Person p;
    p.accepted = crew.LoadCrewLine(line.c_str()) == 1;
    if (!p.accepted) return p;
    const CrewMember& m = crew.roster[0];
    p.miscId = m.miscId;
    p.name = m.name;
    p.age = m.age;
    p.pulse = m.pulse;
    p.weight = static_cast<int>(m.weight);
    return p;
}

std::string Describe(const Person& p) {
    if (!p.accepted) return "refused";
    return "misc \"" + p.miscId + "\" name \"" + p.name + "\" " + std::to_string(p.age) + " " +
           std::to_string(p.pulse) + " " + std::to_string(p.weight);
}

bool Same(const Person& a, const Person& b) {
    if (a.accepted != b.accepted) return false;
    return !a.accepted ||
           (a.miscId == b.miscId && a.name == b.name && a.age == b.age && a.pulse == b.pulse && a.weight == b.weight);
}

// The harness's manager, ready on the vessel Probe of the world now loaded,
// with the library's tables as a module loads them.
void SetUpCrew(const std::string& input) {
    std::memset(AirlockLinkTable, 0, sizeof AirlockLinkTable);
    nextLinkIndex = 0;
    std::memset(&crewRecordArea, 0, sizeof crewRecordArea);
    std::memset(&crew, 0, sizeof crew);
    if (crew.Init(sim::Host::Instance().FindVessel("Probe")) != 1 || crew.DefineAirlock(1, -2, 2, 0, 4, -2, 2) != 1 ||
        crew.SetMaxSeats(100) != 1)
        fuzz::Finding("the harness's crew manager is not ready", input);
}

const char* kProbe = "Probe:Plain\n  STATUS Landed Moon\n  BASE Luna Port:2\nEND\n";

// The tower's save of a block that holds this crew line: its one crew line.
// The world is loaded afresh, so the manager is set up again on the new Probe.
std::string SavedByTheTower(const std::string& line, const std::string& input) {
    sim::Host& host = sim::Host::Instance();
    std::string error;
    const std::string scenario = "BEGIN_SHIPS\n" + std::string(kProbe) +
                                 "Gate1:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:1\n  " + line +
                                 "\nEND\nEND_SHIPS\n";
    if (!host.LoadScenarioText(scenario, "crew.scn", &error)) fuzz::Finding("a tower block refused: " + error, input);
    SetUpCrew(input);
    const std::string block = host.VesselBlock(host.FindVessel("Gate1"));
    size_t at = block.find("KOVICREW ");
    if (at == std::string::npos) fuzz::Finding("the tower saved no crew line:\n" + block, input);
    if (block.find("KOVICREW ", at + 1) != std::string::npos)
        fuzz::Finding("the tower saved more than one crew line:\n" + block, input);
    return block.substr(at, block.find('\n', at) - at);
}

// A fresh run with the probe alone, the harness's manager on it.
void StartFromProbe(const std::string& input) {
    fuzz::FreshRun(input);
    std::string error;
    if (!sim::Host::Instance().LoadScenarioText("BEGIN_SHIPS\n" + std::string(kProbe) + "END_SHIPS\n", "probe.scn",
                                                &error))
        fuzz::Finding("the probe does not load: " + error, input);
    SetUpCrew(input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim::HostOptions options;
    options.pluginsGiven = true;
    fuzz::StartHost(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::NewInput(data, size);
    StartFromProbe(input);
    const std::string line = input.substr(0, input.find('\0')); // what a C text of it holds
    const Person rules = ReadAsTheRulesSay(line);
    const Person loaded = ReadWithTheLoader(line);
    if (!Same(rules, loaded))
        fuzz::Finding("the loader read " + Describe(loaded) + ", the rules say " + Describe(rules), input);
    if (!loaded.accepted) return 0;

    // In a scenario the line is "KOVICREW" and the word the loader read.
    size_t start = 8;
    while (start < line.size() && Blank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !Blank(line[end]))
        ++end;
    const std::string saved = SavedByTheTower("KOVICREW " + line.substr(start, end - start), input);
    const Person back = ReadWithTheLoader(saved);
    if (!Same(back, loaded))
        fuzz::Finding("the saved line \"" + saved + "\" loads as " + Describe(back) + ", not as " + Describe(loaded),
                      input);
    fuzz::ExpectNoBadHandles(input);
    return 0;
}
