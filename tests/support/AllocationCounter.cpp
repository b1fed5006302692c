#include "AllocationCounter.h"

#include "sim/platform/HostCalls.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

volatile bool counting = false;
volatile int allocations = 0;

void Count() {
    // Outside a counted stretch, or in the host's own code, nothing counts.
    if (counting && sim::moduleCodeRunning) allocations = allocations + 1;
}

} // namespace

void CountAllocations(bool on) {
    if (on) allocations = 0;
    // The host marks its code while the count runs; the test program's own
    // code between host calls stands for module code.
    sim::markCodeSides = on;
    sim::moduleCodeRunning = on ? 1 : 0;
    counting = on;
}

int AllocationsCounted() { return allocations; }

namespace alloc_counter {
bool EnterHostCode() {
    bool was = sim::moduleCodeRunning != 0;
    sim::moduleCodeRunning = 0;
    return was;
}
void LeaveHostCode(bool was) { sim::moduleCodeRunning = was ? 1 : 0; }
} // namespace alloc_counter

#if defined(__SANITIZE_ADDRESS__)

// The sanitizer owns the allocator: it calls these hooks (weak in its
// runtime) on every allocation and release of the process.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) { Count(); }
extern "C" void __sanitizer_free_hook(const volatile void*) {}

#else

// The process's allocator: the C library's, reached by its own names, with
// the count in front. Every library's malloc and operator new call lands here,
// and every other allocating entry of the C library's allocator.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}
void* reallocarray(void* block, size_t count, size_t size) {
    Count();
    if (size != 0 && count > (size_t)-1 / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, count * size);
}
void free(void* block) { __libc_free(block); }
void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* valloc(size_t size) {
    Count();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) {
    Count();
    return __libc_pvalloc(size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
    Count();
    void* got = __libc_memalign(alignment, size);
    if (!got) return 12; // ENOMEM
    *block = got;
    return 0;
}
}

namespace {
void* NewBlock(std::size_t size) {
    void* block = malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
} // namespace

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

#endif
