/*
 * Works out, for each recording topic, whether the replay must find lines in it and how far those
 * lines must reach. It does this by replaying the sensor enable and disable commands over the
 * sensor's state at start. It also formats the notice that lists the recordings that end early.
 */
#include "session/recording_span.hpp"

#include <optional>
#include <variant>

#include <fmt/format.h>

namespace aerovant::session {

namespace {

// Only these three are switchable; the IMU and every other topic map to none and so must cover the
// whole run.
std::optional<msg::SensorID> switchableSensorOf(TopicKey key) {
  switch (key) {
    case TopicKey::GpsData: return msg::SensorID::Gps;
    case TopicKey::MagnetometerData: return msg::SensorID::Magnetometer;
    case TopicKey::BarometerData: return msg::SensorID::Barometer;
    default: return std::nullopt;
  }
}

bool enabledAtStart(msg::SensorID sensor, const SensorsEnabled& atStart) {
  switch (sensor) {
    case msg::SensorID::Gps: return atStart.gps;
    case msg::SensorID::Magnetometer: return atStart.magnetometer;
    case msg::SensorID::Barometer: return atStart.barometer;
    case msg::SensorID::Imu: return atStart.imu;
  }
  // Reached only for a value outside the four cases, which counts as enabled.
  return true;
}

double seconds(std::int64_t us) { return static_cast<double>(us) * 1e-6; }

}  // namespace

bool isSwitchableSensorRecording(TopicKey key) { return switchableSensorOf(key).has_value(); }

ExpectedSpan expectedSpan(TopicKey key, const SensorsEnabled& atStart,
                          const std::vector<msg::SimulationCommand>& commands, std::int64_t runtimeUs) {
  const auto sensor = switchableSensorOf(key);
  // A topic that no command switches must have lines and reach the run's end.
  if (!sensor) return ExpectedSpan{true, runtimeUs};
  bool on = enabledAtStart(*sensor, atStart);
  bool everSwitchedOff = false;
  std::int64_t lastOffUs = 0;
  // Only EnableOrDisableSensor commands for this sensor count, in recorded order. A disable while
  // the sensor is already off keeps the earlier stamp. For example, on at start, off at 5 s, on at
  // 8 s and off at 12 s ends off, with lastOffUs at 12 s.
  for (const msg::SimulationCommand& command : commands) {
    const auto* sensorCommand = std::get_if<msg::SensorCmd>(&command.command);
    const auto* toggle = sensorCommand != nullptr ? std::get_if<msg::EnableOrDisableSensor>(sensorCommand) : nullptr;
    if (toggle == nullptr || toggle->sensor != *sensor) continue;
    if (!toggle->enabled && on) {
      lastOffUs = command.stamp;
      everSwitchedOff = true;
    }
    on = toggle->enabled;
  }
  // Lines are required only when the sensor was on at start and never switched off; a sensor that
  // was off for part of the run may leave an empty file.
  const bool onAllRun = enabledAtStart(*sensor, atStart) && !everSwitchedOff;
  // A sensor on at the end must reach the run's end; one off at the end must reach only its last
  // switch-off.
  return ExpectedSpan{onAllRun, on ? runtimeUs : lastOffUs};
}

// With two recordings, gives "Recordings end before the run does (40.00 s): a.csv at 13.54 s,
// b.csv at 20.00 s (unreadable from there). The replay holds their last values from there on."
std::string shortRecordingsNotice(const std::vector<ShortRecording>& recordings, std::int64_t runtimeUs) {
  std::string where;
  for (const ShortRecording& r : recordings) {
    if (!where.empty()) where += ", ";
    where += fmt::format("{} at {:.2f} s", r.fileName, seconds(r.endUs));
    if (r.unreadable) where += " (unreadable from there)";
  }
  const bool one = recordings.size() == 1;
  return fmt::format("{} before the run does ({:.2f} s): {}. The replay holds {} last values from there on.",
                     one ? "A recording ends" : "Recordings end", seconds(runtimeUs), where, one ? "its" : "their");
}

}  // namespace aerovant::session
