#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Cholesky>

#include "flight/gps_fix_run.hpp"

namespace aerovant::sim {
namespace {

constexpr std::int64_t kFixPeriodUs = 100'000;

GpsFixRun::Settings defaultRunSettings() { return GpsFixRun::Settings{}; }  // 0.5 m noise, 4 fixes, 2 s at 10 Hz

// The regularized incomplete beta function I_x(a, b), by its continued fraction (modified Lentz),
// taken directly where it converges fast and through I_x(a, b) = 1 − I_(1−x)(b, a) elsewhere.
double regularizedBeta(double x, double a, double b) {
  if (x <= 0.0 || x >= 1.0) return x <= 0.0 ? 0.0 : 1.0;
  if (x > (a + 1.0) / (a + b + 2.0)) return 1.0 - regularizedBeta(1.0 - x, b, a);
  const double front =
      std::exp(a * std::log(x) + b * std::log1p(-x) - (std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b))) / a;
  constexpr double kTiny = 1e-300;
  double f = 1.0;
  double c = 1.0;
  double d = 0.0;
  for (int i = 0; i < 1000; ++i) {
    const double m = static_cast<double>(i / 2);
    double numerator = 1.0;
    if (i > 0 && i % 2 == 0) numerator = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
    if (i % 2 == 1) numerator = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
    d = 1.0 + numerator * d;
    d = 1.0 / (std::abs(d) < kTiny ? kTiny : d);
    c = 1.0 + numerator / c;
    c = std::abs(c) < kTiny ? kTiny : c;
    f *= c * d;
    if (std::abs(1.0 - c * d) < 1e-15) return front * (f - 1.0);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// P(F > t) for the F distribution with d1 and d2 degrees of freedom.
double fTail(double t, double d1, double d2) { return regularizedBeta(d2 / (d2 + d1 * t), d2 / 2.0, d1 / 2.0); }

// The thresholds a run of N fixes must reach are the upper 2.5e-8 quantiles of the laws of a
// burst's agreements: about the mean, F(2, 2(N − 1)) on the horizontal axes and F(1, N − 1) on the
// vertical one; about the line, F(4, 2(N − 2)) and F(2, N − 2). A burst agrees on an axis group,
// by its mean or by its line, by chance less than once in twenty million checks, and not much
// less, up to 32 fixes (the vertical about the mean) and beyond (the others); past that the
// thresholds stay on the safe side, and none rises with N. One fix never agrees, nor do two by
// their line. (The tail is checked first where it has a closed form, F(2, d).)
TEST(GpsFixRun, TheAgreementThresholdsAreTheQuantilesOfABurstsAgreementsAtOneInFortyMillion) {
  for (const double d2 : {6.0, 27.0, 93.0}) {
    for (const double t : {2.0, 15.0, 300.0}) {
      const double closedForm = std::pow(1.0 + 2.0 * t / d2, -d2 / 2.0);
      EXPECT_NEAR(fTail(t, 2.0, d2), closedForm, 1e-12 * closedForm);
    }
  }
  for (std::size_t n : {0, 1}) {
    EXPECT_EQ(horizontalAgreementThreshold(n), std::numeric_limits<double>::infinity());
    EXPECT_EQ(verticalAgreementThreshold(n), std::numeric_limits<double>::infinity());
  }
  for (std::size_t n : {0, 1, 2}) {
    EXPECT_EQ(horizontalLineAgreementThreshold(n), std::numeric_limits<double>::infinity());
    EXPECT_EQ(verticalLineAgreementThreshold(n), std::numeric_limits<double>::infinity());
  }
  constexpr double kChance = 2.5e-8;
  struct Case {
    std::size_t fixes;
    double leastVerticalChance;  // about the mean; the others lie between 2.45e-8 and 2.5e-8
  };
  const std::vector<Case> cases = {{2, 2.45e-8}, {3, 2.45e-8},  {4, 2.45e-8},   {5, 2.45e-8},    {8, 2.45e-8},
                                   {10, 2.45e-8}, {16, 2.45e-8}, {21, 2.45e-8}, {32, 2.45e-8},   {33, 5e-9},
                                   {64, 1e-12},   {401, 1e-14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fixes) + " fixes");
    const auto freedom = static_cast<double>(c.fixes - 1);
    const double horizontal = fTail(horizontalAgreementThreshold(c.fixes), 2.0, 2.0 * freedom);
    EXPECT_LE(horizontal, kChance * (1.0 + 1e-9));
    EXPECT_GE(horizontal, 2.45e-8);
    const double vertical = fTail(verticalAgreementThreshold(c.fixes), 1.0, freedom);
    EXPECT_LE(vertical, kChance);
    EXPECT_GE(vertical, c.leastVerticalChance);
    if (c.fixes < 3) continue;
    const double lineFreedom = static_cast<double>(c.fixes - 2);
    const double horizontalLine = fTail(horizontalLineAgreementThreshold(c.fixes), 4.0, 2.0 * lineFreedom);
    EXPECT_LE(horizontalLine, kChance * (1.0 + 1e-9));
    EXPECT_GE(horizontalLine, 2.45e-8);
    const double verticalLine = fTail(verticalLineAgreementThreshold(c.fixes), 2.0, lineFreedom);
    EXPECT_LE(verticalLine, kChance * (1.0 + 1e-9));
    EXPECT_GE(verticalLine, 2.45e-8);
  }
  for (std::size_t n = 3; n <= 2000; ++n) {
    EXPECT_LE(horizontalAgreementThreshold(n), horizontalAgreementThreshold(n - 1)) << n;
    EXPECT_LE(verticalAgreementThreshold(n), verticalAgreementThreshold(n - 1)) << n;
    if (n > 3) {
      EXPECT_LE(horizontalLineAgreementThreshold(n), horizontalLineAgreementThreshold(n - 1)) << n;
      EXPECT_LE(verticalLineAgreementThreshold(n), verticalLineAgreementThreshold(n - 1)) << n;
    }
  }
}

// When the run agrees, and how much: the offsets (m, north or down) of refused fixes in a row,
// 0.1 s apart, with the GPS noise of 0.5 m on every axis, in units of the noise over the d
// horizontal axes and over the vertical one. About the mean, N·|mean|² / (d·spread²); about the
// least-squares line, Σ|line|² / (2d·spread²); each spread the scatter about the mean or about
// the line, never below the noise. With τ = −0.3, −0.2, −0.1, 0 s (−0.15 s on average), the line
// adds (Σ(τ − τ̄)·(r − r̄))² / Σ(τ − τ̄)² to what the mean accounts for, Σ(τ − τ̄)² = 0.05 s².
TEST(GpsFixRun, ARunAgreesWhenItsMeanOrItsLineStandsOutOfItsSpread) {
  struct Case {
    const char* label;
    std::vector<double> offsets;
    int axis;
    RunAgreement agreement;
  };
  const std::vector<Case> cases = {
      // the slope accounts for 0.01² / 0.05 = 0.002 m², 0.008 in units of the noise
      {"four fixes 3 m north, scattering less than the noise", {3.0, 3.1, 2.9, 3.0}, 0,
       {4.0 * 36.0 / 2.0, 0.0, (4.0 * 36.0 + 0.008) / 4.0, 0.0}},
      {"four fixes 3 m down, scattering less than the noise", {3.0, 3.1, 2.9, 3.0}, 2,
       {0.0, 4.0 * 36.0, 0.0, (4.0 * 36.0 + 0.008) / 2.0}},
      // squared deviations 400 m², 1600 in units of the noise; the slope accounts for
      // 2² / 0.05 = 80 m², 320, leaving 1280 over 2 × 2 degrees of freedom
      {"four wild fixes around the estimate", {10.0, -10.0, 10.0, -10.0}, 0, {0.0, 0.0, 320.0 / 1280.0, 0.0}},
      // mean 3 m; squared deviations 260 m², 1040 in units of the noise, over 2 × 3 degrees of
      // freedom on the horizontal axes, 3 on the vertical one; the slope accounts for
      // 1.2² / 0.05 = 28.8 m², 115.2, leaving 924.8 over 2 × 2 and 2
      {"four wild fixes north with a mean", {10.0, -6.0, 12.0, -4.0}, 0,
       {4.0 * 36.0 / (2.0 * 1040.0 / 6.0), 0.0, (144.0 + 115.2) / (4.0 * 924.8 / 4.0), 0.0}},
      {"four wild fixes down with a mean", {10.0, -6.0, 12.0, -4.0}, 2,
       {0.0, 4.0 * 36.0 / (1040.0 / 3.0), 0.0, (144.0 + 115.2) / (2.0 * 924.8 / 2.0)}},
      // a ramp, as from a wrong velocity: mean 25 m, squared deviations 500 m², 2000 in units of
      // the noise, all of it on the line (5² / 0.05 = 500 m²), which leaves no scatter
      {"four fixes running away north", {10.0, 20.0, 30.0, 40.0}, 0,
       {4.0 * 2500.0 / (2.0 * 2000.0 / 6.0), 0.0, (10000.0 + 2000.0) / 4.0, 0.0}},
      {"four fixes running away down", {10.0, 20.0, 30.0, 40.0}, 2,
       {0.0, 4.0 * 2500.0 / (2000.0 / 3.0), 0.0, (10000.0 + 2000.0) / 2.0}},
      {"a single fix", {5.0}, 0, {100.0 / 2.0, 0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GpsFixRun run(defaultRunSettings());
    std::int64_t stamp = 0;
    for (const double x : c.offsets) {
      Eigen::Vector3d offset = Eigen::Vector3d::Zero();
      offset[c.axis] = x;
      run.add(offset, stamp += kFixPeriodUs, true);
    }
    EXPECT_EQ(run.runLength(), c.offsets.size());
    EXPECT_NEAR(run.agreement().horizontal, c.agreement.horizontal, 1e-9 * std::max(1.0, c.agreement.horizontal));
    EXPECT_NEAR(run.agreement().vertical, c.agreement.vertical, 1e-9 * std::max(1.0, c.agreement.vertical));
    EXPECT_NEAR(run.agreement().horizontalLine, c.agreement.horizontalLine,
                1e-9 * std::max(1.0, c.agreement.horizontalLine));
    EXPECT_NEAR(run.agreement().verticalLine, c.agreement.verticalLine, 1e-9 * std::max(1.0, c.agreement.verticalLine));
  }
}

// A fix the gate let in ends the run, so does acting on it; a fix that is not a number neither
// lengthens nor ends it. A run shorter than the minimum, or one that does not agree, gives no fit.
TEST(GpsFixRun, OnlyALongEnoughAgreeingRunIsFitted) {
  GpsFixRun run(defaultRunSettings());
  const Eigen::Vector3d off(12.0, 0.0, 0.0);
  std::int64_t stamp = 0;
  for (int i = 0; i < 3; ++i) run.add(off, stamp += kFixPeriodUs, true);
  run.add(Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN()), stamp += kFixPeriodUs, true);
  EXPECT_EQ(run.runLength(), 3U);
  EXPECT_FALSE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
  run.add(off, stamp += kFixPeriodUs, true);
  EXPECT_TRUE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));

  run.add(Eigen::Vector3d::Zero(), stamp += kFixPeriodUs, false);
  EXPECT_EQ(run.runLength(), 0U);
  EXPECT_EQ(run.agreement().horizontal, 0.0);
  for (int i = 0; i < 4; ++i) run.add(off, stamp += kFixPeriodUs, true);
  ASSERT_TRUE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
  run.endRun();
  EXPECT_FALSE(run.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));

  GpsFixRun wild(defaultRunSettings());
  for (int i = 0; i < 10; ++i) wild.add(Eigen::Vector3d(i % 2 ? 10.0 : -9.0, 0.0, 0.0), i * kFixPeriodUs, true);
  EXPECT_FALSE(wild.fitAgreedRun(Eigen::Vector3d::Constant(9.0)));
}

// With the filter's noise (0.5 m) taken as known, refused fixes agree on an estimate a few metres
// off that the scale-free tests leave, once there are enough of them: 8 on the horizontal axes, 14
// on the vertical one, the fewest for which a burst 20 times noisier scatters as little by chance
// less than once in forty million checks. Every refused fix of the window counts, those before a
// fix the gate let in among them. Fixes 0.1 s apart; a scatter of s metres alternates +s, −s, −s,
// +s on the axis (east on the horizontal, so that both horizontal axes scatter).
TEST(GpsFixRun, WithTheNoiseKnownEnoughRefusedFixesThatScatterLittleAgreeOnAFewMetres) {
  struct Case {
    const char* label;
    int refused;          // fixes in the window
    int letInAfter;       // a fix the gate let in, 0.1 m off, after this many of them (0 none)
    double offsetM;       // north, or down
    double scatterM;      // alternating, see above; 0 for a burst of 10 m noise on every axis
    bool down;
    std::array<bool, 3> agreeing;  // none: no fit
  };
  const std::vector<Case> cases = {
      {"8 fixes 2 m north, scattering by the noise", 8, 0, 2.0, 0.5, false, {true, true, false}},
      {"8 fixes 3 m north, scattering twice the noise", 8, 0, 3.0, 1.0, false, {true, true, false}},
      {"7 such fixes are too few", 7, 0, 3.0, 1.0, false, {}},
      {"4 and 4 such fixes around a fix let in", 8, 4, 3.0, 1.0, false, {true, true, false}},
      {"8 fixes 3 m north, scattering four times the noise", 8, 0, 3.0, 2.0, false, {}},
      {"14 fixes 3 m down, scattering twice the noise", 14, 0, 3.0, 1.0, true, {false, false, true}},
      {"13 such fixes are too few on the vertical", 13, 0, 3.0, 1.0, true, {}},
      {"a burst of 10 fixes with 10 m of noise", 10, 0, 0.0, 0.0, false, {}},
      {"a burst of 20 fixes with 10 m of noise", 20, 0, 0.0, 0.0, false, {}},
  };
  constexpr std::array<double, 4> kSigns = {1.0, -1.0, -1.0, 1.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GpsFixRun run(defaultRunSettings());
    std::mt19937_64 engine(7);
    std::normal_distribution<double> burst(0.0, 10.0);
    std::int64_t stamp = 0;
    for (int i = 0; i < c.refused; ++i) {
      if (c.letInAfter > 0 && i == c.letInAfter) run.add(Eigen::Vector3d(0.1, 0.0, 0.0), stamp += kFixPeriodUs, false);
      const double wobble = c.scatterM * kSigns[static_cast<std::size_t>(i) % kSigns.size()];
      Eigen::Vector3d offset = c.down ? Eigen::Vector3d(0.0, 0.0, c.offsetM + wobble)
                                      : Eigen::Vector3d(c.offsetM + wobble, -wobble, 0.0);
      if (c.scatterM == 0.0) offset = Eigen::Vector3d(burst(engine), burst(engine), burst(engine));
      run.add(offset, stamp += kFixPeriodUs, true);
    }
    const std::optional<GpsFixRun::Fit> fit = run.fitAgreedRun(Eigen::Vector3d::Constant(9.0));
    const bool expected = c.agreeing[0] || c.agreeing[2];
    EXPECT_EQ(fit.has_value(), expected);
    if (fit && expected) {
      EXPECT_EQ(fit->agreeing, c.agreeing);
    }
  }
}

// Fixes on a straight line away from the estimate's path (offset a + b·τ, τ before the newest
// fix): the fit gives the line's end and slope, and only from the fixes of the last 2 s, older
// ones lying elsewhere. Its covariance is symmetric and positive definite. Once the path is moved
// by what the fit asks, the same fixes ask for nothing more. Where the vertical scatters 15 m
// either way instead, the run agrees on the horizontal alone and the fit asks nothing of the
// vertical.
TEST(GpsFixRun, TheFitIsTheLineThroughTheWindowAndMovingThePathOntoItLeavesNothing) {
  const Eigen::Vector3d end(14.0, -2.0, 15.0);
  const Eigen::Vector3d slope(0.8, 0.3, -0.2);  // m/s
  for (const bool wildVertical : {false, true}) {
    SCOPED_TRACE(wildVertical ? "the vertical scatters" : "every axis on the line");
    GpsFixRun run(defaultRunSettings());
    const std::int64_t newestUs = 30 * kFixPeriodUs;
    for (int i = 0; i <= 30; ++i) {
      const std::int64_t stamp = i * kFixPeriodUs;
      const double tau = static_cast<double>(stamp - newestUs) * 1e-6;
      Eigen::Vector3d offset = tau < -2.0 ? Eigen::Vector3d(-30.0, 40.0, 5.0) : Eigen::Vector3d(end + slope * tau);
      if (wildVertical && tau >= -2.0) offset.z() = i % 2 == 0 ? 15.0 : -15.0;
      run.add(offset, stamp, i >= 25);
    }
    const std::optional<GpsFixRun::Fit> fit = run.fitAgreedRun(Eigen::Vector3d::Constant(9.0));
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->agreeing, (std::array<bool, 3>{true, true, !wildVertical}));
    const int axes = wildVertical ? 2 : 3;
    EXPECT_LT((fit->change.head(axes) - end.head(axes)).norm(), 0.01);
    EXPECT_LT((fit->change.segment(3, axes) - slope.head(axes)).norm(), 0.01);
    if (wildVertical) {
      EXPECT_EQ(fit->change[2], 0.0);
      EXPECT_EQ(fit->change[5], 0.0);
      continue;
    }
    EXPECT_LT((fit->covariance - fit->covariance.transpose()).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_EQ((Eigen::LLT<Eigen::Matrix<double, 6, 6>>(fit->covariance).info()), Eigen::Success);

    run.shift(fit->change.head<3>(), fit->change.tail<3>(), newestUs);
    EXPECT_LT(run.agreement().horizontal, 1e-4);
    EXPECT_LT(run.agreement().vertical, 1e-4);
  }
}

}  // namespace
}  // namespace aerovant::sim
