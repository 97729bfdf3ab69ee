#pragma once

// How far each recording of a run is expected to reach, and what the replay tells the user when
// one ends before that: a crash, a full disk or a copy taken mid-run cut recordings short.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/topic_key.hpp"
#include "msg/params/sensors_enabled.hpp"
#include "msg/simulation_command.hpp"

namespace aerovant::session {

// The span a recording must cover: up to the run's end, except a switchable sensor's, which
// records nothing while it is off.
struct ExpectedSpan {
  bool linesRequired = true;  // a recording without one usable line cannot be replayed
  std::int64_t untilUs = 0;   // its lines reach at least this far
};

// GPS, magnetometer and barometer: the recordings of sensors that commands switch off and on.
bool isSwitchableSensorRecording(TopicKey key);

// `commands` in the order they were recorded; `runtimeUs` the run's duration. GPS, magnetometer
// and barometer recordings reach the run's end when the sensor was on at the end, otherwise its
// last switch-off; they require lines only when the sensor was on from the start.
ExpectedSpan expectedSpan(TopicKey key, const SensorsEnabled& atStart,
                          const std::vector<msg::SimulationCommand>& commands, std::int64_t runtimeUs);

// A recording that ends before its expected span.
struct ShortRecording {
  std::string_view fileName;
  std::int64_t endUs = 0;   // stamp of its last usable line
  bool unreadable = false;  // reading failed there, the file goes on
};

// The notification for the recordings that end early, naming each with the time where it ends:
// "A recording ends before the run does (40.02 s): state.csv at 13.54 s. The replay holds its
// last values from there on."
std::string shortRecordingsNotice(const std::vector<ShortRecording>& recordings, std::int64_t runtimeUs);

}  // namespace aerovant::session
