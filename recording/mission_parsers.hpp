#pragma once

// Parsers of the two event recordings: waypoint.csv rebuilds the mission's waypoint
// records, events.csv the list of commands of the run.

#include "recording/line_reader.hpp"

namespace aerovant::sim {

LineResult parseWaypointLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);
LineResult parseEventLine(std::string_view, session::ReplayData&, std::int64_t, std::int32_t, std::uint64_t);

}  // namespace aerovant::sim
