#pragma once

// One telemetry channel: a ring of fixed capacity, allocated once, that a push appends to and
// a full ring overwrites from its oldest element.

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace aerovant::session {

// One channel: a fixed ring allocated once.
template <typename T>
struct TelemetryRing {
  std::vector<T> values;
  std::uint64_t capacity = 0;
  std::uint64_t size = 0;
  std::uint64_t head = 0;  // where the next push writes
  std::uint64_t tail = 0;  // the oldest element

  TelemetryRing() = default;
  TelemetryRing(std::uint64_t cap, bool prefill, const T& initial = T{})
      : values(cap, initial), capacity(cap), size(prefill ? cap : 0) {}

  void push(const T& value) {
    values[head] = value;
    head = (head + 1) % capacity;
    if (size < capacity) {
      ++size;
    } else {
      tail = (tail + 1) % capacity;
    }
  }

  // Element of a slot of a prefilled ring; a ring without storage has no slot.
  T& slot(std::uint64_t index) {
    if (capacity == 0) throw std::out_of_range("history channel has no storage");
    // Divisions only for slots that wrap: this runs for every stored field.
    if (index >= capacity) index %= capacity;
    index += tail;
    if (index >= capacity) index %= capacity;
    return values[index];
  }
  const T& slot(std::uint64_t index) const { return const_cast<TelemetryRing*>(this)->slot(index); }
};

}  // namespace aerovant::session
