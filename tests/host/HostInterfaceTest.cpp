// host/HostApi.h and the modules built from it, held against the host's
// interface table (host/HostInterface.txt, as facts in HostFacts.cpp): the
// header's sizes and offsets, its constants, every function and member by the
// symbol its declaration names, and the vtables slot by slot, each entry
// named by its symbol (dladdr) and compared with the table's callback of that
// slot. The stand-in calls callbacks by the host's slot numbers
// (sim/world/Callbacks.h): those are the table's too.
#include "HostFixture.h"
#include "host/HostApi.h"
#include "sim/world/Callbacks.h"
#include "tests/host/HostFacts.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// A type of the table as this platform's compiler names it in a symbol: the
// table's handle types and the Windows names of host/Win32.h resolved, const
// after what it qualifies ("const char*" is "char const*").
std::string SymbolType(std::string type) {
    static const std::map<std::string, std::string> platform = {
        {"HDC", "void*"}, {"HINSTANCE", "void*"}, {"DWORD", "unsigned long"}, {"UINT", "unsigned int"}};
    std::map<std::string, std::string> names = platform;
    for (int i = 0; i < kTypeFactCount; ++i) { // "typedef void* OBJHANDLE;"
        std::string declaration = kTypeFacts[i].declaration;
        size_t start = declaration.find(' ') + 1, end = declaration.rfind(' ');
        names[kTypeFacts[i].name] = declaration.substr(start, end - start);
    }
    type = Trim(type);
    bool isConst = type.compare(0, 6, "const ") == 0;
    if (isConst) type = type.substr(6);
    size_t indirection = type.find_first_of("*&");
    std::string base = Trim(type.substr(0, indirection)),
                suffix = indirection == std::string::npos ? "" : type.substr(indirection);
    if (names.count(base)) base = names[base];
    return base + (isConst ? " const" : "") + suffix;
}

// "bool clbkNavMode(int mode, bool active)" of class VESSEL2 as the
// demangled symbol of its definition reads: "VESSEL2::clbkNavMode(int, bool)".
std::string SymbolOf(const std::string& owner, const std::string& declaration) {
    size_t open = declaration.find('('), close = declaration.rfind(')');
    size_t nameStart = declaration.find_last_of(" *&", open - 1);
    std::string name = declaration.substr(nameStart == std::string::npos ? 0 : nameStart + 1,
                                          open - (nameStart == std::string::npos ? 0 : nameStart + 1));
    std::vector<std::string> types;
    std::string parameters = declaration.substr(open + 1, close - open - 1), parameter;
    for (size_t at = 0; at <= parameters.size(); ++at) {
        if (at < parameters.size() && parameters[at] != ',') {
            parameter += parameters[at];
            continue;
        }
        parameter = Trim(parameter.substr(0, parameter.find('='))); // no default
        if (!parameter.empty()) {
            size_t nameAt = parameter.find_last_of(" *&"); // every parameter of the table is named
            types.push_back(SymbolType(parameter.substr(0, nameAt + 1)));
        }
        parameter.clear();
    }
    std::string symbol = (owner.empty() ? "" : owner + "::") + name + "(";
    for (size_t i = 0; i < types.size(); ++i)
        symbol += (i ? ", " : "") + types[i];
    symbol += ")";
    if (declaration.find("const", close) != std::string::npos) symbol += " const";
    return symbol;
}

// What lies at an address: the file, and the demangled symbol that starts exactly there ("" when none).
struct Found {
    std::string file;
    std::string symbol;
};
Found At(const void* address) {
    Found found;
    Dl_info info;
    if (!address || !dladdr(address, &info)) return found;
    found.file = info.dli_fname ? info.dli_fname : "";
    if (!info.dli_sname || info.dli_saddr != address) return found;
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    found.symbol = demangled ? demangled : info.dli_sname;
    std::free(demangled);
    return found;
}

std::string HostLibrary() { return At(reinterpret_cast<const void*>(&oapiGetSimTime)).file; }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<const SlotFact*> Slots(const std::string& owner) {
    std::vector<const SlotFact*> slots;
    for (int i = 0; i < kSlotFactCount; ++i)
        if (owner == kSlotFacts[i].owner) slots.push_back(&kSlotFacts[i]);
    return slots;
}

size_t BaseOffset(const std::string& name) {
    for (int i = 0; i < kClassFactCount; ++i)
        if (name == kClassFacts[i].name) return kClassFacts[i].baseOffset;
    ADD_FAILURE() << "the table has no class " << name;
    return 0;
}

void* const* VtableOf(const void* object) { return *static_cast<void* const* const*>(object); }

TEST(HostInterface, RecordsAndClassesHaveTheHostsSizesAndOffsets) {
    for (int i = 0; i < kLayoutFactCount; ++i) {
        const LayoutFact& f = kLayoutFacts[i];
        std::string what = std::string(f.type) + (f.field[0] ? std::string(".") + f.field : " size");
        EXPECT_EQ(f.headerOffset, f.offset) << what;
        EXPECT_EQ(f.headerSize, f.size) << what;
    }
    EXPECT_EQ(reinterpret_cast<char*>(static_cast<VESSEL*>(reinterpret_cast<VESSEL2*>(0x1000))) -
                  reinterpret_cast<char*>(0x1000),
              static_cast<ptrdiff_t>(BaseOffset("VESSEL2")))
        << "a VESSEL2* converts to a VESSEL* by the table's offset";
}

TEST(HostInterface, ConstantsHaveTheHostsValues) {
    for (int i = 0; i < kConstFactCount; ++i)
        EXPECT_EQ(kConstFacts[i].headerValue, kConstFacts[i].value) << kConstFacts[i].name;
}

// Parameter types and const name the function: the header's declaration of
// each name must be the one the table gives.
TEST(HostInterface, FunctionsAndMembersAreTheHostsDeclarations) {
    for (int i = 0; i < kFunctionFactCount; ++i) {
        const FunctionFact& f = kFunctionFacts[i];
        if (!f.address) continue; // a member's address is not taken by this compiler
        EXPECT_EQ(At(f.address).symbol, SymbolOf(f.owner, f.declaration)) << f.declaration;
    }
}

// MFD's data, measured on a page of this build.
class MfdProbe : public MFD {
  public:
    MfdProbe() : MFD(350, 280, nullptr) {}
    void Update(HDC) override {}
    std::map<std::string, size_t> Offsets() const {
        auto at = [this](const void* member) {
            return static_cast<size_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(this));
        };
        return {{"W", at(&W)}, {"H", at(&H)}, {"cw", at(&cw)}, {"ch", at(&ch)}, {"pV", at(&pV)}};
    }
};

TEST(HostInterface, MfdMembersAndSlotsAreTheHosts) {
    MfdProbe probe;
    std::map<std::string, size_t> offsets = probe.Offsets();
    int measured = 0;
    for (int i = 0; i < kDataFactCount; ++i) {
        if (std::string(kDataFacts[i].owner) != "MFD" || !offsets.count(kDataFacts[i].name)) continue;
        EXPECT_EQ(offsets[kDataFacts[i].name], kDataFacts[i].offset) << "MFD::" << kDataFacts[i].name;
        ++measured;
    }
    EXPECT_EQ(measured, 5) << "W, H, cw, ch, pV";
    // This ABI gives the virtual destructor two entries where the host's
    // gives one: slot s > 0 of the table is entry s + 1 here. The probe has
    // its own destructor and Update; every other entry is the host's default.
    void* const* vtable = VtableOf(&probe);
    for (const SlotFact* slot : Slots("MFD")) {
        if (slot->slot < 2) continue;
        EXPECT_EQ(At(vtable[slot->slot + 1]).symbol, SymbolOf("MFD", slot->declaration)) << "slot " << slot->slot;
    }
}

// A world with a vessel of the host's own (no module) and a gate tower.
class HostInterfaceTest : public HostFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartHost());
        ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n"
                                             "Plain:Plain\n  STATUS Landed Moon\n  BASE Luna Port:1\nEND\n"
                                             "Gate1:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:2\nEND\n"
                                             "END_SHIPS\n"));
    }
    // The object behind a vessel's interface, where the table puts its VESSEL part.
    const void* Object(const std::string& vessel) {
        return reinterpret_cast<const char*>(Vessel(vessel)) - BaseOffset("VESSEL2");
    }
};

TEST_F(HostInterfaceTest, TheHostsOwnVesselHasTheDefaultOfEverySlotInTheTablesOrder) {
    void* const* vtable = VtableOf(Object("Plain"));
    std::vector<const SlotFact*> slots = Slots("VESSEL2");
    ASSERT_EQ(slots.size(), 28u);
    for (const SlotFact* slot : slots) {
        EXPECT_EQ(At(vtable[slot->slot]).symbol, SymbolOf("VESSEL2", slot->declaration)) << "slot " << slot->slot;
        EXPECT_STREQ(sim::kCallbackNames[slot->slot], slot->name) << "the stand-in calls slot " << slot->slot;
    }
    // The slot numbers the stand-in calls by: each reaches the default its
    // name says in the host's vessel.
    const std::map<std::string, int> used = {
        {"clbkSetClassCaps", sim::kClbkSetClassCaps},
        {"clbkSaveState", sim::kClbkSaveState},
        {"clbkLoadStateEx", sim::kClbkLoadStateEx},
        {"clbkSetStateEx", sim::kClbkSetStateEx},
        {"clbkPostCreation", sim::kClbkPostCreation},
        {"clbkFocusChanged", sim::kClbkFocusChanged},
        {"clbkPreStep", sim::kClbkPreStep},
        {"clbkPostStep", sim::kClbkPostStep},
        {"clbkPlaybackEvent", sim::kClbkPlaybackEvent},
        {"clbkVisualCreated", sim::kClbkVisualCreated},
        {"clbkVisualDestroyed", sim::kClbkVisualDestroyed},
        {"clbkDrawHUD", sim::kClbkDrawHUD},
        {"clbkRCSMode", sim::kClbkRCSMode},
        {"clbkADCtrlMode", sim::kClbkADCtrlMode},
        {"clbkHUDMode", sim::kClbkHUDMode},
        {"clbkMFDMode", sim::kClbkMFDMode},
        {"clbkNavMode", sim::kClbkNavMode},
        {"clbkDockEvent", sim::kClbkDockEvent},
        {"clbkAnimate", sim::kClbkAnimate},
        {"clbkConsumeDirectKey", sim::kClbkConsumeDirectKey},
        {"clbkConsumeBufferedKey", sim::kClbkConsumeBufferedKey},
        {"clbkLoadGenericCockpit", sim::kClbkLoadGenericCockpit},
        {"clbkLoadPanel", sim::kClbkLoadPanel},
        {"clbkPanelMouseEvent", sim::kClbkPanelMouseEvent},
        {"clbkPanelRedrawEvent", sim::kClbkPanelRedrawEvent},
        {"clbkLoadVC", sim::kClbkLoadVC},
        {"clbkVCMouseEvent", sim::kClbkVCMouseEvent},
        {"clbkVCRedrawEvent", sim::kClbkVCRedrawEvent},
    };
    for (const SlotFact* slot : slots) {
        ASSERT_TRUE(used.count(slot->name)) << slot->name;
        EXPECT_EQ(At(sim::SlotFunction(Vessel("Plain"), used.at(slot->name))).symbol,
                  SymbolOf("VESSEL2", slot->declaration))
            << "the stand-in's slot number of " << slot->name;
    }
    // Nothing after slot 27: VESSEL2's own vtable (its ELF symbol, this
    // ABI's name) is the offset to the top, the type and the 28 entries.
    void* table = dlsym(RTLD_DEFAULT, "_ZTV7VESSEL2");
    Dl_info info;
    ElfW(Sym)* symbol = nullptr;
    ASSERT_TRUE(table && dladdr1(table, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) && symbol);
    EXPECT_EQ(symbol->st_size, (2 + slots.size()) * sizeof(void*));

    // The object's VESSEL part: the host's own vessel object, the flight model, the version.
    const char* part = reinterpret_cast<const char*>(Vessel("Plain"));
    std::map<std::string, long> expected = {{"flightmodel", 1}, {"version", 1}};
    int measured = 0;
    for (int i = 0; i < kDataFactCount; ++i) {
        const DataFact& f = kDataFacts[i];
        if (std::string(f.owner) != "VESSEL") continue;
        if (expected.count(f.name)) {
            short value;
            std::memcpy(&value, part + f.offset, sizeof value);
            EXPECT_EQ(value, expected[f.name]) << f.name;
        } else {
            void* pointer;
            std::memcpy(&pointer, part + f.offset, sizeof pointer);
            EXPECT_NE(pointer, nullptr) << f.name;
        }
        ++measured;
    }
    EXPECT_EQ(measured, 3);
    EXPECT_EQ(Vessel("Plain")->Version(), 1);

    // Version() is compiled into the modules: it must read the host's
    // version field, not the flight model beside it (both 1 above).
    VESSEL copy = *Vessel("Plain");
    for (int i = 0; i < kDataFactCount; ++i) {
        const DataFact& f = kDataFacts[i];
        if (std::string(f.owner) != "VESSEL" || !expected.count(f.name)) continue;
        short mark = std::string(f.name) == "version" ? 7 : 3;
        std::memcpy(reinterpret_cast<char*>(&copy) + f.offset, &mark, sizeof mark);
    }
    EXPECT_EQ(copy.Version(), 7) << "Version() reads the table's version field";
}

// The tower's vtable: the host's 28 slots, the tower's own callbacks in
// theirs, the host's defaults in every other.
TEST_F(HostInterfaceTest, TheTowersVtableHasTheHostsSlotsWithItsCallbacksInTheirs) {
    const std::set<std::string> own = {"clbkSetClassCaps", "clbkSaveState",         "clbkLoadStateEx",
                                       "clbkPostCreation", "clbkPreStep",           "clbkPostStep",
                                       "clbkDrawHUD",      "clbkConsumeBufferedKey"};
    void* const* vtable = VtableOf(Object("Gate1"));
    const std::string host = HostLibrary();
    std::set<std::string> found;
    for (const SlotFact* slot : Slots("VESSEL2")) {
        Found at = At(vtable[slot->slot]);
        if (EndsWith(at.file, "KoviBase.dll")) {
            EXPECT_TRUE(own.count(slot->name)) << "slot " << slot->slot << " (" << slot->name << ") is the tower's own";
            found.insert(slot->name);
        } else {
            EXPECT_EQ(at.file, host) << "slot " << slot->slot;
            EXPECT_EQ(at.symbol, SymbolOf("VESSEL2", slot->declaration)) << "slot " << slot->slot;
        }
    }
    EXPECT_EQ(found, own);
}

} // namespace
