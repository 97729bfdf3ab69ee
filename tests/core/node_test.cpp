/*
 * Tests the Node base class: its name, type and context, its start-up logging, and how it answers
 * report requests on the SimReport topic. Each node subscribes synchronously to SimReport when
 * built. A request from Main makes every live node call summarize. A report-kind message, or a
 * request from another node type, is ignored. A destroyed node unsubscribes, and its slot is
 * reused by the next node. ReportingNode replies from inside summarize, and the collector sees
 * that reply within the same outer publish.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

using Report = Message<SimReportCmd>;

// Reports a fixed document when asked.
class ReportingNode : public Node {
 public:
  ReportingNode(RuntimeContext& context, NodeType type) : Node(context, type) {}
  void summarize() override {
    ++requests;
    auto report = std::make_shared<SimReportable>();
    report->document = {{"module", name()}};
    // Publishes while the request publish on the same topic is still running; the tests expect the
    // reply to reach subscribers before the outer publish returns.
    reportPublisher().publish(Report(SimReportCmd{SimReportCmd::kReport, type(), report}));
  }
  int requests = 0;
};

class CountingNode : public Node {
 public:
  using Node::Node;
  void summarize() override { ++requests; }
  int requests = 0;
};

// The defaults build a request from Main, the only case nodes act on; tests change from and kind
// to build messages that must be ignored. The payload is null because a request carries no report.
Report request(NodeType from = NodeType::Main, std::uint8_t kind = SimReportCmd::kRequest) {
  return Report(SimReportCmd{kind, from, nullptr});
}

TEST(NodeBase, NameTypeAndContext) {
  RuntimeContext context(testing::unusedRoot());
  testing::LogCapture logs;
  testing::PlainNode battery(context, NodeType::BatteryManager);
  testing::PlainNode suffixed(context, NodeType::Session, "Live");
  EXPECT_EQ(battery.name(), "BatteryManager");
  EXPECT_EQ(battery.type(), NodeType::BatteryManager);
  EXPECT_EQ(battery.context(), &context);
  EXPECT_EQ(suffixed.name(), "SessionLive");
  // A node logs its start-up and then its own synchronous SimReport subscription.
  EXPECT_TRUE(logs.has("info|[BatteryManager] Initializing service"));
  EXPECT_TRUE(logs.has("trace|[BatteryManager] [Subscriber SimReport] Subscribing synchronously."));
}

TEST(NodeBase, UnknownTypeRaisesBeforeAnythingIsRegistered) {
  RuntimeContext context(testing::unusedRoot());
  try {
    // 23 is past NodeType's last value, so the constructor throws while naming the node.
    testing::PlainNode node(context, static_cast<NodeType>(23));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Configuration error: Unknown NodeType value: 23");
  }
  // Nothing subscribed: a later node gets slot 0 of a fresh topic.
  CountingNode node(context, NodeType::Mixer);
  // A size of 1 shows the failed node left no slot behind, only the Mixer's.
  EXPECT_EQ(context.topicRegistry->getTopic<SimReportCmd>(TopicKey::SimReport)->snapshot().size(), 1u);
}

TEST(NodeBase, RequestFromMainReachesEveryNodeOnce) {
  RuntimeContext context(testing::unusedRoot());
  // Main is a node too, so its own request reaches it, once.
  CountingNode main(context, NodeType::Main);
  CountingNode a(context, NodeType::IMU);
  CountingNode b(context, NodeType::EKF);
  Publisher<SimReportCmd> publisher(context, &main, TopicKey::SimReport);
  publisher.publish(request());
  EXPECT_EQ(main.requests, 1);
  EXPECT_EQ(a.requests, 1);
  EXPECT_EQ(b.requests, 1);
}

TEST(NodeBase, ReportsAndForeignRequestsReachNobody) {
  RuntimeContext context(testing::unusedRoot());
  CountingNode a(context, NodeType::IMU);
  Publisher<SimReportCmd> publisher(context, &a, TopicKey::SimReport);
  // Three cases: a report from Main, and requests from Session and FlightManager; none is a
  // request from Main.
  const Report ignored[] = {request(NodeType::Main, SimReportCmd::kReport), request(NodeType::Session),
                            request(NodeType::FlightManager)};
  for (const auto& message : ignored) publisher.publish(message);
  EXPECT_EQ(a.requests, 0);
}

TEST(NodeBase, DefaultSummarizeOnlyTraces) {
  RuntimeContext context(testing::unusedRoot());
  testing::PlainNode node(context, NodeType::Actuator);
  Subscriber<SimReportCmd> collector(context, &node, TopicKey::SimReport);
  int reports = 0;
  collector.subscribeSync([&](const Report&) { ++reports; },
                          [](const Report& m) { return m.get().kind == SimReportCmd::kReport; });
  Publisher<SimReportCmd> publisher(context, &node, TopicKey::SimReport);
  // Installed after the nodes are built, so only the publish's lines are captured.
  testing::LogCapture logs;
  publisher.publish(request());
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(logs.has("trace|[Actuator] Received Request. Nothing to summarize."));
}

TEST(NodeBase, OverrideReportsInsideTheRequestPublish) {
  RuntimeContext context(testing::unusedRoot());
  CountingNode main(context, NodeType::Main);
  ReportingNode battery(context, NodeType::BatteryManager);
  ReportingNode monitor(context, NodeType::MonitorSystem);
  Subscriber<SimReportCmd> collector(context, &main, TopicKey::SimReport);
  std::vector<std::string> keys;
  collector.subscribeSync([&](const Report& m) { keys.emplace_back(toString(m.get().nodeType)); },
                          [](const Report& m) { return m.get().kind == SimReportCmd::kReport; });
  Publisher<SimReportCmd> publisher(context, &main, TopicKey::SimReport);
  publisher.publish(request());
  // The order follows slot order, battery before monitor. Main's CountingNode adds no report.
  EXPECT_EQ(keys, (std::vector<std::string>{"BatteryManager", "MonitorSystem"}));
  EXPECT_EQ(battery.requests, 1);
}

TEST(NodeBase, DestroyedNodeIsNotAskedAndItsSlotIsReused) {
  RuntimeContext context(testing::unusedRoot());
  CountingNode keeper(context, NodeType::Main);
  auto gone = std::make_unique<CountingNode>(context, NodeType::IMU);
  testing::LogCapture logs;
  // Destroying the node logs its end and unsubscribes from SimReport.
  gone.reset();
  EXPECT_TRUE(logs.has("debug|[IMU] Has been destroyed."));
  EXPECT_TRUE(logs.has("trace|[IMU] [Subscriber SimReport] Unsubscribing."));
  Publisher<SimReportCmd> publisher(context, &keeper, TopicKey::SimReport);
  publisher.publish(request());
  EXPECT_EQ(keeper.requests, 1);
  CountingNode next(context, NodeType::GpsSensor);
  auto* topic = context.topicRegistry->getTopic<SimReportCmd>(TopicKey::SimReport);
  // Two slots: keeper's and the one IMU freed, now held by next; without reuse there would be
  // three.
  EXPECT_EQ(topic->snapshot().size(), 2u);
  publisher.publish(request());
  EXPECT_EQ(next.requests, 1);
}

}  // namespace
}  // namespace aerovant
