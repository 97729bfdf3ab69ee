#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace aerovant {

// Outcome of a file operation: a value, or the error text the caller logs and decides on.
// Expected failures (a missing file, a broken document) travel this way instead of as exceptions.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose

  static Result failure(std::string text) { return Result(std::in_place_index<1>, std::move(text)); }

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  const std::string& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  template <std::size_t I, class U>
  Result(std::in_place_index_t<I> tag, U&& u) : state_(tag, std::forward<U>(u)) {}

  std::variant<T, std::string> state_;
};

// Success without a value, or an error text.
template <>
class Result<void> {
 public:
  Result() = default;

  static Result failure(std::string text) {
    Result r;
    r.failed_ = true;
    r.error_ = std::move(text);
    return r;
  }

  bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  const std::string& error() const& {
    assert(!ok());
    return error_;
  }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace aerovant
