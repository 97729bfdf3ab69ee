#pragma once

#include <cstdint>
#include <memory>

#include <Eigen/Core>

namespace aerovant::msg {

// A GPS fix. The optional velocity and covariance are owned: copying a record
// copies the pointed-to values, so two records never share storage.
struct GpsData {
  using Covariance = Eigen::Matrix<double, 6, 6>;

  Eigen::Vector3d position = Eigen::Vector3d::Zero();  // m, world
  bool hasVelocity = false;
  std::unique_ptr<Eigen::Vector3d> velocity;  // m/s, world; null when absent
  std::unique_ptr<Covariance> covariance;     // null when absent
  std::int64_t stamp = 0;                     // µs of simulated time

  GpsData() = default;
  GpsData(const GpsData& other)
      : position(other.position),
        hasVelocity(other.hasVelocity),
        velocity(other.velocity ? std::make_unique<Eigen::Vector3d>(*other.velocity) : nullptr),
        covariance(other.covariance ? std::make_unique<Covariance>(*other.covariance) : nullptr),
        stamp(other.stamp) {}
  GpsData(GpsData&&) noexcept = default;
  GpsData& operator=(const GpsData& other) {
    if (this != &other) {
      GpsData copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  GpsData& operator=(GpsData&&) noexcept = default;
  ~GpsData() = default;
};

}  // namespace aerovant::msg
