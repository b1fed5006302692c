// A count of heap allocations made by code linked into a test executable.
// The executable is linked with the allocation entry points wrapped
// (gate_count_allocations in tests/support/CMakeLists.txt): every malloc,
// calloc, realloc, strdup and operator new called from code linked into it
// passes through the counter. The host's own allocations happen in its shared
// library and are not counted.
#pragma once

// Counting from a fresh zero (true) or not at all (false).
void CountAllocations(bool on);
int AllocationsCounted();
