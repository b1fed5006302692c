#include "AllocationCounter.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

bool counting = false;
int allocations = 0;

void Count() {
    if (counting) ++allocations;
}

} // namespace

void CountAllocations(bool on) {
    counting = on;
    if (on) allocations = 0;
}

int AllocationsCounted() { return allocations; }

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
char* __real_strdup(const char* text);

void* __wrap_malloc(size_t size) {
    Count();
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    Count();
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
    Count();
    return __real_realloc(block, size);
}
char* __wrap_strdup(const char* text) {
    Count();
    return __real_strdup(text);
}

// operator new and new[] (plain and nothrow), by their i386 names.
void* __real__Znwj(size_t size);
void* __real__Znaj(size_t size);
void* __real__ZnwjRKSt9nothrow_t(size_t size, const std::nothrow_t& tag);
void* __real__ZnajRKSt9nothrow_t(size_t size, const std::nothrow_t& tag);
void* __wrap__Znwj(size_t size) {
    Count();
    return __real__Znwj(size);
}
void* __wrap__Znaj(size_t size) {
    Count();
    return __real__Znaj(size);
}
void* __wrap__ZnwjRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
    Count();
    return __real__ZnwjRKSt9nothrow_t(size, tag);
}
void* __wrap__ZnajRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
    Count();
    return __real__ZnajRKSt9nothrow_t(size, tag);
}
}
