// Feeds arbitrary text to the recording reader as the file of one recorded topic (the first
// byte picks the topic), resampled and raw, and to every line parser directly. Nothing may
// escape, the float channels may hold a non-finite value only when the text spells one
// ("nan", "inf": a recorded value that went non-finite), never from a finite number, and a
// resampled load must store the same with and without debug lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "tests/recording/history_snapshot.hpp"

namespace {

using aerovant::session::ReplayData;

// Set per input: whether the text holds a spelling of a non-finite number.
bool nonFiniteAllowed = false;

bool spellsNonFinite(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

void requireFinite(float v) {
  if (!nonFiniteAllowed && !std::isfinite(v)) std::abort();
}

template <typename Rings>
void requireFinite(const Rings& rings) {
  for (const auto& ring : rings) {
    for (float v : ring.values) requireFinite(v);
  }
}

void check(const ReplayData& data) {
  const auto& h = data.history;
  for (const auto* group : {&h.truePosition, &h.trueVelocity, &h.trueAcceleration, &h.trueEuler,
                            &h.trueAngularVelocity, &h.estimatePosition, &h.estimateVelocity, &h.estimateEuler,
                            &h.estimateAngularVelocity, &h.estimateGyroBias, &h.estimateAccelBias,
                            &h.setpointPosition, &h.setpointVelocity, &h.imuAngularRate, &h.imuSpecificForce,
                            &h.trueGyroBias, &h.trueAccelBias, &h.gpsPosition, &h.magneticField}) {
    requireFinite(*group);
  }
  for (const auto* group : {&h.control, &h.motorSpeed, &h.motorCurrent, &h.motorTemperature, &h.motorVoltage,
                            &h.motorThrustCommand}) {
    requireFinite(*group);
  }
  for (const auto& group : h.pid) requireFinite(group);
  requireFinite(h.battery);
  for (const auto* quats : {&h.trueOrientation, &h.estimateOrientation}) {
    for (const auto& q : quats->values) {
      for (float v : q) requireFinite(v);
    }
  }
  for (float v : h.pressure.values) requireFinite(v);
  // Angles are derived: never non-finite, whatever the quaternion held.
  for (const auto* angles : {&h.trueEuler, &h.estimateEuler}) {
    for (const auto& ring : *angles) {
      for (float v : ring.values) {
        if (!std::isfinite(v)) std::abort();
      }
    }
  }
  for (const auto& w : data.missionProgress.waypoints) {
    if (!w.waypoint.position.allFinite()) std::abort();
  }
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Log lines go nowhere; the level still decides how the reader works.
  static const bool silent = [] {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    return true;
  }();
  (void)silent;
  spdlog::set_level(spdlog::level::off);
  if (size == 0) return 0;

  const auto& files = aerovant::sim::kRecordingFiles;
  const auto key = files[bytes[0] % files.size()].key;
  const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  nonFiniteAllowed = spellsNonFinite(text);

  constexpr std::uint64_t kSlots = 8;
  for (const bool resample : {true, false}) {
    ReplayData data(1000000, kSlots, true, 50.0f);
    std::istringstream in(text);
    const auto result =
        aerovant::sim::StateReader::readTopicStream(key, in, "fuzz", kSlots, data, 50, resample);
    if (result && resample && *result > kSlots) std::abort();
    check(data);
  }

  // Resampled reading stores the same whether or not debug lines would be written.
  {
    ReplayData quiet(1000000, kSlots, true, 7.0f);
    ReplayData verbose(1000000, kSlots, true, 7.0f);
    std::istringstream first(text);
    (void)aerovant::sim::StateReader::readTopicStream(key, first, "fuzz", kSlots, quiet, 7, true);
    spdlog::set_level(spdlog::level::trace);
    std::istringstream second(text);
    (void)aerovant::sim::StateReader::readTopicStream(key, second, "fuzz", kSlots, verbose, 7, true);
    spdlog::set_level(spdlog::level::off);
    using aerovant::session::historySnapshot;
    if (historySnapshot(quiet.history) != historySnapshot(verbose.history)) std::abort();
  }

  // Every parser on every line, into a slot past the capacity (it wraps on the ring).
  ReplayData data(1000000, 3, true, 50.0f);
  const std::int64_t lineNumber = 1;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    for (const auto& row : files) {
      const aerovant::sim::ParseContext context{aerovant::sim::StateReader::parserFor(row.key), data, lineNumber,
                                                row.key};
      (void)aerovant::sim::StateReader::parseGuarded(context, line, 0, 7);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  check(data);
  return 0;
}
