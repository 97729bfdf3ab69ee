#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/temp_root.hpp"
#include "msg/barometer_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/simulation_command.hpp"
#include "msg/state_estimate.hpp"
#include "sim/sensors_flight_support.hpp"

// The run's node set flies the default mission on the true state, and simulation commands switch
// sensors off and on again between two clock ticks, as a live session's commands arrive. The
// dynamics publishes the true state on every third tick; each switch is made after a tick of a
// given phase of that cycle (0: a tick on which the dynamics published).
namespace aerovant::sim {
namespace {

using test::FlightPhase;
using test::kTicksPerDynamicsStep;
using test::toText;

struct Switching {
  std::vector<msg::SensorID> sensors;
  FlightPhase flight = FlightPhase::Climb;
  long long offTick = 0;  // the sensors go off after this tick and on again after onTick
  long long onTick = 0;
  long long lastTick = 0;
  std::uint64_t gpsRateHz = 10;
  std::uint64_t sensorSeed = 42;
};

struct Flight {
  std::map<long long, msg::DroneState> truth;  // by stamp
  std::vector<msg::GpsData> fixes;
  std::vector<msg::MagnetometerData> fields;
  std::vector<msg::BarometerData> pressures;
  std::vector<msg::StateEstimate> estimates;
  EkfFilter::Rejections rejections;
  int gpsResets = 0;
  long long stepUs = 0;
  Eigen::Vector3d earthField;
  Eigen::Vector3d magnetometerBias;
  GpsNoiseParams gpsNoise;
  Eigen::Vector3d magnetometerNoise;
  double barometerNoise = 0.0;
  double seaLevelPressure = 0.0;

  // The newest true state the dynamics had published at stampUs.
  const msg::DroneState& truthAt(long long stampUs) const { return std::prev(truth.upper_bound(stampUs))->second; }
};

Flight fly(const Switching& s) {
  aerovant::testing::TempRoot root;
  Flight f;
  Context context(root.path());
  context.config.general().gui_enabled = false;
  context.config.general().sensor_seed = s.sensorSeed;
  context.config.rate().gps = s.gpsRateHz;
  if (s.flight == FlightPhase::Hover) {
    context.config.mission().waypoints.at(0).hold_time = 60.0;
  }
  f.earthField = context.config.magnetometer().earth_magnetic_field;
  f.magnetometerBias = context.config.magnetometer().bias;
  f.gpsNoise = context.config.getGps();
  f.magnetometerNoise = context.config.magnetometer().noise_stddev;
  f.barometerNoise = context.config.barometer().pressure_noise_stddev;
  f.seaLevelPressure = context.config.barometer().sea_level_pressure;
  test::FlightNodeSet nodes(context);

  Node owner(context, NodeType::Main);
  Subscriber<msg::DroneState> truth(context, &owner, TopicKey::DroneState);
  truth.subscribeSync([&](const Message<msg::DroneState>& m) { f.truth[m.get().stamp] = m.get(); });
  Subscriber<msg::GpsData> fixes(context, &owner, TopicKey::GpsData);
  fixes.subscribeSync([&](const Message<msg::GpsData>& m) { f.fixes.push_back(m.get()); });
  Subscriber<msg::MagnetometerData> fields(context, &owner, TopicKey::MagnetometerData);
  fields.subscribeSync([&](const Message<msg::MagnetometerData>& m) { f.fields.push_back(m.get()); });
  Subscriber<msg::BarometerData> pressures(context, &owner, TopicKey::BarometerData);
  pressures.subscribeSync([&](const Message<msg::BarometerData>& m) { f.pressures.push_back(m.get()); });
  Subscriber<msg::StateEstimate> estimates(context, &owner, TopicKey::StateEstimate);
  estimates.subscribeSync([&](const Message<msg::StateEstimate>& m) {
    if (m.get().stamp >= s.onTick * f.stepUs) f.estimates.push_back(m.get());
  });
  Publisher<long long> clock(context, &owner, TopicKey::SimTime);
  Publisher<msg::SimulationCommand> commands(context, &owner, TopicKey::SimCmd);
  const auto switchAll = [&](bool enabled, long long tick) {
    for (const msg::SensorID sensor : s.sensors) {
      msg::SimulationCommand command;
      command.stamp = tick * f.stepUs;
      command.command = msg::SensorCmd(msg::EnableOrDisableSensor{sensor, enabled});
      commands.publish(Message<msg::SimulationCommand>(command));
    }
  };

  f.stepUs = test::FlightNodeSet::clockStepUs(context.config);
  for (long long tick = 0; tick <= s.lastTick; ++tick) {
    clock.publish(Message<long long>(tick * f.stepUs));
    if (tick == s.offTick) switchAll(false, tick);
    if (tick == s.onTick) switchAll(true, tick);
  }
  f.rejections = nodes.ekf->rejections();
  f.gpsResets = nodes.ekf->gpsResets();
  nodes.clear();
  return f;
}

template <typename Record>
const Record* firstAfter(const std::vector<Record>& records, long long stampUs) {
  for (const Record& r : records) {
    if (r.stamp > stampUs) return &r;
  }
  return nullptr;
}

// Each switch after a tick of each phase of the dynamics' cycle; outages of 5 s and 20 s, from
// hover and from the climb. The first fix after the GPS is back is a fix of where the vehicle is
// (within four standard deviations of its noise on each axis, not where it was when the GPS went
// off), and within 2 s of the GPS coming back the estimate is within 1 m of the truth and stays
// there for the 2 s after.
TEST(SensorsOutageFlight, GpsBackAfterAnOutageFixesTheVehicleWhereItIsAndTheEstimateFollows) {
  struct Case {
    FlightPhase flight;
    double outageS;
    int tickPhase;
  };
  std::vector<Case> cases;
  for (const FlightPhase flight : {FlightPhase::Hover, FlightPhase::Climb}) {
    for (const double outageS : {5.0, 20.0}) {
      for (const int tickPhase : {0, 1, 2}) cases.push_back({flight, outageS, tickPhase});
    }
  }
  for (const Case& c : cases) {
    const std::string label = std::string(toText(c.flight)) + ", " + std::to_string(static_cast<int>(c.outageS)) +
                              " s, phase " + std::to_string(c.tickPhase);
    SCOPED_TRACE(label);
    const long long stepUs = test::FlightNodeSet::clockStepUs(Config());
    Switching s;
    s.sensors = {msg::SensorID::Gps};
    s.flight = c.flight;
    s.offTick = test::phaseTick(c.flight, stepUs, c.tickPhase);
    // The same phase for the switch-on: the outage a whole number of dynamics steps long.
    const long long outageTicks = std::llround(c.outageS * 1e6 / static_cast<double>(stepUs));
    s.onTick = s.offTick + outageTicks - outageTicks % kTicksPerDynamicsStep;
    const long long onUs = s.onTick * stepUs;
    s.lastTick = s.onTick + 4'000'000 / stepUs;
    const Flight f = fly(s);

    const msg::GpsData* first = firstAfter(f.fixes, s.offTick * stepUs);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->stamp, onUs);
    const Eigen::Vector3d error = first->position - f.truthAt(first->stamp).position;
    const Eigen::Vector3d sigma(f.gpsNoise.position_noise_stddev_xy, f.gpsNoise.position_noise_stddev_xy,
                                f.gpsNoise.position_noise_stddev_z);
    EXPECT_TRUE((error.cwiseAbs().array() <= 4.0 * sigma.array()).all())
        << "first fix at " << first->stamp << " us is " << error.transpose() << " m from the truth";

    double worstAfter2s = 0.0;
    std::optional<long long> lastFarUs;
    std::size_t judged = 0;
    for (const msg::StateEstimate& x : f.estimates) {
      const double e = (x.position - f.truthAt(x.stamp).position).norm();
      if (e >= 1.0) lastFarUs = x.stamp;
      if (x.stamp >= onUs + 2'000'000) {
        worstAfter2s = std::max(worstAfter2s, e);
        ++judged;
      }
    }
    EXPECT_GT(judged, 500U);
    EXPECT_LT(worstAfter2s, 1.0) << "the estimate's farthest from the truth 2 to 4 s after the GPS came back";
    ::testing::Test::RecordProperty(
        label, "within 1 m from " +
                   (lastFarUs ? std::to_string((*lastFarUs - onUs) / 1000) + " ms after switching on" : "the start") +
                   ", worst after 2 s " + std::to_string(worstAfter2s) + " m, resets " + std::to_string(f.gpsResets) +
                   ", gps rejections " + std::to_string(f.rejections.gps));
  }
}

// At one fix a second, the least GPS rate the configuration allows, hovering on the true state:
// the GPS off for 10 s and on again after a tick of each phase of the dynamics' cycle, with the
// sensor seeds 52 and 53, after which the estimate has drifted 83 and 103 m and the gate refuses
// every fix. The fixes come 1,000,500 µs apart, as the clock spaces them, and run away from the
// estimate on a ramp; the last four agree about their line, and the estimate is re-initialised
// from them and is within 2 m of the truth no later than 5.5 s after the GPS came back (3 to 5 s).
// Before, no run of four fixes formed at that spacing and the estimate ended 350 m off. (At one
// fix a second the filter does not take out the tilt error that bent the drift, and the estimate
// may drift away again: this holds it to coming back.)
TEST(SensorsOutageFlight, AtOneFixASecondAnEstimateFarOffAfterAnOutageIsReinitialisedFromTheFixes) {
  for (const std::uint64_t seed : {52, 53}) {
    for (const int tickPhase : {0, 1, 2}) {
      const std::string label = "seed " + std::to_string(seed) + ", phase " + std::to_string(tickPhase);
      SCOPED_TRACE(label);
      const long long stepUs = test::FlightNodeSet::clockStepUs(Config());
      Switching s;
      s.sensors = {msg::SensorID::Gps};
      s.flight = FlightPhase::Hover;
      s.gpsRateHz = 1;
      s.sensorSeed = seed;
      s.offTick = test::phaseTick(s.flight, stepUs, tickPhase);
      const long long outageTicks = 10'000'000 / stepUs;
      s.onTick = s.offTick + outageTicks - outageTicks % kTicksPerDynamicsStep;
      const long long onUs = s.onTick * stepUs;
      s.lastTick = s.onTick + 8'000'000 / stepUs;
      const Flight f = fly(s);

      ASSERT_FALSE(f.estimates.empty());
      EXPECT_GT(f.fixes.size(), 2U);
      if (f.fixes.size() > 2) {
        const long long gapUs = f.fixes[f.fixes.size() - 1].stamp - f.fixes[f.fixes.size() - 2].stamp;
        EXPECT_EQ(gapUs, 1'000'500);
      }
      EXPECT_GT((f.estimates.front().position - f.truthAt(f.estimates.front().stamp).position).norm(), 50.0)
          << "the outage left the estimate far off";
      std::optional<long long> nearUs;
      for (const msg::StateEstimate& x : f.estimates) {
        if ((x.position - f.truthAt(x.stamp).position).norm() < 2.0) {
          nearUs = x.stamp;
          break;
        }
      }
      EXPECT_GE(f.gpsResets, 1);
      ASSERT_TRUE(nearUs) << "never within 2 m of the truth in the 8 s after the GPS came back";
      EXPECT_LE(*nearUs - onUs, 5'500'000);
      ::testing::Test::RecordProperty(label, "within 2 m " + std::to_string((*nearUs - onUs) / 1000) +
                                                 " ms after switching on, resets " + std::to_string(f.gpsResets));
    }
  }
}

// The same switches for the magnetometer and the barometer together: the first sample of each after
// switching on is one of the vehicle's present attitude and altitude.
TEST(SensorsOutageFlight, MagnetometerAndBarometerBackAfterAnOutageSampleThePresentState) {
  for (const FlightPhase flight : {FlightPhase::Hover, FlightPhase::Climb}) {
    for (const int tickPhase : {0, 1, 2}) {
      SCOPED_TRACE(std::string(toText(flight)) + ", phase " + std::to_string(tickPhase));
      const long long stepUs = test::FlightNodeSet::clockStepUs(Config());
      Switching s;
      s.sensors = {msg::SensorID::Magnetometer, msg::SensorID::Barometer};
      s.flight = flight;
      s.offTick = test::phaseTick(flight, stepUs, tickPhase);
      const long long outageTicks = 5'000'000 / stepUs;
      s.onTick = s.offTick + outageTicks - outageTicks % kTicksPerDynamicsStep;
      s.lastTick = s.onTick + 500'000 / stepUs;
      const Flight f = fly(s);

      const msg::MagnetometerData* field = firstAfter(f.fields, s.offTick * stepUs);
      ASSERT_NE(field, nullptr);
      EXPECT_GT(field->stamp, s.onTick * stepUs);
      const Eigen::Vector3d fieldError =
          field->field -
          (MagnetometerModel::bodyField(f.truthAt(field->stamp).orientation, f.earthField) + f.magnetometerBias);
      EXPECT_TRUE((fieldError.cwiseAbs().array() <= 4.0 * f.magnetometerNoise.array()).all())
          << "first field at " << field->stamp << " us is " << fieldError.transpose() << " µT from the truth";

      // Noise, a quantisation of half a pascal and a bias that has wandered a few hundredths.
      const msg::BarometerData* pressure = firstAfter(f.pressures, s.offTick * stepUs);
      ASSERT_NE(pressure, nullptr);
      EXPECT_GT(pressure->stamp, s.onTick * stepUs);
      const double truePressure = standardAtmospherePressure(f.seaLevelPressure, f.truthAt(pressure->stamp).position.z());
      EXPECT_LE(std::abs(pressure->pressure - truePressure), 4.0 * f.barometerNoise + 0.5)
          << "first pressure at " << pressure->stamp << " us";
    }
  }
}

}  // namespace
}  // namespace aerovant::sim
