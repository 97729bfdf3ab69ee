#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace aerovant {

// Single-value payloads (the simulated time, one-byte codes) travel by value;
// every record is shared read-only by all copies of its message.
template <typename T>
struct PayloadByValue : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};

template <typename T>
inline constexpr bool kPayloadByValue = PayloadByValue<T>::value;

// Process-wide id counter of one payload type. Atomic because pooled callbacks of
// several nodes may publish the same payload type at the same time.
template <typename T>
inline std::atomic<std::uint64_t> messageIdCounter{0};

template <typename T>
std::uint64_t nextMessageId() noexcept {
  return messageIdCounter<T>.fetch_add(1, std::memory_order_relaxed);
}

template <typename T, bool ByValue>
struct MessageImpl;

template <typename T>
struct MessageImpl<T, true> {
  std::uint64_t id{0};
  T payload{};

  const T& get() const noexcept { return payload; }
};

template <typename T>
struct MessageImpl<T, false> {
  std::uint64_t id{0};
  std::shared_ptr<const T> payload;

  const T& get() const noexcept { return *payload; }
};

// One message of a topic: an id counted per payload type and the payload.
// Constructing one from a value draws the next id; copies keep id and payload.
template <typename T>
struct Message : MessageImpl<T, kPayloadByValue<T>> {
  using Payload = T;

  explicit Message(T value) {
    this->id = nextMessageId<T>();
    if constexpr (kPayloadByValue<T>) {
      this->payload = std::move(value);
    } else {
      this->payload = std::make_shared<const T>(std::move(value));
    }
  }
};

}  // namespace aerovant
