/*
 * Reads and writes sensor noise models under root["sensors"]: scalar standard deviations for the
 * IMU and GPS, and three 3-vectors for the magnetometer. A reader first finds the sensor object
 * with sensorObject and, if it is absent, returns the defaults silently. Otherwise each key is
 * read separately, with a warning and a default for each bad key. Writers go through sensorMember,
 * which creates or replaces the two object levels, so the same code serves both the document and
 * an estimator object as the root.
 */
#include "config/sections/sensor_noise_section.hpp"

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

// The IMU lower bounds are above zero, so a deviation of exactly 0 is refused. For example, a
// gyro_noise_stddev of 0 reads as 0.001.
constexpr Range kGyroNoise{0.001, 1e-8, 1.0};
constexpr Range kGyroRandomWalk{1e-05, 1e-10, 1.0};
constexpr Range kAccelNoise{0.01, 1e-8, 1.0};
constexpr Range kAccelRandomWalk{0.0005, 1e-10, 1.0};

// The GPS bounds admit 0, so a noiseless GPS reads back as 0.
constexpr Range kGpsPositionXy{0.5, 0.0, 10000.0};
constexpr Range kGpsPositionZ{0.5, 0.0, 10000.0};
constexpr Range kGpsVelocity{1.0, 0.0, 10000.0};

// root["sensors"][name], or null when either level is absent (or root/sensors is not an object).
const json* sensorObject(const json& root, const char* name) {
  // A null result makes the reader return the defaults without any warning, unlike a missing key
  // inside a sensor object that is present.
  if (!root.is_object()) return nullptr;
  const auto sensors = root.find("sensors");
  if (sensors == root.end() || !sensors->is_object()) return nullptr;
  const auto sensor = sensors->find(name);
  // A sensor member that exists but is not an object is still returned. findMember then treats
  // each of its keys as missing and warns.
  return sensor == sensors->end() ? nullptr : &*sensor;
}

// "sensors" is made an object first, then the named member under it. Other keys at both levels are
// kept.
json& sensorMember(json& root, const char* name) { return objectMember(objectMember(root, "sensors"), name); }

}  // namespace

ImuNoiseParams readImuNoise(const json& root) {
  ImuNoiseParams imu;  // section defaults
  const json* s = sensorObject(root, "imu");
  if (s == nullptr) return imu;
  imu.gyro_noise_stddev = readNumber(*s, "gyro_noise_stddev", kGyroNoise);
  imu.gyro_random_walk_noise_stddev = readNumber(*s, "gyro_random_walk_noise_stddev", kGyroRandomWalk);
  imu.accel_noise_stddev = readNumber(*s, "accel_noise_stddev", kAccelNoise);
  imu.accel_random_walk_noise_stddev = readNumber(*s, "accel_random_walk_noise_stddev", kAccelRandomWalk);
  return imu;
}

GpsNoiseParams readGpsNoise(const json& root) {
  GpsNoiseParams gps;
  const json* s = sensorObject(root, "gps");
  if (s == nullptr) return gps;
  gps.position_noise_stddev_xy = readNumber(*s, "position_noise_stddev_xy", kGpsPositionXy);
  gps.position_noise_stddev_z = readNumber(*s, "position_noise_stddev_z", kGpsPositionZ);
  gps.velocity_noise_stddev = readNumber(*s, "velocity_noise_stddev", kGpsVelocity);
  return gps;
}

MagnetometerParams readMagnetometer(const json& root) {
  MagnetometerParams mag;
  const json* s = sensorObject(root, "magnetometer");
  if (s == nullptr) return mag;
  // readVec3 clamps each axis instead of replacing it. For example, a bias x of 5 reads as 1.0. A
  // wrong length or a non-number element gives the whole default vector.
  mag.earth_magnetic_field = readVec3(*s, "earth_magnetic_field", kEarthFieldRange);
  mag.bias = readVec3(*s, "bias", kMagBiasRange);
  mag.noise_stddev = readVec3(*s, "noise_stddev", kMagNoiseRange);
  return mag;
}

void writeImuNoise(json& root, const ImuNoiseParams& imu) {
  json& s = sensorMember(root, "imu");
  s["gyro_noise_stddev"] = imu.gyro_noise_stddev;
  s["gyro_random_walk_noise_stddev"] = imu.gyro_random_walk_noise_stddev;
  s["accel_noise_stddev"] = imu.accel_noise_stddev;
  s["accel_random_walk_noise_stddev"] = imu.accel_random_walk_noise_stddev;
}

void writeGpsNoise(json& root, const GpsNoiseParams& gps) {
  json& s = sensorMember(root, "gps");
  s["position_noise_stddev_xy"] = gps.position_noise_stddev_xy;
  s["position_noise_stddev_z"] = gps.position_noise_stddev_z;
  s["velocity_noise_stddev"] = gps.velocity_noise_stddev;
}

void writeMagnetometer(json& root, const MagnetometerParams& magnetometer) {
  json& s = sensorMember(root, "magnetometer");
  // vec3ToJson writes [x, y, z], which readVec3 reads back unchanged when every axis is within its
  // range.
  s["earth_magnetic_field"] = vec3ToJson(magnetometer.earth_magnetic_field);
  s["bias"] = vec3ToJson(magnetometer.bias);
  s["noise_stddev"] = vec3ToJson(magnetometer.noise_stddev);
}

}  // namespace aerovant
