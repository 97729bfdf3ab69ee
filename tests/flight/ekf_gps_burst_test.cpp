#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "bench/gps_burst_trial.hpp"
#include "core/log_capture.hpp"

namespace aerovant::sim {
namespace {

// Seeded bursts of 5 and 10 fixes with 10 m of noise on every axis, each after the filter settled
// on 20 fixes of its own 0.5 m noise. The fixes scatter far more than they lie from the estimate:
// none of 20,000 bursts re-initialises it. The benchmark flight_gps_burst_bench measures the chance
// over many more.
TEST(EkfGpsBurst, SeededBurstsOfWildFixesNeverReinitialiseTheSettledFilter) {
  const aerovant::testing::LogCapture quiet(spdlog::level::err);
  const bench::GpsBurstTrial trial(Eigen::Vector3d::Constant(10.0));
  for (const int fixes : {5, 10}) {
    SCOPED_TRACE(std::to_string(fixes) + " fixes");
    constexpr int kBursts = 10'000;
    int refused = 0;
    int checks = 0;
    int resets = 0;
    for (int seed = 0; seed < kBursts; ++seed) {
      const bench::GpsBurstTrial::Burst burst = trial.fly(fixes, static_cast<std::uint64_t>(seed));
      refused += burst.refused;
      checks += burst.checks;
      resets += burst.reset ? 1 : 0;
    }
    // The gate refuses nearly every wild fix, so nearly every fix from the fourth on is judged.
    EXPECT_GT(refused, 0.99 * kBursts * fixes);
    EXPECT_GT(checks, 0.95 * kBursts * (fixes - 3));
    EXPECT_EQ(resets, 0) << "of " << kBursts << " bursts, " << checks << " checks";
  }
}

}  // namespace
}  // namespace aerovant::sim
