#include "flight/gps_fix_run.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include <Eigen/LU>

namespace aerovant::sim {

namespace {

// The upper 1e-7 quantiles of F(3, 3(N − 1)) for N = 2 to 32, rounded up.
constexpr std::array<double, 31> kAgreementQuantiles = {
    66052.82, 557.1, 129.9, 65.95, 44.86, 35.05, 29.55, 26.08, 23.71, 22.0, 20.71,
    19.7,     18.89, 18.24, 17.69, 17.22, 16.83, 16.49, 16.19, 15.92, 15.69, 15.48,
    15.29,    15.12, 14.97, 14.83, 14.7,  14.58, 14.47, 14.37, 14.28};

std::int64_t windowFor(const GpsFixRun::Settings& s) {
  const std::int64_t runUs = static_cast<std::int64_t>(std::max<std::size_t>(s.minimumRun, 1) - 1) * s.fixPeriodUs;
  return std::max(s.windowUs, runUs);
}

}  // namespace

double agreementThreshold(std::size_t fixes) {
  if (fixes < 2) {
    return std::numeric_limits<double>::infinity();
  }
  return kAgreementQuantiles[std::min(fixes, kAgreementQuantiles.size() + 1) - 2];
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

void GpsFixRun::meanAndSpread(std::size_t count, Eigen::Vector3d& mean, double& spread) const {
  mean.setZero();
  for (std::size_t i = 0; i < count; ++i) mean += fromNewest(i).offset;
  mean /= static_cast<double>(count);
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += (fromNewest(i).offset - mean).cwiseAbs2().cwiseQuotient(settings_.noiseVariance).sum();
  }
  spread = count > 1 ? std::max(1.0, sum / (3.0 * static_cast<double>(count - 1))) : 1.0;
}

double GpsFixRun::agreement() const {
  const std::size_t count = judged();
  if (count == 0) {
    return 0.0;
  }
  Eigen::Vector3d mean;
  double spread = 1.0;
  meanAndSpread(count, mean, spread);
  return static_cast<double>(count) * mean.cwiseAbs2().cwiseQuotient(settings_.noiseVariance).sum() / (3.0 * spread);
}

std::optional<GpsFixRun::Fit> GpsFixRun::fitAgreedRun(const Eigen::Vector3d& velocityPrior) const {
  // A NaN agreement (a noise of 0) fails the comparison too.
  if (runLength_ < std::max<std::size_t>(settings_.minimumRun, 1) || !(agreement() >= agreementThreshold(judged()))) {
    return std::nullopt;
  }
  const std::int64_t newestUs = fromNewest(0).stampUs;
  const std::size_t count = inWindow();

  Eigen::Vector3d mean;
  double spread = 1.0;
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
  for (int k = 0; k < 3; ++k) {
    const double sigma2 = settings_.noiseVariance[k] * spread;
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
