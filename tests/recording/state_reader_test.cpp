#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <vector>
#include <sstream>
#include <stop_token>
#include <streambuf>
#include <string>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "recording/history_snapshot.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;
using session::ReplayData;
using testing::LogCapture;

constexpr const char* kBaroHeader = "Stamp,pressure\n";

Expected<std::size_t> read(TopicKey key, const std::string& text, ReplayData& data, std::uint64_t slots,
                           double rate = 50, bool resample = true) {
  std::istringstream in(text);
  return StateReader::readTopicStream(key, in, "test.csv", slots, data, rate, resample);
}

std::string pressureLines(std::int64_t from, std::int64_t step, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::to_string(from + i * step) + "," + std::to_string(i) + "\n";
  return out;
}

TEST(StateReaderFile, OpenEmptyAndParserErrors) {
  testing::TempRoot root;
  ReplayData data(0, 4, true, 50.0f);
  {
    LogCapture log;
    const auto missing = StateReader::readTopicFile(TopicKey::BarometerData, (root.path() / "none.csv").string(), 4,
                                                    data, 50, true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to open file");
    EXPECT_TRUE(log.has("error|Failed to open: " + (root.path() / "none.csv").string()));
  }
  const fs::path empty = root.path() / "empty.csv";
  std::ofstream(empty).close();
  {
    LogCapture log;
    const auto r = StateReader::readTopicFile(TopicKey::BarometerData, empty.string(), 4, data, 50, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Empty file");
    EXPECT_TRUE(log.has("error|Empty file: " + empty.string()));
  }
  const fs::path file = root.path() / "barometer.csv";
  std::ofstream(file) << kBaroHeader << "0,5\n";
  {
    LogCapture log;
    const auto r = StateReader::readTopicFile(TopicKey::NodeRequest, file.string(), 4, data, 50, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Unspecified parser");
    EXPECT_TRUE(log.lines().empty());
  }
  const fs::path folder = root.path() / "folder.csv";
  fs::create_directory(folder);
  {
    LogCapture log;
    const auto r = StateReader::readTopicFile(TopicKey::BarometerData, folder.string(), 4, data, 50, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Unreadable file");
    EXPECT_TRUE(log.has("error|Unreadable file: " + folder.string()));
  }
  const auto ok = StateReader::readTopicFile(TopicKey::BarometerData, file.string(), 4, data, 50, true);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 1u);  // one line covers its own moment; the later slots hold it
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(data.history.pressure.slot(i), 5.0f);
}

TEST(StateReaderArguments, RefusesRatesAtOrBelowZeroAndSlotsBeyondCapacity) {
  for (double rate : {0.0, -1.0, -50.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    ReplayData data(0, 4, true, 50.0f);
    LogCapture log;
    const auto r = read(TopicKey::BarometerData, std::string(kBaroHeader) + "0,5\n", data, 4, rate);
    ASSERT_FALSE(r) << rate;
    EXPECT_EQ(r.error(), "Invalid rate");
    EXPECT_FLOAT_EQ(data.history.pressure.slot(0), 0.0f);
  }
  ReplayData data(0, 4, true, 50.0f);
  const auto r = read(TopicKey::BarometerData, std::string(kBaroHeader) + pressureLines(0, 20000, 10), data, 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Slot count exceeds history capacity");
  for (float v : data.history.pressure.values) EXPECT_FLOAT_EQ(v, 0.0f);
  // Raw reading uses neither the rate nor the slots.
  ReplayData events(0, 0, true, 50.0f);
  const auto raw = read(TopicKey::SimCmd, "Stamp, EventType, Value,,\n1, 0, sensor, toggle, gps, false\n", events, 7,
                        0, false);
  ASSERT_TRUE(raw);
  EXPECT_EQ(events.commands.size(), 1u);
}

TEST(StateReaderResample, SlotsTakeTheFirstLineAtOrAfterTheirTime) {
  // Lines every 667 µs at 50 Hz: slot i is at i × 20000 µs.
  ReplayData data(0, 4, true, 50.0f);
  const auto r = read(TopicKey::BarometerData, std::string(kBaroHeader) + pressureLines(0, 667, 100), data, 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 4u);
  EXPECT_FLOAT_EQ(data.history.pressure.slot(0), 0.0f);
  EXPECT_FLOAT_EQ(data.history.pressure.slot(1), 30.0f);  // 30 × 667 = 20010 ≥ 20000
  EXPECT_FLOAT_EQ(data.history.pressure.slot(2), 60.0f);  // 40020
  EXPECT_FLOAT_EQ(data.history.pressure.slot(3), 90.0f);  // 60030
}

TEST(StateReaderResample, FractionalRateReadsEachSlotAtItsOwnTime) {
  // A line every 10 ms holding its stamp in ms. Slot i is read at i × 10⁶ / rate µs, the first
  // line at or after it; the whole-hertz rate below a fractional one would drift a slot later
  // every few samples.
  struct Case {
    double rate;
    float expected[5];
  };
  const Case cases[] = {
      {100000.0 / 3000.0, {0, 30, 60, 90, 120}},                    // 33.3333 Hz: 30000.0003 µs
      {static_cast<double>(100000.0f / 3000.0f), {0, 30, 60, 90, 120}},  // the float rate, 30000.0006 µs
      {33.0, {0, 40, 70, 100, 130}},                                 // 30303.03 µs
      {50.0, {0, 20, 40, 60, 80}},
      {12.5, {0, 80, 160, 240, 320}},
  };
  std::string text = kBaroHeader;
  for (int ms = 0; ms <= 400; ms += 10) text += std::to_string(ms * 1000) + "," + std::to_string(ms) + "\n";
  for (const Case& c : cases) {
    ReplayData data(0, 5, true, static_cast<float>(c.rate));
    const auto r = read(TopicKey::BarometerData, text, data, 5, c.rate);
    ASSERT_TRUE(r) << c.rate;
    EXPECT_EQ(*r, 5u);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(data.history.pressure.slot(i), c.expected[i]) << c.rate << " slot " << i;
  }
  // Far below a hertz the late slots lie past every stamp and hold the last line.
  ReplayData slow(0, 3, true, 1e-15f);
  ASSERT_TRUE(read(TopicKey::BarometerData, text, slow, 3, 1e-15));
  const float held[] = {0, 400, 400};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(slow.history.pressure.slot(i), held[i]) << i;
}

TEST(StateReaderResample, LateStartAndEarlyEndHoldTheNearestLine) {
  ReplayData data(0, 6, true, 50.0f);
  ASSERT_TRUE(read(TopicKey::BarometerData, std::string(kBaroHeader) + "5000,1\n25000,2\n41000,3\n", data, 6));
  const float expected[] = {1, 2, 3, 3, 3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(data.history.pressure.slot(i), expected[i]) << i;
}

TEST(StateReaderResample, HeaderOnlyWarnsAndSucceeds) {
  ReplayData data(0, 3, true, 50.0f);
  LogCapture log;
  const auto r = read(TopicKey::BarometerData, kBaroHeader, data, 3);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);  // no slot holds anything of the file
  EXPECT_EQ(log.count("warning|No valid data available for replay slot 0"), 1u);
  ReplayData none(0, 3, true, 50.0f);
  const auto zero = read(TopicKey::BarometerData, std::string(kBaroHeader) + "0,1\n", none, 0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, 0u);
  EXPECT_FLOAT_EQ(none.history.pressure.slot(0), 0.0f);
}

TEST(StateReaderResample, BadFirstLinesDoNotLoseTheFile) {
  for (const char* first : {"\n", "no comma\n", "abc,7\n", "\r\n"}) {
    ReplayData data(0, 3, true, 50.0f);
    LogCapture log;
    ASSERT_TRUE(read(TopicKey::BarometerData, std::string(kBaroHeader) + first + "0,1\n20000,2\n40000,3\n", data, 3));
    EXPECT_FALSE(log.has("warning|No valid data available for replay slot 0")) << first;
    EXPECT_FLOAT_EQ(data.history.pressure.slot(0), 1.0f) << first;
    EXPECT_FLOAT_EQ(data.history.pressure.slot(2), 3.0f) << first;
  }
}

TEST(StateReaderResample, BadLinesAreReportedAndTheRestIsRead) {
  const std::string text = std::string(kBaroHeader) +
                           "0,1\n"
                           "10000\n"            // no comma
                           "15000,nan\n"        // read: a value that went non-finite
                           "17000,inf\n"
                           "18000,1e39\n"       // beyond float
                           "19000,abc\n"
                           "20000,2\n"
                           "30000,\n"           // empty field
                           "40000,3\n"
                           "60000,4";           // last line without line end
  ReplayData data(0, 4, true, 50.0f);
  LogCapture log;
  ASSERT_TRUE(read(TopicKey::BarometerData, text, data, 4));
  const float expected[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(data.history.pressure.slot(i), expected[i]) << i;
  EXPECT_TRUE(log.has("debug|[StateReader] unexpected line parsing error on topic BarometerData, stamp 20000, line 5: "
                      "Invalid line format: stof"));
  EXPECT_TRUE(log.has("trace|[StateReader] invalid line on topic BarometerData, stamp 20000, line 5"));
  for (const char* read : {"line 3", "line 4"}) {
    EXPECT_FALSE(log.has(std::string("debug|[StateReader] unexpected line parsing error on topic BarometerData, "
                                     "stamp 20000, ") +
                         read + ": Invalid line format: stof"))
        << read;
  }
  EXPECT_TRUE(log.has("debug|[StateReader] unexpected line parsing error on topic BarometerData, stamp 40000, line 8: "
                      "Invalid line format: stof"));
}

TEST(StateReaderResample, TruncatedLastLineAndShortLines) {
  // A file cut off inside its last line, as a crash or a full disk leaves it.
  const std::string text = "Stamp,x,y,z,vx,vy,vz\n0,1,2,3,0,0,0\n20000,4,5,6,0,0,0\n40000,7,8";
  for (const auto level : {spdlog::level::info, spdlog::level::debug}) {
    ReplayData data(0, 5, true, 50.0f);
    LogCapture log(level);
    RecordingEnd end;
    std::istringstream in(text);
    const auto r = StateReader::readTopicStream(TopicKey::GpsData, in, "gps.csv", 5, data, 50, true, &end);
    ASSERT_TRUE(r);
    // The last accepted line is held from the cut on: the truncated one stores nothing.
    const float north[] = {1, 4, 4, 4, 4};
    const float up[] = {-3, -6, -6, -6, -6};
    for (int i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(data.history.gpsPosition[1].slot(i), north[i]) << i;
      EXPECT_FLOAT_EQ(data.history.gpsPosition[2].slot(i), up[i]) << i;
    }
    EXPECT_EQ(end.lastStampUs, std::optional<std::int64_t>(20000));
    EXPECT_FALSE(end.readFailed);
    EXPECT_EQ(*r, 3u);  // up to 40000: one interval of the file past its last line
    if (level == spdlog::level::debug) {
      EXPECT_TRUE(log.has("debug|[StateReader] unexpected line parsing error on topic GpsData, stamp 40000, line 3: "
                          "Insufficient number of fields"));
    }
  }
}

// How far a file's own data reaches, in slots of 20 ms: the last accepted line and one interval
// of the file after it; what only repeats that line beyond is not the file's.
TEST(StateReaderResample, CountSaysHowFarTheFilesDataReaches) {
  struct Case {
    const char* lines;
    std::size_t slots;
    std::optional<std::int64_t> lastStampUs;
  };
  const Case cases[] = {
      {"", 0, std::nullopt},
      {"abc,1\n10000\n", 0, std::nullopt},                        // nothing usable
      {"20000,x\n", 0, std::nullopt},                              // nothing accepted
      {"0,1\n", 1, 0},                                             // one line: its own moment
      {"0,1\n10000,2\n", 2, 10000},                               // to 20000 µs, slot 1's moment
      {"0,1\n10000,2\n20000,3\n30000,4\n", 3, 30000},           // to 40000
      {"0,1\n10000,2\n20000,3\n30000,\n", 2, 20000},            // the rejected line adds nothing
      {"0,1\n40000,2\n80000,3\n120000,4\n180000,5\n", 10, 180000},  // reaches the last slot
      {"0,1\n40000,2\n80000,3\n80000,4\n", 7, 80000},            // equal stamps: the interval before
  };
  for (const Case& c : cases) {
    ReplayData data(0, 10, true, 50.0f);
    RecordingEnd end;
    std::istringstream in(std::string(kBaroHeader) + c.lines);
    const auto r = StateReader::readTopicStream(TopicKey::BarometerData, in, "barometer.csv", 10, data, 50, true, &end);
    ASSERT_TRUE(r) << c.lines;
    EXPECT_EQ(*r, c.slots) << c.lines;
    EXPECT_EQ(end.lastStampUs, c.lastStampUs) << c.lines;
  }
  EXPECT_EQ(StateReader::slotsUntil(50.0, 10, 0), 1u);
  EXPECT_EQ(StateReader::slotsUntil(50.0, 10, 39999), 2u);
  EXPECT_EQ(StateReader::slotsUntil(50.0, 10, 40000), 3u);
  EXPECT_EQ(StateReader::slotsUntil(50.0, 10, 10'000'000), 10u);
  EXPECT_EQ(StateReader::slotsUntil(100000.0 / 3000.0, 100000, 3'000'000'000), 100000u);
}

// pid.csv interleaves the four loops: when the file ends each loop holds its own last line, not
// the last line of the file.
TEST(StateReaderResample, EachPidLoopHoldsItsOwnLastLine) {
  const auto pidLine = [](std::int64_t stamp, const char* loop, int value) {
    std::string line = std::to_string(stamp) + "," + loop;
    for (int i = 0; i < 15; ++i) {
      line += ',';
      line += std::to_string(value);
    }
    return line + "\n";
  };
  std::string text = "h\n";
  for (int k = 0; k < 3; ++k) {
    const std::int64_t stamp = 20000 * k;
    text += pidLine(stamp, "pos", 10 + k) + pidLine(stamp, "vel", 20 + k) + pidLine(stamp, "att", 30 + k) +
            pidLine(stamp, "rate", 40 + k);
  }
  // Cut off in its last field: the line stores fourteen values, then is rejected.
  const std::string last = pidLine(40000, "rate", 7);
  text += last.substr(0, last.rfind(',') + 1);
  for (const auto level : {spdlog::level::info, spdlog::level::debug}) {
    LogCapture log(level);
    ReplayData data(0, 6, true, 50.0f);
    ASSERT_TRUE(read(TopicKey::PIDLog, text, data, 6));
    // Slot 2 reads up to the position line at 40000, the others of that stamp come with slot 3.
    EXPECT_FLOAT_EQ(data.history.pid[1][0].slot(2), 21.0f);
    for (std::uint64_t slot = 3; slot < 6; ++slot) {
      for (std::size_t loop = 0; loop < 4; ++loop) {
        EXPECT_FLOAT_EQ(data.history.pid[loop][0].slot(slot), static_cast<float>(10 * (loop + 1) + 2))
            << "loop " << loop << " slot " << slot;
      }
    }
  }
}

// A stream that makes barometer lines 1 µs apart for as long as it is read, and asks the reader
// to stop once it has handed out `stopAfter` bytes.
class EndlessLines : public std::streambuf {
 public:
  EndlessLines(std::stop_source stop, std::size_t stopAfter) : stop_(std::move(stop)), stopAfter_(stopAfter) {}
  std::size_t handedOut() const { return handedOut_; }

 protected:
  int_type underflow() override {
    if (handedOut_ >= stopAfter_) stop_.request_stop();
    block_.clear();
    if (handedOut_ == 0) block_ = kBaroHeader;
    while (block_.size() < 4096) block_ += std::to_string(stamp_++) + ",101325\n";
    handedOut_ += block_.size();
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::stop_source stop_;
  std::size_t stopAfter_;
  std::size_t handedOut_ = 0;
  std::int64_t stamp_ = 0;
  std::string block_;
};

TEST(StateReaderLines, StopEndsTheReadingWithinABlock) {
  for (const bool resample : {true, false}) {
    std::stop_source stop;
    EndlessLines lines(stop, 1 << 20);
    std::istream in(&lines);
    // 100 000 slots at 10 Hz reach 10⁴ s: 10¹⁰ lines 1 µs apart, far more than is read here.
    ReplayData data(0, 100000, true, 10.0f);
    const auto r = StateReader::readTopicStream(TopicKey::BarometerData, in, "barometer.csv", 100000, data, 10,
                                                resample, nullptr, stop.get_token());
    ASSERT_FALSE(r) << resample;
    EXPECT_EQ(r.error(), "Cancelled");
    EXPECT_LT(lines.handedOut(), 2u << 20) << resample;  // the stop was seen at the next block
  }
}

TEST(StateReaderResample, PidGroupsCollectTheLinesReadWhileCatchingUp) {
  const std::string text =
      "h\n"
      "0,pos,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"
      "5000,att,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2\n"
      "20000,pos,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3\n";
  ReplayData data(0, 2, true, 50.0f);
  ASSERT_TRUE(read(TopicKey::PIDLog, text, data, 2));
  const auto& h = data.history;
  EXPECT_FLOAT_EQ(h.pid[0][0].slot(0), 1.0f);
  EXPECT_FLOAT_EQ(h.pid[2][0].slot(0), 0.0f);
  EXPECT_FLOAT_EQ(h.pid[0][0].slot(1), 3.0f);
  EXPECT_FLOAT_EQ(h.pid[2][0].slot(1), 2.0f);  // read while catching up to 20000
  EXPECT_FLOAT_EQ(h.pid[1][0].slot(1), 0.0f);
}

TEST(StateReaderLines, CrLfReadsExactlyLikeLf) {
  const std::string lf = "Stamp,x\n0,1,2,3,4,5,6,7,8,9,1,0,0,0,1,2,3\n30000,-1,2,3,4,5,6,7,8,9,0.7,0,0,0.7,1,2,3\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ReplayData a(0, 3, true, 50.0f);
  ReplayData b(0, 3, true, 50.0f);
  ASSERT_TRUE(read(TopicKey::DroneState, lf, a, 3));
  ASSERT_TRUE(read(TopicKey::DroneState, crlf, b, 3));
  EXPECT_EQ(a.history.truePosition[0].values, b.history.truePosition[0].values);
  EXPECT_EQ(a.history.trueAngularVelocity[2].values, b.history.trueAngularVelocity[2].values);
  EXPECT_EQ(a.history.trueEuler[0].values, b.history.trueEuler[0].values);

  // The last field is a name in flight_status.csv: a stray carriage return would fail it.
  ReplayData flight(0, 1, true, 50.0f);
  ASSERT_TRUE(read(TopicKey::FlightStatus, "Stamp,mode,status,,,,\r\n0,land,failsafe\r\n", flight, 1));
  EXPECT_EQ(flight.history.systemStatus.slot(0), static_cast<std::uint8_t>(msg::SystemStatus::Failsafe));
  ReplayData events(0, 1, true, 50.0f);
  const auto raw = read(TopicKey::SimCmd, "Stamp, EventType, Value,,\r\n1, 0, sensor, toggle, gps, false\r\n", events,
                        0, 50, false);
  ASSERT_TRUE(raw);
  ASSERT_EQ(events.commands.size(), 1u);
}

TEST(StateReaderRaw, CountsEveryLineAndSkipsUnusableOnes) {
  const std::string text =
      "Stamp, EventType, Value,,\n"
      "1000000, 0, sensor, toggle, gps, false\n"
      "\n"
      "abc, 0, sensor, toggle, gps, true\n"
      "no comma\n"
      "2000000, 0, nonsense\n"
      "3000000, 0, sensor, toggle, gps, true";
  ReplayData data(0, 0, true, 50.0f);
  LogCapture log;
  const auto r = read(TopicKey::SimCmd, text, data, 0, 50, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 6u);
  ASSERT_EQ(data.commands.size(), 2u);
  EXPECT_EQ(data.commands[1].stamp, 3000000);
  EXPECT_TRUE(log.has("debug|[StateReader] unexpected line parsing error on topic SimCmd, stamp 2000000, line 5: "
                      "Invalid command format"));
  ReplayData headerOnly(0, 0, true, 50.0f);
  const auto none = read(TopicKey::MissionProgress, "Stamp,mission_status\n", headerOnly, 0, 50, false);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);
}

TEST(StateReaderLines, OverLongLinesAreSkippedAndReadingGoesOn) {
  std::string text = std::string(kBaroHeader) + "0,1\n";
  text += "10000," + std::string(StateReader::kMaxLineBytes + 10, '7') + "\n";
  text += "20000,2\n";
  ReplayData data(0, 2, true, 50.0f);
  LogCapture log;
  ASSERT_TRUE(read(TopicKey::BarometerData, text, data, 2));
  EXPECT_FLOAT_EQ(data.history.pressure.slot(0), 1.0f);
  EXPECT_FLOAT_EQ(data.history.pressure.slot(1), 2.0f);
  EXPECT_TRUE(log.has("debug|[StateReader] skipping line longer than 65536 bytes on topic BarometerData, line 2"));
}

TEST(StateReaderLines, LongFileAcrossReadBlocks) {
  // Far more than one read block, with lines split at block borders.
  constexpr int kLines = 200000;
  std::string text = std::string(kBaroHeader) + pressureLines(0, 100, kLines);
  ReplayData data(0, 1001, true, 50.0f);
  ASSERT_TRUE(read(TopicKey::BarometerData, text, data, 1001));
  // Slot i at i × 20000 µs is the line i × 200.
  for (int i = 0; i < 1000; ++i) ASSERT_FLOAT_EQ(data.history.pressure.slot(i), static_cast<float>(i * 200)) << i;
  EXPECT_FLOAT_EQ(data.history.pressure.slot(1000), static_cast<float>(kLines - 1));
  ReplayData raw(0, 0, true, 50.0f);
  const auto count = read(TopicKey::MissionProgress, text, raw, 0, 50, false);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, static_cast<std::size_t>(kLines));
}



// A recording of one topic with good lines and every kind of bad one in random places.
std::string messyRecording(TopicKey key, std::mt19937_64& rng, int lines, std::int64_t stepUs) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_real_distribution<double> value(-50.0, 50.0);
  const char* healths[] = {"ok", "degraded", "failed", "unknown"};
  const char* modes[] = {"loiter", "waypoint_follow", "return_to_home", "land", "disarm"};
  const char* statuses[] = {"initializing", "active", "degraded", "failsafe", "emergency", "shutdown"};
  std::string text = headerLine(recordingFile(key));
  std::int64_t stamp = 0;
  for (int n = 0; n < lines; ++n) {
    stamp += stepUs / 2 + pick(rng) * stepUs / 100;
    std::vector<std::string> fields{std::to_string(stamp)};
    switch (key) {
      case TopicKey::MonitorStatus:
        fields.push_back(fmt::format("{:g}", value(rng)));
        for (int item = 0; item < 8; ++item) {
          fields.emplace_back(healths[pick(rng) % 4]);
          fields.push_back(std::to_string(stamp - pick(rng) * 1000));
        }
        break;
      case TopicKey::FlightStatus:
        fields.emplace_back(modes[pick(rng) % 5]);
        fields.emplace_back(statuses[pick(rng) % 6]);
        break;
      default: {
        const std::size_t count = recordingFile(key).columns.size() + (key == TopicKey::ActuatorFeedback ? 4 : 0);
        for (std::size_t f = 1; f < count; ++f) fields.push_back(fmt::format("{:g}", value(rng)));
        if (key == TopicKey::PIDLog) fields[1] = pick(rng) < 50 ? "pos" : "att";
      }
    }
    const int kind = pick(rng);
    if (kind < 8) {
      fields[1 + pick(rng) % (fields.size() - 1)] = pick(rng) < 50 ? "abc" : "hover";  // a field that fails
    } else if (kind < 12) {
      fields.resize(1 + pick(rng) % (fields.size() - 1));  // too few fields
    } else if (kind < 14) {
      text += "\n";  // an empty line before this one
    } else if (kind < 15) {
      fields[0] = "x" + fields[0];  // no stamp
    }
    std::string line = fields[0];
    for (std::size_t f = 1; f < fields.size(); ++f) line += "," + fields[f];
    text += line + "\n";
  }
  return text;
}

// With debug lines off the reader may leave lines that a later accepted line overwrites
// unparsed; what the slots hold must not change by it.
TEST(StateReaderResample, LoadsWithAndWithoutDebugLinesStoreTheSame) {
  std::mt19937_64 rng(6103);
  const TopicKey keys[] = {TopicKey::DroneState, TopicKey::StateEstimate, TopicKey::MonitorStatus,
                           TopicKey::FlightStatus, TopicKey::BatteryStatus, TopicKey::ActuatorFeedback,
                           TopicKey::PIDLog};
  for (const TopicKey key : keys) {
    for (const std::int32_t rate : {50, 7, 1}) {  // from a few lines per slot to hundreds
      const std::string text = messyRecording(key, rng, 3000, 2000);
      ReplayData quiet(0, 40, true, static_cast<float>(rate));
      ReplayData verbose(0, 40, true, static_cast<float>(rate));
      {
        LogCapture log(spdlog::level::info);
        ASSERT_TRUE(read(key, text, quiet, 40, rate));
      }
      {
        LogCapture log(spdlog::level::debug);
        ASSERT_TRUE(read(key, text, verbose, 40, rate));
      }
      EXPECT_EQ(session::historySnapshot(quiet.history), session::historySnapshot(verbose.history))
          << toString(key) << " at " << rate << " Hz";
    }
  }
}

TEST(StateReaderResample, TrajectoryTargetsAreReadAndNotStored) {
  ReplayData data(0, 2, true, 50.0f);
  const ReplayData untouched(0, 2, true, 50.0f);
  const auto r = read(TopicKey::TrajectoryTarget, "Stamp,x,y,z,yaw,target_time\n0,1,2,3,4,5\n30000,6,7,8,9,10\n",
                      data, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 2u);
  EXPECT_EQ(session::historySnapshot(data.history), session::historySnapshot(untouched.history));
}

}  // namespace
}  // namespace aerovant::sim
