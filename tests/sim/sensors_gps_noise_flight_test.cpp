#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "core/temp_root.hpp"
#include "msg/gps_data.hpp"
#include "msg/node_request.hpp"
#include "msg/simulation_command.hpp"
#include "msg/state_estimate.hpp"
#include "sim/sensors_flight_support.hpp"

// The run's node set flies the default mission while GPS fixes are noisier than the filter
// expects: a burst of wild fixes set by simulation commands, as a live session's noise field
// sends them, or a GPS sensor noisier than the estimator's setting for the whole run.
namespace aerovant::sim {
namespace {

using test::FlightPhase;
using test::toText;

constexpr double kBurstNoiseM = 10.0;

struct GpsPlan {
  double firstHoldS = 1.0;  // the hold at the first waypoint
  bool onEstimate = false;
  double gpsSensorNoiseM = 0.5;  // the estimator keeps its own 0.5 m
  // The GPS noise goes to kBurstNoiseM after the tick and back after the burst's fixes.
  struct Burst {
    long long afterTick = 0;
    int fixes = 0;
  };
  std::vector<Burst> bursts;  // in the order of their ticks
  long long lastTick = 0;
};

struct ObservedReset {
  long long stampUs = 0;
  double errorBeforeM = 0.0;  // of the estimate published before it
  double errorAfterM = 0.0;
};

struct GpsFlight {
  std::map<long long, msg::DroneState> truth;  // by stamp
  std::vector<msg::StateEstimate> estimates;
  struct Burst {
    long long startUs = 0;
    std::vector<msg::GpsData> fixes;
  };
  std::vector<Burst> bursts;
  std::vector<ObservedReset> resets;
  nlohmann::json report;  // the end-of-run report, as the simulator collects it
  long long stepUs = 0;
  bool stopRequested = false;

  // The newest true state the dynamics had published at stampUs.
  const msg::DroneState& truthAt(long long stampUs) const { return std::prev(truth.upper_bound(stampUs))->second; }
  double errorOf(const msg::StateEstimate& x) const { return (x.position - truthAt(x.stamp).position).norm(); }
};

GpsFlight flyWithGpsNoise(const GpsPlan& plan) {
  aerovant::testing::TempRoot root;
  GpsFlight f;
  Context context(root.path());
  context.config.general().gui_enabled = false;
  context.config.general().use_real_state = !plan.onEstimate;
  context.config.gps().position_noise_stddev_xy = plan.gpsSensorNoiseM;
  context.config.gps().position_noise_stddev_z = plan.gpsSensorNoiseM;
  context.config.mission().waypoints.at(0).hold_time = plan.firstHoldS;
  test::FlightNodeSet nodes(context);
  f.stepUs = test::FlightNodeSet::clockStepUs(context.config);

  Node owner(context, NodeType::Main);
  Subscriber<msg::DroneState> truth(context, &owner, TopicKey::DroneState);
  truth.subscribeSync([&](const Message<msg::DroneState>& m) { f.truth[m.get().stamp] = m.get(); });
  Subscriber<NodeRequest> requests(context, &owner, TopicKey::NodeRequest);
  requests.subscribeSync([&](const Message<NodeRequest>& m) {
    f.stopRequested = f.stopRequested || m.get() == NodeRequest::Stop;
  });
  int resetsSeen = 0;
  Subscriber<msg::StateEstimate> estimates(context, &owner, TopicKey::StateEstimate);
  estimates.subscribeSync([&](const Message<msg::StateEstimate>& m) {
    if (f.truth.empty()) return;
    const int resets = nodes.ekf->gpsResets();
    if (resets != resetsSeen) {
      resetsSeen = resets;
      const double before = f.estimates.empty() ? 0.0 : f.errorOf(f.estimates.back());
      f.resets.push_back({m.get().stamp, before, f.errorOf(m.get())});
    }
    f.estimates.push_back(m.get());
  });

  Publisher<long long> clock(context, &owner, TopicKey::SimTime);
  Publisher<msg::SimulationCommand> commands(context, &owner, TopicKey::SimCmd);
  const auto setGpsNoise = [&](double noiseM, long long tick) {
    for (const msg::GPSNoiseTarget target : {msg::GPSNoiseTarget::Xy, msg::GPSNoiseTarget::Z}) {
      msg::SimulationCommand command;
      command.stamp = tick * f.stepUs;
      command.command = msg::SensorCmd(msg::GPSNoiseCmd{target, noiseM});
      commands.publish(Message<msg::SimulationCommand>(command));
    }
  };
  bool inBurst = false;
  Subscriber<msg::GpsData> fixes(context, &owner, TopicKey::GpsData);
  fixes.subscribeSync([&](const Message<msg::GpsData>& m) {
    if (inBurst) f.bursts.back().fixes.push_back(m.get());
  });

  for (long long tick = 0; tick <= plan.lastTick && !f.stopRequested; ++tick) {
    clock.publish(Message<long long>(tick * f.stepUs));
    const std::size_t next = f.bursts.size();
    if (next < plan.bursts.size() && tick == plan.bursts[next].afterTick) {
      setGpsNoise(kBurstNoiseM, tick);
      inBurst = true;
      f.bursts.push_back({tick * f.stepUs, {}});
    }
    if (inBurst && static_cast<int>(f.bursts.back().fixes.size()) == plan.bursts[f.bursts.size() - 1].fixes) {
      setGpsNoise(0.5, tick);
      inBurst = false;
    }
  }

  Subscriber<SimReportCmd> reports(context, &owner, TopicKey::SimReport);
  reports.subscribeSync(
      [&](const Message<SimReportCmd>& m) {
        f.report[std::string(toString(m.get().nodeType))] = m.get().report->document;
      },
      [](const Message<SimReportCmd>& m) { return m.get().kind == SimReportCmd::kReport; });
  Publisher<SimReportCmd>(context, &owner, TopicKey::SimReport).publish(Message<SimReportCmd>(SimReportCmd{}));
  nodes.clear();
  return f;
}

// Five and ten fixes with 10 m of noise, at each phase of the dynamics' cycle, hovering and
// climbing, flown on the true state and on the estimate. The fixes scatter far more than they
// lie from the estimate, so none re-initialises it: through the burst and the 3 s after it the
// estimate stays within 1.5 m of the truth, and a vehicle flown on the estimate within 0.5 m of
// the path it flies without the burst. A burst of five once put the estimate onto its fifth fix,
// 21 m from the vehicle, and the vehicle flown on it fell from its hover. Hovering on the true
// state, whose path no estimate changes, the six bursts follow one another 5 s apart in one run.
TEST(SensorsGpsBurstFlight, ABurstOfWildFixesNeverReinitialisesTheEstimate) {
  const long long stepUs = test::FlightNodeSet::clockStepUs(Config());
  const long long afterBurstTicks = 3'000'000 / stepUs;
  // Hovering at the first waypoint, its hold lengthened to a minute; or climbing to the second
  // after a hold of 12 s there, the filter settled in both. One flight of each without a
  // burst, on the estimate, is the path the others are held to; the climb's burst begins 1 s
  // after the vehicle starts to climb, past the climb's first push.
  struct PhaseOfFlight {
    FlightPhase flight;
    double firstHoldS;
    GpsFlight unburst;
    long long burstUs = 0;
  };
  std::vector<PhaseOfFlight> phases = {{FlightPhase::Hover, 60.0, {}, 15'000'000}, {FlightPhase::Climb, 12.0, {}, 0}};
  for (PhaseOfFlight& phase : phases) {
    GpsPlan plan;
    plan.firstHoldS = phase.firstHoldS;
    plan.onEstimate = true;
    plan.lastTick = 22'000'000 / stepUs;
    phase.unburst = flyWithGpsNoise(plan);
    if (phase.flight == FlightPhase::Climb) {
      // The first true state after the hold rising faster than 0.5 m/s.
      for (const auto& [stampUs, state] : phase.unburst.truth) {
        if (stampUs > 10'000'000 && state.velocity.z() < -0.5) {
          phase.burstUs = stampUs + 1'000'000;
          break;
        }
      }
      ASSERT_GT(phase.burstUs, 10'000'000);
    }
  }

  struct Case {
    FlightPhase flight;
    bool onEstimate;
    int fixes;
    int tickPhase;
  };
  // The burst after a tick of the case's phase of the dynamics' cycle, near atUs.
  const auto burstOf = [&](const Case& c, long long atUs) {
    const long long tick = atUs / stepUs;
    return GpsPlan::Burst{tick - tick % test::kTicksPerDynamicsStep + c.tickPhase, c.fixes};
  };
  std::vector<Case> cases;
  for (const PhaseOfFlight& phase : phases) {
    for (const bool onEstimate : {false, true}) {
      for (const int fixes : {5, 10}) {
        for (const int tickPhase : {0, 1, 2}) cases.push_back({phase.flight, onEstimate, fixes, tickPhase});
      }
    }
  }
  // The shared run: the hover cases on the true state, in the order of the table.
  GpsPlan sharedPlan;
  sharedPlan.firstHoldS = phases[0].firstHoldS;
  for (const Case& c : cases) {
    if (c.flight == FlightPhase::Hover && !c.onEstimate) {
      sharedPlan.bursts.push_back(burstOf(c, phases[0].burstUs + 5'000'000 * static_cast<long long>(sharedPlan.bursts.size())));
    }
  }
  sharedPlan.lastTick = sharedPlan.bursts.back().afterTick + 1'200'000 / stepUs + afterBurstTicks;
  const GpsFlight shared = flyWithGpsNoise(sharedPlan);
  std::size_t sharedBurst = 0;

  for (const Case& c : cases) {
    const PhaseOfFlight& phase = c.flight == FlightPhase::Hover ? phases[0] : phases[1];
    SCOPED_TRACE(std::string(toText(c.flight)) + (c.onEstimate ? ", on the estimate, " : ", on the true state, ") +
                 std::to_string(c.fixes) + " fixes, phase " + std::to_string(c.tickPhase));
    std::optional<GpsFlight> own;
    std::size_t burst = 0;
    if (c.flight == FlightPhase::Hover && !c.onEstimate) {
      burst = sharedBurst++;
    } else {
      GpsPlan plan;
      plan.firstHoldS = phase.firstHoldS;
      plan.onEstimate = c.onEstimate;
      plan.bursts = {burstOf(c, phase.burstUs)};
      plan.lastTick = plan.bursts[0].afterTick + 1'200'000 / stepUs + afterBurstTicks;
      own = flyWithGpsNoise(plan);
    }
    const GpsFlight& f = own ? *own : shared;
    ASSERT_LT(burst, f.bursts.size());
    const GpsFlight::Burst& b = f.bursts[burst];

    // The burst was flown: its fixes lie metres from the vehicle.
    ASSERT_EQ(b.fixes.size(), static_cast<std::size_t>(c.fixes));
    double burstSquares = 0.0;
    for (const msg::GpsData& fix : b.fixes) {
      burstSquares += (fix.position - f.truthAt(fix.stamp).position).squaredNorm();
    }
    EXPECT_GT(std::sqrt(burstSquares / c.fixes), 5.0);

    EXPECT_TRUE(f.resets.empty()) << "re-initialised at " << f.resets.front().stampUs << " us, "
                                  << f.resets.front().errorAfterM << " m from the truth";
    EXPECT_FALSE(f.report.contains("EKF"));
    // From the burst's start to 3 s after its last fix.
    const long long endUs = b.fixes.back().stamp + 3'000'000;
    double worstEstimate = 0.0;
    for (const msg::StateEstimate& x : f.estimates) {
      if (x.stamp >= b.startUs && x.stamp <= endUs) worstEstimate = std::max(worstEstimate, f.errorOf(x));
    }
    EXPECT_LE(worstEstimate, 1.5) << "the estimate's farthest from the truth after the burst began";
    if (c.onEstimate) {
      double worstPath = 0.0;
      for (const auto& [stampUs, state] : f.truth) {
        const auto same = phase.unburst.truth.find(stampUs);
        if (stampUs >= b.startUs && stampUs <= endUs && same != phase.unburst.truth.end()) {
          worstPath = std::max(worstPath, (state.position - same->second.position).norm());
        }
      }
      EXPECT_LE(worstPath, 0.5) << "the vehicle's farthest from its path without the burst";
    }
  }
}

// The GPS sensor's noise raised to 1.0 m while the estimator keeps 0.5 m, the default mission
// flown on the true state. The gate refuses many fixes that are only noisier than it expects,
// and the estimate drifts while it does; when a run of them agrees, the filter re-initialises.
// Each re-initialisation leaves the estimate nearer the truth than it was, the estimate never
// strays 3 m from it after the first 2 s (2.93 m; 2.6 to 4.3 m with sensor seeds 42 to 51: the
// refused fixes agree, with the filter's noise taken as known, once 8 of them gather in the
// window, and the fixes the gate lets in while the estimate drifts are those near it), and the
// run's report lists what was done.
TEST(SensorsNoisyGpsFlight, ReinitialisationsFromAgreeingRunsBringTheEstimateBackAndAreReported) {
  GpsPlan plan;
  plan.gpsSensorNoiseM = 1.0;
  plan.lastTick = 60'000'000 / test::FlightNodeSet::clockStepUs(Config());
  const GpsFlight f = flyWithGpsNoise(plan);
  EXPECT_TRUE(f.stopRequested) << "the mission ends by itself";

  ASSERT_FALSE(f.resets.empty()) << "the run re-initialises at least once";
  for (const ObservedReset& r : f.resets) {
    EXPECT_LE(r.errorAfterM, r.errorBeforeM) << "re-initialised at " << r.stampUs << " us";
  }
  double worst = 0.0;
  for (const msg::StateEstimate& x : f.estimates) {
    if (x.stamp >= 2'000'000) worst = std::max(worst, f.errorOf(x));
  }
  EXPECT_LE(worst, 3.0) << "the estimate's farthest from the truth after the first 2 s";

  ASSERT_TRUE(f.report.contains("EKF"));
  const nlohmann::json& ekf = f.report["EKF"];
  EXPECT_EQ(ekf["module"], "EKF");
  EXPECT_EQ(ekf["gps_reinitialisations"], f.resets.size());
  const nlohmann::json& listed = ekf["first_gps_reinitialisations"];
  ASSERT_EQ(listed.size(), f.resets.size());
  for (std::size_t i = 0; i < f.resets.size(); ++i) {
    EXPECT_DOUBLE_EQ(listed[i]["time_s"].get<double>(), static_cast<double>(f.resets[i].stampUs) / 1e6);
    EXPECT_GE(listed[i]["rejected_fixes"].get<int>(), 4);
    EXPECT_GT(listed[i]["position_change_m"].get<double>(), 0.0);
    EXPECT_TRUE(listed[i].contains("velocity_change_m_s"));
  }
}

}  // namespace
}  // namespace aerovant::sim
