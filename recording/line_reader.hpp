#pragma once

// The shape of a recording line parser: one data line in, values written into the
// replay data, success or an error text out. A parser may also throw a std::exception,
// which the reader turns into the line's error.

#include <cstdint>
#include <string>
#include <string_view>

#include "recording/expected.hpp"
#include "telemetry/replay_data.hpp"

namespace aerovant::sim {

using LineResult = Expected<void, std::string>;

// (line without its line end, data to fill, stamp µs, line number, history slot)
using LineReader = LineResult (*)(std::string_view line, session::ReplayData& data, std::int64_t stamp,
                                  std::int32_t lineNumber, std::uint64_t slot);

inline LineResult noOpLineReader(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t) {
  return {};
}
// Accepts every line and stores nothing (trajectory targets are not replayed).
inline constexpr LineReader kNoOpLineReader = &noOpLineReader;

}  // namespace aerovant::sim
