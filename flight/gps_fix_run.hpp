#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <Eigen/Core>

namespace aerovant::sim {

// The agreement a run of this many fixes must reach. Independent fixes of a burst, with one
// noise on every axis in units of the filter's, give an agreement that follows the F
// distribution with 3 and 3(N − 1) degrees of freedom (the spread's floor only lowers it); the
// threshold is its upper 1e-7 quantile, so such a burst agrees by chance less than once in ten
// million checks; a burst on one axis alone tends to F(1, N − 1) and agrees more often. Past
// 32 fixes the threshold stays at the quantile of 32, above theirs. A single fix has no spread
// to be judged by and never agrees.
double agreementThreshold(std::size_t fixes);

// The evidence a run of GPS fixes refused by the filter's gate holds against the estimate.
// Each fix of the last seconds is kept as its offset from the estimate's path, the path the
// filter predicts and corrects: an offset is measured when its fix comes and moved with every
// later correction of the path (a position change, and a velocity change extended back to the
// fix's time). Fixes of a vehicle the estimate has lost share one offset, changing only with
// the velocity error; a burst of wild fixes scatters as far as it lies.
class GpsFixRun {
 public:
  struct Settings {
    Eigen::Vector3d noiseVariance = Eigen::Vector3d::Constant(0.25);  // the filter's GPS noise, m² per axis
    // Refused fixes in a row before the run is judged at all.
    std::size_t minimumRun = 4;
    // Fixes this much older than the newest are no longer fitted, nor counted in a run. A
    // window shorter than the minimum run at fixPeriodUs is lengthened to hold that run.
    std::int64_t windowUs = 2'000'000;
    // The least time between two fixes, the GPS sensor's period; the window holds every fix
    // of its length at that period.
    std::int64_t fixPeriodUs = 100'000;
  };

  // The change of position and velocity the fixes ask for at the newest fix (position then
  // velocity, per axis), and its covariance.
  struct Fit {
    Eigen::Matrix<double, 6, 1> change = Eigen::Matrix<double, 6, 1>::Zero();
    Eigen::Matrix<double, 6, 6> covariance = Eigen::Matrix<double, 6, 6>::Zero();
  };

  // Allocates the window's fixes.
  explicit GpsFixRun(Settings settings);

  // A fix and whether the gate refused it; an offset that is not a number is not kept and
  // neither lengthens nor ends the run.
  void add(const Eigen::Vector3d& offset, std::int64_t stampUs, bool refused);
  // The path was corrected at stampUs.
  void shift(const Eigen::Vector3d& positionChange, const Eigen::Vector3d& velocityChange, std::int64_t stampUs);
  // The run has been acted on; the fixes stay as evidence for the next one.
  void endRun() { runLength_ = 0; }

  // Refused fixes in a row among the fixes of the window.
  std::size_t runLength() const { return runLength_; }
  // N·|mean|² / (3·spread²) of the run's N fixes in the window (0 when there are none), the
  // offsets in units of the noise and the spread (their scatter about the mean) never taken
  // below the noise: older fixes, a burst before the run's newest ones among them, no longer
  // count. The run agrees when this reaches agreementThreshold(N).
  double agreement() const;
  // When the run is long enough and agrees: a straight line through the offsets of the window,
  // those the gate let in before the run too (offset = a + b·τ, τ the time before the newest
  // fix), its end a and slope b, with b weighed against velocityPrior (its variance per axis).
  // The noise of the fit is the GPS noise, scaled up to the window's spread when the fixes
  // scatter more than the filter expects.
  std::optional<Fit> fitAgreedRun(const Eigen::Vector3d& velocityPrior) const;

 private:
  struct Offset {
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
    std::int64_t stampUs = 0;
  };
  const Offset& fromNewest(std::size_t back) const {
    return fixes_[(start_ + size_ - 1 - back) % fixes_.size()];
  }
  // Mean of the newest count offsets and their scatter about it, per axis in units of the noise.
  void meanAndSpread(std::size_t count, Eigen::Vector3d& mean, double& spread) const;
  // Fixes no older than the window before the newest.
  std::size_t inWindow() const;
  // The run's fixes among them, those the agreement is taken over.
  std::size_t judged() const { return std::min(runLength_, inWindow()); }

  const Settings settings_;
  const std::int64_t windowUs_;
  std::vector<Offset> fixes_;  // a ring, sized once
  std::size_t start_ = 0;
  std::size_t size_ = 0;
  std::size_t runLength_ = 0;
};

}  // namespace aerovant::sim
