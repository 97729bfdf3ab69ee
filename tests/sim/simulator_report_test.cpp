/*
 * Checks collectReport, which files one SimReportCmd reply into a JSON object under the name of
 * the reply's node type. Each test starts from a null json value, and the reply helper wraps a
 * document in a shared SimReportable tagged kReport. Besides filing and overwriting, the tests pin
 * two rules: the document is copied out of its shared holder, and a refused reply leaves the
 * report untouched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/exceptions.hpp"
#include "core/sim_report.hpp"
#include "sim/report_collector.hpp"

namespace aerovant::sim {
namespace {

SimReportCmd reply(NodeType type, nlohmann::json document) {
  return SimReportCmd{SimReportCmd::kReport, type, std::make_shared<SimReportable>(SimReportable{std::move(document)})};
}

TEST(SimulatorReportCollect, FilesReportsUnderTheirNodeTypeNames) {
  nlohmann::json report;
  collectReport(report, reply(NodeType::BatteryManager, {{"module", "BatteryManager"}, {"soc", 80.5}}));
  collectReport(report, reply(NodeType::MonitorSystem, {{"module", "MonitorSystem"}}));
  collectReport(report, reply(NodeType::FlightManager, {{"module", "FlightManager"}, {"status", "completed"}}));

  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report.size(), 3U);
  EXPECT_EQ(report["BatteryManager"]["soc"], 80.5);
  EXPECT_EQ(report["FlightManager"]["status"], "completed");
  EXPECT_EQ(report["MonitorSystem"]["module"], "MonitorSystem");
}

TEST(SimulatorReportCollect, LaterReplyOfTheSameTypeWins) {
  nlohmann::json report;
  collectReport(report, reply(NodeType::FlightManager, {{"n", 1}}));
  collectReport(report, reply(NodeType::FlightManager, {{"n", 2}}));
  EXPECT_EQ(report.size(), 1U);
  EXPECT_EQ(report["FlightManager"]["n"], 2);
}

TEST(SimulatorReportCollect, DocumentIsCopiedNotShared) {
  auto reportable = std::make_shared<SimReportable>(SimReportable{{{"v", 1}}});
  nlohmann::json report;
  collectReport(report, SimReportCmd{SimReportCmd::kReport, NodeType::BatteryManager, reportable});
  // Changing the shared document after collection must not reach the report, so collectReport
  // copies the document and does not keep the pointer.
  reportable->document["v"] = 2;
  EXPECT_EQ(report["BatteryManager"]["v"], 1);
}

TEST(SimulatorReportCollect, UnknownNodeTypeIsAConfigurationError) {
  nlohmann::json report;
  try {
    // An integer cast to NodeType that names no known type; the error text quotes the raw number.
    collectReport(report, reply(static_cast<NodeType>(30), {{"x", 1}}));
    FAIL() << "expected a configuration error";
  } catch (const exceptions::ConfigurationException& e) {
    EXPECT_EQ(std::string(e.what()), "Configuration error: Unknown NodeType value: 30");
  }
  // The throw comes before anything is written, so the report stays null rather than becoming an
  // empty object.
  EXPECT_TRUE(report.is_null());
}

TEST(SimulatorReportCollect, ReplyWithoutDocumentIsRefused) {
  nlohmann::json report;
  // A null document pointer is a LogicError, not a ConfigurationException like the unknown type.
  EXPECT_THROW(collectReport(report, SimReportCmd{SimReportCmd::kReport, NodeType::FlightManager, nullptr}),
               exceptions::LogicError);
  EXPECT_TRUE(report.is_null());
}

}  // namespace
}  // namespace aerovant::sim
