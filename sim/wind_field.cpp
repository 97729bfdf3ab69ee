/*
 * Evaluates the configured wind model. Each region's shape decides whether a point lies inside it,
 * and its wind type decides the wind vector there. getWind walks the region list it points to and
 * adds the wind of every region that contains the point, so overlapping regions sum. getWindEnu
 * serves east-north-up float callers by converting the position to north-east-down and the
 * resulting wind back.
 */
#include "sim/wind_field.hpp"

#include <cmath>
#include <numbers>

#include "msg/frames.hpp"

namespace aerovant::sim {

namespace {

// Horizontal vortex about the region's centre in x and y. The vector (-hy, hx) is tangent with
// length radius, so scaling by magnitude / radius gives the speed swirl_strength / (radius ×
// swirl_decay + 1); strength 10, decay 0.5 and radius 2 give 5 m/s.
Eigen::Vector3d swirlWind(const WindRegion& r, const Eigen::Vector3d& p) {
  const double hx = p.x() - r.position.x();
  const double hy = p.y() - r.position.y();
  const double radius = std::sqrt(hx * hx + hy * hy);
  const double magnitude = r.swirl_strength / (radius * r.swirl_decay + 1.0);
  // At the centre the tangent direction is the zero vector itself.
  const double scale = radius > 0.0 ? magnitude / radius : magnitude;
  return {-hy * scale, hx * scale, 0.0};
}

// Each axis is an independent sine of its own coordinate and time, so every component stays
// between -1 and 1 whatever the scales.
Eigen::Vector3d turbulentWind(const WindRegion& r, const Eigen::Vector3d& p, double t) {
  return {std::sin(r.turbulent_scale_x * p.x() + r.turbulent_time_scale_x * t),
          std::sin(r.turbulent_scale_y * p.y() + r.turbulent_time_scale_y * t),
          std::sin(r.turbulent_scale_z * p.z() + r.turbulent_time_scale_z * t)};
}

}  // namespace

bool regionContains(const WindRegion& region, const Eigen::Vector3d& p) {
  const Eigen::Vector3d d = p - region.position;
  switch (region.shape) {
    case msg::RegionShape::Box:
      // size holds full edge lengths, so each offset is compared with half of it.
      return (d.cwiseAbs().array() <= (region.size / 2.0).array()).all();
    case msg::RegionShape::Sphere:
      // Only size.x is used, as the sphere's diameter.
      return d.norm() <= region.size.x() / 2.0;
    case msg::RegionShape::Cylinder:
      // Axis along y; x and z are the radial coordinates.
      return std::abs(d.y()) <= region.size.y() / 2.0 &&
             std::sqrt(d.x() * d.x() + d.z() * d.z()) <= region.size.x() / 2.0;
  }
  // Reached only for a shape value outside the listed cases.
  return false;
}

Eigen::Vector3d regionWind(const WindRegion& r, const Eigen::Vector3d& p, double t) {
  switch (r.type) {
    case msg::WindFieldType::Constant:
      return r.constant_wind;
    case msg::WindFieldType::Gradient:
      // Blows along x only, changing linearly with the point's z.
      return {r.gradient_slope * p.z() + r.gradient_base_speed, 0.0, 0.0};
    case msg::WindFieldType::Gusty: {
      const double length = r.gusty_direction.norm();
      // A zero direction is used as is rather than divided by its zero length, so that region
      // gives zero wind.
      const Eigen::Vector3d direction = length > 0.0 ? Eigen::Vector3d(r.gusty_direction / length) : r.gusty_direction;
      // The speed oscillates about the base speed; a frequency of 0.5 Hz gives a period of 2 s.
      const double speed = r.gusty_base_speed + r.gusty_amplitude * std::sin(2.0 * std::numbers::pi * r.gusty_frequency * t);
      return speed * direction;
    }
    case msg::WindFieldType::Swirl:
      return swirlWind(r, p);
    case msg::WindFieldType::Turbulent:
      return turbulentWind(r, p, t);
    case msg::WindFieldType::Combo:
      // Reuses the same region's swirl and turbulence parameters, weighted by the combo factors,
      // and adds constant_wind unweighted.
      return r.combo_swirl_factor * swirlWind(r, p) + r.combo_turbulence_factor * turbulentWind(r, p, t) +
             r.constant_wind;
  }
  return Eigen::Vector3d::Zero();
}

Eigen::Vector3d WindField::getWind(const Eigen::Vector3d& p, double t) const {
  Eigen::Vector3d wind = Eigen::Vector3d::Zero();
  for (const WindRegion& region : *regions_) {
    if (regionContains(region, p)) wind += regionWind(region, p, t);
  }
  return wind;
}

Eigen::Vector3f WindField::getWindEnu(const Eigen::Vector3f& enu, double t) const {
  return nedToEnuFloat(getWind(enuFloatToNed(enu), t));
}

}  // namespace aerovant::sim
