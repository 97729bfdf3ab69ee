#include "recording/state_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <stop_token>
#include <utility>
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
  LineSource(std::istream& in, std::size_t maxLine, std::stop_token stop)
      : in_(in), buffer_(kBlock), maxLine_(maxLine), stop_(std::move(stop)) {}

  // False at the end of the stream, at a read error and once a stop is requested.
  bool next(std::string_view& line, bool& overLong) {
    overLong = false;
    carry_.clear();
    bool partial = false;
    for (;;) {
      if (pos_ == end_ && !refill()) {
        if (!partial || cancelled_) return false;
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

  bool cancelled() const noexcept { return cancelled_; }
  bool failed() const noexcept { return failed_; }

 private:
  static constexpr std::size_t kBlock = 1 << 18;

  bool refill() {
    if (!in_) return false;
    if (stop_.stop_requested()) {
      cancelled_ = true;
      return false;
    }
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad()) failed_ = true;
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
  std::stop_token stop_;
  bool cancelled_ = false;
  bool failed_ = false;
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

// The last accepted line of each channel group, which every later slot holds until a newer line
// of the group is accepted: with its stamp and the interval before it, for where the file's data
// ends.
struct HeldLine {
  std::string text;
  std::int64_t stampUs = 0;
  std::int64_t gapUs = 0;
  bool present = false;
};
using HeldLines = std::array<HeldLine, kChannelGroups>;

// What a slot's catch-up left in each group: nothing read, or the last parse of the group was its
// held line (the slot is final for it), or it was a rejected line (the held line must follow).
enum class GroupState : std::uint8_t { Untouched, Final, Rejected };
using GroupStates = std::array<GroupState, kChannelGroups>;

struct UsableLine {
  std::string_view text;
  std::int64_t number = 0;
  std::int64_t stampUs = 0;
  std::int64_t gapUs = 0;
};

bool parseInto(const ParseContext& context, const UsableLine& line, std::int64_t& lineNumber, std::int64_t t,
               std::uint64_t slot) {
  const std::int64_t running = lineNumber;
  lineNumber = line.number;
  const LineResult result = StateReader::parseGuarded(context, line.text, t, slot);
  reportLineError(context.key, t, lineNumber, result);
  lineNumber = running;
  return static_cast<bool>(result);
}

void hold(HeldLine& held, const UsableLine& line) {
  held.text.assign(line.text);
  held.stampUs = line.stampUs;
  held.gapUs = line.gapUs;
  held.present = true;
}

// Parses a line in file order; an accepted one becomes its group's held line.
void parseInOrder(const ParseContext& context, const UsableLine& line, std::int64_t& lineNumber, std::int64_t t,
                  std::uint64_t slot, HeldLines& held, GroupStates& states) {
  const auto group = channelGroup(context.key, line.text);
  const bool accepted = parseInto(context, line, lineNumber, t, slot);
  if (!group) return;
  states[*group] = accepted ? GroupState::Final : GroupState::Rejected;
  if (accepted) hold(held[*group], line);
}

// The lines of one catch-up, kept until it is known which of them an accepted later line
// overwrites. Parsed in file order, every one of them would write the slot, and then each group
// whose last line was rejected its held line again; but an accepted line leaves no trace of the
// lines of its group before it, so each group's lines are parsed newest first until one is
// accepted, and in file order only when none is and no held line follows. Bounded: when full, the
// oldest is parsed at once, which keeps the file order of the parses.
class CatchUpLines {
 public:
  static constexpr std::size_t kCapacity = 32;

  void clear() noexcept { first_ = count_ = 0; }
  bool empty() const noexcept { return count_ == 0; }
  bool full() const noexcept { return count_ == kCapacity; }

  void push(const UsableLine& line) {
    const std::size_t at = (first_ + count_) % kCapacity;
    texts_[at].assign(line.text);
    lines_[at] = line;
    ++count_;
  }

  void parseOldest(const ParseContext& context, std::int64_t& lineNumber, std::int64_t t, std::uint64_t slot,
                   HeldLines& held, GroupStates& states) {
    parseInOrder(context, line(first_), lineNumber, t, slot, held, states);
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }

  // Leaves the slot and the held lines as parsing every line in file order would.
  void settle(const ParseContext& context, std::int64_t& lineNumber, std::int64_t t, std::uint64_t slot,
              HeldLines& held, GroupStates& states) {
    // Groups are looked up newest first and only as far as needed: usually the newest line of
    // each group is accepted and the older ones are never looked at.
    std::array<std::optional<std::size_t>, kCapacity> groups;
    std::array<bool, kCapacity> looked{};
    const auto groupOf = [&](std::size_t i) {
      if (!looked[i]) {
        groups[i] = channelGroup(context.key, texts_[at(i)]);
        looked[i] = true;
      }
      return groups[i];
    };
    const std::size_t groupCount = context.key == TopicKey::PIDLog ? kChannelGroups : 1;
    std::array<bool, kChannelGroups> searched{};
    std::size_t searchedCount = 0;
    for (std::size_t i = count_; i-- > 0 && searchedCount < groupCount;) {
      const auto g = groupOf(i);
      if (!g || searched[*g]) continue;
      searched[*g] = true;
      ++searchedCount;
      // Newest first: the first accepted line is the group's last, and overwrites the rest.
      bool accepted = false;
      for (std::size_t j = i + 1; j-- > 0 && !accepted;) {
        if (groupOf(j) != g) continue;
        if (parseInto(context, line(at(j)), lineNumber, t, slot)) {
          accepted = true;
          held[*g].stampUs = lines_[at(j)].stampUs;
          held[*g].gapUs = lines_[at(j)].gapUs;
          held[*g].present = true;
          std::swap(held[*g].text, texts_[at(j)]);
        }
      }
      states[*g] = accepted ? GroupState::Final : GroupState::Rejected;
      if (accepted || held[*g].present) continue;
      // Nothing of the group to hold yet: whatever its rejected lines stored, in file order.
      for (std::size_t j = 0; j <= i; ++j) {
        if (groupOf(j) == g) parseInto(context, line(at(j)), lineNumber, t, slot);
      }
    }
    clear();
  }

 private:
  std::size_t at(std::size_t i) const noexcept { return (first_ + i) % kCapacity; }
  UsableLine line(std::size_t stored) const {
    UsableLine l = lines_[stored];
    l.text = texts_[stored];
    return l;
  }

  std::array<std::string, kCapacity> texts_;
  std::array<UsableLine, kCapacity> lines_{};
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
                                                 session::ReplayData& data, double rateHz, bool resample,
                                                 RecordingEnd* end, std::stop_token stop) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    spdlog::error("Failed to open: {}", path);
    return unexpected("Failed to open file");
  }
  return readTopicStream(key, in, path, slotCount, data, rateHz, resample, end, std::move(stop));
}

namespace {

// The slot time of slot i: i × period, truncated to whole microseconds.
std::int64_t slotTimeUs(double periodUs, std::uint64_t slot) {
  constexpr double kLastSlotUs = 9.2e18;  // below the largest stamp
  const double slotUs = periodUs * static_cast<double>(slot);
  return slotUs < kLastSlotUs ? static_cast<std::int64_t>(slotUs) : std::numeric_limits<std::int64_t>::max();
}

// The number of slots whose time is at or before `untilUs` (at least one: slot 0 is at 0).
std::uint64_t slotsAtOrBefore(double periodUs, std::uint64_t slotCount, std::int64_t untilUs) {
  if (untilUs < 0 || slotCount == 0) return 1;
  auto last = static_cast<std::uint64_t>(
      std::min(static_cast<double>(untilUs) / periodUs, static_cast<double>(slotCount - 1)));
  while (last > 0 && slotTimeUs(periodUs, last) > untilUs) --last;
  while (last + 1 < slotCount && slotTimeUs(periodUs, last + 1) <= untilUs) ++last;
  return last + 1;
}

constexpr std::uint64_t kSlotsBetweenStopChecks = 4096;

// How far `later` lies after `earlier`; 0 when it does not, capped where it would not fit.
std::int64_t gapUs(std::int64_t earlier, std::int64_t later) {
  if (later <= earlier) return 0;
  const std::uint64_t gap = static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier);
  return static_cast<std::int64_t>(std::min<std::uint64_t>(gap, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

std::uint64_t StateReader::slotsUntil(double rateHz, std::uint64_t slotCount, std::int64_t untilUs) {
  return slotsAtOrBefore(1e6 / rateHz, slotCount, untilUs);
}

Expected<std::size_t> StateReader::readTopicStream(TopicKey key, std::istream& in, std::string_view name,
                                                   std::uint64_t slotCount, session::ReplayData& data,
                                                   double rateHz, bool resample, RecordingEnd* end,
                                                   std::stop_token stop) {
  if (resample && !(std::isfinite(rateHz) && rateHz > 0)) {
    spdlog::error("[StateReader] Refusing replay rate {} Hz for {}", rateHz, name);
    return unexpected("Invalid rate");
  }
  if (resample && slotCount > data.history.capacity) {
    spdlog::error("[StateReader] {} slots asked of a history of {} for {}", slotCount, data.history.capacity, name);
    return unexpected("Slot count exceeds history capacity");
  }

  LineSource lines(in, kMaxLineBytes, stop);
  std::string_view line;
  bool overLong = false;
  if (!lines.next(line, overLong)) {
    if (lines.cancelled()) return unexpected("Cancelled");
    if (lines.failed()) {
      spdlog::error("Unreadable file: {}", name);
      return unexpected("Unreadable file");
    }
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
    if (lines.cancelled()) return unexpected("Cancelled");
    if (end != nullptr) end->readFailed = lines.failed();
    return static_cast<std::size_t>(lineNumber);
  }

  if (slotCount == 0) return std::size_t{0};
  const double periodUs = 1e6 / rateHz;
  std::int64_t lastStamp = 0;
  bool firstSlot = true;
  bool exhausted = false;
  // The stamps of the newest usable line and of the one before it with another stamp.
  std::optional<std::int64_t> newestStamp;
  std::optional<std::int64_t> earlierStamp;
  HeldLines held;
  CatchUpLines pending;
  for (std::uint64_t slot = 0; slot < slotCount; ++slot) {
    if (slot % kSlotsBetweenStopChecks == 0 && stop.stop_requested()) return unexpected("Cancelled");
    // A very low rate puts late slots past every stamp; they hold the last line.
    const std::int64_t t = slotTimeUs(periodUs, slot);
    GroupStates states{};
    if (!exhausted && (firstSlot || lastStamp < t)) {
      // Unusable lines are passed over: only a usable line can end the catch-up, so a bad
      // first line does not cost the whole file.
      //
      // Every line read here goes into the slot, then each group's last accepted line again, so
      // that a rejected line (a line cut off by the end of a recording) leaves no trace. Unless a
      // debug line could show each rejection in file order, the lines are gathered first and
      // only those whose channels no later accepted line overwrites are parsed.
      const bool gathered = !spdlog::should_log(spdlog::level::debug);
      pending.clear();
      bool reachedT = false;
      while (lines.next(line, overLong)) {
        ++lineNumber;
        if (overLong) {
          reportOverLong(key, lineNumber);
          continue;
        }
        const auto stamp = usableStamp(line);
        if (!stamp) continue;
        if (newestStamp != stamp) {
          earlierStamp = newestStamp;
          newestStamp = stamp;
        }
        const UsableLine usable{line, lineNumber, *stamp, earlierStamp ? gapUs(*earlierStamp, *stamp) : 0};
        lastStamp = *stamp;
        firstSlot = false;
        if (gathered) {
          if (pending.full()) pending.parseOldest(context, lineNumber, t, slot, held, states);
          pending.push(usable);
        } else {
          parseInOrder(context, usable, lineNumber, t, slot, held, states);
        }
        if (lastStamp >= t) {
          reachedT = true;
          break;
        }
      }
      if (lines.cancelled()) return unexpected("Cancelled");
      exhausted = !reachedT;
      if (!pending.empty()) pending.settle(context, lineNumber, t, slot, held, states);
    }
    bool anyHeld = false;
    for (std::size_t g = 0; g < kChannelGroups; ++g) {
      if (!held[g].present) continue;
      anyHeld = true;
      if (states[g] != GroupState::Final) {
        reportLineError(key, t, lineNumber, parseGuarded(context, held[g].text, t, slot));
      }
    }
    if (exhausted && !anyHeld) {
      spdlog::warn("No valid data available for replay slot {}", slot);
      break;
    }
  }

  const HeldLine* newest = nullptr;
  for (const HeldLine& h : held) {
    if (h.present && (newest == nullptr || h.stampUs > newest->stampUs)) newest = &h;
  }
  if (end != nullptr) {
    end->lastStampUs = newest != nullptr ? std::optional<std::int64_t>(newest->stampUs) : std::nullopt;
    end->readFailed = lines.failed();
  }
  if (newest == nullptr) return std::size_t{0};
  const std::int64_t coveredUs =
      newest->stampUs > std::numeric_limits<std::int64_t>::max() - newest->gapUs
          ? std::numeric_limits<std::int64_t>::max()
          : newest->stampUs + newest->gapUs;
  return static_cast<std::size_t>(slotsAtOrBefore(periodUs, slotCount, coveredUs));
}

std::array<float, 3> StateReader::quaternionToEuler(const session::Quat4f& q) noexcept {
  return aerovant::quaternionToEuler(q[0], q[1], q[2], q[3]);
}

}  // namespace aerovant::sim
