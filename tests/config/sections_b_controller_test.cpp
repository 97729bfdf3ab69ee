/*
 * Checks how readController, readPIDGains and writeController turn the JSON "controller" section
 * into ControllerParams and back. Each test makes a testing::SectionLog just before the call,
 * reads a document, then compares the four loops (position, velocity, attitude, ang_vel) and the
 * exact warning lines the call produced. Two kinds of default appear. A default-constructed
 * PIDGains (zero gains, mode P) is used when the section or a loop is absent. Per-key fallbacks
 * (0.1 gains, mode PID) are used when a present loop lacks or mangles a key. Writing keeps other
 * top-level keys, replaces the whole section and leaves out tau and run-time state, so the next
 * read resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/controller_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Per-key fallback for a gain vector when a present loop lacks or mangles kp, ki or kd; it differs
// from the zero gains of a default-constructed PIDGains.
const Eigen::Vector3d kGainWhenMissing(0.1, 0.1, 0.1);

// Settings of a default-constructed PIDGains, which is what a read gives for a loop whose key is
// absent: zero gains, max_integral 10, tau 0.1 and mode P.
void expectDefaultLoop(const PIDGains& g) {
  EXPECT_EQ(g.kp, Eigen::Vector3d::Zero());
  EXPECT_EQ(g.ki, Eigen::Vector3d::Zero());
  EXPECT_EQ(g.kd, Eigen::Vector3d::Zero());
  EXPECT_EQ(g.max_integral, 10.0);
  EXPECT_EQ(g.tau, 0.1);
  EXPECT_EQ(g.mode, msg::PIDMode::P);
}

// Run-time controller state must come out of every read cleared, whatever the document holds.
void expectZeroState(const PIDGains& g) {
  EXPECT_EQ(g.derivativeFiltered, Eigen::Vector3d::Zero());
  EXPECT_EQ(g.previousError, Eigen::Vector3d::Zero());
  EXPECT_FALSE(g.initialized);
  EXPECT_EQ(g.integral, Eigen::Vector3d::Zero());
}

json loop(const char* text) { return json::parse(text); }

TEST(SectionsBController, MissingSectionWarnsOncePerLoop) {
  // Three documents without a usable "controller" key: an object lacking it, an array and null.
  // All must give the same result.
  for (const json& doc : {json::parse("{}"), json::parse("[1]"), json(nullptr)}) {
    testing::SectionLog log;
    const ControllerParams c = readController(doc);
    for (const PIDGains* g : {&c.position, &c.velocity, &c.attitude, &c.ang_vel}) {
      expectDefaultLoop(*g);
      expectZeroState(*g);
    }
    // The section-level fallback logs one identical line per loop, four in all, instead of a
    // single line for the section.
    EXPECT_EQ(log.lines(), Lines(4, "Controller key not found. Loading default PIDGains"));
  }
}

TEST(SectionsBController, MissingLoopGivesTheDefaultLoopOnlyThere) {
  json doc = {{"controller",
               {{"position", loop(R"({"kp": [1, 1, 1], "ki": [0, 0, 0], "kd": [0, 0, 0], "max_integral": 5,
                                     "mode": "pd"})")},
                {"attitude", loop(R"({"kp": [2, 2, 2], "ki": [0, 0, 0], "kd": [0, 0, 0], "max_integral": 5,
                                     "mode": "pi"})")},
                {"ang_vel", loop(R"({"kp": [3, 3, 3], "ki": [0, 0, 0], "kd": [0, 0, 0], "max_integral": 5,
                                    "mode": "pid"})")}}}};
  testing::SectionLog log;
  const ControllerParams c = readController(doc);
  // Only the absent loop is named, and only it takes the default-constructed settings; the mode
  // strings "pd", "pi" and "pid" map to PD, PI and PID.
  EXPECT_EQ(log.lines(), Lines{"velocity key not found in controller. Loading default PIDGains"});
  expectDefaultLoop(c.velocity);
  EXPECT_EQ(c.position.kp, Eigen::Vector3d(1, 1, 1));
  EXPECT_EQ(c.position.mode, msg::PIDMode::PD);
  EXPECT_EQ(c.attitude.kp, Eigen::Vector3d(2, 2, 2));
  EXPECT_EQ(c.attitude.mode, msg::PIDMode::PI);
  EXPECT_EQ(c.ang_vel.kp, Eigen::Vector3d(3, 3, 3));
  EXPECT_EQ(c.ang_vel.mode, msg::PIDMode::PID);
}

TEST(SectionsBController, ControllerThatIsNotAnObjectMissesEveryLoop) {
  testing::SectionLog log;
  // A "controller" that is an array is treated as having no loop keys, so each loop warns
  // separately, in the order position, velocity, attitude, ang_vel.
  const ControllerParams c = readController(json::parse(R"({"controller": [1, 2]})"));
  expectDefaultLoop(c.ang_vel);
  EXPECT_EQ(log.lines(), (Lines{"position key not found in controller. Loading default PIDGains",
                                "velocity key not found in controller. Loading default PIDGains",
                                "attitude key not found in controller. Loading default PIDGains",
                                "ang_vel key not found in controller. Loading default PIDGains"}));
}

TEST(SectionsBController, PresentLoopTakesPerKeyDefaultsForWhatItLacks) {
  // An empty object and three non-objects all take every per-key fallback. Note that kd is
  // reported before ki in the expected warnings.
  for (const char* value : {"{}", "3", "[1, 2, 3]", "null"}) {
    SCOPED_TRACE(value);
    json doc = {{"controller", {{"position", loop(value)}}}};
    testing::SectionLog log;
    // readPIDGains looks the loop up under the "controller" object by the given name.
    const PIDGains g = readPIDGains(doc, "position");
    EXPECT_EQ(g.kp, kGainWhenMissing);
    EXPECT_EQ(g.ki, kGainWhenMissing);
    EXPECT_EQ(g.kd, kGainWhenMissing);
    EXPECT_EQ(g.max_integral, 10.0);
    // The per-key fallback mode is PID, unlike the P of a default-constructed loop.
    EXPECT_EQ(g.mode, msg::PIDMode::PID);
    EXPECT_EQ(g.tau, 0.1);
    EXPECT_EQ(log.lines(), (Lines{"Config key 'kp' missing. Using default", "Config key 'kd' missing. Using default",
                                  "Config key 'ki' missing. Using default",
                                  "Config key 'max_integral' missing. Using default: 10",
                                  "Config key 'mode' missing. Using default: pid"}));
  }
}

TEST(SectionsBController, LoopKeys) {
  // 1025 characters is one past the 1024-character bound on string keys, and 1024 is the longest
  // length that passes the check.
  const std::string longText(1025, 'p');
  const std::string longestText(1024, 'p');
  struct Case {
    json loop;
    PIDGains expected;  // only the settings are compared
    Lines warnings;
  };
  auto gains = [](Eigen::Vector3d kp, Eigen::Vector3d ki, Eigen::Vector3d kd, double maxIntegral, msg::PIDMode mode) {
    PIDGains g;
    g.kp = kp;
    g.ki = ki;
    g.kd = kd;
    g.max_integral = maxIntegral;
    g.mode = mode;
    return g;
  };
  const Eigen::Vector3d one(1, 1, 1);
  // Builds a fully valid loop and replaces one key, so each case isolates that key's handling.
  // With nothing replaced, the read gives kp = ki = kd = (1, 1, 1), max_integral 20 and PID.
  const auto base = [&](const char* key, json value) {
    json l = {{"kp", {1, 1, 1}}, {"ki", {1, 1, 1}}, {"kd", {1, 1, 1}}, {"max_integral", 20}, {"mode", "pid"}};
    l[key] = std::move(value);
    return l;
  };
  // Gain components are clamped without a warning, so 150 becomes 100 and -1 becomes 0. A vector
  // of the wrong length, or one with a non-number element, is replaced whole by 0.1s. max_integral
  // is accepted over 0..1000 inclusive and is otherwise 10. Mode is matched ignoring case. Unknown
  // text, a number, or text over 1024 characters all fall back to PID, each with its own warning.
  const std::vector<Case> cases = {
      {base("kp", {150, -1, 50}), gains({100, 0, 50}, one, one, 20, msg::PIDMode::PID), {}},
      {base("ki", {1, 2, 3}), gains(one, {1, 2, 3}, one, 20, msg::PIDMode::PID), {}},
      {base("kd", {4, 5, 6}), gains(one, one, {4, 5, 6}, 20, msg::PIDMode::PID), {}},
      {base("kd", {4, 5}),
       gains(one, one, kGainWhenMissing, 20, msg::PIDMode::PID),
       {"Config key 'kd' not array of size 3. Using default"}},
      {base("kp", {4, "5", 6}),
       gains(kGainWhenMissing, one, one, 20, msg::PIDMode::PID),
       {"Config key 'kp' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default"}},
      {base("max_integral", 0), gains(one, one, one, 0, msg::PIDMode::PID), {}},
      {base("max_integral", 1000), gains(one, one, one, 1000, msg::PIDMode::PID), {}},
      {base("max_integral", 2000),
       gains(one, one, one, 10, msg::PIDMode::PID),
       {"Config key 'max_integral' out of range (0..1000). Got: 2000. Using default: 10"}},
      {base("max_integral", -0.5),
       gains(one, one, one, 10, msg::PIDMode::PID),
       {"Config key 'max_integral' out of range (0..1000). Got: -0.5. Using default: 10"}},
      {base("mode", "PID"), gains(one, one, one, 20, msg::PIDMode::PID), {}},
      {base("mode", "Pd"), gains(one, one, one, 20, msg::PIDMode::PD), {}},
      {base("mode", "p"), gains(one, one, one, 20, msg::PIDMode::P), {}},
      {base("mode", "pi"), gains(one, one, one, 20, msg::PIDMode::PI), {}},
      {base("mode", "pdi"),
       gains(one, one, one, 20, msg::PIDMode::PID),
       {"Config key 'mode' wrong type/value. Configuration error: PID mode configuration parameter pdi not "
        "recognized Using default: pid"}},
      {base("mode", 3),
       gains(one, one, one, 20, msg::PIDMode::PID),
       {"Config key 'mode' wrong type/value. [json.exception.type_error.302] type must be string, but is number "
        "Using default: pid"}},
      {base("mode", longText),
       gains(one, one, one, 20, msg::PIDMode::PID),
       {"Config key 'mode' length out of bounds (0..1024). Got: 1025. Using default: pid"}},
      {base("mode", longestText),
       gains(one, one, one, 20, msg::PIDMode::PID),
       {"Config key 'mode' wrong type/value. Configuration error: PID mode configuration parameter " + longestText +
        " not recognized Using default: pid"}},
  };
  for (const Case& c : cases) {
    // Trimmed so the 1024- and 1025-character mode strings do not flood the trace.
    SCOPED_TRACE(c.loop.dump().substr(0, 120));
    testing::SectionLog log;
    const PIDGains g = readPIDGains(json{{"controller", {{"attitude", c.loop}}}}, "attitude");
    EXPECT_EQ(g.kp, c.expected.kp);
    EXPECT_EQ(g.ki, c.expected.ki);
    EXPECT_EQ(g.kd, c.expected.kd);
    EXPECT_EQ(g.max_integral, c.expected.max_integral);
    EXPECT_EQ(g.mode, c.expected.mode);
    // tau is never taken from the document, so every read leaves it at 0.1.
    EXPECT_EQ(g.tau, 0.1);
    expectZeroState(g);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(SectionsBController, WriterReplacesTheSectionWithoutTauOrState) {
  ControllerParams c;
  c.velocity.kp = {1.5, 2.5, 3.5};
  c.velocity.ki = {0.25, 0.5, 0.75};
  c.velocity.kd = {4, 5, 6};
  c.velocity.max_integral = 42.5;
  c.velocity.mode = msg::PIDMode::PI;
  c.velocity.tau = 0.3;
  c.velocity.integral = {9, 9, 9};
  // "position": 1 is not a loop and "extra" is not a loop key; both must be gone after writing,
  // while "other" outside the section stays.
  json doc = json::parse(R"({"controller": {"position": 1, "extra": true}, "other": 2})");
  writeController(doc, c);
  EXPECT_EQ(doc["other"], 2);
  const json& section = doc["controller"];
  std::vector<std::string> loops;
  for (const auto& [key, value] : section.items()) loops.push_back(key);
  // nlohmann's default object keeps keys sorted, so the four loops come out alphabetically and
  // nothing else remains.
  EXPECT_EQ(loops, (std::vector<std::string>{"ang_vel", "attitude", "position", "velocity"}));
  // The loop is written without tau or integral, and integer-valued gains such as 4 are written as
  // floating numbers.
  EXPECT_EQ(section["velocity"], json::parse(R"({"kd": [4.0, 5.0, 6.0], "ki": [0.25, 0.5, 0.75],
      "kp": [1.5, 2.5, 3.5], "max_integral": 42.5, "mode": "pi"})"));
  // Loops the caller never set are written with default-constructed settings, mode "p".
  EXPECT_EQ(section["position"], json::parse(R"({"kd": [0.0, 0.0, 0.0], "ki": [0.0, 0.0, 0.0],
      "kp": [0.0, 0.0, 0.0], "max_integral": 10.0, "mode": "p"})"));
  EXPECT_TRUE(section["velocity"]["kp"][0].is_number_float());
  EXPECT_TRUE(section["position"]["max_integral"].is_number_float());
}

TEST(SectionsBController, WriteThenReadGivesTheSameSettings) {
  ControllerParams c;
  const msg::PIDMode modes[] = {msg::PIDMode::P, msg::PIDMode::PD, msg::PIDMode::PI, msg::PIDMode::PID};
  PIDGains* loops[] = {&c.position, &c.velocity, &c.attitude, &c.ang_vel};
  for (int i = 0; i < 4; ++i) {
    PIDGains& g = *loops[i];
    // Scaling by the loop index gives each loop distinct, non-round values; for example, loop 0
    // has kp of roughly (0.075, 0.425, 24.975).
    g.kp = Eigen::Vector3d(0.3, 1.7, 99.9) * (i + 1) / 4.0;
    g.ki = Eigen::Vector3d(0.01, 0.02, 0.03) * (i + 1);
    g.kd = Eigen::Vector3d(5, 0, 100) / (i + 1);
    // max_integral runs from 1000/3 down to 1000/6, all inside 0..1000, so no warning is expected.
    g.max_integral = 1000.0 / (i + 3);
    g.mode = modes[i];
    // State the controller ran into is not part of the configuration.
    g.integral = {1, 2, 3};
    g.initialized = true;
  }
  json doc;
  writeController(doc, c);
  testing::SectionLog log;
  // Going through indented text checks that the written numbers parse back to the same doubles.
  const ControllerParams back = readController(json::parse(doc.dump(4)));
  EXPECT_TRUE(log.lines().empty());
  // Equality holds although integral and initialized differ, because the comparison skips run-time
  // state; tau is 0.1 on both sides.
  EXPECT_EQ(back, c);
  for (const PIDGains* g : {&back.position, &back.velocity, &back.attitude, &back.ang_vel}) expectZeroState(*g);
  EXPECT_EQ(back.ang_vel.kd, c.ang_vel.kd);
  EXPECT_EQ(back.ang_vel.ki, c.ang_vel.ki);
}

TEST(SectionsBController, EditedTauLastsUntilTheNextRead) {
  ControllerParams c;
  c.attitude.tau = 0.25;
  json doc;
  writeController(doc, c);
  const ControllerParams back = readController(doc);
  // The writer dropped tau, so the read restores 0.1 and the edited 0.25 is lost.
  EXPECT_EQ(back.attitude.tau, 0.1);
  EXPECT_FALSE(back == c);  // tau takes part in the comparison
}

TEST(SectionsBController, LoopEqualityIgnoresRunTimeState) {
  // Comparison ignores integral, derivativeFiltered, previousError and initialized, but compares
  // every setting exactly.
  PIDGains a;
  PIDGains b;
  b.integral = {1, 1, 1};
  b.derivativeFiltered = {2, 2, 2};
  b.previousError = {3, 3, 3};
  b.initialized = true;
  EXPECT_EQ(a, b);
  // Even a difference of 1e-300 counts, so gains are compared with no tolerance.
  b.kd.z() = 1e-300;
  EXPECT_NE(a, b);
  b = a;
  b.mode = msg::PIDMode::PD;
  EXPECT_NE(a, b);
  b = a;
  // max_integral is also compared exactly.
  b.max_integral = 10.000000001;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace aerovant
