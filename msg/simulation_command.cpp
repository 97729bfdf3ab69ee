/*
 * Turns simulation commands into command-log lines and display labels, and parses log lines back
 * into commands. Formatting walks the nested variants with std::visit: toEventLogLine writes the
 * stamp and event type, then the "pid" or "sensor" category, then the alternative's own text.
 * Parsing runs the other way: parseSimulationCommand reads the stamp, event type and category with
 * a FieldReader, then hands the unread remainder to parsePidCmd or parseSensorCmd, which pick a
 * branch by the kind word. The conversion helpers throw, and only parseSimulationCommand catches,
 * turning any throw into an empty result.
 */
#include "msg/simulation_command.hpp"

#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace aerovant::msg {

namespace {

// Lets std::visit take one lambda per alternative; the deduction guide below allows building it
// from lambdas without naming their types.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Splits a line into comma-separated fields: a field runs up to the next comma (consumed), the last
// one to the end of the line; once the line is used up there are no more fields.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // Fields are views into the caller's text and are not trimmed, so that text must outlive the
  // reader. Example: "a,,b" gives "a", "", "b", then nothing; "a," gives only "a", because
  // consuming the trailing comma puts pos_ at the end.
  std::optional<std::string_view> next() {
    if (pos_ >= text_.size()) return std::nullopt;
    const auto comma = text_.find(',', pos_);
    std::string_view field;
    if (comma == std::string_view::npos) {
      field = text_.substr(pos_);
      pos_ = text_.size();
    } else {
      field = text_.substr(pos_, comma - pos_);
      pos_ = comma + 1;
    }
    return field;
  }

  // Everything after the last consumed comma; it passes the fields after the category word to the
  // sub-parsers without copying.
  std::string_view rest() const { return pos_ >= text_.size() ? std::string_view{} : text_.substr(pos_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Leading white space and a sign are accepted, the digits taken, the rest ignored; throws on no digits
// or overflow.
std::int64_t toSigned(std::string_view field) { return std::stoll(std::string(field), nullptr, 10); }

// Only the first character that is not white space is checked. A minus there is refused; a plus or
// digit ends the scan, and stoull then throws on no digits or out of range.
std::uint64_t toUnsigned(std::string_view field) {
  const std::string text(field);
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    // stoull would silently wrap "-1" to the largest value.
    if (c == '-') throw std::invalid_argument("negative value for an unsigned field");
    break;
  }
  return std::stoull(text, nullptr, 10);
}

double toDouble(std::string_view field) { return std::stod(std::string(field)); }

// Trimmed first because the writer separates fields with ", ", so every field after the first
// starts with a space.
template <class E>
E toEnum(std::string_view field) {
  return fromString<E>(trim(field));
}

// Only "1" or "true" after trimming switch on; anything else, such as "TRUE" or "yes", is off and
// never throws. toCsv writes "true"/"false", so logged toggles read back unchanged.
bool toEnabled(std::string_view field) {
  const std::string text = trim(field);
  return text == "1" || text == "true";
}

}  // namespace

// ---- command-log texts ----

std::string toCsv(const PIDModeCmd& cmd) { return fmt::format("mode, {}, {}", toString(cmd.loop), toString(cmd.mode)); }

// Six decimals limit what replay reads back: a value of 1e-7 is logged as 0.000000. Gains below
// use three, so 0.0004 is logged as 0.000.
std::string toCsv(const PIDDoubleCmd& cmd) {
  return fmt::format("scalar, {}, {}, {:.6f}", toString(cmd.loop), toString(cmd.type), cmd.value);
}

std::string toCsv(const PIDVectorCmd& cmd) {
  return fmt::format("gains, {}, {}, {:.3f}, {:.3f}, {:.3f}", toString(cmd.loop), toString(cmd.type), cmd.values.x(),
                     cmd.values.y(), cmd.values.z());
}

// Example: a mode command gives "pid, mode, pos, pid".
std::string toCsv(const PIDCmd& cmd) {
  return "pid, " + std::visit([](const auto& alt) { return toCsv(alt); }, cmd);
}

std::string toCsv(const EnableOrDisableSensor& cmd) {
  return fmt::format("toggle, {}, {}", toString(cmd.sensor), cmd.enabled ? "true" : "false");
}

std::string toCsv(const IMUNoiseCmd& cmd) { return fmt::format("imu, {}, {:.6f}", toString(cmd.target), cmd.value); }

std::string toCsv(const GPSNoiseCmd& cmd) { return fmt::format("gps, {}, {:.6f}", toString(cmd.target), cmd.value); }

std::string toCsv(const MagNoiseCmd& cmd) {
  return fmt::format("magnetometer, {}, {}, {:.6f}", toString(cmd.target), toString(cmd.axis), cmd.value);
}

// Only the sensor branch adds its category here, because toCsv(PIDCmd) already starts with "pid,
// ". Example: stamp 1500000, event type 0, barometer switched off gives "1500000, 0, sensor,
// toggle, barometer, false".
std::string toEventLogLine(const SimulationCommand& cmd) {
  const std::string text = std::visit(
      Overloaded{[](const PIDCmd& pid) { return toCsv(pid); },
                 [](const SensorCmd& sensor) {
                   return "sensor, " + std::visit([](const auto& alt) { return toCsv(alt); }, sensor);
                 }},
      cmd.command);
  return fmt::format("{}, {}, {}", cmd.stamp, cmd.eventType, text);
}

// ---- labels ----

std::string toLabel(const PIDModeCmd& cmd) {
  return fmt::format("PID {} Mode: {}", toString(cmd.loop), toString(cmd.mode));
}

std::string toLabel(const PIDDoubleCmd& cmd) {
  return fmt::format("PID {} {}: {:.6f}", toString(cmd.loop), toString(cmd.type), cmd.value);
}

std::string toLabel(const PIDVectorCmd& cmd) {
  return fmt::format("PID {} {} Gains: [{:.3f}, {:.3f}, {:.3f}]", toString(cmd.loop), toString(cmd.type),
                     cmd.values.x(), cmd.values.y(), cmd.values.z());
}

// Unlike toCsv(PIDCmd), the label carries no category prefix.
std::string toLabel(const PIDCmd& cmd) {
  return std::visit([](const auto& alt) { return toLabel(alt); }, cmd);
}

std::string toLabel(const EnableOrDisableSensor& cmd) {
  return fmt::format("{} {}", toString(cmd.sensor), cmd.enabled ? "ON" : "OFF");
}

std::string toLabel(const IMUNoiseCmd& cmd) { return fmt::format("IMU {} = {:.6f}", toString(cmd.target), cmd.value); }

std::string toLabel(const GPSNoiseCmd& cmd) { return fmt::format("GPS {} = {:.6f}", toString(cmd.target), cmd.value); }

std::string toLabel(const MagNoiseCmd& cmd) {
  return fmt::format("Mag {} {} = {:.6f}", toString(cmd.target), toString(cmd.axis), cmd.value);
}

// ---- parsing ----

std::string trim(std::string_view text) {
  // Example: "  ab " gives first 2 and last 3, so a copy of length 2. A field of only blanks gives
  // the empty string, which the parsers treat as a missing kind.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// A missing field or an unknown kind gives nothing; fields after the expected ones (2 for mode, 3
// for scalar, 5 for gains) are ignored.
std::optional<PIDCmd> parsePidCmd(std::string_view rest) {
  FieldReader fields(rest);
  const auto kindField = fields.next();
  if (!kindField) return std::nullopt;
  const std::string kind = trim(*kindField);
  if (kind.empty()) return std::nullopt;

  if (kind == "mode") {
    PIDModeCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.loop = toEnum<PIDLoop>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.mode = toEnum<PIDMode>(*f);
    return PIDCmd{cmd};
  }
  if (kind == "scalar") {
    PIDDoubleCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.loop = toEnum<PIDLoop>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.type = toEnum<PIDDoubleCmd::Types>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.value = toDouble(trim(*f));
    return PIDCmd{cmd};
  }
  if (kind == "gains") {
    PIDVectorCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.loop = toEnum<PIDLoop>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.type = toEnum<PIDVectorCmd::Types>(*f);
    // Axes are read in x, y, z order; a line with only two numbers gives nothing rather than a
    // partly filled vector.
    for (int axis = 0; axis < 3; ++axis) {
      if (!(f = fields.next())) return std::nullopt;
      cmd.values[axis] = toDouble(trim(*f));
    }
    return PIDCmd{cmd};
  }
  return std::nullopt;
}

// Same scheme as parsePidCmd. The toggle branch cannot throw on its second field, because
// toEnabled accepts any text.
std::optional<SensorCmd> parseSensorCmd(std::string_view rest) {
  FieldReader fields(rest);
  const auto kindField = fields.next();
  if (!kindField) return std::nullopt;
  const std::string kind = trim(*kindField);
  if (kind.empty()) return std::nullopt;

  if (kind == "toggle") {
    EnableOrDisableSensor cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.sensor = toEnum<EnableOrDisableSensor::SensorID>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.enabled = toEnabled(*f);
    return SensorCmd{cmd};
  }
  if (kind == "imu") {
    IMUNoiseCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.target = toEnum<IMUNoiseCmd::Target>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.value = toDouble(trim(*f));
    return SensorCmd{cmd};
  }
  if (kind == "gps") {
    GPSNoiseCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.target = toEnum<GPSNoiseCmd::Target>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.value = toDouble(trim(*f));
    return SensorCmd{cmd};
  }
  if (kind == "magnetometer") {
    MagNoiseCmd cmd;
    auto f = fields.next();
    if (!f) return std::nullopt;
    cmd.target = toEnum<MagNoiseCmd::Target>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.axis = toEnum<Axis>(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.value = toDouble(trim(*f));
    return SensorCmd{cmd};
  }
  return std::nullopt;
}

// Example: "1500000, 0, pid, mode, pos, pd" gives stamp 1500000; stoull skips the space before 0;
// " pid" is trimmed, and rest() passes " mode, pos, pd" on. stoll ignores trailing text, so a
// stamp "12abc" reads as 12. A missing field returns nothing without logging; only a throw logs.
std::optional<SimulationCommand> parseSimulationCommand(std::string_view line) {
  try {
    FieldReader fields(line);
    auto f = fields.next();
    if (!f) return std::nullopt;
    SimulationCommand cmd;
    cmd.stamp = toSigned(*f);
    if (!(f = fields.next())) return std::nullopt;
    cmd.eventType = toUnsigned(*f);
    if (!(f = fields.next())) return std::nullopt;
    const std::string category = trim(*f);
    if (category == "pid") {
      auto pid = parsePidCmd(fields.rest());
      if (!pid) return std::nullopt;
      cmd.command = std::move(*pid);
    } else if (category == "sensor") {
      auto sensor = parseSensorCmd(fields.rest());
      if (!sensor) return std::nullopt;
      cmd.command = std::move(*sensor);
    } else {
      return std::nullopt;
    }
    return cmd;
  } catch (...) {
    try {
      spdlog::error("An error was encountered while deserializing into simulation command. Line: {}", line);
    } catch (...) {
    }
    return std::nullopt;
  }
}

}  // namespace aerovant::msg
