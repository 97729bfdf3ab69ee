#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "core/exceptions.hpp"
#include "sim/time_step.hpp"

namespace aerovant::sim {
namespace {

// Order of the fields: dynamics, pos, att, actuator, imu, gps, trajectory, waypoint.
struct StepCase {
  const char* name;
  ClockRates rates;
  std::uint64_t lcmHz;
  std::int32_t stepUs;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class SimulatorTimeStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(SimulatorTimeStepTable, LcmAndRoundedStep) {
  const StepCase& c = GetParam();
  const TimeStep step = computeTimeStep(c.rates);
  EXPECT_EQ(step.lcmHz, c.lcmHz);
  EXPECT_EQ(step.stepUs, c.stepUs);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SimulatorTimeStepTable,
    ::testing::Values(
        StepCase{"defaults", {500, 150, 300, 500, 300, 10, 25, 10}, 1500, 667},
        StepCase{"all_one_hz", {1, 1, 1, 1, 1, 1, 1, 1}, 1, 1000000},
        StepCase{"all_thousand", {1000, 1000, 1000, 1000, 1000, 200, 200, 200}, 1000, 1000},
        StepCase{"third_rounds_down", {3, 1, 1, 1, 1, 1, 1, 1}, 3, 333333},
        StepCase{"two_thirds_rounds_up", {3, 1, 1, 1, 1, 1, 1, 2}, 6, 166667},
        // 0.5 µs rounds away from zero: the smallest step that still advances.
        StepCase{"half_microsecond", {2000000, 1, 1, 1, 1, 1, 1, 1}, 2000000, 1},
        StepCase{"coprime_legal_rates", {1000, 999, 1, 1, 1, 1, 1, 1}, 999000, 1},
        StepCase{"only_last_rate_set", {1, 1, 1, 1, 1, 1, 1, 7}, 7, 142857}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  ClockRates rates;
  const char* textPart;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SimulatorTimeStepRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimulatorTimeStepRefused, ThrowsClearInitializationError) {
  const RefusedCase& c = GetParam();
  try {
    computeTimeStep(c.rates);
    FAIL() << "expected a refused time step";
  } catch (const exceptions::InitializationException& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("Initialization error: ", 0), 0U) << what;
    EXPECT_NE(what.find(c.textPart), std::string::npos) << what;
  }
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Rates, SimulatorTimeStepRefused,
    ::testing::Values(
        // Legal ranges, mutually prime: L about 9.7e8 gives a step of 0 µs.
        RefusedCase{"step_rounds_to_zero", {997, 991, 983, 1, 1, 1, 1, 1}, "rounds to 0 microseconds"},
        RefusedCase{"just_below_half", {2000001, 1, 1, 1, 1, 1, 1, 1}, "rounds to 0 microseconds"},
        // Eight large primes inside the legal ranges: the product exceeds 64 bits.
        RefusedCase{"legal_rates_overflow", {997, 991, 983, 977, 971, 199, 197, 193}, "overflows 64 bits"},
        RefusedCase{"max_times_two", {kMax, 1, 1, 1, 1, 2, 1, 1}, "overflows 64 bits"},
        RefusedCase{"zero_rate", {500, 150, 300, 0, 300, 10, 25, 10}, "'actuator' is 0 Hz"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(SimulatorTimeStepGcd, BinaryGcdMatchesEuclid) {
  struct G {
    std::uint64_t x, y, gcd;
  };
  for (const G& g : {G{0, 0, 0}, G{0, 7, 7}, G{7, 0, 7}, G{12, 18, 6}, G{500, 300, 100}, G{17, 13, 1},
                     G{1024, 96, 32}, G{kMax, kMax, kMax}, G{kMax - 1, 2, 2}}) {
    EXPECT_EQ(binaryGcd(g.x, g.y), g.gcd) << g.x << "," << g.y;
  }
}

// The deadline advances by step / speed per tick on average, however many ticks: each advance
// is whole nanoseconds and the fraction left over goes to the next one. Truncating each advance
// to whole microseconds made 667 µs at speed 2 advance 333 µs, 0.15 % slow over the whole run.
TEST(SimulatorPacedStep, DeadlineAdvanceCarriesTheFraction) {
  struct P {
    std::int32_t stepUs;
    float speed;
    double exactNs;  // step / speed
    int ticks;
  };
  // 0.1 and 0.7 are not exact in single precision: the factor the clock holds is what counts.
  const double tenth = static_cast<double>(0.1F);
  const double sevenTenths = static_cast<double>(0.7F);
  for (const P& p : {P{667, 1.0F, 667000.0, 3},                         // default step, real time
                     P{667, 2.0F, 333500.0, 4000},                      // half a microsecond per tick
                     P{667, 1.5F, 667000.0 / 1.5, 3000},                // recurring fraction
                     P{667, 0.5F, 1334000.0, 3},                        //
                     P{667, 0.1F, 667000.0 / tenth, 3000},              // slowest factor
                     P{1, 2.0F, 500.0, 5},                              // below a microsecond
                     P{1, 1.5F, 1000.0 / 1.5, 3000},                    //
                     P{333333, 0.7F, 333333000.0 / sevenTenths, 100},   // long step
                     P{1000000, 2.0F, 500000000.0, 3}}) {
    SCOPED_TRACE(::testing::Message() << p.stepUs << " us at " << p.speed);
    double carryNs = 0.0;
    long long totalNs = 0;
    for (int k = 1; k <= p.ticks; ++k) {
      const std::int64_t advanceNs = pacedStepNs(p.stepUs, p.speed, carryNs);
      // Each advance is the exact one rounded down or up, and the sum never drifts.
      ASSERT_LE(std::abs(static_cast<double>(advanceNs) - p.exactNs), 1.0) << "tick " << k;
      totalNs += advanceNs;
      ASSERT_LE(std::abs(static_cast<double>(totalNs) - k * p.exactNs), 1.0) << "tick " << k;
      ASSERT_GE(carryNs, 0.0);
      ASSERT_LT(carryNs, 1.0);
    }
  }
}

}  // namespace
}  // namespace aerovant::sim
