#pragma once

// Counts every heap allocation of a benchmark program by replacing the global operator new.
// Include it in exactly one source file of the program.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace aerovant::bench {
inline std::atomic<std::uint64_t> allocations{0};
}  // namespace aerovant::bench

// GCC takes the replaced pair for a mismatch once it inlines them into library code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  aerovant::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
