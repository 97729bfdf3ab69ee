#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/general_params.hpp"

namespace aerovant {

// "general" section. Absent or not an object: the section defaults, silently.
// sim_time is seconds in the file and microseconds in memory; 0 means no limit.
GeneralParams readGeneral(const nlohmann::json& document);
void writeGeneral(nlohmann::json& document, const GeneralParams& general);

}  // namespace aerovant
