/*
 * Files one node's end-of-run document in a shared JSON report under the node type's name, and
 * refuses a reply without a document.
 */
#include "sim/report_collector.hpp"

#include <string>

#include "core/exceptions.hpp"
#include "core/node_type.hpp"

namespace aerovant::sim {

void collectReport(nlohmann::json& report, const SimReportCmd& reply) {
  const std::string name(toString(reply.nodeType));
  if (!reply.report) {
    throw exceptions::LogicError("Report from " + name + " carries no document.");
  }
  nlohmann::json copy = reply.report->document;
  if (report.is_null()) {
    report = nlohmann::json::object();
  }
  report[name] = std::move(copy);
}

}  // namespace aerovant::sim
