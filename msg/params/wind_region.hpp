#pragma once

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant {

// One region of the wind field. Every region carries every type's parameters.
struct WindRegion {
  msg::WindFieldType type = msg::WindFieldType::Constant;
  msg::RegionShape shape = msg::RegionShape::Box;
  Eigen::Vector3d position = Eigen::Vector3d::Zero();        // m, centre, world north-east-down
  Eigen::Vector3d size = Eigen::Vector3d(10.0, 10.0, 10.0);  // m, full extent
  Eigen::Vector3d constant_wind = Eigen::Vector3d(2.0, 1.0, 0.0);  // m/s
  double gradient_base_speed = 2.0;
  double gradient_slope = 0.5;
  double gusty_base_speed = 3.0;
  double gusty_amplitude = 2.0;
  double gusty_frequency = 0.5;  // Hz
  Eigen::Vector3d gusty_direction = Eigen::Vector3d(1.0, 0.5, 0.0);  // unit vector once read from a file
  double swirl_strength = 5.0;
  double swirl_decay = 1.0;
  double turbulent_scale_x = 0.1;
  double turbulent_scale_y = 0.15;
  double turbulent_scale_z = 0.2;
  double turbulent_time_scale_x = 1.0;
  double turbulent_time_scale_y = 1.1;
  double turbulent_time_scale_z = 0.9;
  double combo_turbulence_factor = 0.5;
  double combo_swirl_factor = 0.2;

  bool operator==(const WindRegion&) const = default;
};

}  // namespace aerovant
