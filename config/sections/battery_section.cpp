/*
 * Reads and writes the "battery" section: three numbers, each read through readNumber with its own
 * range constant. A document that is not an object, or one without the section, yields the
 * BatteryParams defaults.
 */
#include "config/sections/battery_section.hpp"

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

// The first field of each range is the key's default.
constexpr Range kCapacity{5000.0, 50.0, 50000.0};
constexpr Range kNominalVoltage{11.1, 1.0, 50.0};
constexpr Range kInternalResistance{0.04, 0.001, 1.0};

}  // namespace

BatteryParams readBattery(const json& document) {
  BatteryParams battery;  // section defaults
  if (!document.is_object()) return battery;
  const auto it = document.find("battery");
  if (it == document.end()) return battery;
  const json& b = *it;
  battery.capacity = readNumber(b, "capacity", kCapacity);
  battery.nominal_voltage = readNumber(b, "nominal_voltage", kNominalVoltage);
  battery.internal_resistance = readNumber(b, "internal_resistance", kInternalResistance);
  return battery;
}

void writeBattery(json& document, const BatteryParams& battery) {
  // Only the three keys are set.
  json& b = objectMember(document, "battery");
  b["capacity"] = battery.capacity;
  b["nominal_voltage"] = battery.nominal_voltage;
  b["internal_resistance"] = battery.internal_resistance;
}

}  // namespace aerovant
