#pragma once

#include <vector>

#include <Eigen/Core>

#include "msg/params/wind_region.hpp"

namespace aerovant::sim {

// Whether the region's shape holds the point (north-east-down, metres; boundaries inclusive).
bool regionContains(const WindRegion& region, const Eigen::Vector3d& positionNed);

// The region's own wind at a point and time, whether or not the point lies inside it.
Eigen::Vector3d regionWind(const WindRegion& region, const Eigen::Vector3d& positionNed, double timeS);

// The wind model: the sum of the winds of the regions that contain a point. It refers to the
// configuration's region list, which must outlive it; queries read it without a lock.
class WindField {
 public:
  explicit WindField(const std::vector<WindRegion>& regions) : regions_(&regions) {}

  // Wind (m/s, north-east-down) at a north-east-down position and a time in seconds.
  Eigen::Vector3d getWind(const Eigen::Vector3d& positionNed, double timeS) const;

  // The same for the renderer, in east-north-up floats.
  Eigen::Vector3f getWindEnu(const Eigen::Vector3f& positionEnu, double timeS) const;

 private:
  const std::vector<WindRegion>* regions_;
};

}  // namespace aerovant::sim
