/*
 * Checks that nodes built from a Context alone take their rates, mission and behaviour settings
 * from context.config, which each test edits before building any node. Each test subscribes
 * Collect helpers to the topics it watches, constructs the nodes, publishes inputs once and then
 * drives a SimTime clock through one second, so the number of outputs shows each node's rate. The
 * Collect helpers are built before the nodes, so messages a node publishes in its constructor,
 * such as the Stop request, are captured too.
 */
#include <gtest/gtest.h>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "flight/flight_manager.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "core/temp_root.hpp"

namespace aerovant::sim {
namespace {

// An empty working root: the context starts from the built-in configuration.
using ScratchRoot = aerovant::testing::TempRoot;

// Records every value published on the given topic, in arrival order, through a synchronous
// subscription owned by owner. The callback captures this, so the object must stay where it was
// built.
template <typename T>
struct Collect {
  Collect(Context& c, Node& owner, TopicKey key) : sub(c, &owner, key) {
    sub.subscribeSync([this](const Message<T>& m) { got.push_back(m.get()); });
  }
  Subscriber<T> sub;
  std::vector<T> got;
};

TEST(MissionContextNodes, FlightManagerTakesMissionRulesAndRateFromTheConfiguration) {
  ScratchRoot root;
  Context context(root.path());
  // Set before FlightManager is built; the expected step count below depends on this 10 Hz rate.
  context.config.rate().flight_manager = 10;
  Node owner(context, NodeType::Main);
  Collect<msg::FlightStatus> status(context, owner, TopicKey::FlightStatus);
  FlightManager fm(context);
  EXPECT_EQ(fm.progress().waypoints.size(), context.config.mission().waypoints.size());
  EXPECT_FALSE(fm.progress().waypoints.empty());

  Publisher<long long> clock(context, &owner, TopicKey::SimTime);
  msg::MonitorStatus ok;
  // A default-built MonitorStatus is published once, before any step, and the test then expects
  // the manager to reach waypoint_follow.
  Publisher<msg::MonitorStatus>(context, &owner, TopicKey::MonitorStatus).publish(Message<msg::MonitorStatus>(ok));
  // The clock ticks every 667 µs up to 999,833 µs, just under one second. A 10 Hz node therefore
  // gets ten steps, and its first step publishes twice, giving 11 records.
  for (long long t = 0; t < 1'000'000; t += 667) {
    clock.publish(Message<long long>(t));
  }
  EXPECT_EQ(status.got.size(), 11U);  // ten steps at 10 Hz, the first one twice
  EXPECT_EQ(status.got.back().mode, msg::FlightMode::WaypointFollow);
  EXPECT_EQ(fm.progress().status, msg::MissionStatus::InProgress);
}

TEST(MissionContextNodes, EditedMissionWithoutWaypointsStopsAtConstruction) {
  ScratchRoot root;
  Context context(root.path());
  // With no waypoints, the FlightManager constructor itself ends the run: one Stop request and an
  // Invalid mission, with no clock at all.
  context.config.mission().waypoints.clear();
  Node owner(context, NodeType::Main);
  Collect<NodeRequest> requests(context, owner, TopicKey::NodeRequest);
  FlightManager fm(context);
  EXPECT_EQ(requests.got, std::vector<NodeRequest>{NodeRequest::Stop});
  EXPECT_EQ(fm.progress().status, msg::MissionStatus::Invalid);
}

TEST(MissionContextNodes, OtherNodesReadTheirSections) {
  ScratchRoot root;
  Context context(root.path());
  context.config.rate().monitor = 5;
  // Placeholder sends each target once, so a single setpoint is expected. With home reset, the
  // return-home node emits an event on every step it takes in return_to_home.
  context.config.mission().waypoint_behaviour.mode = msg::TrajectoryStrategy::Placeholder;
  context.config.general().use_real_state = true;
  context.config.mission().rtl_behaviour.home_position.reset();
  Node owner(context, NodeType::Main);
  Collect<msg::MonitorStatus> health(context, owner, TopicKey::MonitorStatus);
  Collect<msg::Setpoint> setpoints(context, owner, TopicKey::SetPoint);
  Collect<msg::MissionEvent> events(context, owner, TopicKey::MissionEvent);
  SystemMonitor monitor(context);
  TrajectoryGenerator generator(context);
  WaypointBehaviour waypoints(context);
  RtlBehaviour rtl(context);

  Publisher<long long> clock(context, &owner, TopicKey::SimTime);
  msg::TrajectoryTarget target;
  target.position = Eigen::Vector3d(1, 2, -3);
  Publisher<msg::TrajectoryTarget>(context, &owner, TopicKey::TrajectoryTarget)
      .publish(Message<msg::TrajectoryTarget>(target));
  msg::FlightStatus rth;
  rth.mode = msg::FlightMode::ReturnToHome;
  Publisher<msg::FlightStatus>(context, &owner, TopicKey::FlightStatus).publish(Message<msg::FlightStatus>(rth));
  for (long long t = 0; t < 1'000'000; t += 667) {
    clock.publish(Message<long long>(t));
  }
  // A monitor rate of 5 Hz over one second of clock gives five health messages.
  EXPECT_EQ(health.got.size(), 5U);
  ASSERT_EQ(setpoints.got.size(), 1U);  // placeholder: the target once, at rest
  EXPECT_EQ(setpoints.got[0].position, Eigen::Vector3d(1, 2, -3));
  // The expected count is read back from the configuration, so it follows whatever rtl rate the
  // built-in configuration holds.
  EXPECT_EQ(events.got.size(), context.config.getRate().rtl_behaviour);  // no home: one event per step
}

}  // namespace
}  // namespace aerovant::sim
