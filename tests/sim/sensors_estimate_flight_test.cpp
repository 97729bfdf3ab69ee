#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "flight/ekf.hpp"
#include "flight/flight_manager.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "msg/node_request.hpp"
#include "msg/state_estimate.hpp"
#include "sim/actuator.hpp"
#include "sim/barometer.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sim/time_step.hpp"

// The default mission flown on the estimate (use_real_state false) with the default noise,
// the clock driven as fast as the nodes go, and the estimate compared with the true state.
namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;

struct EstimateFlight {
  double positionRms = 0.0;  // m, estimate against truth at every estimate after the first second
  double positionMax = 0.0;
  double velocityRms = 0.0;
  double attitudeRmsDeg = 0.0;
  EkfFilter::Rejections rejections;
  EkfFilter::Rejections rejectionsAfterTakeOff;  // after the first 5 s of the run
  int fixes = 0;
  bool stopRequested = false;
  double seconds = 0.0;
};

EstimateFlight flyOnEstimate(EkfFilter::PartialCorrection mode, long long limitUs) {
  std::string pattern = (fs::temp_directory_path() / "aerovant-sensors-flight-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch folder");
  }
  const fs::path root = fs::canonical(pattern);
  EstimateFlight f;
  {
    Context context(root);
    context.config.general().gui_enabled = false;
    context.config.general().use_real_state = false;
    const Config& config = context.config;

    Environment environment(context, config);
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(std::make_unique<DynamicSimulator>(context, &environment));
    nodes.push_back(std::make_unique<BatterySystem>(context));
    auto* ekf = new Ekf(context, mode);
    nodes.emplace_back(ekf);
    nodes.push_back(std::make_unique<IMUSensor>(context));
    nodes.push_back(std::make_unique<GpsSensor>(context));
    nodes.push_back(std::make_unique<Magnetometer>(context));
    nodes.push_back(std::make_unique<Barometer>(context));
    nodes.push_back(std::make_unique<PIDController>(context));
    nodes.push_back(std::make_unique<Mixer>(context));
    nodes.push_back(std::make_unique<Actuator>(context));
    nodes.push_back(std::make_unique<WaypointBehaviour>(context));
    nodes.push_back(std::make_unique<LoiterBehaviour>(context));
    nodes.push_back(std::make_unique<RtlBehaviour>(context));
    nodes.push_back(std::make_unique<TrajectoryGenerator>(context));
    nodes.push_back(std::make_unique<SystemMonitor>(context));
    nodes.push_back(std::make_unique<FlightManager>(context));

    Node owner(context, NodeType::Main);
    Subscriber<NodeRequest> requests(context, &owner, TopicKey::NodeRequest);
    requests.subscribeSync([&](const Message<NodeRequest>& m) {
      f.stopRequested = f.stopRequested || m.get() == NodeRequest::Stop;
    });
    msg::DroneState truth;
    Subscriber<msg::DroneState> truthIn(context, &owner, TopicKey::DroneState);
    truthIn.subscribeSync([&](const Message<msg::DroneState>& m) { truth = m.get(); });
    double sumPos = 0.0;
    double sumVel = 0.0;
    double sumAtt = 0.0;
    long samples = 0;
    Subscriber<msg::StateEstimate> estimateIn(context, &owner, TopicKey::StateEstimate);
    estimateIn.subscribeSync([&](const Message<msg::StateEstimate>& m) {
      const msg::StateEstimate& x = m.get();
      if (x.stamp < 1000000) return;
      const double e = (x.position - truth.position).norm();
      sumPos += e * e;
      sumVel += (x.velocity - truth.velocity).squaredNorm();
      const double att = x.orientation.angularDistance(truth.orientation) * 180.0 / M_PI;
      sumAtt += att * att;
      f.positionMax = std::max(f.positionMax, e);
      ++samples;
    });
    Subscriber<msg::GpsData> fixes(context, &owner, TopicKey::GpsData);
    fixes.subscribeSync([&](const Message<msg::GpsData>&) { ++f.fixes; });
    Publisher<long long> clock(context, &owner, TopicKey::SimTime);

    const RateParams rate = config.getRate();
    const auto step = computeTimeStep(ClockRates{rate.dynamics, rate.pos_controller, rate.att_controller,
                                                 rate.actuator, rate.imu, rate.gps, rate.trajectory,
                                                 rate.waypoint_behaviour});
    long long t = 0;
    EkfFilter::Rejections early;
    for (; t <= limitUs && !f.stopRequested; t += step.stepUs) {
      clock.publish(Message<long long>(t));
      if (t < 5'000'000) {
        early = ekf->rejections();
      }
    }
    f.seconds = t * 1e-6;
    f.rejections = ekf->rejections();
    f.rejectionsAfterTakeOff = {f.rejections.gps - early.gps, f.rejections.barometer - early.barometer,
                                f.rejections.magnetometer - early.magnetometer};
    nodes.clear();
    f.positionRms = std::sqrt(sumPos / std::max(samples, 1L));
    f.velocityRms = std::sqrt(sumVel / std::max(samples, 1L));
    f.attitudeRmsDeg = std::sqrt(sumAtt / std::max(samples, 1L));
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return f;
}

void print(const char* label, const EstimateFlight& f) {
  std::cout << label << ": " << f.seconds << " s, mission ended " << f.stopRequested << ", position RMS "
            << f.positionRms << " m, max " << f.positionMax << " m, velocity RMS " << f.velocityRms
            << " m/s, attitude RMS " << f.attitudeRmsDeg << " deg, rejected gps/baro/mag " << f.rejections.gps << "/"
            << f.rejections.barometer << "/" << f.rejections.magnetometer << " of " << f.fixes
            << " fixes, after 5 s " << f.rejectionsAfterTakeOff.gps << "/" << f.rejectionsAfterTakeOff.barometer << "/"
            << f.rejectionsAfterTakeOff.magnetometer << "\n";
}

TEST(SensorsEstimateFlight, DefaultMissionFlownOnTheEstimate) {
  const EstimateFlight mended = flyOnEstimate(EkfFilter::PartialCorrection::ZeroedGain, 200'000'000);
  print("zeroed gain  ", mended);
  const EstimateFlight asWritten = flyOnEstimate(EkfFilter::PartialCorrection::FullGainCovariance, 200'000'000);
  print("full-gain cov", asWritten);

  // Mended: the run ends by the mission on the estimate, within half a metre RMS of the truth,
  // and once the filter has settled the gate refuses GPS fixes no more often than its own
  // false-alarm rate for a consistent filter (9.21 on three degrees of freedom: 2.7 %).
  EXPECT_TRUE(mended.stopRequested);
  EXPECT_LT(mended.positionRms, 0.5);
  EXPECT_LT(mended.positionMax, 2.0);
  EXPECT_LE(mended.rejectionsAfterTakeOff.gps, mended.fixes / 20);
  // The full-gain covariance update with a partial correction loses the vehicle.
  EXPECT_GT(asWritten.positionRms, 5.0);
  EXPECT_GT(asWritten.rejections.gps, asWritten.fixes / 2);
}

}  // namespace
}  // namespace aerovant::sim
