#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/node_type.hpp"

namespace aerovant {

// One node's end-of-run summary.
struct SimReportable {
  nlohmann::json document;
};

// Payload of the SimReport topic: a request from the simulator, or one node's report.
struct SimReportCmd {
  static constexpr std::uint8_t kRequest = 0;
  static constexpr std::uint8_t kReport = 1;

  std::uint8_t kind{kRequest};
  NodeType nodeType{NodeType::Main};      // the sender's type; a request carries Main
  std::shared_ptr<SimReportable> report;  // null in a request
};

}  // namespace aerovant
