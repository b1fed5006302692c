// The gate tower module allocates nothing once it runs, counted on the module
// file the Windows host loads: the module's own imports of the C run-time's
// allocation functions (operator new included, which its run-time builds on
// malloc) are redirected to a counter.
#include "tests/crew/CrewWorld.h"

#include "sim/platform/Platform.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

bool counting = false;
int allocations = 0;

void Count() {
    if (counting) ++allocations;
}

void* __cdecl CountedMalloc(size_t size) {
    Count();
    return std::malloc(size);
}
void* __cdecl CountedCalloc(size_t count, size_t size) {
    Count();
    return std::calloc(count, size);
}
void* __cdecl CountedRealloc(void* block, size_t size) {
    Count();
    return std::realloc(block, size);
}
char* __cdecl CountedStrdup(const char* text) {
    Count();
    return _strdup(text);
}

void CountAllocationsOf(const char* moduleFile) {
    const sim::platform::ImportRedirect counters[] = {
        {"malloc", reinterpret_cast<void*>(&CountedMalloc)},
        {"calloc", reinterpret_cast<void*>(&CountedCalloc)},
        {"realloc", reinterpret_cast<void*>(&CountedRealloc)},
        {"_strdup", reinterpret_cast<void*>(&CountedStrdup)},
    };
    HMODULE module = GetModuleHandleA(moduleFile);
    ASSERT_NE(module, nullptr) << moduleFile << " is loaded";
    sim::platform::RedirectImports(module, "msvcrt.dll", counters, 4);
}

class TowerAllocWin32 : public CrewTest {};

TEST_F(TowerAllocWin32, TheCounterSeesAModulesAllocations) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "")));
    ASSERT_NO_FATAL_FAILURE(CountAllocationsOf("KoviBase.dll"));
    VESSELSTATUS status = {};
    Vessel("Gate1")->GetStatus(status);
    counting = true;
    allocations = 0;
    ASSERT_NE(oapiCreateVessel("Gate2", "KoviBase", status), nullptr); // its ovcInit news the tower object
    counting = false;
    EXPECT_GT(allocations, 0);
}

TEST_F(TowerAllocWin32, KeysHudStepsAndSavingAllocateNothing) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(TowerBlock("Gate1", "  KOVICREW Capt-Ann_Lee-30-70-75\n  KOVICREW -Bob-45-80-90\n")));
    OBJHANDLE tower = Handle("Gate1");
    ASSERT_NO_FATAL_FAILURE(CountAllocationsOf("KoviBase.dll"));
    counting = true;
    allocations = 0;
    for (DWORD key : {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_S, OAPI_KEY_2})
        host().SendKey(tower, key, true);
    host().DrawHud(tower);
    for (int i = 0; i < 8; ++i)
        host().Step(0.1);
    std::string saved = host().ScenarioText(); // the host's own work is not counted, the module's is
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_NE(saved.find("KOVICREW Capt-Ann_Lee-30-70-75"), std::string::npos);
}

} // namespace
