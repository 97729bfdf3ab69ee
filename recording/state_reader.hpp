#pragma once

// Reads a run's recording files back into replay data: the telemetry files resampled
// onto the replay's time grid (sample and hold of the last line its parser accepted), the
// event files line by line. Memory does not grow with the file: besides the held lines,
// resampling keeps at most a few dozen lines of one catch-up, so that lines an accepted later
// line overwrites need not be parsed.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/topic_key.hpp"
#include "recording/expected.hpp"
#include "recording/line_reader.hpp"
#include "telemetry/replay_data.hpp"

namespace aerovant::sim {

struct ParseContext {
  LineReader parser;
  session::ReplayData& data;
  const std::int64_t& lineNumber;  // running line number of the file
  TopicKey key;
};

// Where a resampled file's own data ends.
struct RecordingEnd {
  std::optional<std::int64_t> lastStampUs;  // of the newest line its parser accepted; none without one
  bool readFailed = false;                  // reading stopped at an error of the file, not at its end
};

class StateReader {
 public:
  // Longer lines are skipped without being kept in memory; recorded lines are a few hundred bytes.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // Reads one recording file. Returns the number of lines after the header (raw), or in
  // resampled reading the number of slots the file's data covers: 0 when its parser accepted no
  // line, all of them when its lines reach the last slot; a held line covers the slots up to one
  // interval of the file (the gap before that line) past its stamp, as it would in the middle of
  // the file. Fails with "Failed to open file", "Empty file", "Unreadable file" (the header could
  // not be read), "Unspecified parser", "Cancelled" (once `stop` is requested; checked every
  // block of the file and every few thousand slots), and in resampled reading "Invalid rate"
  // (rate ≤ 0 or not finite) or "Slot count exceeds history capacity". A bad line never fails
  // the file: a slot holds the last line its parser accepted.
  // Resampled slot i is read at i × 10⁶ / rateHz µs. The rate need not be whole: a replay whose
  // rate is fractional reads its slots at the moments its time channel counts.
  static Expected<std::size_t> readTopicFile(TopicKey key, const std::string& path, std::uint64_t slotCount,
                                             session::ReplayData& data, double rateHz, bool resample,
                                             RecordingEnd* end = nullptr, std::stop_token stop = {});
  // The same from an open stream; `name` stands for the path in log lines.
  static Expected<std::size_t> readTopicStream(TopicKey key, std::istream& in, std::string_view name,
                                               std::uint64_t slotCount, session::ReplayData& data,
                                               double rateHz, bool resample, RecordingEnd* end = nullptr,
                                               std::stop_token stop = {});

  // The number of resampled slots (i × 10⁶ / rateHz µs) at or before `untilUs`; at least one.
  static std::uint64_t slotsUntil(double rateHz, std::uint64_t slotCount, std::int64_t untilUs);

  // Calls the context's parser; a std::exception it throws becomes "Invalid line format: <what>".
  static LineResult parseGuarded(const ParseContext& context, std::string_view line, std::int64_t stamp,
                                 std::uint64_t slot);

  // The line parser of a topic, or null when the topic has none.
  static LineReader parserFor(TopicKey key) noexcept;

  // (x, y, z, w) → (yaw, pitch, roll) in radians, single precision; roll folds into yaw at ±90° pitch.
  static std::array<float, 3> quaternionToEuler(const session::Quat4f& q) noexcept;
};

}  // namespace aerovant::sim
