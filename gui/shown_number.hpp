#pragma once

// Numbers as the window prints them: a value that its format rounds to zero is shown as 0, never
// as "-0.00" (a negated zero height, a direction's 1e-9 residue).

#include <cstdio>

namespace aerovant::gui {

// `value`, or 0 when `format` (a printf format for one floating number) would print it as a
// negative zero.
template <typename T>
T shownNumber(T value, const char* format) {
  if (!(value <= T(0))) return value;  // positive, or not a number
  if (value == T(0)) return T(0);
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  // Only the digits of the number count: those after its sign, up to an exponent.
  const char* c = text;
  while (*c != '\0' && *c != '-') ++c;
  for (; *c != '\0' && *c != 'e' && *c != 'E'; ++c) {
    if (*c >= '1' && *c <= '9') return value;
  }
  return T(0);
}

}  // namespace aerovant::gui
