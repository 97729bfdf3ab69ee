#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <Eigen/Core>

namespace aerovant::sim {

// How far a run's fixes stand out, together, from the estimate: for the horizontal axes (north
// and east, which the GPS gives one noise) and for the vertical one apart, whose noise may differ;
// each about the fixes' mean offset, and about their own line (offset and rate), since a drift
// with a wrong velocity leaves the fixes on a ramp whose scatter about their mean grows with it.
struct RunAgreement {
  double horizontal = 0.0;
  double vertical = 0.0;
  double horizontalLine = 0.0;
  double verticalLine = 0.0;
};

// The agreement a run of this many fixes must reach on the horizontal axes, or on the vertical
// one, about their mean and about their line. Independent fixes of a burst, whatever their noise
// on the horizontal axes and whatever on the vertical one, give agreements about the mean that
// follow the F distributions with 2 and 2(N − 1), and with 1 and N − 1 degrees of freedom, and
// about the line with 4 and 2(N − 2), and with 2 and N − 2 (the spread's floor only lowers them);
// each threshold is its upper 2.5e-8 quantile, so that such a burst agrees on an axis group, by
// its mean or by its line, by chance less than once in twenty million checks. With the noise taken
// as known, a third way (see fitAgreedRun), a burst at least 20 times noisier than configured
// agrees on a group less than once in thirteen million, one a few times noisier far more often.
// Past 32 fixes the vertical threshold about the mean stays at the quantile of 32, above theirs.
// A single fix has no spread to be judged by and never agrees, nor do two by their line.
double horizontalAgreementThreshold(std::size_t fixes);
double verticalAgreementThreshold(std::size_t fixes);
double horizontalLineAgreementThreshold(std::size_t fixes);
double verticalLineAgreementThreshold(std::size_t fixes);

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
    // window that would hold fewer fixes than the minimum run at fixPeriodUs is lengthened to a
    // microsecond short of that many periods: it then holds a run of fixes however the clock
    // spaces them (a period apart or a little more: 1,000,500 µs at 1 Hz with the clock's
    // 667 µs step, as the GPS steps on the clock's ticks), and never one fix more.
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
    // The axes (north, east, down) on which the run agrees; the change asks nothing of the others.
    std::array<bool, 3> agreeing{};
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
  // Of the run's N fixes in the window (0 when there are none), the offsets in units of the
  // noise, over the d horizontal axes and over the vertical one: about the mean,
  // N·|mean|² / (d·spread²), the spread their scatter about the mean; about their line (offset
  // a + b·τ fitted by least squares, τ the time before the newest fix), Σ|a + b·τ|² / (2d·spread²),
  // the spread their scatter about that line. A spread is never taken below the noise. Older
  // fixes, a burst before the run's newest ones among them, no longer count. The run agrees on
  // an axis group when either of its two reaches its threshold for N fixes.
  RunAgreement agreement() const;
  // A run also agrees on an axis group with the filter's GPS noise taken as known, when the refused
  // fixes of the window, the run's and those before the gate let one in, are enough (8 on the
  // horizontal axes, 14 on the vertical one), scatter about their own line, on both axis groups,
  // no more than a GPS three times as noisy as configured would, and that line stands out of their
  // scatter on the group (never below the noise) past the upper 2.5e-8 quantile of the chi-square
  // law of its 2d degrees of freedom: a burst 20 times noisier than configured scatters so little
  // by chance less than once in forty million checks on either group, while fixes twice as noisy
  // as the filter is told agree on an estimate a few metres off, which four fixes judged
  // scale-free cannot.
  // When the run is long enough and agrees: a straight line through the run's offsets and the
  // window's older ones back to the first that lies off the run's own line, those the gate let
  // in before the run among them (offset = a + b·τ, τ the time before the newest fix), its end
  // a and slope b, with b weighed against velocityPrior (its variance per axis). The noise of
  // the fit is the GPS noise, scaled up to the fixes' spread about their line when they scatter
  // more than the filter expects. Only the axes that agree are fitted: good horizontal fixes
  // beside a wild vertical ask nothing of the vertical.
  std::optional<Fit> fitAgreedRun(const Eigen::Vector3d& velocityPrior) const;

 private:
  struct Offset {
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
    std::int64_t stampUs = 0;
    bool refused = false;  // by the gate
  };
  const Offset& fromNewest(std::size_t back) const {
    return fixes_[(start_ + size_ - 1 - back) % fixes_.size()];
  }
  // Of the newest count offsets, per axis, in units of the noise: the sum of squares their mean
  // accounts for and their scatter about it, and the same for their least-squares line.
  struct Scatter {
    Eigen::Vector3d byMean = Eigen::Vector3d::Zero();
    Eigen::Vector3d aboutMean = Eigen::Vector3d::Zero();
    Eigen::Vector3d byLine = Eigen::Vector3d::Zero();
    Eigen::Vector3d aboutLine = Eigen::Vector3d::Zero();
  };
  // Of the newest count offsets, those the gate refused alone when refusedOnly.
  Scatter scatter(std::size_t count, bool refusedOnly = false) const;
  // Whether the run agrees on each axis group with the filter's GPS noise taken as known (see
  // fitAgreedRun).
  struct KnownNoiseAgreement {
    bool horizontal = false;
    bool vertical = false;
    std::size_t span = 0;  // the newest fixes back to the oldest refused one of the window
  };
  KnownNoiseAgreement knownNoiseAgreement() const;
  // The straight line through the newest count offsets on the given axes (see fitAgreedRun), and
  // the fixes' variance about it per axis (the noise, or their spread when larger), by which older
  // fixes are judged to lie on it.
  struct Line {
    Fit fit;
    Eigen::Vector3d noise = Eigen::Vector3d::Zero();
  };
  Line lineThrough(std::size_t count, const std::array<bool, 3>& axes, const Eigen::Vector3d& velocityPrior) const;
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
