#pragma once

// Parsers of the fourteen telemetry recordings: each writes one history slot, with
// world vectors turned from north-east-down into east-north-up, attitude into yaw,
// pitch and roll in degrees, and enumerations into their values.

#include <cstddef>

#include "recording/line_reader.hpp"

namespace aerovant::sim {

LineResult parseStateLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseEstimateLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseSetpointLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseControlLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parsePidLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseMixerLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseActuatorLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseImuLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseGpsLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseMagnetometerLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseBarometerLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseBatteryLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseMonitorLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseFlightStatusLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);

// Commas a pid.csv line needs. Its parser checks them and converts the loop name before it
// stores anything, which the reader relies on to tell which channels a line writes.
inline constexpr std::size_t kPidLineCommas = 16;

}  // namespace aerovant::sim
