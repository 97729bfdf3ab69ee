#include "flight/gps_fix_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <Eigen/LU>

namespace aerovant::sim {

namespace {

// The chance, for each of the two agreements, that a burst reaches its threshold.
constexpr double kChancePerAgreement = 5e-8;

// The upper 5e-8 quantiles of F(1, N − 1) for N = 2 to 32, rounded up.
constexpr std::array<double, 31> kVerticalQuantiles = {
    1.622e14, 2.0e7, 124900.0, 10960.0, 2699.0, 1100.0, 593.5, 379.7, 271.3, 208.9, 169.6,
    143.2,    124.4, 110.6,    100.0,   91.71,  85.07,  79.63, 75.12, 71.32, 68.09, 65.3,
    62.87,    60.74, 58.86,    57.19,   55.69,  54.35,  53.13, 52.03, 51.02};

std::int64_t windowFor(const GpsFixRun::Settings& s) {
  const std::int64_t runUs = static_cast<std::int64_t>(std::max<std::size_t>(s.minimumRun, 1) - 1) * s.fixPeriodUs;
  return std::max(s.windowUs, runUs);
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
  fixes_[(start_ + size_) % fixes_.size()] = Offset{offset, stampUs};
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

void GpsFixRun::meanAndSpread(std::size_t count, Eigen::Vector3d& mean, Eigen::Vector3d& spread) const {
  mean.setZero();
  for (std::size_t i = 0; i < count; ++i) mean += fromNewest(i).offset;
  mean /= static_cast<double>(count);
  Eigen::Vector3d squares = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < count; ++i) {
    squares += (fromNewest(i).offset - mean).cwiseAbs2().cwiseQuotient(settings_.noiseVariance);
  }
  spread.setOnes();
  if (count > 1) {
    const double freedom = static_cast<double>(count - 1);
    const double horizontal = std::max(1.0, (squares[0] + squares[1]) / (2.0 * freedom));
    spread = Eigen::Vector3d(horizontal, horizontal, std::max(1.0, squares[2] / freedom));
  }
}

RunAgreement GpsFixRun::agreement() const {
  const std::size_t count = judged();
  if (count == 0) {
    return {};
  }
  Eigen::Vector3d mean;
  Eigen::Vector3d spread;
  meanAndSpread(count, mean, spread);
  const Eigen::Vector3d standing = mean.cwiseAbs2().cwiseQuotient(settings_.noiseVariance.cwiseProduct(spread));
  const auto n = static_cast<double>(count);
  return {n * (standing[0] + standing[1]) / 2.0, n * standing[2]};
}

std::optional<GpsFixRun::Fit> GpsFixRun::fitAgreedRun(const Eigen::Vector3d& velocityPrior) const {
  if (runLength_ < std::max<std::size_t>(settings_.minimumRun, 1)) {
    return std::nullopt;
  }
  // A NaN agreement (a noise of 0) fails the comparisons too.
  const RunAgreement agreed = agreement();
  const bool horizontal = agreed.horizontal >= horizontalAgreementThreshold(judged());
  const bool vertical = agreed.vertical >= verticalAgreementThreshold(judged());
  if (!horizontal && !vertical) {
    return std::nullopt;
  }
  const std::int64_t newestUs = fromNewest(0).stampUs;
  const std::size_t count = inWindow();

  Eigen::Vector3d mean;
  Eigen::Vector3d spread;
  meanAndSpread(count, mean, spread);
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
  Fit fit;
  fit.agreeing = {horizontal, horizontal, vertical};
  for (int k = 0; k < 3; ++k) {
    if (!fit.agreeing[static_cast<std::size_t>(k)]) continue;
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
  }
  if (!fit.change.allFinite() || !fit.covariance.allFinite()) {
    return std::nullopt;
  }
  return fit;
}

}  // namespace aerovant::sim
