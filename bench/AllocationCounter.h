#pragma once
// Include in exactly one file of a benchmark program: replaces the global operator new/delete so
// benchcount::allocations counts every heap allocation of the program, on any thread.
#include <atomic>
#include <cstdlib>
#include <new>

namespace benchcount {
inline std::atomic<long long> allocations{0};
}  // namespace benchcount

void* operator new(std::size_t size) {
    benchcount::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
