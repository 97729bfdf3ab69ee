/*
 * Checks that StateSource passes its subscriber the position, velocity and orientation from one
 * topic only: the true drone state when useRealState is set, otherwise the state estimate. Each
 * table case builds a harness, a node, a log capture and a source. It subscribes, then publishes
 * one message on each topic. The warning line is expected only for the true state with
 * WarnOnTrueState.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight/state_source.hpp"
#include "msg/drone_state.hpp"
#include "msg/state_estimate.hpp"
#include "sim/plant_harness.hpp"
#include "sim/sensors_node_support.hpp"

namespace aerovant::sim {
namespace {

using Harness = test::PlantHarness;
using sensorstest::LogCapture;

// One table row: name also becomes the test name, useRealState picks the topic, announce controls
// whether choosing the true state is logged, and expectWarning is what the log check must find.
struct SourceCase {
  const char* name;
  bool useRealState;
  StateSource::Announce announce;
  bool expectWarning;
};

class MissionStateSource : public ::testing::TestWithParam<SourceCase> {};

// Only the chosen topic reaches the callback, with its position, velocity and orientation; the
// other is never subscribed; nothing arrives once unsubscribed.
TEST_P(MissionStateSource, DeliversOnlyTheChosenStateUntilUnsubscribed) {
  const SourceCase& c = GetParam();
  Harness harness;
  Node node(harness.context, NodeType::WaypointBehaviour);
  // Created before the source, so any warning the source logs while it is built or subscribed is
  // captured.
  LogCapture log;
  StateSource source(harness.context, &node, c.useRealState);
  std::vector<Eigen::Vector3d> positions;
  std::vector<Eigen::Vector3d> velocities;
  std::vector<Eigen::Quaterniond> orientations;
  source.subscribe(
      [&](const Eigen::Vector3d& p, const Eigen::Vector3d& v, const Eigen::Quaterniond& q) {
        positions.push_back(p);
        velocities.push_back(v);
        orientations.push_back(q);
      },
      c.announce);
  EXPECT_EQ(source.usesTrueState(), c.useRealState);
  EXPECT_EQ(log.contains("warning [WaypointBehaviour] Using drone's true state instead of estimated state."),
            c.expectWarning);

  // The estimate and the truth differ in every field, so a delivered sample shows which topic it
  // came from.
  msg::StateEstimate estimate;
  estimate.position = Eigen::Vector3d(1, 2, -3);
  estimate.velocity = Eigen::Vector3d(0.5, 0, 0);
  estimate.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()));
  msg::DroneState truth;
  truth.position = Eigen::Vector3d(-4, 5, -6);
  truth.velocity = Eigen::Vector3d(0, -1, 0);
  truth.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(-0.7, Eigen::Vector3d::UnitZ()));
  // Both topics are published, so the size check below also proves the other topic caused no
  // callback.
  harness.publish(TopicKey::StateEstimate, estimate);
  harness.publish(TopicKey::DroneState, truth);

  ASSERT_EQ(positions.size(), 1U);
  EXPECT_EQ(positions[0], c.useRealState ? truth.position : estimate.position);
  EXPECT_EQ(velocities[0], c.useRealState ? truth.velocity : estimate.velocity);
  // Orientation is compared approximately rather than with exact equality.
  EXPECT_TRUE(orientations[0].isApprox(c.useRealState ? truth.orientation : estimate.orientation));

  // After unsubscribe, the second round of publishes must leave the count at one.
  source.unsubscribe();
  harness.publish(TopicKey::StateEstimate, estimate);
  harness.publish(TopicKey::DroneState, truth);
  EXPECT_EQ(positions.size(), 1U);
}

// The lambda names each instance after its row, so a failure shows TruthSilent rather than an
// index.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionStateSource,
    ::testing::Values(SourceCase{"EstimateAnnounced", false, StateSource::Announce::WarnOnTrueState, false},
                      SourceCase{"EstimateSilent", false, StateSource::Announce::Silent, false},
                      SourceCase{"TruthAnnounced", true, StateSource::Announce::WarnOnTrueState, true},
                      SourceCase{"TruthSilent", true, StateSource::Announce::Silent, false}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant::sim
