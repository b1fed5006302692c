// The host's dock-status code at 0x004217E0: the page it lives in, the
// host's answer, and a plug-in's trampoline redirecting it.
#include "TraceRecorder.h"

#include "sim/platform/Platform.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using sim::platform::CallDockStatusCode;
using sim::platform::HostCodeBytes;

// The address lies 0x7E0 bytes into the page at 0x00421000, the first of the two pages the tests
// look at (0x00421000 to 0x00422FFF).
constexpr uint32_t kDockStatus = 0x004217E0;
// Serves both as the content expected after mapping or a reset and as a second, different patch
// once the trampoline has been written. It has the trampoline's length, so either one overwrites
// the other completely.
constexpr uint8_t kHostCode[10] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};

// The host's dock record as its code reads it: the mate's handle at 0x48.
struct DockRecord {
    uint8_t before[0x48];
    OBJHANDLE mate;
};
static_assert(offsetof(DockRecord, mate) == 0x48, "mate handle at byte 0x48");

void* At(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

#if defined(_WIN32)
// A section of the executable's image: the allocation is the whole image,
// .text (read and execute as well) follows it in one region, and an image
// page opened for writing is copy-on-write until written.
void* const kAllocation = At(0x00420000);
constexpr DWORD kType = MEM_IMAGE;
// Both protections count because the answer changes with the first write: an opened image page is
// copy-on-write before it and plain read-write after it.
bool Writable(DWORD protection) { return protection == PAGE_EXECUTE_WRITECOPY || protection == PAGE_EXECUTE_READWRITE; }
// Only a lower bound holds here, since the region runs on into the section that follows with the
// same protection.
void ExpectCodePageRegion(SIZE_T size, SIZE_T codePageSize) { EXPECT_GE(size, codePageSize); }
#else
// Two pages mapped on their own.
void* const kAllocation = At(0x00421000);
constexpr DWORD kType = MEM_PRIVATE;
bool Writable(DWORD protection) { return protection == PAGE_EXECUTE_READWRITE; }
void ExpectCodePageRegion(SIZE_T size, SIZE_T codePageSize) { EXPECT_EQ(size, codePageSize); }
#endif
// The value is only an identity to compare: the hook stores the pointer without following it, so
// no VESSEL has to exist there.
const VESSEL* FakeVessel(uintptr_t value) { return reinterpret_cast<const VESSEL*>(value); }

// The code page belongs to the whole process, so each test resets it before and after itself and
// no patch reaches the next test.
class CodePage : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim::platform::MapHostCodePage(&error)) << error;
        sim::platform::ResetHostCode();
        process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
        ASSERT_NE(process, nullptr);
        // Comes last, so that nothing recorded during the mapping and the reset is counted in the
        // tests' exact event counts.
        trace::Forget();
    }
    void TearDown() override {
        CloseHandle(process);
        sim::platform::ResetHostCode();
    }

    MEMORY_BASIC_INFORMATION Query(uint32_t address) {
        // Zeroed first, so that a failed query hands back zeros and not stack garbage. On success
        // BaseAddress is rounded down to the page: asking for 0x00421FF0 gives 0x00421000.
        MEMORY_BASIC_INFORMATION info = {};
        EXPECT_EQ(VirtualQueryEx(process, At(address), &info, sizeof info), sizeof info);
        return info;
    }

    // Writes code the way a plug-in does: open the page, copy, close it again.
    void Patch(uint32_t address, const uint8_t* bytes, size_t length) {
        // The first call saves the old protection for the second to restore; the second needs
        // somewhere to put its own result, as VirtualProtectEx fails without one. A failed ASSERT
        // leaves only this helper, and the calling test runs on.
        DWORD old = 0, ignored = 0;
        ASSERT_TRUE(VirtualProtectEx(process, At(address), length, PAGE_EXECUTE_READWRITE, &old));
        memcpy(At(address), bytes, length);
        ASSERT_TRUE(VirtualProtectEx(process, At(address), length, old, &ignored));
        sim::platform::ModuleCallEnded(); // where the Windows host looks for writes
    }

    HANDLE process = nullptr;
};

TEST_F(CodePage, HoldsTheHostCodeInAReadAndExecutePage) {
    std::string error;
    EXPECT_TRUE(sim::platform::MapHostCodePage(&error)) << "mapping again is a no-op";
    EXPECT_EQ(memcmp(HostCodeBytes(kDockStatus), kHostCode, sizeof kHostCode), 0);
    // The filler is checked at the first byte, right behind the ten code bytes (0x004217EA) and at
    // the last byte. One byte further out on either side HostCodeBytes must answer null.
    EXPECT_EQ(*HostCodeBytes(0x00421000), 0xCC);
    EXPECT_EQ(*HostCodeBytes(kDockStatus + 10), 0xCC);
    EXPECT_EQ(*HostCodeBytes(0x00422FFF), 0xCC);
    EXPECT_EQ(HostCodeBytes(0x00420FFF), nullptr);
    EXPECT_EQ(HostCodeBytes(0x00423000), nullptr);

    MEMORY_BASIC_INFORMATION info = Query(kDockStatus);
    EXPECT_EQ(info.BaseAddress, At(0x00421000));
    EXPECT_EQ(info.AllocationBase, kAllocation);
    ExpectCodePageRegion(info.RegionSize, 0x2000u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(info.Type, kType);
}

TEST_F(CodePage, UnpatchedQueryAnswersTheHandleAtOffset0x48) {
    // An ordinary handle, null and all bits set must each come back unchanged; null is an answer
    // here, not a failure.
    const OBJHANDLE mates[] = {reinterpret_cast<OBJHANDLE>(0x1234ABCD), nullptr,
                               reinterpret_cast<OBJHANDLE>(0xFFFFFFFF)};
    for (OBJHANDLE mate : mates) {
        DockRecord dock;
        // The filler makes a read at a wrong offset visible: it would return 0x5A bytes, which
        // none of the three handles contains.
        memset(&dock, 0x5A, sizeof dock);
        dock.mate = mate;
        EXPECT_EQ(CallDockStatusCode(kDockStatus, FakeVessel(0x1000), &dock), mate);
    }
}

// The hook is a plain function without a context argument, so it leaves what it saw in this
// global. A test clears it before counting calls.
struct HookSeen {
    const VESSEL* vessel;
    DOCKHANDLE dock;
    int calls;
} hookSeen;

// A plug-in hook: two stack arguments, the callee removes both; entered with
// the stack one word off the compiler's alignment.
OBJHANDLE __attribute__((stdcall, force_align_arg_pointer))
RedirectedDockStatus(const VESSEL* vessel, DOCKHANDLE dock) {
    hookSeen.vessel = vessel;
    hookSeen.dock = dock;
    ++hookSeen.calls;
    // The result depends on the dock argument and differs from any mate stored in the record, so a
    // wrong argument or an answer from the host's code shows up.
    return reinterpret_cast<OBJHANDLE>(reinterpret_cast<uintptr_t>(dock) + 1);
}

// The jump reads its target from this cell on every call, so the cell has to outlive the
// trampoline; a local variable would not do.
uint32_t hookCell;

// pop eax; push ecx; push eax; jmp [hookCell]; nop
void MakeTrampoline(uint8_t out[10]) {
    // Function and cell must both have addresses that fit in 32 bits, because the casts drop
    // anything above.
    hookCell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RedirectedDockStatus));
    uint32_t cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&hookCell));
    // The return address is lifted, ECX is slipped in beneath it as the first stack argument, and
    // the address goes back on top. The hook thus finds the vessel first and the dock second, and
    // returns straight to the original caller. The cell's address is stored low byte first:
    // 0x00ABCDEF becomes EF CD AB 00.
    const uint8_t code[10] = {0x58,
                              0x51,
                              0x50,
                              0xFF,
                              0x25,
                              static_cast<uint8_t>(cell),
                              static_cast<uint8_t>(cell >> 8),
                              static_cast<uint8_t>(cell >> 16),
                              static_cast<uint8_t>(cell >> 24),
                              0x90};
    memcpy(out, code, sizeof code);
}

std::string WrittenEvent(const uint8_t c[10]) {
    // The text takes 62 characters and the terminator: 33 up to the first byte, then ten pairs of
    // digits with nine spaces.
    char text[80];
    snprintf(text, sizeof text, "host code at 0x004217E0 written: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X",
             c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
    return text;
}

TEST_F(CodePage, TrampolineRedirectsQueriesToTheHook) {
    uint8_t trampoline[10];
    MakeTrampoline(trampoline);
    Patch(kDockStatus, trampoline, sizeof trampoline);
    ASSERT_EQ(memcmp(HostCodeBytes(kDockStatus), trampoline, sizeof trampoline), 0);
    EXPECT_EQ(Query(kDockStatus).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ)) << "protection given back";
    ASSERT_EQ(trace::Events().size(), 1u);
    EXPECT_EQ(trace::Events()[0], WrittenEvent(trampoline));

    hookSeen = {};
    DockRecord dock = {};
    // Vessel and dock change on every pass, so a value left from the previous call is noticed.
    // Pass 5 expects vessel 0x7005 and the answer &dock + 6. The shifted handles are never read
    // through.
    for (uintptr_t i = 0; i < 1000; ++i) { // an unbalanced stack would not survive this
        DOCKHANDLE handle = reinterpret_cast<uint8_t*>(&dock) + i;
        ASSERT_EQ(CallDockStatusCode(kDockStatus, FakeVessel(0x7000 + i), handle),
                  reinterpret_cast<OBJHANDLE>(reinterpret_cast<uintptr_t>(handle) + 1));
        ASSERT_EQ(hookSeen.vessel, FakeVessel(0x7000 + i));
        ASSERT_EQ(hookSeen.dock, handle);
    }
    EXPECT_EQ(hookSeen.calls, 1000);

    // After the reset the answer comes from the record again, and the unchanged call count proves
    // that the hook was bypassed.
    sim::platform::ResetHostCode();
    dock.mate = reinterpret_cast<OBJHANDLE>(0x4242);
    EXPECT_EQ(CallDockStatusCode(kDockStatus, FakeVessel(0x7000), &dock), dock.mate);
    EXPECT_EQ(hookSeen.calls, 1000);
}

#if defined(_WIN32)
TEST_F(CodePage, WritesAreTracedOnceWhenTheModuleCallEnds) {
    uint8_t trampoline[10];
    MakeTrampoline(trampoline);
    // The steps of Patch are written out because Patch ends with ModuleCallEnded, and the trace
    // has to be examined before that call.
    DWORD old = 0, ignored = 0;
    ASSERT_TRUE(VirtualProtectEx(process, At(kDockStatus), 10, PAGE_EXECUTE_READWRITE, &old));
    memcpy(At(kDockStatus), trampoline, sizeof trampoline);
    ASSERT_TRUE(VirtualProtectEx(process, At(kDockStatus), 10, old, &ignored));
    EXPECT_TRUE(trace::Events().empty()) << "the real kernel reports nothing";
    sim::platform::ModuleCallEnded();
    ASSERT_EQ(trace::Events().size(), 1u);
    EXPECT_EQ(trace::Events()[0], WrittenEvent(trampoline));
    sim::platform::ModuleCallEnded();
    EXPECT_EQ(trace::Events().size(), 1u) << "same bytes: no second report";

    // Putting the host's own bytes back is reported too: a write is measured against the last
    // reported bytes, not against the original code.
    Patch(kDockStatus, kHostCode, sizeof kHostCode);
    ASSERT_EQ(trace::Events().size(), 2u);
    EXPECT_EQ(trace::Events()[1], WrittenEvent(kHostCode));
}
#else
TEST_F(CodePage, WritesAreTracedOnceWhenFlushedOrClosed) {
    uint8_t trampoline[10];
    MakeTrampoline(trampoline);
    // The counter is a running total, so only its increase is compared.
    int flushes = sim::platform::FlushInstructionCacheCount();
    DWORD old = 0, ignored = 0;
    ASSERT_TRUE(VirtualProtectEx(process, At(kDockStatus), 10, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_TRUE(trace::Events().empty()) << "opening the page is no write";
    memcpy(At(kDockStatus), trampoline, sizeof trampoline);
    EXPECT_TRUE(FlushInstructionCache(process, At(kDockStatus), 10));
    EXPECT_EQ(sim::platform::FlushInstructionCacheCount(), flushes + 1);
    ASSERT_EQ(trace::Events().size(), 1u);
    EXPECT_EQ(trace::Events()[0], WrittenEvent(trampoline));

    ASSERT_TRUE(VirtualProtectEx(process, At(kDockStatus), 10, old, &ignored));
    EXPECT_EQ(trace::Events().size(), 1u) << "same bytes: no second report";

    // The test does not flush after this write, so the report has to come without one.
    Patch(kDockStatus, kHostCode, sizeof kHostCode);
    ASSERT_EQ(trace::Events().size(), 2u);
    EXPECT_EQ(trace::Events()[1], WrittenEvent(kHostCode));
}
#endif

TEST_F(CodePage, SpanAcrossThePageBoundaryOpensBothPages) {
    DWORD old = 0, ignored = 0;
    // Four bytes fall in each page (0x00421FFC + 8 = 0x00422004). Protection applies to whole
    // pages, so both open, and with equal protection they still form one region of 0x2000 bytes.
    ASSERT_TRUE(VirtualProtectEx(process, At(0x00421FFC), 8, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_TRUE(Writable(Query(0x00421000).Protect));
    EXPECT_EQ(Query(0x00421000).RegionSize, 0x2000u);
    EXPECT_TRUE(Writable(Query(0x00422000).Protect));
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(At(0x00421FFC), bytes, sizeof bytes);
    ASSERT_TRUE(VirtualProtectEx(process, At(0x00421FFC), 8, old, &ignored));
    // Here the call returns the protection it replaced, which shows that the page was still open
    // until now.
    EXPECT_TRUE(Writable(ignored));
    EXPECT_EQ(Query(0x00421000).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(Query(0x00422000).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(memcmp(HostCodeBytes(0x00421FFC), bytes, sizeof bytes), 0);
}

TEST_F(CodePage, SpanEndingAtThePageEndOpensOnlyThatPage) {
    DWORD old = 0, ignored = 0;
    // The span's end, 0x00421FF0 + 16 = 0x00422000, is exclusive. One byte more would open the
    // second page as well.
    ASSERT_TRUE(VirtualProtectEx(process, At(0x00421FF0), 16, PAGE_EXECUTE_READWRITE, &old));
    MEMORY_BASIC_INFORMATION first = Query(0x00421FF0);
    EXPECT_TRUE(Writable(first.Protect));
    EXPECT_EQ(first.BaseAddress, At(0x00421000));
    EXPECT_EQ(first.RegionSize, 0x1000u);
    MEMORY_BASIC_INFORMATION second = Query(0x00422000);
    EXPECT_EQ(second.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(second.AllocationBase, kAllocation) << "one allocation, split by protection";
    ASSERT_TRUE(VirtualProtectEx(process, At(0x00421FF0), 16, old, &ignored));
}

TEST_F(CodePage, ResetGivesBackHostCodeAndProtection) {
    DWORD old = 0;
    // Takes away execute permission and overwrites both pages, and nothing is restored by hand, so
    // the checks below depend on ResetHostCode alone.
    ASSERT_TRUE(VirtualProtectEx(process, At(0x00421000), 0x2000, PAGE_READWRITE, &old));
    memset(At(0x00421000), 0x90, 0x2000);
    sim::platform::ResetHostCode();
    EXPECT_EQ(memcmp(HostCodeBytes(kDockStatus), kHostCode, sizeof kHostCode), 0);
    EXPECT_EQ(*HostCodeBytes(0x00421000), 0xCC);
    MEMORY_BASIC_INFORMATION info = Query(0x00421000);
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    // A region of two pages also shows that the second page has its protection back, since
    // differing protections would split it.
    ExpectCodePageRegion(info.RegionSize, 0x2000u);
}

} // namespace
