// Cost of one plant step: the rigid-body RK4 step (five force evaluations, each sampling the
// wind field) and the four-motor ESC step, as the dynamics and motor nodes run them.
#include <vector>

#include <benchmark/benchmark.h>

#include "msg/params/drone_parameters.hpp"
#include "sim/motor_model.hpp"
#include "sim/rigid_body.hpp"
#include "sim/wind_field.hpp"

namespace {

using aerovant::WindRegion;
using namespace aerovant::sim;

// Adapts a WindField to the WindSampler interface that stepRigidBody takes. It fixes the field at
// one time, so every position query during a step calls getWind with that same t_.
class FieldAtTime : public WindSampler {
 public:
  FieldAtTime(const WindField& field, double t) : field_(field), t_(t) {}
  Eigen::Vector3d windAt(const Eigen::Vector3d& p) const override { return field_.getWind(p, t_); }

 private:
  // Held by reference, so the field must outlive the sampler; BM_RigidBodyStep builds a new
  // sampler each iteration around one field.
  const WindField& field_;
  double t_;
};

// Cycles the type through six values and the shape through three by index. For example i = 7 gives
// type 1, shape 1, centred at (7, -7, -5) with size 30 on each axis; count 0 gives an empty field.
std::vector<WindRegion> regions(int count) {
  std::vector<WindRegion> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    WindRegion& r = out[static_cast<std::size_t>(i)];
    r.type = static_cast<aerovant::msg::WindFieldType>(i % 6);
    r.shape = static_cast<aerovant::msg::RegionShape>(i % 3);
    r.position = Eigen::Vector3d(i, -i, -5.0);
    r.size = Eigen::Vector3d(30.0, 30.0, 30.0);
  }
  return out;
}

void BM_RigidBodyStep(benchmark::State& state) {
  const RigidBodyModel model = makeRigidBodyModel(aerovant::msg::DroneParameters{}, 0.002);
  // The argument is the region count (0, 1, 6, 24), so the results show how wind sampling cost
  // grows with the field.
  const std::vector<WindRegion> list = regions(static_cast<int>(state.range(0)));
  const WindField field(list);
  RigidBodyState s;
  s.position = Eigen::Vector3d(0.0, 0.0, -5.0);
  const Eigen::Vector4d speeds(290.0, 280.0, 290.0, 281.0);
  double t = 0.0;
  for (auto _ : state) {
    // A new sampler per iteration moves the wind time forward by the 0.002 step, as a running node
    // would.
    const FieldAtTime wind(field, t);
    // The result is discarded, so every iteration steps from the same state s and only the wind
    // time changes.
    const RigidBodyStepResult r = stepRigidBody(model, s, speeds, &wind, 0.002);
    benchmark::DoNotOptimize(r);
    t += 0.002;
  }
}
BENCHMARK(BM_RigidBodyStep)->Arg(0)->Arg(1)->Arg(6)->Arg(24);

void BM_MotorStep(benchmark::State& state) {
  const MotorModelConstants constants = motorModelConstants(aerovant::msg::DroneParameters{}, 500);
  MotorStates motors = restingMotors(constants);
  const Eigen::Vector4d desired(286.0, 285.0, 287.0, 284.0);
  const MotorNoise noise;
  for (auto _ : state) {
    // motors is updated in place, so each iteration continues from the motor state the previous
    // one left.
    stepMotors(constants, motors, desired, 12.0, noise);
    benchmark::DoNotOptimize(motors);
  }
}
BENCHMARK(BM_MotorStep);

}  // namespace
