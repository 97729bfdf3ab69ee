/*
 * Table-tests the health helpers: judgeFreshness as a state machine over successive monitor steps,
 * judgeBattery's state-of-charge thresholds, and zoneReport's JSON summary of failure zones. Each
 * freshness case feeds its ticks in order, carrying the previous health and one ZoneStats across
 * calls. It then compares the resulting health string, switch count and accumulated failed time.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight/system_monitor_health.hpp"

namespace aerovant::sim {
namespace {

using msg::Health;

// One monitor step: time, newest stamp of the item, failure flag.
struct Tick {
  std::int64_t nowUs;
  std::int64_t lastUs;
  bool failure;
};

// Expected health per step: 'o' ok, 'f' failed, 'u' unknown.
struct FreshnessCase {
  const char* name;
  std::int64_t toleranceUs;
  std::vector<Tick> ticks;
  std::string expected;
  // switches and totalTime are the ZoneStats values expected after the last tick.
  std::uint64_t switches;
  double totalTime;
};

class MissionMonitorFreshness : public ::testing::TestWithParam<FreshnessCase> {};

TEST_P(MissionMonitorFreshness, Sequence) {
  const auto& c = GetParam();
  ZoneStats stats;
  Health health = Health::Unknown;
  std::string seen;
  for (const auto& t : c.ticks) {
    // Each call takes the previous result as input. In the table, totalTime grows by 0.1 for each
    // step judged failed, so four failed steps give 0.4.
    health = judgeFreshness(t.nowUs, t.lastUs, c.toleranceUs, t.failure, health, 0.1, stats);
    // Any other health, such as Degraded, shows as '?' and fails the comparison.
    seen += health == Health::Ok ? 'o' : health == Health::Failed ? 'f' : health == Health::Unknown ? 'u' : '?';
  }
  EXPECT_EQ(seen, c.expected);
  EXPECT_EQ(stats.switches, c.switches);
  EXPECT_NEAR(stats.totalTime, c.totalTime, 1e-12);
}

// Age is now minus the last stamp, and a step fails once the age reaches the tolerance. In
// TwoZones, the 100 ms old records at 100, 200, 300 and 500 ms fail. A switch is counted for each
// move from ok to failed, but not for a move from unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionMonitorFreshness,
    ::testing::Values(
        FreshnessCase{"NeverHeardFromStaysUnknown", 500000, {{0, -1000000, false}, {100000, -1000000, true}}, "uu", 0,
                      0.0},
        FreshnessCase{"FreshRecordsStayOk", 1000000,
                      {{0, 0, false}, {200000, 200000, false}, {400000, 400000, false}}, "ooo", 0, 0.0},
        FreshnessCase{"AgeEqualToToleranceIsFailed", 1000000,
                      {{800000, 0, false}, {900000, 0, false}, {1000000, 0, false}, {1100000, 0, false}}, "ooff",
                      1, 0.2},
        FreshnessCase{"TwoZonesOfThreeAndOneSteps", 100000,
                      {{0, 0, false},
                       {100000, 0, false},
                       {200000, 0, false},
                       {300000, 0, false},
                       {400000, 400000, false},
                       {500000, 400000, false},
                       {600000, 600000, false}},
                      "offfofo", 2, 0.4},
        FreshnessCase{"FailureFlagFailsEvenWhenFresh", 500000,
                      {{0, 0, false}, {100000, 100000, true}, {200000, 200000, false}}, "ofo", 1, 0.1},
        FreshnessCase{"UnknownStraightToFailedAddsTimeWithoutAZone", 100000, {{500000, 0, false}, {600000, 0, false}},
                      "ff", 0, 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionMonitorBattery, Thresholds) {
  struct Case {
    double soc;
    Health expected;
  };
  const Case cases[] = {{100.0, Health::Ok}, {20.0, Health::Ok},       {19.9, Health::Degraded},
                        {10.0, Health::Degraded}, {9.9, Health::Failed}, {0.0, Health::Failed}};
  for (const auto& c : cases) {
    // Ok at 20 and above, Degraded from below 20 down to 10, Failed below 10.
    EXPECT_EQ(judgeBattery(c.soc, 20.0, 10.0), c.expected) << c.soc;
  }
}

TEST(MissionMonitorReport, ZoneObject) {
  // With no zones, the average is the string N/A instead of a number.
  const auto none = zoneReport(ZoneStats{});
  EXPECT_EQ(none["average_time_per_zone"], "N/A");
  EXPECT_EQ(none["number_of_switches"], 0U);
  EXPECT_DOUBLE_EQ(none["total_time"].get<double>(), 0.0);

  // 0.4 s over 2 switches averages 0.2. dump() writes the keys in sorted order, as a default
  // nlohmann::json object keeps them.
  const auto two = zoneReport(ZoneStats{0.4, 2});
  EXPECT_NEAR(two["average_time_per_zone"].get<double>(), 0.2, 1e-12);
  EXPECT_EQ(two["number_of_switches"], 2U);
  EXPECT_EQ(two.dump(), R"({"average_time_per_zone":0.2,"number_of_switches":2,"total_time":0.4})");
}

}  // namespace
}  // namespace aerovant::sim
