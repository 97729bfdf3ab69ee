#pragma once

// A text (or a record of texts) a window shows every frame, built from a value and built again
// only when the value changes: an idle frame allocates nothing.

#include <string>
#include <utility>

namespace aerovant::gui {

template <typename Value, typename Text = std::string>
class CachedText {
 public:
  // The text `build(value)` gives, built afresh only for a value other than the last one.
  template <typename Build>
  const Text& of(const Value& value, Build&& build) {
    if (!built_ || !(value_ == value)) {
      value_ = value;
      text_ = std::forward<Build>(build)(value);
      built_ = true;
    }
    return text_;
  }

 private:
  Value value_{};
  Text text_{};
  bool built_ = false;
};

}  // namespace aerovant::gui
