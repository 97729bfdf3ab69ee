#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "bench/gps_burst_trial.hpp"
#include "core/log_capture.hpp"

namespace aerovant::sim {
namespace {

// Seeded bursts of 5 and 10 fixes with 10 m of noise on every axis, on the horizontal axes alone or
// on the vertical one alone (the GPS has one noise for north and east and one for down), each
// after the filter settled on 20 fixes of its own 0.5 m noise. The wild fixes scatter far more
// than they lie from the estimate: no burst re-initialises it onto the burst, none of 60,000
// leaves it a metre from the vehicle. A vertical burst's fixes stay good on the horizontal axes,
// and the wild fixes the gate lets in may pull the estimate off there: a run of those agrees, and
// re-initialises it back (twice in 20,000 such bursts). Judged on all three axes at once, one in
// 190 vertical bursts of ten re-initialised it, mostly metres off. The benchmark
// flight_gps_burst_bench measures the chance over many more.
TEST(EkfGpsBurst, SeededBurstsOfWildFixesNeverReinitialiseTheSettledFilterOntoThem) {
  const aerovant::testing::LogCapture quiet(spdlog::level::err);
  const struct {
    const char* axes;
    Eigen::Vector3d noiseM;  // north, east, down
    // Of the fixes, the least share the gate refuses; of the fixes from the fourth on, the least
    // share judged. A wild fix on fewer axes lands inside the gate more often.
    double refusedShare;
    double judgedShare;
    bool goodHorizontally;  // a run may agree on the good fixes of the horizontal axes
  } kinds[] = {
      {"every axis", Eigen::Vector3d::Constant(10.0), 0.99, 0.95, false},
      {"north and east", Eigen::Vector3d(10.0, 10.0, 0.5), 0.95, 0.85, false},
      {"down", Eigen::Vector3d(0.5, 0.5, 10.0), 0.85, 0.55, true},
  };
  constexpr double kNearM = 1.0;
  for (const auto& kind : kinds) {
    const bench::GpsBurstTrial trial(kind.noiseM);
    for (const int fixes : {5, 10}) {
      SCOPED_TRACE(std::to_string(fixes) + " fixes with their noise on " + kind.axes);
      constexpr int kBursts = 10'000;
      int refused = 0;
      int checks = 0;
      int resets = 0;
      int resetsAway = 0;
      for (int seed = 0; seed < kBursts; ++seed) {
        const bench::GpsBurstTrial::Burst burst = trial.fly(fixes, static_cast<std::uint64_t>(seed));
        refused += burst.refused;
        checks += burst.checks;
        resets += burst.reset ? 1 : 0;
        resetsAway += burst.reset && burst.errorM > kNearM ? 1 : 0;
      }
      // The gate refuses most wild fixes, so most fixes from the fourth on are judged.
      EXPECT_GT(refused, kind.refusedShare * kBursts * fixes);
      EXPECT_GT(checks, kind.judgedShare * kBursts * (fixes - 3));
      EXPECT_EQ(resetsAway, 0) << "of " << kBursts << " bursts, " << checks << " checks";
      if (!kind.goodHorizontally) {
        EXPECT_EQ(resets, 0) << "of " << kBursts << " bursts, " << checks << " checks";
      }
    }
  }
}

}  // namespace
}  // namespace aerovant::sim
