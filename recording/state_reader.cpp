#include "recording/state_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "msg/enums.hpp"
#include "msg/frames.hpp"
#include "recording/field_conversion.hpp"
#include "recording/mission_parsers.hpp"
#include "recording/telemetry_parsers.hpp"

namespace aerovant::sim {
namespace {

// Lines of a text stream in large blocks, handed out as views without copies. A line
// ends at a line feed; a carriage return just before it (or at the end of the file) is
// dropped, so CR LF files read like LF files. Lines over the limit are consumed and
// reported as over-long instead of being kept.
class LineSource {
 public:
  LineSource(std::istream& in, std::size_t maxLine) : in_(in), buffer_(kBlock), maxLine_(maxLine) {}

  // False at the end of the stream.
  bool next(std::string_view& line, bool& overLong) {
    overLong = false;
    carry_.clear();
    bool partial = false;
    for (;;) {
      if (pos_ == end_ && !refill()) {
        if (!partial) return false;
        line = finish(carry_, overLong);
        return true;
      }
      const char* start = buffer_.data() + pos_;
      const std::size_t available = end_ - pos_;
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
      if (feed != nullptr) {
        const auto length = static_cast<std::size_t>(feed - start);
        pos_ += length + 1;
        if (!partial) {
          line = finish(std::string_view(start, length), overLong);
          return true;
        }
        keep(start, length, overLong);
        line = finish(carry_, overLong);
        return true;
      }
      keep(start, available, overLong);
      partial = true;
      pos_ = end_;
    }
  }

 private:
  static constexpr std::size_t kBlock = 1 << 18;

  bool refill() {
    if (!in_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    pos_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
  }

  void keep(const char* start, std::size_t length, bool& overLong) {
    if (overLong || carry_.size() + length > maxLine_) {
      overLong = true;
      carry_.clear();
      return;
    }
    carry_.append(start, length);
  }

  std::string_view finish(std::string_view line, bool& overLong) const {
    if (line.size() > maxLine_) overLong = true;
    if (overLong) return {};
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;
  std::size_t maxLine_;
};

std::int32_t clampedLine(std::int64_t number) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(number, std::numeric_limits<std::int32_t>::max()));
}

void reportLineError(TopicKey key, std::int64_t stamp, std::int64_t lineNumber, const LineResult& result) {
  if (!result) {
    spdlog::debug("[StateReader] unexpected line parsing error on topic {}, stamp {}, line {}: {}", toString(key),
                  stamp, lineNumber, result.error());
  }
}

void reportOverLong(TopicKey key, std::int64_t lineNumber) {
  spdlog::debug("[StateReader] skipping line longer than {} bytes on topic {}, line {}", StateReader::kMaxLineBytes,
                toString(key), lineNumber);
}

// The channels a line of a resampled file writes when its parser accepts it: one group per
// file, except pid.csv, whose lines write the group of their loop. None for a line that its
// parser rejects before storing anything (a pid.csv line without its fields or loop name).
constexpr std::size_t kChannelGroups = 4;
std::optional<std::size_t> channelGroup(TopicKey key, std::string_view line) noexcept {
  if (key != TopicKey::PIDLog) return 0;
  if (commaCount(line) < kPidLineCommas) return std::nullopt;
  FieldCursor fields(line);
  fields.skip(1);
  try {
    const auto loop = static_cast<std::size_t>(msg::fromString<msg::PIDLoop>(fields.next()));
    if (loop < kChannelGroups) return loop;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The lines of one catch-up, kept until it is known which of them an accepted later line
// overwrites. Parsed in file order, every one of them would write the slot; but once the last
// line of a channel group is accepted, the earlier lines of that group leave no trace, so
// only the last of each group is parsed, and all of a group's lines only when its last one
// is rejected (perhaps after storing some fields). Bounded: when full, the oldest is parsed
// at once, which keeps the file order of the parses.
class CatchUpLines {
 public:
  static constexpr std::size_t kCapacity = 32;

  void clear() noexcept { first_ = count_ = 0; }
  bool empty() const noexcept { return count_ == 0; }
  bool full() const noexcept { return count_ == kCapacity; }

  void push(std::string_view line, std::int64_t number) {
    const std::size_t at = (first_ + count_) % kCapacity;
    texts_[at].assign(line);
    numbers_[at] = number;
    ++count_;
  }

  // Parses the oldest line with its own line number; `lineNumber` is the counter the
  // context refers to and keeps its value.
  void parseOldest(const ParseContext& context, std::int64_t& lineNumber, std::int64_t t, std::uint64_t slot) {
    parse(first_, context, lineNumber, t, slot);
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }

  // Leaves the slot as parsing every line in file order would, then moves the last line
  // out as the held line.
  void settle(const ParseContext& context, std::int64_t& lineNumber, std::int64_t t, std::uint64_t slot,
              std::string& held) {
    enum class Verdict : std::uint8_t { Unknown, Accepted, Rejected };
    std::array<Verdict, kChannelGroups> verdicts{};
    std::array<std::optional<std::size_t>, kCapacity> groups;
    // Once every group has its verdict, the earlier lines matter only to a rejected group, and
    // their groups are looked up only then.
    std::size_t unknown = context.key == TopicKey::PIDLog ? kChannelGroups : 1;
    std::size_t grouped = count_;
    bool rejected = false;
    for (std::size_t i = count_; i-- > 0 && unknown > 0;) {
      const std::size_t at = (first_ + i) % kCapacity;
      groups[i] = channelGroup(context.key, texts_[at]);
      grouped = i;
      if (!groups[i] || verdicts[*groups[i]] != Verdict::Unknown) continue;
      const bool accepted = parse(at, context, lineNumber, t, slot);
      verdicts[*groups[i]] = accepted ? Verdict::Accepted : Verdict::Rejected;
      rejected = rejected || !accepted;
      --unknown;
    }
    if (rejected) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (i < grouped) groups[i] = channelGroup(context.key, texts_[(first_ + i) % kCapacity]);
        if (groups[i] && verdicts[*groups[i]] == Verdict::Rejected) {
          parse((first_ + i) % kCapacity, context, lineNumber, t, slot);
        }
      }
    }
    std::swap(held, texts_[(first_ + count_ - 1) % kCapacity]);
    clear();
  }

 private:
  bool parse(std::size_t at, const ParseContext& context, std::int64_t& lineNumber, std::int64_t t,
             std::uint64_t slot) {
    const std::int64_t running = lineNumber;
    lineNumber = numbers_[at];
    const LineResult result = StateReader::parseGuarded(context, texts_[at], t, slot);
    reportLineError(context.key, t, lineNumber, result);
    lineNumber = running;
    return static_cast<bool>(result);
  }

  std::array<std::string, kCapacity> texts_;
  std::array<std::int64_t, kCapacity> numbers_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// A data line worth parsing: not empty, with a comma and a stamp that converts.
std::optional<std::int64_t> usableStamp(std::string_view line) {
  if (line.empty() || line.find(',') == std::string_view::npos) return std::nullopt;
  return parseStamp(line);
}

}  // namespace

LineReader StateReader::parserFor(TopicKey key) noexcept {
  switch (key) {
    case TopicKey::SimCmd: return &parseEventLine;
    case TopicKey::GpsData: return &parseGpsLine;
    case TopicKey::ImuData: return &parseImuLine;
    case TopicKey::BarometerData: return &parseBarometerLine;
    case TopicKey::MagnetometerData: return &parseMagnetometerLine;
    case TopicKey::StateEstimate: return &parseEstimateLine;
    case TopicKey::ControlCommands: return &parseControlLine;
    case TopicKey::PIDLog: return &parsePidLine;
    case TopicKey::ActuatorCommands: return &parseMixerLine;
    case TopicKey::ActuatorFeedback: return &parseActuatorLine;
    case TopicKey::DroneState: return &parseStateLine;
    case TopicKey::SetPoint: return &parseSetpointLine;
    case TopicKey::TrajectoryTarget: return kNoOpLineReader;
    case TopicKey::MissionProgress: return &parseWaypointLine;
    case TopicKey::FlightStatus: return &parseFlightStatusLine;
    case TopicKey::BatteryStatus: return &parseBatteryLine;
    case TopicKey::MonitorStatus: return &parseMonitorLine;
    default: return nullptr;
  }
}

LineResult StateReader::parseGuarded(const ParseContext& context, std::string_view line, std::int64_t stamp,
                                     std::uint64_t slot) {
  try {
    return context.parser(line, context.data, stamp, clampedLine(context.lineNumber), slot);
  } catch (const std::exception& e) {
    spdlog::trace("[StateReader] invalid line on topic {}, stamp {}, line {}", toString(context.key), stamp,
                  context.lineNumber);
    return unexpected(std::string("Invalid line format: ") + e.what());
  }
}

Expected<std::size_t> StateReader::readTopicFile(TopicKey key, const std::string& path, std::uint64_t slotCount,
                                                 session::ReplayData& data, double rateHz, bool resample) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    spdlog::error("Failed to open: {}", path);
    return unexpected("Failed to open file");
  }
  return readTopicStream(key, in, path, slotCount, data, rateHz, resample);
}

Expected<std::size_t> StateReader::readTopicStream(TopicKey key, std::istream& in, std::string_view name,
                                                   std::uint64_t slotCount, session::ReplayData& data,
                                                   double rateHz, bool resample) {
  if (resample && !(std::isfinite(rateHz) && rateHz > 0)) {
    spdlog::error("[StateReader] Refusing replay rate {} Hz for {}", rateHz, name);
    return unexpected("Invalid rate");
  }
  if (resample && slotCount > data.history.capacity) {
    spdlog::error("[StateReader] {} slots asked of a history of {} for {}", slotCount, data.history.capacity, name);
    return unexpected("Slot count exceeds history capacity");
  }

  LineSource lines(in, kMaxLineBytes);
  std::string_view line;
  bool overLong = false;
  if (!lines.next(line, overLong)) {
    spdlog::error("Empty file: {}", name);
    return unexpected("Empty file");
  }
  const LineReader parser = parserFor(key);
  if (parser == nullptr) return unexpected("Unspecified parser");

  std::int64_t lineNumber = 0;
  const ParseContext context{parser, data, lineNumber, key};

  if (!resample) {
    while (lines.next(line, overLong)) {
      ++lineNumber;
      if (overLong) {
        reportOverLong(key, lineNumber);
        continue;
      }
      const auto stamp = usableStamp(line);
      if (!stamp) continue;
      reportLineError(key, *stamp, lineNumber, parseGuarded(context, line, *stamp, 0));
    }
    return static_cast<std::size_t>(lineNumber);
  }

  if (slotCount == 0) return std::size_t{0};
  const double periodUs = 1e6 / rateHz;
  constexpr double kLastSlotUs = 9.2e18;  // below the largest stamp
  std::int64_t lastStamp = 0;
  bool firstSlot = true;
  std::string held;
  CatchUpLines pending;
  for (std::uint64_t slot = 0; slot < slotCount; ++slot) {
    // A very low rate puts late slots past every stamp; they hold the last line.
    const double slotUs = periodUs * static_cast<double>(slot);
    const auto t = slotUs < kLastSlotUs ? static_cast<std::int64_t>(slotUs) : std::numeric_limits<std::int64_t>::max();
    bool settled = false;
    if (firstSlot || lastStamp < t) {
      // Unusable lines are passed over: only a usable line can end the catch-up, so a bad
      // first line does not cost the whole file.
      //
      // Every line read here goes into the slot, and the last one again after it. Unless a
      // debug line could show each rejection in file order, the lines are gathered first and
      // only those whose channels no later accepted line overwrites are parsed; that leaves the
      // slot as the last line's second parse would, so it is not parsed again.
      const bool gathered = !spdlog::should_log(spdlog::level::debug);
      pending.clear();
      while (lines.next(line, overLong)) {
        ++lineNumber;
        if (overLong) {
          reportOverLong(key, lineNumber);
          continue;
        }
        const auto stamp = usableStamp(line);
        if (!stamp) continue;
        lastStamp = *stamp;
        firstSlot = false;
        if (gathered) {
          if (pending.full()) pending.parseOldest(context, lineNumber, t, slot);
          pending.push(line, lineNumber);
        } else {
          held.assign(line);
          reportLineError(key, t, lineNumber, parseGuarded(context, held, t, slot));
        }
        if (lastStamp >= t) break;
      }
      if (!pending.empty()) {
        pending.settle(context, lineNumber, t, slot, held);
        settled = true;
      }
    }
    if (held.empty()) {
      spdlog::warn("No valid data available for replay slot {}", slot);
      return static_cast<std::size_t>(slotCount);
    }
    if (!settled) reportLineError(key, t, lineNumber, parseGuarded(context, held, t, slot));
  }
  return static_cast<std::size_t>(slotCount);
}

std::array<float, 3> StateReader::quaternionToEuler(const session::Quat4f& q) noexcept {
  return aerovant::quaternionToEuler(q[0], q[1], q[2], q[3]);
}

}  // namespace aerovant::sim
