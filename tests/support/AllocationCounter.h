// A count of heap allocations made anywhere in the process on behalf of
// module code. The test executable brings its own malloc, calloc, realloc,
// reallocarray, the aligned ones (memalign, aligned_alloc, posix_memalign,
// valloc, pvalloc), free and operator new (gate_count_allocations in
// tests/support/CMakeLists.txt), which every library of the process calls,
// the C library's own allocations inside fopen or fdopen among them; under the
// address sanitizer its allocation hooks count instead. An allocation counts
// unless the stand-in host's own code makes it (the host marks its code,
// sim/platform/HostCalls.h): the code of the test program, of the modules and of every
// library they call counts.
#pragma once

// Counting from a fresh zero (true) or not at all (false).
void CountAllocations(bool on);
int AllocationsCounted();

// Runs `work` as the host's own code: what it allocates is not counted. For
// the stand-in's test controls (a step, a landing) inside a counted stretch.
template <typename Work> void AsHostCode(Work work);

namespace alloc_counter {
bool EnterHostCode();
void LeaveHostCode(bool was);
} // namespace alloc_counter

template <typename Work> void AsHostCode(Work work) {
    bool was = alloc_counter::EnterHostCode();
    work();
    alloc_counter::LeaveHostCode(was);
}
