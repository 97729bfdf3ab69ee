#pragma once

// A value or an error text, for the reader's results. The toolchain's library has no
// std::expected in C++20; this keeps the same shape (has_value, value, error) so the
// two can be swapped later.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace aerovant::sim {

template <typename E>
struct Unexpected {
  E error;
};

inline Unexpected<std::string> unexpected(std::string text) { return {std::move(text)}; }

template <typename T, typename E = std::string>
class Expected {
 public:
  Expected() requires std::is_void_v<T> : state_(std::in_place_index<0>) {}
  template <typename U = T>
    requires(!std::is_void_v<U>)
  Expected(U value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  template <typename U = T>
    requires(!std::is_void_v<U>)
  const U& value() const {
    return std::get<0>(state_);
  }
  template <typename U = T>
    requires(!std::is_void_v<U>)
  const U& operator*() const {
    return std::get<0>(state_);
  }
  const E& error() const { return std::get<1>(state_); }

 private:
  struct Empty {};
  using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;
  std::variant<Stored, E> state_;
};

}  // namespace aerovant::sim
