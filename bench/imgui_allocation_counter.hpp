#pragma once

// Counts ImGui's own allocations with those of operator new (allocation_counter.hpp): ImGui's
// default allocator calls malloc, which the replaced operator new never sees. Include it in
// exactly one source file of the program, in place of allocation_counter.hpp.

#include <cstdlib>

#include <imgui.h>

#include "bench/allocation_counter.hpp"

namespace aerovant::bench {

inline void* countedImGuiAlloc(std::size_t size, void*) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

inline void countedImGuiFree(void* p, void*) { std::free(p); }

// Every ImGui context counts its allocations while this lives (both allocators use malloc and
// free, so memory may cross from one to the other).
class CountedImGuiAllocations {
 public:
  CountedImGuiAllocations() {
    ImGui::GetAllocatorFunctions(&previousAlloc_, &previousFree_, &previousData_);
    ImGui::SetAllocatorFunctions(&countedImGuiAlloc, &countedImGuiFree);
  }
  ~CountedImGuiAllocations() { ImGui::SetAllocatorFunctions(previousAlloc_, previousFree_, previousData_); }
  CountedImGuiAllocations(const CountedImGuiAllocations&) = delete;
  CountedImGuiAllocations& operator=(const CountedImGuiAllocations&) = delete;

 private:
  ImGuiMemAllocFunc previousAlloc_ = nullptr;
  ImGuiMemFreeFunc previousFree_ = nullptr;
  void* previousData_ = nullptr;
};

}  // namespace aerovant::bench
