// The code patch at 0x004217E0: applied by the plug-in only over the host's
// own bytes, removed only over its own trampoline, and PatchHostCode's page
// handling (spans across a page boundary, pages that cannot be made writable).
#include "HostFixture.h"
#include "boarding/DockStatusInterception.h"
#include "sim/display/Displays.h"
#include "sim/platform/Platform.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include <array>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how a ten-byte patch gets into the host's code and out again, both through the plug-in's
// load and unload and through direct calls to PatchHostCode. The tests start a host with a chosen
// plug-in list, cause a write or a refusal, then read back the bytes, the page protection and the
// number of open kernel handles. The handle baseline is taken once the host runs, so StartWith
// must come before a test asks for the handles left. A second fixture adds a page whose neighbour
// cannot be made writable, for spans that reach or cross its edge.
const Bytes kHostCode = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};
// Same length as the host's code but different from both it and the trampoline, so a plug-in that
// wrote here in either direction would show.
const Bytes kForeignCode = {0xE9, 0x11, 0x22, 0x33, 0x44, 0x90, 0x90, 0x90, 0x90, 0x90};

// Returns a copy, so later writes do not change it. An address without host code gives an empty
// vector, which fails the comparison instead of reading through null.
Bytes CodeAt(uint32_t address, size_t length = 10) {
    const uint8_t* code = sim::platform::HostCodeBytes(address);
    return code ? Bytes(code, code + length) : Bytes();
}

// The record is zeroed first: if the query fails, Protect stays 0 and cannot match
// PAGE_EXECUTE_READ. The handle is closed again so that this probe does not disturb HandlesLeft.
DWORD ProtectionAt(uintptr_t address) {
    HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    MEMORY_BASIC_INFORMATION info;
    memset(&info, 0, sizeof info);
    VirtualQueryEx(self, reinterpret_cast<LPCVOID>(address), &info, sizeof info);
    CloseHandle(self);
    return info.Protect;
}

void* At(uintptr_t address) { return reinterpret_cast<void*>(address); }

class PatchTest : public HostFixture {
  protected:
    // pluginsGiven is set for an empty list too; tests that pass {} rely on finding the host's own
    // bytes still in place. The baseline follows StartHost, so handles opened during startup are
    // not counted as left over.
    void StartWith(std::vector<std::string> plugins) {
        sim::HostOptions options;
        options.pluginsGiven = true;
        options.plugins = std::move(plugins);
        StartHost(options);
        handlesAtStart = sim::platform::OpenProcessHandleCount();
    }
    // Kernel handles still open that were not open when the host started.
    int HandlesLeft() const { return sim::platform::OpenProcessHandleCount() - handlesAtStart; }
    int handlesAtStart = 0;
};

TEST_F(PatchTest, PluginPatchesTheHostCodeAndWritesItBackAtUnload) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    ASSERT_EQ(CodeAt(sim::Host::kDockStatusAddress), kHostCode);
    int flushesBefore = sim::platform::FlushInstructionCacheCount();
    std::string error;
    ASSERT_TRUE(host().LoadPlugin("PaxGate", &error)) << error;

    Bytes patched = CodeAt(sim::Host::kDockStatusAddress);
    ASSERT_EQ(patched.size(), 10u);
    // Only bytes 0 to 4 and byte 9 are fixed. Bytes 5 to 8 hold the cell's address, which can
    // differ between runs, so it is copied out with memcpy and only checked for not being zero.
    EXPECT_EQ(Bytes(patched.begin(), patched.begin() + 5), (Bytes{0x58, 0x51, 0x50, 0xFF, 0x25}));
    EXPECT_EQ(patched[9], 0x90);
    uint32_t cell = 0;
    memcpy(&cell, &patched[5], 4);
    EXPECT_NE(cell, 0u) << "the trampoline jumps through the plug-in's hook cell";
    EXPECT_EQ(ProtectionAt(sim::Host::kDockStatusAddress), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(HandlesLeft(), 0) << "process handle closed";
    if (flushesBefore >= 0) { // counted on Linux only
        EXPECT_GT(sim::platform::FlushInstructionCacheCount(), flushesBefore);
    }

    host().UnloadPlugin("PaxGate");
    EXPECT_EQ(CodeAt(sim::Host::kDockStatusAddress), kHostCode);
    EXPECT_EQ(ProtectionAt(sim::Host::kDockStatusAddress), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(HandlesLeft(), 0);
}

TEST_F(PatchTest, PluginExportsItsEntryPointsAndUnregistersItsModeAtUnload) {
    ASSERT_NO_FATAL_FAILURE(StartWith({"PaxGate"}));
    {
        LoadedModule module(Path("modules/plugin/PaxGate.dll"));
        ASSERT_TRUE(module.Loaded()) << "the host has loaded the plug-in";
        auto version = reinterpret_cast<MODULE_VERSION>(module.Export("GetModuleVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version(), 20060425);
        EXPECT_NE(module.Export("InitModule"), nullptr);
        EXPECT_NE(module.Export("ExitModule"), nullptr);
    }
    // Shows that the mode was registered, without which the null result after the unload would
    // prove nothing.
    ASSERT_NE(sim::FindMode("PAX"), nullptr);
    host().UnloadPlugin("PaxGate");
    EXPECT_EQ(sim::FindMode("PAX"), nullptr);
}

TEST_F(PatchTest, OtherBytesAtTheAddressAreNeitherPatchedNorRestored) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    ASSERT_NE(PatchHostCode(At(sim::Host::kDockStatusAddress), kForeignCode.data(), 10), 0);
    std::string error;
    ASSERT_TRUE(host().LoadPlugin("PaxGate", &error)) << error;
    EXPECT_EQ(CodeAt(sim::Host::kDockStatusAddress), kForeignCode);
    host().UnloadPlugin("PaxGate");
    EXPECT_EQ(CodeAt(sim::Host::kDockStatusAddress), kForeignCode);
}

TEST_F(PatchTest, UnloadLeavesBytesThatSomethingElseWroteOverTheTrampoline) {
    ASSERT_NO_FATAL_FAILURE(StartWith({"PaxGate"}));
    // The trampoline has to be in place before it is overwritten; otherwise the unload would have
    // nothing to leave alone.
    ASSERT_NE(CodeAt(sim::Host::kDockStatusAddress), kHostCode);
    ASSERT_NE(PatchHostCode(At(sim::Host::kDockStatusAddress), kForeignCode.data(), 10), 0);
    host().UnloadPlugin("PaxGate");
    EXPECT_EQ(CodeAt(sim::Host::kDockStatusAddress), kForeignCode);
}

TEST_F(PatchTest, SpanAcrossThePageBoundaryIsWrittenAndBothPagesRestored) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const uintptr_t boundary = sim::platform::kCodePageBase + kPageSize;
    // Four of the ten bytes fall on the first page and six on the next.
    const uintptr_t start = boundary - 4;
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Not being 0 is no proof of a write, since refusals return -2 and -3; the byte comparison
    // that follows gives it.
    EXPECT_NE(PatchHostCode(At(start), bytes.data(), 10), 0);
    EXPECT_EQ(CodeAt(static_cast<uint32_t>(start)), bytes);
    EXPECT_EQ(ProtectionAt(boundary - 1), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(ProtectionAt(boundary), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(HandlesLeft(), 0);
}

// A page of its own with nothing mapped after it: a span inside it must not
// touch the following page, a span into the following page is refused.
class LonePage : public PatchTest {
  protected:
#if defined(_WIN32)
    // The following page is reserved, never committed.
    void SetUp() override {
        void* pages = VirtualAlloc(nullptr, 2 * kPageSize, MEM_RESERVE, PAGE_NOACCESS);
        ASSERT_NE(pages, nullptr);
        // Only the first page is committed. The second stays reserved, so no other allocation can
        // land there and turn it into a page that can be made writable.
        ASSERT_NE(VirtualAlloc(pages, kPageSize, MEM_COMMIT, PAGE_EXECUTE_READ), nullptr);
        page = static_cast<uint8_t*>(pages);
    }
    void TearDown() override {
        if (page) VirtualFree(page, 0, MEM_RELEASE);
        PatchTest::TearDown();
    }
#else
    void SetUp() override {
        // Two pages are mapped and the second given back, because mapping a single page would say
        // nothing about what lies behind it.
        void* pages = mmap(nullptr, 2 * kPageSize, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        ASSERT_EQ(munmap(static_cast<uint8_t*>(pages) + kPageSize, kPageSize), 0);
        page = static_cast<uint8_t*>(pages);
    }
    void TearDown() override {
        if (page) munmap(page, kPageSize);
        PatchTest::TearDown();
    }
#endif
    uint8_t* page = nullptr;
};

TEST_F(LonePage, SpanThatStaysInOnePageTouchesOnlyThatPage) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The span's last byte is the page's last byte, so an end address taken one too far would
    // already reach the unmapped neighbour.
    EXPECT_NE(PatchHostCode(page + kPageSize - 10, bytes.data(), 10), 0);
    EXPECT_EQ(Bytes(page + kPageSize - 10, page + kPageSize), bytes);
    EXPECT_EQ(ProtectionAt(reinterpret_cast<uintptr_t>(page)), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

TEST_F(LonePage, SpanIntoAPageThatCannotBeMadeWritableWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(PatchHostCode(page + kPageSize - 4, bytes.data(), 10), -3);
    // A fresh page reads as zeros, so four zeros show that not even the part of the span on the
    // writable page was written.
    EXPECT_EQ(Bytes(page + kPageSize - 4, page + kPageSize), Bytes(4, 0));
    EXPECT_EQ(ProtectionAt(reinterpret_cast<uintptr_t>(page)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(HandlesLeft(), 0);
}

TEST_F(LonePage, DestinationThatCannotBeMadeWritableWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Here the page holding the first byte is the one that fails, which gives -2; a failure on the
    // following page gives -3.
    EXPECT_EQ(PatchHostCode(page + kPageSize, bytes.data(), 10), -2);
    EXPECT_EQ(HandlesLeft(), 0);
}

#if !defined(_WIN32) // failing protection calls are a feature of the Linux kernel stand-ins
// PatchHostCode gives the result of the last protection it restores: 0 when
// that failed, though the bytes are written.
TEST_F(PatchTest, ResultIsThatOfTheLastRestoredProtection) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const uintptr_t boundary = sim::platform::kCodePageBase + kPageSize;
    // On one page, call 1 opens it and call 2 restores it. Across two pages, calls 1 and 2 open
    // them, 3 restores the first and 4 the second, so a failure of call 3 is hidden by the success
    // of call 4.
    const struct {
        const char* what;
        uintptr_t at;
        int failingCall; // of VirtualProtectEx, from 1
        bool zero;
    } cases[] = {
        {"one page, its restore fails", boundary - 100, 2, true},
        {"two pages, the first page's restore fails", boundary - 4, 3, false},
        {"two pages, the following page's restore fails", boundary - 4, 4, true},
    };
    uint8_t fill = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own value: the last two share an address, and equal bytes would let
        // the third pass on what the second left there.
        const Bytes bytes(10, fill++);
        sim::platform::FailProtectionCall(c.failingCall);
        const int result = PatchHostCode(At(c.at), bytes.data(), 10);
        sim::platform::FailProtectionCall(0);
        EXPECT_EQ(result == 0, c.zero) << result;
        EXPECT_EQ(CodeAt(static_cast<uint32_t>(c.at)), bytes);
        EXPECT_EQ(HandlesLeft(), 0);
    }
}
#endif

} // namespace
