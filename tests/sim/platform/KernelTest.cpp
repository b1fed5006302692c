// Kernel stand-ins: process handles, memory queries and protection changes
// on memory of this process.
#include "TraceRecorder.h"

#include "sim/platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kPage = 4096;

// Gives each test an open handle on this process and three fresh shared pages. If an ASSERT in
// SetUp fails, the test body is skipped but TearDown still runs, so the members' starting values
// must tell it what was never acquired.
class Kernel : public ::testing::Test {
  protected:
    void SetUp() override {
        // The recorder's lists are static and outlive a test; reports left by an earlier one would
        // upset the exact counts expected below.
        trace::Forget();
        process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
        ASSERT_NE(process, nullptr);
        // A file of its own, so that the kernel joins the mapping with no neighbour.
        file = memfd_create("platform-test", MFD_CLOEXEC);
        ASSERT_GE(file, 0) << strerror(errno);
        // A new memfd has length zero, and touching a mapped page beyond the end of its file
        // raises SIGBUS.
        ASSERT_EQ(ftruncate(file, 3 * kPage), 0);
        void* memory = mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        ASSERT_NE(memory, MAP_FAILED);
        // Set only after the MAP_FAILED check, so TearDown never unmaps a failed mapping.
        pages = static_cast<uint8_t*>(memory);
    }
    void TearDown() override {
        if (pages) munmap(pages, 3 * kPage);
        if (file >= 0) close(file);
        CloseHandle(process);
    }

    // Returns a value, so it can only use EXPECT and the test goes on after a failed query. The
    // record starts zeroed to keep later comparisons from reading indeterminate fields.
    MEMORY_BASIC_INFORMATION Query(const void* address) {
        MEMORY_BASIC_INFORMATION info = {};
        EXPECT_EQ(VirtualQueryEx(process, address, &info, sizeof info), sizeof info);
        return info;
    }

    HANDLE process = nullptr;
    int file = -1;
    uint8_t* pages = nullptr; // three read-write pages of `file`
};

// What the hardware lets the kernel do with a page, without faulting here.
bool KernelCanRead(const void* address) {
    // write() copies the byte from the address inside the kernel, so an unreadable page makes the
    // call fail with EFAULT instead of killing the test with SIGSEGV. One byte fits into an empty
    // pipe and cannot block.
    int pipe_[2];
    if (pipe(pipe_) != 0) return false;
    bool ok = write(pipe_[1], address, 1) == 1;
    close(pipe_[0]);
    close(pipe_[1]);
    return ok;
}

// The reverse of KernelCanRead: read() has the kernel store a byte at the address. On success the
// byte there is overwritten with 'x', so don't probe memory whose contents matter.
bool KernelCanWrite(void* address) {
    int pipe_[2];
    if (pipe(pipe_) != 0) return false;
    const char byte = 'x';
    // The order matters: read() is tried only once the byte is in the pipe. On an empty pipe whose
    // write end is still open it would block for good.
    bool ok = write(pipe_[1], &byte, 1) == 1 && read(pipe_[0], address, 1) == 1;
    close(pipe_[0]);
    close(pipe_[1]);
    return ok;
}

TEST_F(Kernel, OnlyTheOwnProcessGivesAHandleAndCloseReleasesIt) {
    // The fixture already holds one handle, so counts are compared with this starting value and
    // not with zero.
    int open = sim::platform::OpenProcessHandleCount();
    HANDLE own = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, process) << "every open gives a handle of its own";
    EXPECT_EQ(sim::platform::OpenProcessHandleCount(), open + 1);
    // Another process id and id 0 are both refused, and neither refusal may change the handle
    // count.
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId() + 1), nullptr);
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
    EXPECT_EQ(sim::platform::OpenProcessHandleCount(), open + 1);

    EXPECT_TRUE(CloseHandle(own));
    EXPECT_EQ(sim::platform::OpenProcessHandleCount(), open);
    // Refused opens and a proper close leave no report; only the second close below adds one.
    EXPECT_TRUE(trace::BadHandles().empty());
    EXPECT_FALSE(CloseHandle(own)) << "closed twice";
    ASSERT_EQ(trace::BadHandles().size(), 1u);
    EXPECT_EQ(trace::BadHandles()[0].call, "CloseHandle");
    EXPECT_EQ(trace::BadHandles()[0].value, own);
}

TEST_F(Kernel, QueryRefusesBadHandlesAndShortRecords) {
    HANDLE closed = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    CloseHandle(closed);
    MEMORY_BASIC_INFORMATION info;
    // The first three rows have a bad handle, which is refused and reported. The last three have a
    // good handle but a short or null record, which is refused without a report.
    const struct {
        HANDLE process;
        MEMORY_BASIC_INFORMATION* info;
        SIZE_T length;
        bool reported;
    } cases[] = {
        {nullptr, &info, sizeof info, true},
        {closed, &info, sizeof info, true},
        {reinterpret_cast<HANDLE>(&info), &info, sizeof info, true},
        {process, &info, sizeof info - 1, false},
        {process, &info, 0, false},
        {process, nullptr, sizeof info, false},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the count below is that row's alone.
        trace::Forget();
        EXPECT_EQ(VirtualQueryEx(c.process, pages, c.info, c.length), 0u);
        EXPECT_EQ(trace::BadHandles().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(Kernel, QueryFillsExactly28Bytes) {
    uint8_t buffer[64];
    // The buffer is longer than the record and the call is told its full 64 bytes. Bytes 28 to 63
    // must keep the 0xEE marker, which shows that the length given is not taken as the length to
    // fill.
    memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(VirtualQueryEx(process, pages + 5, reinterpret_cast<MEMORY_BASIC_INFORMATION*>(buffer), sizeof buffer),
              28u);
    for (size_t i = 28; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
    MEMORY_BASIC_INFORMATION info;
    memcpy(&info, buffer, sizeof info);
    // The query was for pages + 5; the answer is rounded down to the start of that page.
    EXPECT_EQ(info.BaseAddress, pages);
    EXPECT_EQ(info.AllocationBase, pages);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(info.AllocationProtect, static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE));
    // All three pages share one protection here and so form one region of 3 * 4096 = 12288 bytes.
    EXPECT_EQ(info.RegionSize, 3 * kPage);
    EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_MAPPED));
}

TEST_F(Kernel, ProtectionChangesAreAppliedAndReported) {
    // The rows build on each other: each change starts from the protection the row before left on
    // the middle page, so their order counts.
    const struct {
        DWORD protection;
        SIZE_T region; // from the middle page: read-write runs on through the last page
        bool readable, writable, probe;
    } cases[] = {
        {PAGE_READONLY, kPage, true, false, true},     {PAGE_NOACCESS, kPage, false, false, true},
        {PAGE_EXECUTE_READ, kPage, true, false, true}, {PAGE_EXECUTE_READWRITE, kPage, true, true, true},
        {PAGE_EXECUTE, kPage, false, false, false}, // execute-only may read or not, by CPU
        {PAGE_READWRITE, 2 * kPage, true, true, true},
    };
    uint8_t* middle = pages + kPage;
    DWORD before = PAGE_READWRITE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protection);
        DWORD old = 0;
        // One byte at offset 100 is asked for, but protection works on whole pages, so the query
        // at offset 200 must see the change too.
        ASSERT_TRUE(VirtualProtectEx(process, middle + 100, 1, c.protection, &old));
        EXPECT_EQ(old, before);
        MEMORY_BASIC_INFORMATION info = Query(middle + 200);
        EXPECT_EQ(info.Protect, c.protection);
        // In the last row the page before is read-write as well, yet the base stays at the middle
        // page: a region is counted forwards from the page asked about, here 2 * 4096 = 8192
        // bytes.
        EXPECT_EQ(info.BaseAddress, middle);
        // Splitting the mapping into regions of different protection must not move its allocation
        // base.
        EXPECT_EQ(info.AllocationBase, pages);
        EXPECT_EQ(info.RegionSize, c.region);
        EXPECT_EQ(Query(pages).Protect, static_cast<DWORD>(PAGE_READWRITE)) << "the page before is untouched";
        EXPECT_EQ(Query(pages + 2 * kPage).Protect, static_cast<DWORD>(PAGE_READWRITE)) << "the page after too";
        if (c.probe) {
            EXPECT_EQ(KernelCanRead(middle), c.readable);
            EXPECT_EQ(KernelCanWrite(middle), c.writable);
        }
        before = c.protection;
    }
}

TEST_F(Kernel, ProtectionChangeRefusals) {
    ASSERT_EQ(munmap(pages + 2 * kPage, kPage), 0); // the last page becomes a hole
    HANDLE closed = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    CloseHandle(closed);
    DWORD old = 0;
    // Each row has one thing wrong. The span into a hole is 4097 bytes from the second page, so
    // only its last byte lies in the unmapped page. The last row would end at 0x100001000, beyond
    // 32 bits.
    const struct {
        const char* what;
        HANDLE process;
        uint8_t* address;
        SIZE_T size;
        DWORD protection;
        DWORD* old;
    } cases[] = {
        {"closed handle", closed, pages, 1, PAGE_READONLY, &old},
        {"unmapped page", process, pages + 2 * kPage, 1, PAGE_READONLY, &old},
        {"span into a hole", process, pages + kPage, kPage + 1, PAGE_READONLY, &old},
        {"write-copy", process, pages, 1, 0x80, &old},
        {"guard flag", process, pages, 1, PAGE_READONLY | 0x100, &old},
        {"not a protection", process, pages, 1, 0x03, &old},
        {"empty span", process, pages, 0, PAGE_READONLY, &old},
        {"no old protection", process, pages, 1, PAGE_READONLY, nullptr},
        {"past the address space", process, reinterpret_cast<uint8_t*>(0xFFFFF000), 0x2000, PAGE_READONLY, &old},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(VirtualProtectEx(c.process, c.address, c.size, c.protection, c.old)) << c.what;
        // A refusal must be whole: for the span into a hole, the mapped page at its start may not
        // be changed before the hole is noticed. Unchanged pages also keep the rows independent of
        // each other.
        EXPECT_EQ(Query(pages).Protect, static_cast<DWORD>(PAGE_READWRITE)) << c.what;
        EXPECT_EQ(Query(pages + kPage).Protect, static_cast<DWORD>(PAGE_READWRITE)) << c.what;
    }
    mmap(pages + 2 * kPage, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0); // for TearDown
}

TEST_F(Kernel, UnmappedMemoryIsReportedFree) {
    ASSERT_EQ(munmap(pages + kPage, kPage), 0);
    // The hole lies between two mapped pages, so the free region is exactly one page, and offset
    // 12 is rounded down to its start.
    MEMORY_BASIC_INFORMATION info = Query(pages + kPage + 12);
    EXPECT_EQ(info.BaseAddress, pages + kPage);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
    EXPECT_EQ(info.AllocationBase, nullptr);
    EXPECT_EQ(info.RegionSize, kPage) << "up to the next mapping";
    mmap(pages + kPage, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0); // for TearDown
}

TEST_F(Kernel, FlushInstructionCacheCountsEveryCall) {
    int before = sim::platform::FlushInstructionCacheCount();
    EXPECT_TRUE(FlushInstructionCache(process, pages, 1));
    // A call refused for its null handle still counts, hence before + 2, and it leaves the one
    // bad-handle report checked below.
    EXPECT_FALSE(FlushInstructionCache(nullptr, pages, 1));
    EXPECT_EQ(sim::platform::FlushInstructionCacheCount(), before + 2);
    EXPECT_EQ(trace::BadHandles().size(), 1u);
}

} // namespace
