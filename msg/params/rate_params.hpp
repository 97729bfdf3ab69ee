#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace aerovant {

// Update rate of every node, in Hz (the "rate" section). Field order is the slot order.
struct RateParams {
  std::uint64_t dynamics = 500;
  std::uint64_t pos_controller = 150;
  std::uint64_t att_controller = 300;
  std::uint64_t actuator = 500;
  std::uint64_t imu = 300;
  std::uint64_t gps = 10;
  std::uint64_t magnetometer = 10;
  std::uint64_t barometer = 10;  // not in the file; always 10
  std::uint64_t trajectory = 25;
  std::uint64_t waypoint_behaviour = 10;
  std::uint64_t loiter_behaviour = 10;
  std::uint64_t rtl_behaviour = 10;
  std::uint64_t land_behaviour = 10;
  std::uint64_t battery = 20;
  std::uint64_t monitor = 20;
  std::uint64_t flight_manager = 20;

  static constexpr std::size_t kSlotCount = 16;

  // Rate of slot 0..15 in field order; a slot past the end gives 0.
  std::uint64_t operator[](std::size_t slot) const {
    const std::array<std::uint64_t, kSlotCount> slots = {
        dynamics,         pos_controller, att_controller, actuator,       imu,     gps,     magnetometer,  barometer,
        trajectory, waypoint_behaviour, loiter_behaviour, rtl_behaviour, land_behaviour, battery, monitor, flight_manager};
    return slot < kSlotCount ? slots[slot] : 0;
  }

  bool operator==(const RateParams&) const = default;
};

}  // namespace aerovant
