#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <Eigen/Cholesky>

#include "flight/gps_fix_run.hpp"

namespace aerovant::sim {
namespace {

constexpr std::int64_t kFixPeriodUs = 100'000;

GpsFixRun::Settings defaultRunSettings() { return GpsFixRun::Settings{}; }  // 0.5 m noise, 4 fixes, gate 10, 2 s

// When the run agrees, and how much: the offsets (m, along x) of refused fixes in a row, with
// the GPS noise of 0.5 m on every axis. N·|mean|² / (3·spread²) in units of the noise, the spread
// never below the noise.
TEST(GpsFixRun, ARunAgreesWhenItsMeanStandsOutOfItsSpread) {
  struct Case {
    const char* label;
    std::vector<double> offsets;
    double agreement;
  };
  const std::vector<Case> cases = {
      {"four fixes 3 m off, scattering less than the noise", {3.0, 3.1, 2.9, 3.0}, 4.0 * 36.0 / 3.0},
      {"four wild fixes around the estimate", {10.0, -10.0, 10.0, -10.0}, 0.0},
      // mean 3 m; squared deviations 260 m², 1040 in units of the noise, over 3 × 3 degrees of freedom
      {"four wild fixes with a mean", {10.0, -6.0, 12.0, -4.0}, 4.0 * 36.0 / (3.0 * 1040.0 / 9.0)},
      {"a single fix", {5.0}, 100.0 / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GpsFixRun run(defaultRunSettings());
    std::int64_t stamp = 0;
    for (const double x : c.offsets) run.add(Eigen::Vector3d(x, 0.0, 0.0), stamp += kFixPeriodUs, true);
    EXPECT_EQ(run.runLength(), c.offsets.size());
    EXPECT_NEAR(run.agreement(), c.agreement, 1e-9 * std::max(1.0, c.agreement));
  }
}

// A fix the gate let in ends the run, so does acting on it; a fix that is not a number neither
// lengthens nor ends it. A run shorter than the minimum, or one that does not agree, gives no fit.
TEST(GpsFixRun, OnlyALongEnoughAgreeingRunIsFitted) {
  GpsFixRun run(defaultRunSettings());
  const Eigen::Vector3d off(3.0, 0.0, 0.0);
  std::int64_t stamp = 0;
  for (int i = 0; i < 3; ++i) run.add(off, stamp += kFixPeriodUs, true);
  run.add(Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN()), stamp += kFixPeriodUs, true);
  EXPECT_EQ(run.runLength(), 3U);
  EXPECT_FALSE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
  run.add(off, stamp += kFixPeriodUs, true);
  EXPECT_TRUE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));

  run.add(Eigen::Vector3d::Zero(), stamp += kFixPeriodUs, false);
  EXPECT_EQ(run.runLength(), 0U);
  EXPECT_EQ(run.agreement(), 0.0);
  for (int i = 0; i < 4; ++i) run.add(off, stamp += kFixPeriodUs, true);
  ASSERT_TRUE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
  run.endRun();
  EXPECT_FALSE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));

  GpsFixRun wild(defaultRunSettings());
  for (int i = 0; i < 10; ++i) wild.add(Eigen::Vector3d(i % 2 ? 10.0 : -9.0, 0.0, 0.0), i * kFixPeriodUs, true);
  EXPECT_FALSE(wild.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
}

// Fixes on a straight line away from the estimate's path (offset a + b·τ, τ before the newest
// fix): the fit gives the line's end and slope, and only from the fixes of the last 2 s, older
// ones lying elsewhere. Its covariance is symmetric and positive definite. Once the path is moved
// by what the fit asks, the same fixes ask for nothing more.
TEST(GpsFixRun, TheFitIsTheLineThroughTheWindowAndMovingThePathOntoItLeavesNothing) {
  const Eigen::Vector3d end(4.0, -2.0, 1.0);
  const Eigen::Vector3d slope(0.8, 0.3, -0.2);  // m/s
  GpsFixRun run(defaultRunSettings());
  const std::int64_t newestUs = 30 * kFixPeriodUs;
  for (int i = 0; i <= 30; ++i) {
    const std::int64_t stamp = i * kFixPeriodUs;
    const double tau = static_cast<double>(stamp - newestUs) * 1e-6;
    const Eigen::Vector3d offset = tau < -2.0 ? Eigen::Vector3d(-30.0, 40.0, 5.0) : Eigen::Vector3d(end + slope * tau);
    run.add(offset, stamp, i >= 25);
  }
  const std::optional<GpsFixRun::Fit> fit = run.fitAgreedRun(Eigen::Vector3d::Constant(9.0));
  ASSERT_TRUE(fit);
  EXPECT_LT((fit->change.head<3>() - end).norm(), 0.01);
  EXPECT_LT((fit->change.tail<3>() - slope).norm(), 0.01);
  EXPECT_LT((fit->covariance - fit->covariance.transpose()).cwiseAbs().maxCoeff(), 1e-15);
  EXPECT_EQ((Eigen::LLT<Eigen::Matrix<double, 6, 6>>(fit->covariance).info()), Eigen::Success);

  run.shift(fit->change.head<3>(), fit->change.tail<3>(), newestUs);
  EXPECT_LT(run.agreement(), 1e-4);
}

}  // namespace
}  // namespace aerovant::sim
