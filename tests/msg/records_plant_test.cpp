/*
 * Checks the plant and control message records. Built with no arguments, they must hold zero
 * vectors and scalars, identity orientations, cleared flags and null optional pointers, and
 * NodeRequest must be one byte with Stop equal to 3. GpsData keeps its optional velocity and
 * covariance behind unique_ptr; it must copy-construct and copy-assign into fresh allocations,
 * survive self-assignment, and move by handing over the same allocation. fixWithOptionals builds
 * the fully populated GpsData that these copy tests start from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/control_commands.hpp"
#include "msg/drone_state.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/mono_camera_frame.hpp"
#include "msg/node_request.hpp"
#include "msg/setpoint.hpp"
#include "msg/state_estimate.hpp"
#include "msg/trajectory_target.hpp"

namespace aerovant::msg {
namespace {

// Compares the coefficients exactly. Identity means w is 1 and x, y and z are 0, whatever order a
// constructor takes them in.
bool isIdentity(const Eigen::Quaterniond& q) {
  return q.x() == 0.0 && q.y() == 0.0 && q.z() == 0.0 && q.w() == 1.0;
}

TEST(RecordsDefaults, DroneStateIsAtRestWithIdentityOrientation) {
  const DroneState s;
  EXPECT_TRUE(s.position.isZero(0.0));
  EXPECT_TRUE(s.velocity.isZero(0.0));
  EXPECT_TRUE(s.acceleration.isZero(0.0));
  EXPECT_TRUE(s.angularVelocity.isZero(0.0));
  EXPECT_TRUE(isIdentity(s.orientation));
  // Each reserved vector must be zero as well.
  for (const auto& r : s.reserved) EXPECT_TRUE(r.isZero(0.0));
  EXPECT_EQ(s.stamp, 0);
}

TEST(RecordsDefaults, SensorRecordsAreZeroAndUnset) {
  const ImuData imu;
  EXPECT_TRUE(imu.accel.isZero(0.0));
  EXPECT_TRUE(imu.gyro.isZero(0.0));
  EXPECT_TRUE(imu.accelBias.isZero(0.0));
  EXPECT_TRUE(imu.gyroBias.isZero(0.0));
  EXPECT_FALSE(imu.valid);
  EXPECT_EQ(imu.stamp, 0);

  const GpsData gps;
  EXPECT_TRUE(gps.position.isZero(0.0));
  EXPECT_FALSE(gps.hasVelocity);
  // Unset optional GPS fields are null pointers, not zero-filled values.
  EXPECT_EQ(gps.velocity, nullptr);
  EXPECT_EQ(gps.covariance, nullptr);

  EXPECT_TRUE(MagnetometerData{}.field.isZero(0.0));
  EXPECT_EQ(BarometerData{}.pressure, 0.0);

  const BatteryData b;
  EXPECT_EQ(b.voltage, 0.0);
  EXPECT_EQ(b.current, 0.0);
  EXPECT_EQ(b.soc, 0.0);
  EXPECT_EQ(b.temperature, 0.0);
  EXPECT_EQ(b.power, 0.0);

  const ActuatorFeedback fb;
  EXPECT_TRUE(fb.speeds.isZero(0.0));
  EXPECT_TRUE(fb.currents.isZero(0.0));
  EXPECT_TRUE(fb.temperatures.isZero(0.0));
  EXPECT_TRUE(fb.voltages.isZero(0.0));
  // No actuator may start marked as failed.
  for (bool f : fb.failed) EXPECT_FALSE(f);
}

TEST(RecordsDefaults, ControlRecordsAreZeroWithIdentityOrientation) {
  const StateEstimate e;
  EXPECT_TRUE(isIdentity(e.orientation));
  EXPECT_TRUE(e.position.isZero(0.0));
  EXPECT_TRUE(e.covariance.isZero(0.0));
  EXPECT_EQ(e.stamp, 0);

  const Setpoint sp;
  EXPECT_TRUE(sp.position.isZero(0.0));
  EXPECT_TRUE(sp.acceleration.isZero(0.0));
  EXPECT_EQ(sp.yaw, 0.0);

  const ControlCommands cc;
  EXPECT_EQ(cc.thrust, 0.0);
  EXPECT_TRUE(cc.torque.isZero(0.0));

  const TrajectoryTarget tt;
  EXPECT_EQ(tt.source, 0);
  EXPECT_EQ(tt.target_time, 0.0);

  const MonoCameraFrame frame;
  EXPECT_TRUE(frame.pixels.empty());
  // Only element 3 of the frame's orientation is checked, and it must start at exactly 1.0F.
  EXPECT_EQ(frame.orientation[3], 1.0F);
}

TEST(RecordsDefaults, NodeRequestIsOneByteWithStopThree) {
  // A static_assert stops the build, not just this test, if NodeRequest grows past one byte.
  static_assert(sizeof(aerovant::sim::NodeRequest) == 1);
  EXPECT_EQ(static_cast<int>(aerovant::sim::NodeRequest::Stop), 3);
  // Values other than Stop are representable; the simulator takes and ignores them.
  EXPECT_EQ(static_cast<int>(static_cast<aerovant::sim::NodeRequest>(7)), 7);
}

GpsData fixWithOptionals() {
  GpsData g;
  g.position = {1.0, 2.0, -3.0};
  g.hasVelocity = true;
  // Velocity and covariance live in separate heap objects, so a copy must allocate its own rather
  // than share these.
  g.velocity = std::make_unique<Eigen::Vector3d>(0.5, -0.5, 0.25);
  g.covariance = std::make_unique<GpsData::Covariance>(GpsData::Covariance::Identity() * 2.0);
  g.stamp = 1334;
  return g;
}

TEST(RecordsGpsCopy, CopyConstructionOwnsIndependentStorage) {
  // The original is held on the heap so it can be destroyed in mid-test while the copy is still
  // read.
  auto original = std::make_unique<GpsData>(fixWithOptionals());
  GpsData copy(*original);

  ASSERT_NE(copy.velocity, nullptr);
  ASSERT_NE(copy.covariance, nullptr);
  // Different addresses with equal contents show that each pointer received its own allocation.
  EXPECT_NE(copy.velocity.get(), original->velocity.get());
  EXPECT_NE(copy.covariance.get(), original->covariance.get());
  EXPECT_EQ(*copy.velocity, *original->velocity);
  EXPECT_EQ(*copy.covariance, *original->covariance);
  EXPECT_TRUE(copy.hasVelocity);
  EXPECT_EQ(copy.position, original->position);
  EXPECT_EQ(copy.stamp, 1334);

  // Changing or destroying the original leaves the copy intact.
  (*original->velocity)(0) = 99.0;
  // Resetting the unique_ptr destroys the original together with its velocity and covariance. The
  // copy must still read 0.5, -0.5, 0.25, since the change to 99.0 went only to the original.
  original.reset();
  EXPECT_EQ(*copy.velocity, Eigen::Vector3d(0.5, -0.5, 0.25));
  // Identity times 2 puts 2.0 on every diagonal entry, so (5, 5) reads one of them.
  EXPECT_EQ((*copy.covariance)(5, 5), 2.0);
}

TEST(RecordsGpsCopy, CopyAssignmentReplacesAndDeepCopies) {
  GpsData target = fixWithOptionals();
  GpsData empty;
  // Assigning from a record whose pointers are null must clear the target's pointers and flag, not
  // keep the old allocations.
  target = empty;  // nulls copy as nulls
  EXPECT_EQ(target.velocity, nullptr);
  EXPECT_EQ(target.covariance, nullptr);
  EXPECT_FALSE(target.hasVelocity);

  GpsData source = fixWithOptionals();
  target = source;
  ASSERT_NE(target.velocity, nullptr);
  EXPECT_NE(target.velocity.get(), source.velocity.get());
  // Resetting the source's covariance afterwards must leave the target's own copy in place.
  source.covariance.reset();
  ASSERT_NE(target.covariance, nullptr);
  EXPECT_EQ((*target.covariance)(0, 0), 2.0);

  const GpsData& alias = target;
  // Assigning a record to itself through a reference must leave velocity set and its values
  // unchanged.
  target = alias;  // self-assignment keeps the values
  ASSERT_NE(target.velocity, nullptr);
  EXPECT_EQ(*target.velocity, Eigen::Vector3d(0.5, -0.5, 0.25));
}

TEST(RecordsGpsCopy, MoveTransfersStorage) {
  GpsData source = fixWithOptionals();
  // The address is taken before the move. The moved-to record must then hold that very allocation,
  // not a copy of it.
  const Eigen::Vector3d* velocityStorage = source.velocity.get();
  GpsData moved(std::move(source));
  EXPECT_EQ(moved.velocity.get(), velocityStorage);
}

// StateEstimate holds its covariance by value, so a plain copy must already be independent.
// Changing a's (3, 7) entry afterwards must leave b's 4.0.
TEST(RecordsCopy, EstimateCopiesCovarianceByValue) {
  StateEstimate a;
  a.covariance(3, 7) = 4.0;
  // Eigen's four-argument quaternion constructor takes w first, so this sets x to 1 and w to 0.
  a.orientation = Eigen::Quaterniond(0.0, 1.0, 0.0, 0.0);
  StateEstimate b = a;
  a.covariance(3, 7) = 0.0;
  EXPECT_EQ(b.covariance(3, 7), 4.0);
  EXPECT_EQ(b.orientation.x(), 1.0);
}

}  // namespace
}  // namespace aerovant::msg
