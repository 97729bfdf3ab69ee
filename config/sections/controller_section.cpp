/*
 * Reads and writes the "controller" section as four PID loops. Each loop is looked up
 * independently, so one missing loop gives defaults for that loop only, with a warning. Writing
 * builds each loop with loopToJson and replaces the whole section.
 */
#include "config/sections/controller_section.hpp"

#include <string>

#include <spdlog/spdlog.h>

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

constexpr ParamRange<double> kMaxIntegral{10.0, 0.0, 1000.0};
constexpr msg::PIDMode kModeWhenMissing = msg::PIDMode::PID;

// The mode is written as the text from msg::toString, the form readEnum reads back. Tau and
// run-time state are not written.
json loopToJson(const PIDGains& gains) {
  json loop = json::object();
  loop["kp"] = vec3ToJson(gains.kp);
  loop["kd"] = vec3ToJson(gains.kd);
  loop["ki"] = vec3ToJson(gains.ki);
  loop["max_integral"] = gains.max_integral;
  loop["mode"] = std::string(msg::toString(gains.mode));
  return loop;
}

}  // namespace

PIDGains readPIDGains(const json& document, std::string_view loopKey) {
  // find runs only on an object; for any other document the end iterator stands in, and the check
  // below takes the default path.
  const auto section = document.is_object() ? document.find("controller") : document.end();
  if (!document.is_object() || section == document.end()) {
    spdlog::warn("Controller key not found. Loading default PIDGains");
    return PIDGains{};
  }
  // A "controller" value that is not an object is treated like a missing loop.
  const auto loopIt = section->is_object() ? section->find(loopKey) : section->end();
  if (!section->is_object() || loopIt == section->end()) {
    spdlog::warn("{} key not found in controller. Loading default PIDGains", loopKey);
    return PIDGains{};
  }
  const json& loop = *loopIt;
  PIDGains gains;  // run-time state zero, tau 0.1
  gains.kp = readGainVector(loop, "kp");
  gains.kd = readGainVector(loop, "kd");
  gains.ki = readGainVector(loop, "ki");
  gains.max_integral = readNumber(loop, "max_integral", kMaxIntegral);
  // A missing mode falls back to PID.
  gains.mode = readEnum(loop, "mode", kModeWhenMissing);
  return gains;
}

ControllerParams readController(const json& document) {
  ControllerParams controller;
  controller.position = readPIDGains(document, "position");
  controller.velocity = readPIDGains(document, "velocity");
  controller.attitude = readPIDGains(document, "attitude");
  controller.ang_vel = readPIDGains(document, "ang_vel");
  return controller;
}

void writeController(json& document, const ControllerParams& controller) {
  // A non-object document is replaced by an empty object before the section is added.
  if (!document.is_object()) document = json::object();
  json section = json::object();
  section["position"] = loopToJson(controller.position);
  section["velocity"] = loopToJson(controller.velocity);
  section["attitude"] = loopToJson(controller.attitude);
  section["ang_vel"] = loopToJson(controller.ang_vel);
  // The section is built fresh, so any other keys previously under "controller" are dropped.
  document["controller"] = std::move(section);
}

}  // namespace aerovant
