#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/monitor_params.hpp"

namespace aerovant {

// "monitor" section. Absent: the section defaults, silently. Tolerances: seconds in the file,
// microseconds in memory (rounded to the nearest microsecond, so written values read back unchanged).
MonitorParams readMonitor(const nlohmann::json& document);
void writeMonitor(nlohmann::json& document, const MonitorParams& monitor);

}  // namespace aerovant
