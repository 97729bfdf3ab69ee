#include "flight/gps_fix_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <Eigen/LU>

namespace aerovant::sim {

namespace {

// The chance that a burst reaches any one threshold. A burst may agree on an axis group three
// ways, by its mean, by its line and with the noise known, so by chance 7.5e-8 at most when its
// noise is at least kBurstNoiseFactor times the filter's; below that the last way agrees more
// often.
constexpr double kChancePerAgreement = 2.5e-8;

// The upper 2.5e-8 quantiles of F(1, N − 1) for N = 2 to 32, rounded up.
constexpr std::array<double, 31> kVerticalQuantiles = {
    6.485e14, 4.0e7,  198200.0, 15490.0, 3562.0, 1388.0, 724.9, 452.9, 317.8, 241.3, 193.8,
    162.1,    139.8,  123.5,    111.1,   101.4,  93.65,  87.37, 82.16, 77.8,  74.09, 70.9,
    68.13,    65.71,  63.57,    61.67,   59.98,  58.46,  57.09, 55.84, 54.71};

// An older fix lies on the run's line when it is within three standard deviations of it on every
// axis the run agrees on.
constexpr double kOnLineSquares = 9.0;

// Past this many fixes the horizontal threshold about the line stays at its value here, above
// theirs (the window holds 401 fixes at 200 Hz).
constexpr std::size_t kTabulatedLineFixes = 1024;

// The upper kChancePerAgreement quantile of F(4, 2k): its tail is x^k·(1 + k(1 − x)) with
// x = k / (k + 2t), falling as t rises; found by halving an interval of log t.
double quantileOfF4(double k) {
  const auto tail = [k](double t) {
    const double x = k / (k + 2.0 * t);
    return k * std::log(x) + std::log1p(k * (1.0 - x));
  };
  const double target = std::log(kChancePerAgreement);
  double low = std::log(1e-3);
  double high = std::log(1e15);
  for (int i = 0; i < 200; ++i) {
    const double middle = 0.5 * (low + high);
    (tail(std::exp(middle)) > target ? low : high) = middle;
  }
  return std::exp(high);
}

// The second way a run agrees takes the filter's GPS noise as known, up to this factor for a GPS
// noisier than configured (one twice as noisy scatters past it in about one run in a hundred): the
// run's scatter about its own line is within it, and the line stands out of that scatter as a
// working GPS's never does. A burst scatters as far as it lies, so its chance of scattering so
// little is a lower tail of the chi-square law, which falls steeply with the fixes; it is taken
// at 20 times the noise (10 m against the default 0.5 m), and the fewest fixes on each axis group
// are those that hold it to kChancePerAgreement. The line's standing out is taken against the
// upper kChancePerAgreement quantile of the chi-square law of its 2d degrees of freedom.
constexpr double kKnownNoiseFactor = 3.0;
constexpr double kBurstNoiseFactor = 20.0;

// P(χ²(ν) ≤ x), by the series of the lower incomplete gamma function.
double chiSquareLowerTail(double nu, double x) {
  if (x <= 0.0) {
    return 0.0;
  }
  const double a = 0.5 * nu;
  const double y = 0.5 * x;
  double term = 1.0 / a;
  double sum = term;
  for (int n = 1; n < 1000 && term > 1e-17 * sum; ++n) {
    term *= y / (a + n);
    sum += term;
  }
  return std::exp(a * std::log(y) - y - std::lgamma(a)) * sum;
}

// The fewest fixes for which a burst of kBurstNoiseFactor times the noise scatters within
// kKnownNoiseFactor of it about its line, over `axes` axes, with at most kChancePerAgreement.
std::size_t knownNoiseFixes(double axes) {
  const double ratio = (kKnownNoiseFactor * kKnownNoiseFactor) / (kBurstNoiseFactor * kBurstNoiseFactor);
  std::size_t n = 3;
  for (;; ++n) {
    const double nu = axes * static_cast<double>(n - 2);
    if (chiSquareLowerTail(nu, nu * ratio) <= kChancePerAgreement) return n;
  }
}

// The upper kChancePerAgreement quantile of χ²(2d): its tail is e^(−y)·Σ_{j<d} y^j/j!, y half of it.
double chiSquareOffsetQuantile(int axes) {
  double y = 1.0;
  for (int i = 0; i < 100; ++i) {
    double sum = 0.0;
    double term = 1.0;
    for (int j = 0; j < axes; ++j) {
      sum += term;
      term *= y / (j + 1);
    }
    y = -std::log(kChancePerAgreement) + std::log(sum);
  }
  return 2.0 * y;
}

std::int64_t windowFor(const GpsFixRun::Settings& s) {
  const auto run = static_cast<std::int64_t>(std::max<std::size_t>(s.minimumRun, 1));
  return std::max(s.windowUs, run * s.fixPeriodUs - 1);
}

}  // namespace

double horizontalAgreementThreshold(std::size_t fixes) {
  if (fixes < 2) {
    return std::numeric_limits<double>::infinity();
  }
  // P(F(2, 2k) > t) = (1 + t/k)^−k, with k = N − 1.
  const double k = static_cast<double>(fixes - 1);
  return k * (std::pow(kChancePerAgreement, -1.0 / k) - 1.0);
}

double verticalAgreementThreshold(std::size_t fixes) {
  if (fixes < 2) {
    return std::numeric_limits<double>::infinity();
  }
  return kVerticalQuantiles[std::min(fixes, kVerticalQuantiles.size() + 1) - 2];
}

double horizontalLineAgreementThreshold(std::size_t fixes) {
  if (fixes < 3) {
    return std::numeric_limits<double>::infinity();
  }
  static const std::vector<double> quantiles = [] {
    std::vector<double> q(kTabulatedLineFixes - 2);
    for (std::size_t n = 3; n <= kTabulatedLineFixes; ++n) q[n - 3] = quantileOfF4(static_cast<double>(n - 2));
    return q;
  }();
  return quantiles[std::min(fixes, kTabulatedLineFixes) - 3];
}

double verticalLineAgreementThreshold(std::size_t fixes) {
  if (fixes < 3) {
    return std::numeric_limits<double>::infinity();
  }
  // P(F(2, k) > t) = (1 + 2t/k)^(−k/2), with k = N − 2.
  const double k = static_cast<double>(fixes - 2);
  return 0.5 * k * (std::pow(kChancePerAgreement, -2.0 / k) - 1.0);
}

GpsFixRun::GpsFixRun(Settings settings)
    : settings_(std::move(settings)),
      windowUs_(windowFor(settings_)),
      fixes_(static_cast<std::size_t>(windowUs_ / std::max<std::int64_t>(settings_.fixPeriodUs, 1)) + 1) {}

void GpsFixRun::add(const Eigen::Vector3d& offset, std::int64_t stampUs, bool refused) {
  if (!offset.allFinite()) {
    return;
  }
  // Only fixes closer together than the GPS period push the oldest out before its time.
  if (size_ == fixes_.size()) {
    start_ = (start_ + 1) % fixes_.size();
    --size_;
  }
  fixes_[(start_ + size_) % fixes_.size()] = Offset{offset, stampUs, refused};
  ++size_;
  // Fixes from before the window, an outage's among them, are no longer evidence: they are
  // dropped, and a run counts only the refused fixes that remain.
  while (size_ > 1 && stampUs - fixes_[start_].stampUs > windowUs_) {
    start_ = (start_ + 1) % fixes_.size();
    --size_;
  }
  runLength_ = refused ? std::min(runLength_ + 1, size_) : 0;
}

void GpsFixRun::shift(const Eigen::Vector3d& positionChange, const Eigen::Vector3d& velocityChange,
                      std::int64_t stampUs) {
  for (std::size_t i = 0; i < size_; ++i) {
    Offset& f = fixes_[(start_ + i) % fixes_.size()];
    f.offset -= positionChange + velocityChange * (static_cast<double>(f.stampUs - stampUs) * 1e-6);
  }
}

std::size_t GpsFixRun::inWindow() const {
  if (size_ == 0) {
    return 0;
  }
  const std::int64_t newestUs = fromNewest(0).stampUs;
  std::size_t count = 1;
  while (count < size_ && newestUs - fromNewest(count).stampUs <= windowUs_) ++count;
  return count;
}

GpsFixRun::Scatter GpsFixRun::scatter(std::size_t count, bool refusedOnly) const {
  Scatter s;
  if (count == 0) {
    return s;
  }
  const Eigen::Vector3d scale = settings_.noiseVariance.cwiseSqrt().cwiseInverse();
  const std::int64_t newestUs = fromNewest(0).stampUs;
  double n = 0.0;
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  double meanTau = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (refusedOnly && !fromNewest(i).refused) continue;
    n += 1.0;
    mean += fromNewest(i).offset.cwiseProduct(scale);
    meanTau += static_cast<double>(fromNewest(i).stampUs - newestUs) * 1e-6;
  }
  mean /= n;
  meanTau /= n;
  // About the mean, then the slope of the line through it, from the deviations.
  double tauSquares = 0.0;
  Eigen::Vector3d tauOffsets = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < count; ++i) {
    if (refusedOnly && !fromNewest(i).refused) continue;
    const Eigen::Vector3d deviation = fromNewest(i).offset.cwiseProduct(scale) - mean;
    const double tau = static_cast<double>(fromNewest(i).stampUs - newestUs) * 1e-6 - meanTau;
    s.aboutMean += deviation.cwiseAbs2();
    tauSquares += tau * tau;
    tauOffsets += tau * deviation;
  }
  s.byMean = n * mean.cwiseAbs2();
  s.byLine = s.byMean;
  s.aboutLine = s.aboutMean;
  if (tauSquares > 0.0) {
    // The slope accounts for Σ(τ·deviation)² / Στ² of the scatter about the mean.
    const Eigen::Vector3d bySlope = tauOffsets.cwiseAbs2() / tauSquares;
    s.byLine += bySlope;
    s.aboutLine = (s.aboutMean - bySlope).cwiseMax(0.0);
  }
  return s;
}

RunAgreement GpsFixRun::agreement() const {
  const std::size_t count = judged();
  if (count == 0) {
    return {};
  }
  const Scatter s = scatter(count);
  const auto n = static_cast<double>(count);
  RunAgreement a;
  const double horizontalMean = count > 1 ? std::max(1.0, (s.aboutMean[0] + s.aboutMean[1]) / (2.0 * (n - 1.0))) : 1.0;
  const double verticalMean = count > 1 ? std::max(1.0, s.aboutMean[2] / (n - 1.0)) : 1.0;
  a.horizontal = (s.byMean[0] + s.byMean[1]) / (2.0 * horizontalMean);
  a.vertical = s.byMean[2] / verticalMean;
  if (count > 2) {
    const double horizontalLine = std::max(1.0, (s.aboutLine[0] + s.aboutLine[1]) / (2.0 * (n - 2.0)));
    const double verticalLine = std::max(1.0, s.aboutLine[2] / (n - 2.0));
    a.horizontalLine = (s.byLine[0] + s.byLine[1]) / (4.0 * horizontalLine);
    a.verticalLine = s.byLine[2] / (2.0 * verticalLine);
  }
  return a;
}

GpsFixRun::KnownNoiseAgreement GpsFixRun::knownNoiseAgreement() const {
  static const std::size_t horizontalFixes = knownNoiseFixes(2.0);
  static const std::size_t verticalFixes = knownNoiseFixes(1.0);
  static const double horizontalOffset = chiSquareOffsetQuantile(2);
  static const double verticalOffset = chiSquareOffsetQuantile(1);
  // Every refused fix of the window counts, not the run's alone: the fixes the gate lets in while
  // an estimate drifts with a noisier GPS than it expects are those that happen to lie near it,
  // and they break the runs of the others. A burst's fixes are refused and count the same.
  const std::size_t window = inWindow();
  std::size_t count = 0;
  KnownNoiseAgreement known;
  for (std::size_t i = 0; i < window; ++i) {
    if (fromNewest(i).refused) {
      ++count;
      known.span = i + 1;
    }
  }
  if (count < std::min(horizontalFixes, verticalFixes)) {
    return known;
  }
  const Scatter s = scatter(window, true);
  const double freedom = static_cast<double>(count - 2);
  const double bound = kKnownNoiseFactor * kKnownNoiseFactor;
  // Per axis group, the scatter's variance about the line in units of the noise; the line must
  // stand out of it, taken never below the noise.
  const double horizontalSpread = (s.aboutLine[0] + s.aboutLine[1]) / (2.0 * freedom);
  const double verticalSpread = s.aboutLine[2] / freedom;
  // The noise is known only of a GPS that works: fixes wild on the other axis group show one that
  // does not, and are left to the scale-free tests.
  const bool working = horizontalSpread <= bound && verticalSpread <= bound;
  known.horizontal = working && count >= horizontalFixes &&
                     s.byLine[0] + s.byLine[1] >= horizontalOffset * std::max(1.0, horizontalSpread);
  known.vertical = working && count >= verticalFixes && s.byLine[2] >= verticalOffset * std::max(1.0, verticalSpread);
  return known;
}

std::optional<GpsFixRun::Fit> GpsFixRun::fitAgreedRun(const Eigen::Vector3d& velocityPrior) const {
  if (runLength_ < std::max<std::size_t>(settings_.minimumRun, 1)) {
    return std::nullopt;
  }
  // A NaN agreement (a noise of 0) fails the comparisons too.
  const std::size_t judgedFixes = judged();
  const RunAgreement agreed = agreement();
  const KnownNoiseAgreement known = knownNoiseAgreement();
  const bool horizontal = agreed.horizontal >= horizontalAgreementThreshold(judgedFixes) ||
                          agreed.horizontalLine >= horizontalLineAgreementThreshold(judgedFixes) ||
                          known.horizontal;
  const bool vertical = agreed.vertical >= verticalAgreementThreshold(judgedFixes) ||
                        agreed.verticalLine >= verticalLineAgreementThreshold(judgedFixes) || known.vertical;
  if (!horizontal && !vertical) {
    return std::nullopt;
  }
  Fit fit;
  fit.agreeing = {horizontal, horizontal, vertical};
  // The run's own line first; the window's older fixes join it back to the first that lies off
  // it (a fix let in before the estimate was found off by a step lies where the estimate was).
  // Where the refused fixes of the window agreed with the noise known, the line fits every fix back
  // to the oldest of them, those the gate let in among them: the run's own fixes may be a few.
  const std::size_t runFixes = std::max(judgedFixes, known.horizontal || known.vertical ? known.span : 0);
  const Line runLine = lineThrough(runFixes, fit.agreeing, velocityPrior);
  const std::int64_t newestUs = fromNewest(0).stampUs;
  const std::size_t window = inWindow();
  std::size_t count = runFixes;
  for (; count < window; ++count) {
    const Offset& older = fromNewest(count);
    const double tau = static_cast<double>(older.stampUs - newestUs) * 1e-6;
    bool onLine = true;
    for (int k = 0; k < 3 && onLine; ++k) {
      if (!fit.agreeing[static_cast<std::size_t>(k)]) continue;
      const Fit& run = runLine.fit;
      const double off = older.offset[k] - run.change[k] - run.change[3 + k] * tau;
      const double lineVariance =
          run.covariance(k, k) + 2.0 * tau * run.covariance(k, 3 + k) + tau * tau * run.covariance(3 + k, 3 + k);
      onLine = off * off <= kOnLineSquares * (runLine.noise[k] + lineVariance);
    }
    if (!onLine) break;
  }
  const Fit line = lineThrough(count, fit.agreeing, velocityPrior).fit;
  fit.change = line.change;
  fit.covariance = line.covariance;
  if (!fit.change.allFinite() || !fit.covariance.allFinite()) {
    return std::nullopt;
  }
  return fit;
}

GpsFixRun::Line GpsFixRun::lineThrough(std::size_t count, const std::array<bool, 3>& axes,
                                       const Eigen::Vector3d& velocityPrior) const {
  // The fixes' scatter about their line, in units of the noise, never below it.
  Eigen::Vector3d spread = Eigen::Vector3d::Ones();
  if (count > 2) {
    const Scatter s = scatter(count);
    const double freedom = static_cast<double>(count - 2);
    const double horizontalSpread = std::max(1.0, (s.aboutLine[0] + s.aboutLine[1]) / (2.0 * freedom));
    spread = Eigen::Vector3d(horizontalSpread, horizontalSpread, std::max(1.0, s.aboutLine[2] / freedom));
  }
  const std::int64_t newestUs = fromNewest(0).stampUs;
  double sumT = 0.0;
  double sumT2 = 0.0;
  Eigen::Vector3d sumR = Eigen::Vector3d::Zero();
  Eigen::Vector3d sumTR = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < count; ++i) {
    const double tau = static_cast<double>(fromNewest(i).stampUs - newestUs) * 1e-6;
    sumT += tau;
    sumT2 += tau * tau;
    sumR += fromNewest(i).offset;
    sumTR += tau * fromNewest(i).offset;
  }
  Line line;
  Fit& fit = line.fit;
  fit.agreeing = axes;
  for (int k = 0; k < 3; ++k) {
    if (!axes[static_cast<std::size_t>(k)]) continue;
    const double sigma2 = settings_.noiseVariance[k] * spread[k];
    Eigen::Matrix2d normal;
    normal << static_cast<double>(count), sumT, sumT, sumT2 + sigma2 / velocityPrior[k];
    const Eigen::Matrix2d inverse = normal.inverse();
    const Eigen::Vector2d endAndSlope = inverse * Eigen::Vector2d(sumR[k], sumTR[k]);
    fit.change[k] = endAndSlope[0];
    fit.change[3 + k] = endAndSlope[1];
    fit.covariance(k, k) = sigma2 * inverse(0, 0);
    fit.covariance(3 + k, 3 + k) = sigma2 * inverse(1, 1);
    fit.covariance(k, 3 + k) = sigma2 * inverse(0, 1);
    fit.covariance(3 + k, k) = sigma2 * inverse(1, 0);
    line.noise[k] = sigma2;
  }
  return line;
}

}  // namespace aerovant::sim
