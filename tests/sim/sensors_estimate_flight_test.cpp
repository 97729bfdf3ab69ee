#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/node_request.hpp"
#include "msg/state_estimate.hpp"
#include "core/temp_root.hpp"
#include "sim/sensors_flight_support.hpp"

// The default mission flown on the estimate (use_real_state false) with the default noise,
// the clock driven as fast as the nodes go, and the estimate compared with the true state.
namespace aerovant::sim {
namespace {

struct EstimateFlight {
  double positionRms = 0.0;  // m, estimate against truth at every estimate after the first second
  double positionMax = 0.0;
  double velocityRms = 0.0;
  double attitudeRmsDeg = 0.0;
  EkfFilter::Rejections rejections;
  EkfFilter::Rejections rejectionsAfterTakeOff;  // after the first 5 s of the run
  int fixes = 0;
  int gpsResets = 0;  // re-initialisations from a run of refused fixes that agree
  bool stopRequested = false;
  double seconds = 0.0;
};

EstimateFlight flyOnEstimate(EkfFilter::PartialCorrection mode, long long limitUs) {
  aerovant::testing::TempRoot root;
  EstimateFlight f;
  {
    Context context(root.path());
    context.config.general().gui_enabled = false;
    context.config.general().use_real_state = false;
    test::FlightNodeSet nodes(context, mode);
    Ekf* ekf = nodes.ekf;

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

    const long long stepUs = test::FlightNodeSet::clockStepUs(context.config);
    long long t = 0;
    EkfFilter::Rejections early;
    for (; t <= limitUs && !f.stopRequested; t += stepUs) {
      clock.publish(Message<long long>(t));
      if (t < 5'000'000) {
        early = ekf->rejections();
      }
    }
    f.seconds = t * 1e-6;
    f.rejections = ekf->rejections();
    f.gpsResets = ekf->gpsResets();
    f.rejectionsAfterTakeOff = {f.rejections.gps - early.gps, f.rejections.barometer - early.barometer,
                                f.rejections.magnetometer - early.magnetometer};
    nodes.clear();
    f.positionRms = std::sqrt(sumPos / std::max(samples, 1L));
    f.velocityRms = std::sqrt(sumVel / std::max(samples, 1L));
    f.attitudeRmsDeg = std::sqrt(sumAtt / std::max(samples, 1L));
  }
  return f;
}

void print(const char* label, const EstimateFlight& f) {
  std::cout << label << ": " << f.seconds << " s, mission ended " << f.stopRequested << ", position RMS "
            << f.positionRms << " m, max " << f.positionMax << " m, velocity RMS " << f.velocityRms
            << " m/s, attitude RMS " << f.attitudeRmsDeg << " deg, rejected gps/baro/mag " << f.rejections.gps << "/"
            << f.rejections.barometer << "/" << f.rejections.magnetometer << " of " << f.fixes
            << " fixes, after 5 s " << f.rejectionsAfterTakeOff.gps << "/" << f.rejectionsAfterTakeOff.barometer << "/"
            << f.rejectionsAfterTakeOff.magnetometer << ", position resets " << f.gpsResets << "\n";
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
  // No run of refused fixes that agree: the estimate is never re-initialised.
  EXPECT_EQ(mended.gpsResets, 0);
  // The full-gain covariance update with a partial correction would lose the vehicle: its gate
  // refuses a fifth of the fixes, and only the re-initialisations after runs of refused fixes
  // that agree bring the estimate back, still more than twice as far from the truth.
  EXPECT_GT(asWritten.gpsResets, 0);
  EXPECT_GT(asWritten.rejections.gps, asWritten.fixes / 10);
  EXPECT_GT(asWritten.positionRms, 2.0 * mended.positionRms);
}

}  // namespace
}  // namespace aerovant::sim
