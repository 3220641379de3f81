#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <new>

// glibc's own allocator entry points: the wrappers below forward to them,
// so that nothing is allocated twice and free needs no bookkeeping.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
}

namespace {

// Constant-initialised, so they are ready before any static constructor
// runs (and, for the thread's own, before a new thread's first malloc).
std::atomic<uint64_t> gAllocations{0};
thread_local uint64_t tAllocations = 0;

void countAllocation() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
}

}  // namespace

namespace benchsupport {

uint64_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

uint64_t threadAllocationCount() { return tAllocations; }

}  // namespace benchsupport

extern "C" void *malloc(size_t size) noexcept {
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) noexcept {
    countAllocation();
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size) noexcept {
    countAllocation();
    return __libc_realloc(pointer, size);
}

extern "C" void free(void *pointer) noexcept { __libc_free(pointer); }

// operator new goes to glibc directly, so that one new counts once.
void *operator new(std::size_t size) {
    countAllocation();
    void *pointer = __libc_malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void *operator new[](std::size_t size) { return ::operator new(size); }

void operator delete(void *pointer) noexcept { __libc_free(pointer); }
void operator delete[](void *pointer) noexcept { __libc_free(pointer); }
void operator delete(void *pointer, std::size_t) noexcept { __libc_free(pointer); }
void operator delete[](void *pointer, std::size_t) noexcept { __libc_free(pointer); }
