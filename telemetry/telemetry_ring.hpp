#pragma once

// One telemetry channel: a ring of fixed capacity, allocated once, that a push appends to and
// a full ring overwrites from its oldest element.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace aerovant::session {

template <typename T>
struct TelemetryRing {
  std::vector<T> values;
  std::uint64_t capacity = 0;
  std::uint64_t size = 0;
  std::uint64_t head = 0;  // where the next push writes
  std::uint64_t tail = 0;  // the oldest element

  TelemetryRing() = default;
  // A prefilled ring counts every element as stored from the start.
  TelemetryRing(std::uint64_t cap, bool prefill, const T& initial = T{})
      : values(cap, initial), capacity(cap), size(prefill ? cap : 0) {}

  // A ring without storage has nowhere to put the value and keeps nothing.
  void push(const T& value) {
    if (capacity == 0) return;
    values[head] = value;
    head = (head + 1) % capacity;
    if (size < capacity) {
      ++size;
    } else {
      tail = (tail + 1) % capacity;
    }
  }

  // Logical element i, 0 being the oldest; the caller keeps i below size.
  const T& at(std::uint64_t i) const { return values[(tail + i) % capacity]; }

  // The stored elements, oldest first, as the run up to the end of the buffer and the run
  // that continues from its start (empty unless the ring has wrapped).
  std::pair<std::span<const T>, std::span<const T>> runs() const {
    const std::uint64_t first = size < capacity - tail ? size : capacity - tail;
    return {std::span<const T>(values.data() + tail, first), std::span<const T>(values.data(), size - first)};
  }

  // Element of a slot of a prefilled ring, written directly by the state reader and the
  // replay loader. A ring without storage has no slot.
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
