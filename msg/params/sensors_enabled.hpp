#pragma once

namespace aerovant {

// On/off switch of each sensor ("enabled" inside sensors.imu / gps / magnetometer).
struct SensorsEnabled {
  bool imu = true;
  bool gps = true;
  bool magnetometer = true;
  bool barometer = true;  // not in the file; always true after a load

  bool operator==(const SensorsEnabled&) const = default;
};

}  // namespace aerovant
