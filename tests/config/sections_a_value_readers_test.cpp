/*
 * Table-driven checks of the config value readers, each case run under a fresh SectionLog so the
 * exact warning lines can be compared. A scalar reader returns the parsed value when the key is
 * present, of the right type and within its ParamRange. Otherwise it returns the default and logs
 * one line naming the key, the cause and the default. Vector readers clamp per axis instead of
 * rejecting, readers must not throw even when logging fails, and the seconds/micros helpers and
 * objectMember are checked on their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections_a_support.hpp"
#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Field order is default, minimum, maximum, as the expected warnings show: default 5000, accepted
// 50..50000 inclusive.
constexpr ParamRange<double> kRange{5000.0, 50.0, 50000.0};
// Unsigned range with default 20 and inclusive bounds 1..100.
constexpr ParamRange<std::uint64_t> kRate{20, 1, 100};

struct DoubleCase {
  json doc;
  double expected;
  Lines warnings;
};

// Values just outside either bound fall back to the default rather than being clamped. A
// non-object document, or a key differing only in case, counts as missing. Non-number values carry
// the library's type_error text in the warning.
TEST(ValueReaders, ReadNumberFloating) {
  const std::vector<DoubleCase> cases = {
      {json::parse(R"({"k": 120.5})"), 120.5, {}},
      {json::parse(R"({"k": 50})"), 50.0, {}},        // minimum inclusive, integer accepted
      {json::parse(R"({"k": 50000})"), 50000.0, {}},  // maximum inclusive
      {json::parse(R"({"k": 49.99999})"), 5000.0,
       {"Config key 'k' out of range (50..50000). Got: 49.99999. Using default: 5000"}},
      {json::parse(R"({"k": 50000.000001})"), 5000.0,
       {"Config key 'k' out of range (50..50000). Got: 50000.000001. Using default: 5000"}},
      {json::parse(R"({"k": -3})"), 5000.0, {"Config key 'k' out of range (50..50000). Got: -3. Using default: 5000"}},
      {json::parse(R"({})"), 5000.0, {"Config key 'k' missing. Using default: 5000"}},
      {json::parse(R"([1, 2])"), 5000.0, {"Config key 'k' missing. Using default: 5000"}},
      {json::parse(R"({"K": 60})"), 5000.0, {"Config key 'k' missing. Using default: 5000"}},  // case-sensitive
      {json::parse(R"({"k": true})"), 5000.0,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is boolean Using "
        "default: 5000"}},
      {json::parse(R"({"k": "5"})"), 5000.0,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default: 5000"}},
      {json::parse(R"({"k": null})"), 5000.0,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is null Using "
        "default: 5000"}},
      {json::parse(R"({"k": [1]})"), 5000.0,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is array Using "
        "default: 5000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.dump());
    // Constructed per case so lines() holds only the warnings of this one read.
    testing::SectionLog log;
    EXPECT_EQ(readNumber(c.doc, "k", kRange), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// The default in the message is printed in its shortest round-trip form, 0.1 rather than a fixed
// digit count, and 1e-05 in exponent notation.
TEST(ValueReaders, DefaultsPrintInShortestForm) {
  testing::SectionLog log;
  EXPECT_EQ(readNumber(json::object(), "a", ParamRange<double>{0.1, 0.0, 1.0}), 0.1);
  EXPECT_EQ(readNumber(json::object(), "b", ParamRange<double>{1e-05, 0.0, 1.0}), 1e-05);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'a' missing. Using default: 0.1",
                                "Config key 'b' missing. Using default: 1e-05"}));
}

struct UnsignedCase {
  json doc;
  std::uint64_t expected;
  Lines warnings;
};

// The value is checked as the number the file holds before it is narrowed to the unsigned type. So
// 2.9 truncates to 2, while negatives, 64-bit extremes and values beyond 64 bits are rejected and
// echoed as written. 18446744073709551616 does not fit an unsigned 64-bit integer, so it parses as
// a double and prints as 1.8446744073709552e+19.
TEST(ValueReaders, ReadNumberUnsigned) {
  const std::vector<UnsignedCase> cases = {
      {json::parse(R"({"k": 100})"), 100, {}},
      {json::parse(R"({"k": 1})"), 1, {}},
      {json::parse(R"({"k": 2.9})"), 2, {}},  // truncated toward zero
      {json::parse(R"({"k": 0})"), 20, {"Config key 'k' out of range (1..100). Got: 0. Using default: 20"}},
      {json::parse(R"({"k": 101})"), 20, {"Config key 'k' out of range (1..100). Got: 101. Using default: 20"}},
      // A negative number is out of range, and shown as the file holds it.
      {json::parse(R"({"k": -1})"), 20, {"Config key 'k' out of range (1..100). Got: -1. Using default: 20"}},
      {json::parse(R"({"k": -5})"), 20, {"Config key 'k' out of range (1..100). Got: -5. Using default: 20"}},
      {json::parse(R"({"k": -2.5})"), 20, {"Config key 'k' out of range (1..100). Got: -2.5. Using default: 20"}},
      {json::parse(R"({"k": 18446744073709551615})"), 20,
       {"Config key 'k' out of range (1..100). Got: 18446744073709551615. Using default: 20"}},
      {json::parse(R"({"k": -9223372036854775808})"), 20,
       {"Config key 'k' out of range (1..100). Got: -9223372036854775808. Using default: 20"}},
      // Beyond 64 bits: out of range, no undefined conversion.
      {json::parse(R"({"k": 1e20})"), 20, {"Config key 'k' out of range (1..100). Got: 1e+20. Using default: 20"}},
      {json::parse(R"({"k": -1e300})"), 20, {"Config key 'k' out of range (1..100). Got: -1e+300. Using default: 20"}},
      {json::parse(R"({"k": 18446744073709551616})"), 20,
       {"Config key 'k' out of range (1..100). Got: 1.8446744073709552e+19. Using default: 20"}},
      {json::parse(R"({"k": 9.3e18})"), 20, {"Config key 'k' out of range (1..100). Got: 9.3e+18. Using default: 20"}},
      {json::parse(R"({"k": 101.5})"), 20, {"Config key 'k' out of range (1..100). Got: 101.5. Using default: 20"}},
      {json::parse(R"({"k": true})"), 20,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is boolean Using "
        "default: 20"}},
      {json::parse(R"({"k": {}})"), 20,
       {"Config key 'k' wrong type. [json.exception.type_error.302] type must be number, but is object Using "
        "default: 20"}},
      {json::parse(R"({})"), 20, {"Config key 'k' missing. Using default: 20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.dump());
    testing::SectionLog log;
    EXPECT_EQ(readNumber(c.doc, "k", kRate), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// readNumberU32 takes no range; the warnings show its bounds are 0..4 with default 0. Booleans are
// taken as 1 and 0 without warning, and fractions truncate toward zero, so -0.5 gives 0. The
// missing-key message carries no default value.
TEST(ValueReaders, ReadNumberU32ForThreadCount) {
  const std::vector<UnsignedCase> cases = {
      {json::parse(R"({"n": 4})"), 4, {}},
      {json::parse(R"({"n": 0})"), 0, {}},
      {json::parse(R"({"n": true})"), 1, {}},
      {json::parse(R"({"n": false})"), 0, {}},
      {json::parse(R"({"n": 3.7})"), 3, {}},
      {json::parse(R"({"n": -0.5})"), 0, {}},
      {json::parse(R"({"n": 5})"), 0, {"Config key 'n' out of range (0..4). Got: 5. Using default: 0"}},
      {json::parse(R"({"n": -1})"), 0, {"Config key 'n' out of range (0..4). Got: -1. Using default: 0"}},
      // A huge count is out of range, not wrapped to its low 32 bits.
      {json::parse(R"({"n": 4294967297})"), 0,
       {"Config key 'n' out of range (0..4). Got: 4294967297. Using default: 0"}},
      {json::parse(R"({"n": 18446744073709551615})"), 0,
       {"Config key 'n' out of range (0..4). Got: 18446744073709551615. Using default: 0"}},
      {json::parse(R"({"n": 1e300})"), 0, {"Config key 'n' out of range (0..4). Got: 1e+300. Using default: 0"}},
      {json::parse(R"({"n": "2"})"), 0,
       {"Config key 'n' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default: 0"}},
      {json::parse(R"({})"), 0, {"Config key 'n' missing. Using default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.dump());
    testing::SectionLog log;
    EXPECT_EQ(readNumberU32(c.doc, "n"), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// readBool accepts only JSON booleans. The number 0 and the string "false" are wrong types and
// give the default true, and a non-object document counts as missing.
TEST(ValueReaders, ReadBool) {
  struct Case {
    json doc;
    bool expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {json::parse(R"({"b": false})"), false, {}},
      {json::parse(R"({"b": true})"), true, {}},
      {json::parse(R"({})"), true, {"Config key 'b' missing. Using default: true"}},
      {json::parse(R"(3)"), true, {"Config key 'b' missing. Using default: true"}},
      {json::parse(R"({"b": 0})"), true,
       {"Config key 'b' wrong type. [json.exception.type_error.302] type must be boolean, but is number Using "
        "default: true"}},
      {json::parse(R"({"b": "false"})"), true,
       {"Config key 'b' wrong type. [json.exception.type_error.302] type must be boolean, but is string Using "
        "default: true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.dump());
    testing::SectionLog log;
    EXPECT_EQ(readBool(c.doc, "b", true), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// The default conversion accepts any letter case ('PI'), and the default prints in lowercase.
// Unknown names and non-strings both log the 'wrong type/value' form. A string longer than 1024
// bytes is rejected on its length alone, before any conversion is tried.
TEST(ValueReaders, ReadEnum) {
  struct Case {
    json doc;
    msg::PIDMode expected;
    Lines warnings;
  };
  // 1024 bytes is the largest length accepted; one byte more is reported by its length only.
  const std::string longest(1024, 'p');
  const std::string tooLong(1025, 'p');
  const std::vector<Case> cases = {
      {json{{"mode", "pd"}}, msg::PIDMode::PD, {}},
      {json{{"mode", "PI"}}, msg::PIDMode::PI, {}},
      {json::object(), msg::PIDMode::PID, {"Config key 'mode' missing. Using default: pid"}},
      {json{{"mode", "pdi"}},
       msg::PIDMode::PID,
       {"Config key 'mode' wrong type/value. Configuration error: PID mode configuration parameter pdi not "
        "recognized Using default: pid"}},
      {json{{"mode", 3}},
       msg::PIDMode::PID,
       {"Config key 'mode' wrong type/value. [json.exception.type_error.302] type must be string, but is number "
        "Using default: pid"}},
      {json{{"mode", tooLong}},
       msg::PIDMode::PID,
       {"Config key 'mode' length out of bounds (0..1024). Got: 1025. Using default: pid"}},
      // Exactly 1024 bytes is converted (and here names no mode).
      {json{{"mode", longest}},
       msg::PIDMode::PID,
       {"Config key 'mode' wrong type/value. Configuration error: PID mode configuration parameter " + longest +
        " not recognized Using default: pid"}},
  };
  for (const auto& c : cases) {
    testing::SectionLog log;
    EXPECT_EQ(readEnum(c.doc, "mode", msg::PIDMode::PID), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// With fromString passed explicitly, 'Failsafe' is rejected and the default 'degraded' is used,
// while the default conversion turns 'failsafe' into Failsafe. Only the first read logs.
TEST(ValueReaders, ReadEnumWithExplicitConversionsAndExactRule) {
  testing::SectionLog log;
  const json doc = {{"s", "Failsafe"}, {"t", "failsafe"}};
  EXPECT_EQ(readEnum(doc, "s", msg::SystemStatus::Degraded, &msg::fromString<msg::SystemStatus>,
                     msg::toTextFn<msg::SystemStatus>()),
            msg::SystemStatus::Degraded);
  EXPECT_EQ(readEnum(doc, "t", msg::SystemStatus::Degraded), msg::SystemStatus::Failsafe);
  EXPECT_EQ(log.lines(), (Lines{"Config key 's' wrong type/value. Configuration error: Invalid string conversion to "
                                "SystemStatus: Failsafe Using default: degraded"}));
}

// Array elements are reported by index instead of key. A container that is not an array gives the
// library's operator[] type_error in the warning.
TEST(ValueReaders, ReadArrayElement) {
  // Default 0.03, accepted range 0.0001..10.
  constexpr ParamRange<double> kInertia{0.03, 0.0001, 10.0};
  struct Case {
    json array;
    std::size_t index;
    double expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {json::parse("[0.02, 0.5, 10]"), 2, 10.0, {}},
      {json::parse("[0.02, 20, 0.04]"), 1, 0.03,
       {"Config array index '1' out of range (0.0001..10). Got: 20. Using default: 0.03"}},
      {json::parse(R"([0.02, "x", 0.04])"), 1, 0.03,
       {"Config array index '1' wrong type. [json.exception.type_error.302] type must be number, but is string "
        "Using default: 0.03"}},
      {json::parse(R"({"a": 1})"), 0, 0.03,
       {"Config array index '0' wrong type. [json.exception.type_error.305] cannot use operator[] with a numeric "
        "argument with object Using default: 0.03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array.dump());
    testing::SectionLog log;
    EXPECT_EQ(readArrayElement(c.array, c.index, kInertia), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
  // An index past the end is not read (no out-of-bounds access); it gives the default.
  testing::SectionLog log;
  EXPECT_EQ(readArrayElement(json::parse("[1]"), 5, kInertia), 0.03);
  // Exactly one warning is logged for the index past the end.
  EXPECT_EQ(log.lines().size(), 1u);
}

// Unlike scalars, out-of-range vector components are clamped per axis with no warning. Only a
// missing key, a value that is not a 3-element array, or a non-number element falls back to the
// whole default vector.
TEST(ValueReaders, ReadVec3) {
  // Vec3Range is default, per-axis minimum, per-axis maximum; e.g. [500, -3, 0.5] gives x at its
  // maximum 100, y at its minimum 0 and z unchanged.
  const Vec3Range range{{1.0, 2.0, 3.0}, {0.0, 0.0, -5.0}, {100.0, 100.0, 5.0}};
  struct Case {
    json doc;
    Eigen::Vector3d expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {json::parse(R"({"v": [4, 5.5, -1]})"), {4.0, 5.5, -1.0}, {}},
      {json::parse(R"({"v": [500, -3, 0.5]})"), {100.0, 0.0, 0.5}, {}},  // clamped per axis, silently
      {json::parse(R"({"v": [0, 100, -5]})"), {0.0, 100.0, -5.0}, {}},
      {json::parse(R"({})"), {1.0, 2.0, 3.0}, {"Config key 'v' missing. Using default"}},
      {json::parse(R"({"v": [1, 2]})"), {1.0, 2.0, 3.0}, {"Config key 'v' not array of size 3. Using default"}},
      {json::parse(R"({"v": [1, 2, 3, 4]})"), {1.0, 2.0, 3.0}, {"Config key 'v' not array of size 3. Using default"}},
      {json::parse(R"({"v": {"x": 1}})"), {1.0, 2.0, 3.0}, {"Config key 'v' not array of size 3. Using default"}},
      {json::parse(R"({"v": [7, "2", 3]})"), {1.0, 2.0, 3.0},
       {"Config key 'v' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default"}},
      {json::parse(R"({"v": [7, 8, false]})"), {1.0, 2.0, 3.0},
       {"Config key 'v' wrong type. [json.exception.type_error.302] type must be number, but is boolean Using "
        "default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.dump());
    testing::SectionLog log;
    EXPECT_EQ(readVec3(c.doc, "v", range), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// readGainVector takes no range argument. kp [150, -1, 50] becomes (100, 0, 50), which shows
// per-axis bounds 0..100, and a missing key gives 0.1 on each axis.
TEST(ValueReaders, ReadGainVectorUsesItsFixedRange) {
  testing::SectionLog log;
  const json doc = json::parse(R"({"kp": [150, -1, 50]})");
  EXPECT_EQ(readGainVector(doc, "kp"), Eigen::Vector3d(100.0, 0.0, 50.0));
  EXPECT_EQ(readGainVector(doc, "ki"), Eigen::Vector3d(0.1, 0.1, 0.1));
  EXPECT_EQ(log.lines(), (Lines{"Config key 'ki' missing. Using default"}));
}

// With withLevel each captured line is 'level|text', which shows the readers log at warning level.
TEST(ValueReaders, LevelIsWarn) {
  testing::SectionLog log(true);
  readBool(json::object(), "x", false);
  EXPECT_EQ(log.lines(), (Lines{"warning|Config key 'x' missing. Using default: false"}));
}

// The error handler rethrows, so a failed write to the sink reaches the reader as an exception;
// each reader must still return its default.
TEST(ValueReaders, NeverThrowEvenWhenTheLoggerFails) {
  // A sink that throws on every line: the reader still returns its value.
  struct ThrowingSink : spdlog::sinks::base_sink<std::mutex> {
   protected:
    void sink_it_(const spdlog::details::log_msg&) override { throw std::runtime_error("disk full"); }
    void flush_() override {}
  };
  // The default logger is process-wide, so it is saved here and restored at the end for the tests
  // that follow.
  auto previous = spdlog::default_logger();
  auto logger = std::make_shared<spdlog::logger>("throwing", std::make_shared<ThrowingSink>());
  logger->set_error_handler([](const std::string&) { throw std::runtime_error("rethrown"); });
  spdlog::set_default_logger(logger);
  EXPECT_NO_THROW({
    EXPECT_EQ(readNumber(json::object(), "k", kRange), 5000.0);
    EXPECT_EQ(readBool(json::object(), "k", true), true);
    EXPECT_EQ(readEnum(json{{"m", "x"}}, "m", msg::PIDMode::PI), msg::PIDMode::PI);
    EXPECT_EQ(readVec3(json::object(), "k", Vec3Range{{1, 1, 1}, {0, 0, 0}, {2, 2, 2}}), Eigen::Vector3d(1, 1, 1));
  });
  spdlog::set_default_logger(previous);
}

// Each microsecond count passes through microsToSeconds, JSON text and secondsToMicros five times
// and must come back unchanged. That needs rounding to nearest: 0.049999999999999996 s times one
// million is 49999.999999999996, which must give 50000, not 49999.
TEST(ValueReaders, SecondsToMicrosRoundsSoWrittenTimesReadBack) {
  const std::vector<std::int64_t> micros = {50000, 100000, 5000000, 60000000, 1, 7, 123457, 899999999, 500000};
  for (std::int64_t us : micros) {
    std::int64_t value = us;
    for (int cycle = 0; cycle < 5; ++cycle) {
      // Through the JSON text, as a file would.
      const json written = json::parse(json(microsToSeconds(value)).dump());
      value = secondsToMicros(written.get<double>());
    }
    EXPECT_EQ(value, us);
  }
  EXPECT_EQ(secondsToMicros(90.5), 90500000);
  EXPECT_EQ(secondsToMicros(0.049999999999999996), 50000);
}

// objectMember returns the named member as an object. An existing object keeps its members, a
// non-object value is replaced by {}, and a missing key is created. A document that is not an
// object is itself turned into an object first.
TEST(ValueReaders, ObjectMemberReplacesNonObjects) {
  json doc = json::parse(R"({"a": [1, 2], "b": {"keep": 1}})");
  objectMember(doc, "a")["x"] = 1;
  objectMember(doc, "b")["y"] = 2;
  objectMember(doc, "c");
  EXPECT_EQ(doc, json::parse(R"({"a": {"x": 1}, "b": {"keep": 1, "y": 2}, "c": {}})"));
  json notObject = 5;
  objectMember(notObject, "s");
  EXPECT_EQ(notObject, json::parse(R"({"s": {}})"));
}

}  // namespace
}  // namespace aerovant
