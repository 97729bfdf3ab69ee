#pragma once

#include <nlohmann/json.hpp>

#include "core/sim_report.hpp"

namespace aerovant::sim {

// Files one node's end-of-run report under its NodeType name. The report becomes
// an object on the first entry; a later report of the same type replaces the
// earlier one. Throws exceptions::ConfigurationException for an unknown type and
// exceptions::LogicError for a report without a document.
void collectReport(nlohmann::json& report, const SimReportCmd& reply);

}  // namespace aerovant::sim
