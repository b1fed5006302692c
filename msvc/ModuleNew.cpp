// operator new and delete of a Microsoft-ABI module, on the C run-time's
// heap; part of the module start-up (ModuleStart.cpp).
#include <new>
#include <stdlib.h>

// The one std::nothrow of the module (no compiled C++ library holds it).
const std::nothrow_t std::nothrow{};

// Nothing is thrown in this build: an allocation that cannot be met ends
// the process, as an uncaught std::bad_alloc would; the nothrow forms give null.
void* operator new(size_t size) {
    void* block = malloc(size ? size : 1);
    if (!block) abort();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
